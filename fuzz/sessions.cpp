// The session list ("Sessions.json"), read one session at a time as the session store reads it,
// and a session's record ("session.json") as anyone with push access to the harness may write it,
// read, given a pull request and written back as the store commits it.
#include "FuzzCheck.h"

#include "sessions/CodeSession.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionRecord.h"

#include <QUrl>

namespace {

struct SessionList
{
    QList<CodeSession> sessions;
    //! The sessions that do not read, as they were.
    QList<QByteArray> unreadable;
};

// As the store reads its list: none when the list itself does not read.
std::optional<SessionList> readSessionList(const QByteArray &input)
{
    SessionList list;
    try {
        const json::Document document = json::parse(input);
        const json::Value root = document.root();
        if (!root.isArray())
            return std::nullopt;
        for (const json::Value &element : root.elements()) {
            try {
                list.sessions.append(element.as<CodeSession>());
            } catch (const json::DecodeError &) {
                list.unreadable.append(element.rawJson());
            }
        }
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
    return list;
}

// As the store writes it: the sessions, then those that did not read as they were.
QByteArray written(const SessionList &list)
{
    json::Writer writer;
    writer.beginArray();
    for (const CodeSession &session : list.sessions)
        writer.value(session);
    for (const QByteArray &raw : list.unreadable)
        writer.writeRaw(std::string_view(raw.constData(), std::size_t(raw.size())));
    writer.endArray();
    return writer.take();
}

void checkSessionList(QByteArray input)
{
    // The store reads its list with room behind the bytes.
    json::reserveForParse(input);
    const std::optional<SessionList> list = readSessionList(input);
    if (!list)
        return;
    for (const CodeSession &session : list->sessions) {
        fuzz::checkRoundTrip(session);
        const QString branch = sessionpaths::sessionBranchName(session.issue);
        fuzz::check(!branch.isEmpty() && !branch.contains(u' ') && !branch.contains(QStringLiteral("..")),
                    "a branch name git would refuse", branch.toUtf8());
    }
    // Written back and read again, every session reads as it was and the others stay as they were.
    const QByteArray text = written(*list);
    const std::optional<SessionList> again = readSessionList(text);
    fuzz::check(again.has_value(), "the session list written back does not read", text);
    fuzz::check(again->sessions == list->sessions, "the sessions written back read as others", text);
    fuzz::check(again->unreadable == list->unreadable, "the sessions kept aside changed", text);
}

void readRecord(const QByteArray &input)
{
    std::optional<SessionRecord> record = SessionRecord::fromJsonText(input);
    if (!record)
        return;
    fuzz::checkRoundTrip(*record);
    record->pullRequests.append(QUrl(QStringLiteral("https://github.com/acme/app/pull/7")));
    const QByteArray text = record->jsonText();
    const std::optional<SessionRecord> again = SessionRecord::fromJsonText(text);
    fuzz::check(again.has_value(), "a record written back does not read", text);
    fuzz::check(*again == *record, "a record written back reads as another", text);
    fuzz::check(again->jsonText() == text, "a record written back is written differently", text);
    SessionRecord::folderPath(IssueReference{.org = {}, .id = {}, .number = 1, .title = {}, .repo = record->issue, .url = {}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    readRecord(input);
    checkSessionList(input);
    return 0;
}
