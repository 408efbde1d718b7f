/*
 * Finds the issues that lack chosen board fields and walks them one at a time, gathering one
 * option per issue and field. start() settles which fields and issues a request covers; Walk keeps
 * that request, a position in it and two tables keyed by issue id, one of picks and one of skips.
 * choose() and skip() record an answer and step on once the issue has nothing pending, while
 * previous() and next() move without answering. Nothing is written here: changes() works the list
 * out afresh from the picks and the values the issues carry.
 */
#include "fieldviews/FieldFillIn.h"
#include "foundation/Graphemes.h"

#include "issues/IssueFieldValue.h"
#include "issues/IssueWindowFacts.h"

#include <QLocale>

namespace fieldfillin {

bool misses(const IssueRecord &issue, qint64 board, const QString &field)
{
    const IssueProjectFields *fields = issue.fieldsInProject(board);
    return !fields || !fields->values.contains(field);
}

QList<IssueRecord> missing(const QList<IssueRecord> &issues, qint64 board, const QString &field)
{
    QList<IssueRecord> out;
    for (const IssueRecord &issue : issues) {
        if (misses(issue, board, field))
            out.append(issue);
    }
    return out;
}

FieldFillInRequest start(const QStringList &picked, bool everyIssue, const QList<IssueRecord> &issues, qint64 board)
{
    FieldFillInRequest request{QUuid::createUuid(), picked, {}};
    for (const IssueRecord &issue : issues) {
        // With no field picked nothing can be missing, so the request visits no issue unless
        // everyIssue is set.
        if (everyIssue
            || std::any_of(picked.cbegin(), picked.cend(),
                           [&](const QString &field) { return misses(issue, board, field); }))
            request.issues.append(issue);
    }
    return request;
}

QString missingText(qsizetype n)
{
    return n == 0 ? QStringLiteral("Every issue has one") : QString::number(n) + QStringLiteral(" missing");
}

QStringList toggled(QStringList picked, const QString &name, bool on)
{
    // Removing first keeps a name from being listed twice: with A and B picked, switching A on
    // again gives B, A.
    picked.removeAll(name);
    if (on)
        picked.append(name);
    return picked;
}

QList<std::pair<QString, QString>> otherValues(const IssueRecord &issue, const Board &board, const QStringList &requested)
{
    QList<std::pair<QString, QString>> out;
    const IssueProjectFields *fields = issue.fieldsInProject(board.number);
    if (!fields)
        return out;
    for (const auto &entry : fields->values) {
        if (!requested.contains(entry.key))
            out.append({entry.key, entry.value.displayText()});
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return out;
}

QStringList summary(const IssueRecord &issue, const QString &authorName, const QTimeZone &zone, const QLocale &locale)
{
    QStringList parts{issue.isOpen() ? QStringLiteral("Open") : QStringLiteral("Closed")};
    if (issue.author)
        parts.append(authorName);
    // Without an author no name comes before the verb, so it takes a capital.
    parts.append(issue.author ? QStringLiteral("opened") : QStringLiteral("Opened"));
    parts.append(issuewindow::abbreviatedDate(issue.createdAt, zone, locale));
    parts.append(QStringLiteral("\u00B7"));
    parts.append(issue.repo + u'#' + QString::number(issue.number));
    if (issue.issueType)
        parts.append(*issue.issueType);
    return parts;
}

QString bodyExcerpt(const QString &body, qsizetype limit)
{
    return graphemes::prefix(body, limit);
}

Walk::Walk(FieldFillInRequest request, std::optional<Board> board)
    : m_request(std::move(request))
    , m_board(std::move(board))
{
}

const IssueRecord *Walk::current() const
{
    // Null once the walk is finished, and from the start when the request has no issues.
    return m_index >= 0 && m_index < m_request.issues.size() ? &m_request.issues.at(m_index) : nullptr;
}

std::optional<QString> Walk::currentValue(const IssueRecord &issue, const QString &field) const
{
    if (!m_board)
        return std::nullopt;
    const IssueProjectFields *fields = issue.fieldsInProject(m_board->number);
    if (!fields)
        return std::nullopt;
    const IssueFieldValue *value = fields->values.get(field);
    return value ? std::optional<QString>(value->displayText()) : std::nullopt;
}

std::optional<QString> Walk::pick(const IssueRecord &issue, const QString &field) const
{
    const auto picks = m_chosen.constFind(issue.id);
    if (picks == m_chosen.cend())
        return std::nullopt;
    const auto found = picks->constFind(field);
    return found == picks->cend() ? std::nullopt : std::optional<QString>(*found);
}

// A field waits until it has a board value, a pick or a skip. An issue that already has all the
// fields, as a request for every issue may include, has nothing pending from the start.
bool Walk::isPending(const QString &field, const IssueRecord &issue) const
{
    if (currentValue(issue, field) || pick(issue, field))
        return false;
    const auto skipped = m_skipped.constFind(issue.id);
    return skipped == m_skipped.cend() || !skipped->contains(field);
}

std::optional<QString> Walk::nextField(const IssueRecord &issue) const
{
    for (const QString &field : m_request.fields) {
        if (isPending(field, issue))
            return field;
    }
    return std::nullopt;
}

QList<BoardOption> Walk::options(const QString &field) const
{
    if (!m_board)
        return {};
    const BoardField *found = m_board->field(field);
    return found ? found->options : QList<BoardOption>{};
}

void Walk::choose(const QString &option, const QString &field, const IssueRecord &issue)
{
    // A second pick for the same issue and field replaces the first.
    m_chosen[issue.id][field] = option;
    advance(issue);
}

void Walk::skip(const QString &field, const IssueRecord &issue)
{
    m_skipped[issue.id].insert(field);
    advance(issue);
}

void Walk::advance(const IssueRecord &issue)
{
    // The answer must be recorded before this runs, or its field would still look pending. With
    // Status and Priority both missing, the first answer stays on the issue and the second moves
    // on. The index steps from where it stands, so the issue passed has to be the current one.
    if (!nextField(issue))
        ++m_index;
}

void Walk::previous()
{
    m_index = std::max(m_index - 1, 0);
}

void Walk::next()
{
    // The limit is the size, not the last place, so next() on the last issue finishes the walk and
    // previous() from there returns to that issue.
    m_index = std::min(m_index + 1, int(m_request.issues.size()));
}

QList<FieldChange> Walk::changes() const
{
    QList<FieldChange> out;
    for (const IssueRecord &issue : m_request.issues) {
        for (const QString &field : m_request.fields) {
            const std::optional<QString> picked = pick(issue, field);
            // A missing value differs from any pick, so a first value counts as a change; picking
            // the text the issue already has does not.
            if (picked && currentValue(issue, field) != picked)
                out.append(FieldChange{issue, field, picked});
        }
    }
    return out;
}

QString Walk::title() const
{
    return QStringLiteral("Fill In ") + m_request.fields.join(QStringLiteral(", "));
}

QString Walk::counter() const
{
    const int n = int(m_request.issues.size());
    // Past the last issue this stays at "10 of 10"; a request without issues gives "0 of 0".
    return QString::number(std::min(m_index + 1, n)) + QStringLiteral(" of ") + QString::number(n);
}

QString Walk::changesText() const
{
    const qsizetype n = changes().size();
    if (n == 0)
        return {};
    return n == 1 ? QStringLiteral("1 change to write") : QString::number(n) + QStringLiteral(" changes to write");
}

} // namespace fieldfillin
