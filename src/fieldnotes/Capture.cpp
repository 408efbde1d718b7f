/*
 * Works out what the field notes page and its capture form list: open and finished notes, open
 * issues matching typed text, and the issues that wait for triage or carry a date on a board.
 * Issues in scope come from openIssues(), or from onTeam() when a scoped list already exists, and
 * go to boardLists(), which builds the page's lists in one pass. Those lists point into the
 * history and are valid until it changes, whereas captureMatches() copies its records. A null
 * history gives empty lists.
 */
#include "fieldnotes/Capture.h"
#include "foundation/Dates.h"
#include "foundation/CalendarDays.h"

#include "fieldnotes/PrioritisationFigures.h"
#include "issues/IssueFilters.h"
#include "org/OrgConfig.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <QHash>

#include <algorithm>
#include <vector>

namespace fieldnotes {

namespace {

// Counts characters as a reader sees them, not UTF-16 units: an emoji stored as a surrogate pair
// is one, and so is a letter followed by a combining accent.
int graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and each step ends one character, so "abc" stops at 1, 2 and 3, then
    // gets -1, which makes 3.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int urgencyRank(const FieldNote &note)
{
    // The sort is ascending on the enum's number, so the order of the Urgency values decides which
    // notes come first.
    return int(note.urgency.value_or(FieldNote::Urgency::Soon));
}

} // namespace

QString captureQuery(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The count is taken after trimming, so "ab " is still too short. captureMatches() takes the
    // empty result as no query and returns nothing.
    return graphemes(trimmed) >= 3 ? trimmed : QString();
}

QList<FieldNote> sortedOpenNotes(const QList<FieldNote> &notes)
{
    QList<FieldNote> open;
    for (const FieldNote &note : notes)
        if (note.isOpen())
            open.append(note);
    std::stable_sort(open.begin(), open.end(), [](const FieldNote &a, const FieldNote &b) {
        if (urgencyRank(a) != urgencyRank(b))
            return urgencyRank(a) < urgencyRank(b);
        return a.raisedAt > b.raisedAt;
    });
    return open;
}

QList<FieldNote> dealtWithToday(const QList<FieldNote> &notes, const QDateTime &todayStart)
{
    QList<FieldNote> done;
    // These are comparisons of instants, so the caller decides through `todayStart` in which time
    // zone the day begins.
    for (const FieldNote &note : notes)
        if (note.doneAt && *note.doneAt >= todayStart)
            done.append(note);
    return done;
}

namespace {

//! The open issues matching every word of `search`, those in `taken` left out, newest created first.
QList<const IssueRecord *> openMatching(const IssueHistory *history, const QString &search, const QSet<QString> &taken)
{
    QList<const IssueRecord *> found;
    if (!history)
        return found;
    // The issue lists' own search, with people known by their logins only, split into words once
    // for the whole history.
    const IssueSearch words(search);
    for (const IssueRecord &record : history->issues)
        if (record.isOpen() && !taken.contains(record.id) && words.matches(record, {}))
            found.append(&record);
    std::sort(found.begin(), found.end(), [](const IssueRecord *a, const IssueRecord *b) { return a->createdAt > b->createdAt; });
    return found;
}

} // namespace

QList<const IssueRecord *> linkCandidates(const IssueHistory *history, const QString &search)
{
    QList<const IssueRecord *> found = openMatching(history, search, {});
    // Cutting after the sort drops the oldest. The size check matters too, because resize() would
    // pad a shorter list with null pointers.
    if (found.size() > maxLinkCandidates)
        found.resize(maxLinkCandidates);
    return found;
}

QList<CaptureMatch> captureMatches(const QString &query, const QList<IssueTextHit> &hits, const IssueHistory *history)
{
    QList<CaptureMatch> matches;
    if (query.isEmpty() || !history)
        return matches;
    QSet<QString> taken;
    for (const IssueTextHit &hit : hits) {
        const auto found = history->issues.constFind(hit.id);
        // A hit may name an issue that the history lacks or holds as closed. For a repeated id the
        // first hit wins, along with its snippet.
        if (found == history->issues.cend() || !found->isOpen() || taken.contains(hit.id))
            continue;
        taken.insert(hit.id);
        matches.append({*found, hit.snippet});
    }
    // The word search walks the whole history, so it runs only when the hits leave room. With five
    // hits kept, it adds at most the three newest other matches, which have no snippet; `taken`
    // keeps the five from coming up again.
    if (matches.size() < maxMatches) {
        for (const IssueRecord *record : openMatching(history, query, taken)) {
            if (matches.size() >= maxMatches)
                break;
            matches.append({*record, std::nullopt});
        }
    }
    // Only the hits can run past the limit, since the loop above stops at it.
    if (matches.size() > maxMatches)
        matches.resize(maxMatches);
    return matches;
}

FieldNote::LinkedIssue linkedIssue(const IssueRecord &record)
{
    return {record.id, record.repo, record.number, record.title, record.url.toUrl()};
}

namespace {

//! Unassigned, or assigned to one of `teamMembers` at least; every issue without a team.
bool onTeam(const IssueRecord &record, const std::optional<QSet<QString>> &teamMembers)
{
    // No team and an empty team differ: without a team every issue passes, while an empty set lets
    // through just the unassigned ones.
    return !teamMembers || record.assignees.isEmpty()
        || std::any_of(record.assignees.begin(), record.assignees.end(),
                       [&teamMembers](const QString &login) { return teamMembers->contains(login); });
}

} // namespace

QList<const IssueRecord *> openIssues(const IssueHistory *history, const OrgConfig &config,
                                      const QSet<QString> &hiddenKeys, const std::optional<QSet<QString>> &teamMembers)
{
    QList<const IssueRecord *> open;
    if (!history)
        return open;
    for (const IssueRecord &record : history->issues)
        if (record.isOpen() && onTeam(record, teamMembers) && inScope(record, config, hiddenKeys))
            open.append(&record);
    return open;
}

QList<const IssueRecord *> onTeam(const QList<const IssueRecord *> &openInScope, const std::optional<QSet<QString>> &teamMembers)
{
    if (!teamMembers)
        return openInScope;
    QList<const IssueRecord *> kept;
    for (const IssueRecord *record : openInScope)
        if (onTeam(*record, teamMembers))
            kept.append(record);
    return kept;
}

namespace {

//! The entries of `keyed` in the order of their keys (stable), each made once: sorting copies of
//! whole records, and comparing dates, costs far more than sorting numbers.
template<typename T, typename Make>
auto inKeyOrder(std::vector<std::pair<qint64, T>> keyed, Make make)
{
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The front() call sits inside decltype and is never evaluated, so it does not touch an empty
    // vector.
    QList<decltype(make(keyed.front().second))> out;
    out.reserve(qsizetype(keyed.size()));
    for (const auto &entry : keyed)
        out.append(make(entry.second));
    return out;
}

const auto asIs = [](const auto &value) { return value; };

} // namespace

BoardLists boardLists(const QList<const IssueRecord *> &open, qint64 board, const QString &dateField)
{
    static const QString statusField = QStringLiteral("Status");
    // Keys are creation times negated, so the ascending sort puts the newest first: issues created
    // at 1000 and 5000 ms get -1000 and -5000, and the second leads.
    std::vector<std::pair<qint64, std::pair<const IssueRecord *, bool>>> waiting;
    std::vector<std::pair<qint64, std::pair<const IssueRecord *, QDateTime>>> dated;
    QSet<QString> dateNames;
    for (const IssueRecord *record : open) {
        // Null means the issue is not on this board: it waits for triage, marked as off the board,
        // and has no dates to read. An issue on the board without a Status waits too, yet can also
        // appear among the committed ones if it has the date.
        const IssueProjectFields *fields = record->fieldsInProject(board);
        // What waitsForTriage() and committedDate() read, from the one lookup.
        if (!fields || !fields->values.get(statusField))
            waiting.emplace_back(-record->createdAt.toMSecsSinceEpoch(), std::pair{record, fields != nullptr});
        if (!fields)
            continue;
        for (const auto &entry : fields->values) {
            const IssueFieldValue::DateValue *date = entry.value.asDate();
            if (!date)
                continue;
            // Each date field's name is gathered, not just the chosen one's, because these are the
            // choices offered.
            dateNames.insert(entry.key);
            if (entry.key == dateField)
                dated.emplace_back(date->date.toMSecsSinceEpoch(), std::pair{record, date->date});
        }
    }
    BoardLists lists;
    if (!waiting.empty()) {
        const auto triage = inKeyOrder(std::move(waiting), asIs);
        lists.triage.reserve(triage.size());
        lists.triageOnBoard.reserve(triage.size());
        // Both lists grow in the same step, so one index means the same issue in each.
        for (const auto &[record, onBoard] : triage) {
            lists.triage.append(record);
            lists.triageOnBoard.append(onBoard);
        }
    }
    if (!dated.empty())
        lists.committed = inKeyOrder(std::move(dated), asIs);
    lists.dateChoices = QStringList(dateNames.begin(), dateNames.end());
    std::sort(lists.dateChoices.begin(), lists.dateChoices.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    // Done after sorting, so a current choice that no open issue carries still stands first: "Due"
    // and "Start" with "Target" chosen give "Target", "Due", "Start".
    if (!lists.dateChoices.contains(dateField))
        lists.dateChoices.prepend(dateField);
    return lists;
}

// Like the two functions after it, this runs the full pass and keeps one list; code that needs
// several should call boardLists() once.
QList<const IssueRecord *> triageIssues(const QList<const IssueRecord *> &open, qint64 board)
{
    return boardLists(open, board, QString()).triage;
}

QList<std::pair<const IssueRecord *, QDateTime>> committedIssues(const QList<const IssueRecord *> &open, qint64 board,
                                                                 const QString &dateField)
{
    return boardLists(open, board, dateField).committed;
}

QStringList dateFieldChoices(const QList<const IssueRecord *> &open, qint64 board, const QString &current)
{
    return boardLists(open, board, current).dateChoices;
}

QString raisedText(const QDateTime &raisedAt, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    // Both instants are moved into `zone` before their days are compared. 23:30 and 00:15 UTC fall
    // on different days in UTC, but at two hours ahead they are 01:30 and 02:15 of the same day,
    // so the time is shown.
    const QDateTime local = raisedAt.toTimeZone(zone);
    if (local.date() == now.toTimeZone(zone).date())
        return dates::shortTime(local.time(), locale);
    return dayAndMonth(local.date(), locale, false);
}

DueLabel dueLabel(const QDateTime &due, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    // Only `now` is moved into `zone`. The due value names a day rather than a moment, and moving
    // a midnight UTC to a zone west of it would land on the day before.
    const QDate dueDay = dates::calendarDayOf(due);
    const qint64 days = now.toTimeZone(zone).date().daysTo(dueDay);
    DueLabel label;
    if (days < 0)
        label.text = QString::number(-days) + QStringLiteral("d overdue");
    else if (days == 0)
        label.text = QStringLiteral("Today");
    else if (days == 1)
        label.text = QStringLiteral("Tomorrow");
    else
        label.text = dayAndMonth(dueDay, locale, false);
    // Today counts as Soon, and so does the seventh day ahead. Seen on 5 March, a date of 2 March
    // gives -3 and "3d overdue", 12 March gives 7 and Soon, and 13 March gives 8 and Later.
    label.tone = days < 0 ? DueLabel::Tone::Overdue : days <= 7 ? DueLabel::Tone::Soon : DueLabel::Tone::Later;
    return label;
}

} // namespace fieldnotes
