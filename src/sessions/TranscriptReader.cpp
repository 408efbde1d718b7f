#include "sessions/TranscriptReader.h"

#include "foundation/Json.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <numeric>

namespace {

using Time = std::optional<QDateTime>;

// Shell commands that look like a test or a build: their result becomes the last check.
const QRegularExpression &checkCommandPattern()
{
    // Each thread its own copy: a pattern is compiled lazily on first use.
    thread_local const QRegularExpression pattern(QStringLiteral(
        R"(\b(test|tests|pytest|jest|vitest|rspec|phpunit|go (test|vet|build)|cargo (test|build|check|clippy)|swift (test|build)|xcodebuild|tsc|lint|eslint|golangci-lint|make|build)\b)"));
    return pattern;
}

std::optional<json::Value> member(const json::Value &object, std::string_view name)
{
    return object.isObject() ? object.find(name) : std::nullopt;
}

std::optional<QString> textOf(const json::Value &object, std::string_view name)
{
    const auto value = member(object, name);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

bool isTrue(const json::Value &object, std::string_view name)
{
    const auto value = member(object, name);
    return value && value->isBool() && value->toBool();
}

std::optional<json::Value> objectOf(const json::Value &object, std::string_view name)
{
    auto value = member(object, name);
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

// Reads `count` digits at `at` of `text` as a number, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "2026-03-01T10:00:00.123Z" (or with an offset such as "+02:00"), as Claude Code writes its
// times: fractional seconds are part of the form. Hand-read, as every line has one.
Time parseTimestamp(std::string_view text)
{
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || text[4] != '-'
        || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    std::size_t at = 19;
    if (at >= text.size() || text[at] != '.')
        return std::nullopt;
    ++at;
    int millis = 0;
    std::size_t fraction = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (fraction < 3)
            millis = millis * 10 + (text[at] - '0');
        ++fraction;
        ++at;
    }
    if (fraction == 0)
        return std::nullopt;
    for (std::size_t i = fraction; i < 3; ++i)
        millis *= 10;
    int offsetSeconds = 0;
    if (at + 1 == text.size() && text[at] == 'Z') {
        // UTC
    } else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && text[at + 3] == ':') {
        const int hours = digits(text, at + 1, 2);
        const int minutes = digits(text, at + 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (text[at] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

SessionTranscript::Question::Item questionItem(const json::Value &object)
{
    SessionTranscript::Question::Item item;
    item.header = textOf(object, "header").value_or(QString());
    item.question = textOf(object, "question").value_or(QString());
    if (const auto options = member(object, "options"); options && options->isArray()) {
        for (const json::Value &option : options->elements()) {
            if (auto label = textOf(option, "label"))
                item.options.push_back({std::move(*label), textOf(option, "description").value_or(QString())});
        }
    }
    item.multiSelect = isTrue(object, "multiSelect");
    return item;
}

} // namespace

std::optional<qsizetype> TranscriptReader::toolPosition(const QString &id) const
{
    const auto it = m_toolIndex.constFind(id);
    if (it == m_toolIndex.cend())
        return std::nullopt;
    return *it;
}

void TranscriptReader::read(QByteArrayView bytes)
{
    if (m_skippingLine) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0) {
            m_offset += bytes.size();
            return;
        }
        m_offset += end + 1;
        bytes = bytes.sliced(end + 1);
        m_skippingLine = false;
    }

    const qsizetype last = bytes.lastIndexOf('\n');
    const QByteArrayView complete = last < 0 ? QByteArrayView() : bytes.first(last + 1);
    const QByteArrayView rest = bytes.sliced(complete.size());
    const qint64 base = m_offset;
    m_offset += complete.size();

    qsizetype start = 0;
    while (start < complete.size()) {
        const qsizetype end = complete.indexOf('\n', start);
        takeLine(complete.sliced(start, end - start), base + start);
        start = end + 1;
    }

    // A line that has filled a whole read without ending never will: pass over it.
    if (rest.size() >= maxReadBytes) {
        m_offset += rest.size();
        m_skippingLine = true;
    }
    if (complete.isEmpty())
        return;

    dropOldestEvents();
    m_summary.costUSD = std::accumulate(m_runCosts.cbegin(), m_runCosts.cend(), 0.0);
}

QString TranscriptReader::lineKey() const
{
    return QStringLiteral("line-") + QString::number(m_lineStart);
}

void TranscriptReader::takeLine(QByteArrayView line, qint64 at)
{
    m_lineStart = at;
    // Lines too long to be read in one piece are passed over whoever reads the file, however it is
    // cut into reads.
    if (line.isEmpty() || line.size() >= maxReadBytes)
        return;
    m_scratch.resize(0);
    m_scratch.reserve(line.size() + json::roomForParse);
    m_scratch.append(line);
    try {
        const json::Document document = json::parse(m_scratch);
        const json::Value root = document.root();
        if (root.isObject())
            readLine(root);
    } catch (const json::DecodeError &) {
        // Not JSON, or a value of a kind the line's keys do not allow: the line is passed over.
    }
}

void TranscriptReader::readLine(const json::Value &line)
{
    const auto type = member(line, "type");
    if (!type || !type->isString())
        return;
    const auto stamp = member(line, "timestamp");
    const Time at = stamp && stamp->isString() ? parseTimestamp(stamp->toUtf8()) : std::nullopt;

    const std::string_view kind = type->toUtf8();
    if (kind == "cost-state")
        readCostLine(line);
    else if (kind == "user")
        readUserLine(line, at);
    else if (kind == "assistant")
        readAssistantLine(line, at);
}

void TranscriptReader::readCostLine(const json::Value &line)
{
    if (const auto cost = member(line, "totalCostUSD"); cost && cost->isNumber()) {
        QString run = QStringLiteral("run");
        if (const auto start = member(line, "startTime"))
            run = start->isString() ? start->toString() : QString::fromUtf8(start->rawJson());
        m_runCosts.insert(run, cost->toDouble());
    }
    if (const auto usage = objectOf(line, "modelUsage")) {
        for (const json::Member &model : usage->members()) {
            if (model.key.find("[1m]") != std::string_view::npos) {
                m_summary.contextLimit = SessionTranscript::millionContextLimit;
                break;
            }
        }
    }
}

void TranscriptReader::readUserLine(const json::Value &line, const Time &at)
{
    if (isTrue(line, "isMeta") || isTrue(line, "isSidechain"))
        return;
    const auto message = objectOf(line, "message");
    if (!message)
        return;
    const std::optional<QString> lineId = textOf(line, "uuid");
    if (const auto content = member(*message, "content")) {
        if (content->isString()) {
            addPrompt(content->toString(), lineId, at);
        } else if (content->isArray()) {
            for (const json::Value &block : content->elements()) {
                const std::optional<QString> blockType = textOf(block, "type");
                if (blockType == u"tool_result") {
                    readToolResult(block, at);
                } else if (blockType == u"text") {
                    if (const auto text = textOf(block, "text"))
                        addPrompt(*text, lineId, at);
                }
            }
        }
    }
    if (at)
        noteActivity(*at);
}

void TranscriptReader::readAssistantLine(const json::Value &line, const Time &at)
{
    if (isTrue(line, "isSidechain"))
        return;
    const auto message = objectOf(line, "message");
    if (!message)
        return;
    if (auto model = textOf(*message, "model"); model && *model != u"<synthetic>")
        m_summary.model = std::move(*model);
    if (const auto usage = objectOf(*message, "usage")) {
        qint64 tokens = 0;
        for (const std::string_view key : {"input_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"}) {
            if (const auto count = usage->find(key); count && count->kind() == json::Kind::Integer)
                tokens += count->toInt64();
        }
        if (tokens > 0)
            m_summary.contextTokens = tokens;
    }
    if (const auto content = member(*message, "content"); content && content->isArray()) {
        std::optional<QString> lineId = textOf(line, "uuid");
        qsizetype position = 0;
        for (const json::Value &block : content->elements()) {
            const qsizetype i = position++;
            if (!block.isObject())
                continue;
            QString id;
            if (auto blockId = textOf(block, "id")) {
                id = std::move(*blockId);
            } else {
                if (!lineId)
                    lineId = lineKey();
                id = *lineId + u'-' + QString::number(i);
            }
            const std::optional<QString> blockType = textOf(block, "type");
            if (blockType == u"text") {
                const QString text = textOf(block, "text").value_or(QString()).trimmed();
                if (!text.isEmpty()) {
                    m_summary.events.push_back({std::move(id), SessionTranscript::EventKind::reply(), at, text, {}});
                    m_summary.lastReply = text;
                }
            } else if (blockType == u"tool_use") {
                readToolUse(block, id, at);
            }
        }
    }
    if (at)
        noteActivity(*at);
}

void TranscriptReader::addPrompt(const QString &text, const std::optional<QString> &lineId, const Time &at)
{
    QString prompt = text.trimmed();
    if (prompt.isEmpty() || prompt.startsWith(u'<'))
        return; // the harness's own insertions (command output, reminders), not the user's words
    m_summary.events.push_back(
        {lineId ? *lineId : lineKey(), SessionTranscript::EventKind::prompt(), at, std::move(prompt), {}});
    if (!at)
        return;
    if (m_turnEnd && m_turnStart) {
        const double waited = secondsBetween(*m_turnEnd, *at);
        if (waited > 0)
            m_summary.waitingSeconds += waited;
    }
    m_turnStart = at;
    m_turnEnd = at;
}

void TranscriptReader::noteActivity(const QDateTime &at)
{
    if (m_turnEnd && at > *m_turnEnd) {
        if (m_turnStart)
            m_summary.workingSeconds += secondsBetween(*m_turnEnd, at);
        m_turnEnd = at;
    } else if (!m_turnEnd) {
        m_turnEnd = at;
    }
    m_summary.lastActivity = at;
}

void TranscriptReader::readToolUse(const json::Value &block, const QString &id, const Time &at)
{
    const QString name = textOf(block, "name").value_or(QStringLiteral("Tool"));
    const json::Value input = objectOf(block, "input").value_or(json::Value());
    const auto inputText = [&input](std::string_view key) { return textOf(input, key).value_or(QString()); };

    QString subject;
    if (name == u"Bash") {
        subject = inputText("command");
        if (checkCommandPattern().match(subject).hasMatch())
            m_checkCommands.insert(id, subject);
    } else if (name == u"Edit" || name == u"MultiEdit" || name == u"Write" || name == u"NotebookEdit") {
        subject = textOf(input, "file_path").value_or(inputText("notebook_path"));
        if (!subject.isEmpty()) {
            m_summary.filesEdited.insert(subject);
            if (subject.contains(u"/plans/") && subject.endsWith(u".md") && !m_summary.plans.contains(subject))
                m_summary.plans.push_back(subject);
        }
    } else if (name == u"Read") {
        subject = inputText("file_path");
    } else if (name == u"Grep" || name == u"Glob") {
        subject = inputText("pattern");
    } else if (name == u"AskUserQuestion") {
        SessionTranscript::Question question{id, {}};
        if (const auto questions = member(input, "questions"); questions && questions->isArray()) {
            for (const json::Value &item : questions->elements()) {
                if (item.isObject())
                    question.items.push_back(questionItem(item));
            }
        }
        QStringList texts;
        for (const auto &item : std::as_const(question.items))
            texts.push_back(item.question);
        subject = texts.join(u' ');
        m_summary.question = std::move(question);
        m_questionToolId = id;
    } else if (name == u"WebFetch") {
        subject = inputText("url");
    } else if (name == u"WebSearch") {
        subject = inputText("query");
    } else {
        subject = inputText("description"); // Task, Agent and any other tool
    }

    m_toolIndex.insert(id, m_summary.events.size());
    m_summary.events.push_back({id, SessionTranscript::EventKind::tool(name), at, std::move(subject), {}});
}

void TranscriptReader::readToolResult(const json::Value &block, const Time &at)
{
    const std::optional<QString> id = textOf(block, "tool_use_id");
    if (!id)
        return;
    const bool failed = isTrue(block, "is_error");
    if (const auto position = toolPosition(*id); position && *position < m_summary.events.size())
        m_summary.events[*position].failed = failed;
    if (const auto command = m_checkCommands.constFind(*id); command != m_checkCommands.cend()) {
        m_summary.lastCheck = SessionTranscript::Check{*command, !failed, at};
        m_checkCommands.erase(command);
    }
    if (m_questionToolId == id) {
        m_summary.question.reset();
        m_questionToolId.reset();
    }
}

void TranscriptReader::dropOldestEvents()
{
    const qsizetype removed = m_summary.events.size() - SessionTranscript::maxEvents;
    if (removed <= 0)
        return;
    m_summary.events.remove(0, removed);
    for (auto it = m_toolIndex.begin(); it != m_toolIndex.end();) {
        if (*it < removed) {
            it = m_toolIndex.erase(it);
        } else {
            *it -= removed;
            ++it;
        }
    }
}

// --- Following a file --------------------------------------------------------------------------

TranscriptFile::TranscriptFile(QString path)
    : m_path(std::move(path))
{
}

void TranscriptFile::restart()
{
    m_reader = TranscriptReader();
    m_pending.clear();
    m_readTo = 0;
}

bool TranscriptFile::follow(qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return false;
    }

    const SessionTranscript before = m_reader.summary(); // shared, not copied
    const std::pair<quint64, quint64> identity{quint64(status.st_dev), quint64(status.st_ino)};
    if ((m_identity && *m_identity != identity) || status.st_size < m_readTo)
        restart(); // another file, or this one cut short: what was read no longer stands
    m_identity = identity;

    const qint64 wanted = std::min<qint64>(status.st_size - m_readTo, maxBytes);
    if (wanted > 0) {
        const qsizetype held = m_pending.size();
        m_pending.resize(held + wanted);
        qint64 got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(fd, m_pending.data() + held + got, std::size_t(wanted - got), m_readTo + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        m_pending.resize(held + got);
        m_readTo += got;
        if (got > 0) {
            const qint64 from = m_reader.offset();
            m_reader.read(m_pending);
            m_pending.remove(0, m_reader.offset() - from);
            if (m_pending.capacity() > 4 * 1024 * 1024 && m_pending.size() < 64 * 1024)
                m_pending.squeeze(); // a backlog was read; keep no reading buffer that large
        }
    }
    ::close(fd);
    return m_reader.summary() != before;
}
