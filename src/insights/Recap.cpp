/*
 * Works out what was closed in a recurring period and turns it into recap notes, summary texts and
 * a prompt for a spoken update. period gives the range, closedIssues or a ClosedIndex picks the
 * issues in it, groupClosedIssues arranges the completed ones, and notes writes them as Markdown,
 * which speechPrompt then takes in as its last part. Ranges are half-open, so an issue closed at
 * the instant one period ends belongs to the next. In a set of picked people, an empty set means
 * everyone and an empty login stands for issues without an assignee. The functions keep no state;
 * ClosedIndex holds a sorted extract of one history.
 */
#include "insights/Recap.h"

#include "insights/DeliveryInsights.h"
#include "insights/WeeklyDigest.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueFilters.h"
#include "org/RepoProject.h"

#include <algorithm>
#include <cmath>

namespace recap {

namespace {

// C++ division cuts towards zero, which would put the days just before the anchor in the same
// period as those just after it. For -1 and 7, q is 0 with a remainder, the signs differ, and the
// result is -1. The divisor must not be zero; period passes at least 1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

//! Bigger groups first, equal sizes by name (plain comparison), stably.
void sortBySizeThenName(QList<Group> &groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        if (a.issues.size() != b.issues.size())
            return a.issues.size() > b.issues.size();
        return a.name < b.name;
    });
}

// For a single login. An empty set picks everyone, so callers need no case of their own for "no
// filter".
bool picks(const QSet<QString> &people, const QString &login)
{
    return people.isEmpty() || people.contains(login);
}

// Issues closed as not planned are in the list too, so its size is not the number completed.
qint64 completedAmong(const QList<IssueRecord> &closed)
{
    return std::count_if(closed.cbegin(), closed.cend(), [](const IssueRecord &i) { return i.isCompleted(); });
}

//! Whether the issue is assigned to one of the people picked ("" for no assignee); every issue is
//! when no one is picked.
bool picksAssignees(const QSet<QString> &people, const QStringList &assignees)
{
    if (people.isEmpty())
        return true;
    // One picked assignee is enough, so an issue shared with someone who wasn't picked still
    // counts. A set holding just "" picks the unassigned issues and no others.
    return assignees.isEmpty() ? people.contains(QString())
                               : std::any_of(assignees.cbegin(), assignees.cend(),
                                             [&people](const QString &login) { return people.contains(login); });
}

bool picksIssue(const QSet<QString> &people, const IssueRecord &issue)
{
    return picksAssignees(people, issue.assignees);
}

} // namespace

// Counts whole local days from the anchor and finds the period that holds the date; offset then
// moves by whole periods, -1 being the one before. With 7 days and a date 9 days after the anchor,
// the index is 1 and the period runs from day 7 up to day 14, which is excluded. A date 1 day
// before the anchor gives index -1, from day -7 to day 0.
Period period(const RecapCadence &cadence, const QDateTime &date, int offset)
{
    // A length below 2 becomes 1, so zero or a negative number never reaches the division.
    const qint64 length = cadence.days >= 2 ? cadence.days : 1;
    const QDate anchorDay = cadence.anchor.toLocalTime().date();
    const QDate day = date.toLocalTime().date();
    // Without two valid days there is no distance to take, and the date is treated as the anchor
    // day.
    const qint64 n = anchorDay.isValid() && day.isValid() ? anchorDay.daysTo(day) : 0;
    const qint64 index = floorDiv(n, length) + offset;
    QDate start = anchorDay.addDays(index * length);
    // An index far out can leave the range of QDate. The anchor then stands in for the start, and
    // below, the start for the end, which gives an empty period.
    if (!start.isValid())
        start = anchorDay;
    QDate end = start.addDays(length);
    if (!end.isValid())
        end = start;
    // Built from calendar days, not from seconds, so a period across a clock change still starts
    // and ends at the start of a local day, though it isn't a multiple of 24 hours long.
    return {start.startOfDay(), end.startOfDay()};
}

QString cadenceLabel(const RecapCadence &cadence)
{
    if (cadence.days == 7)
        return QStringLiteral("Every week");
    // 14 gives "Every 2 weeks", while 10 is no whole number of weeks and gives "Every 10 days".
    // The single week is handled above to avoid "Every 1 weeks".
    if (cadence.days % 7 == 0)
        return QStringLiteral("Every ") + QString::number(cadence.days / 7) + QStringLiteral(" weeks");
    return QStringLiteral("Every ") + QString::number(cadence.days) + QStringLiteral(" days");
}

RecapCadence effectiveCadence(const OrgConfig &config)
{
    return config.get<RecapSettings>().recap.value_or(RecapCadence{});
}

QString groupingText(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Category: return QStringLiteral("Category");
    case Grouping::Person: return QStringLiteral("Person");
    case Grouping::Repository: return QStringLiteral("Repository");
    case Grouping::Epic: return QStringLiteral("Epic");
    }
    return {};
}

// Reverses groupingText by trying each value, so the two can't drift apart. The match is exact,
// and an unknown text gives Category; a new grouping must be added to this list as well.
Grouping groupingFromText(const QString &text)
{
    for (Grouping g : {Grouping::Category, Grouping::Person, Grouping::Repository, Grouping::Epic})
        if (groupingText(g) == text)
            return g;
    return Grouping::Category;
}

// Goes through the whole history on each call. ClosedIndex::closedIssues is the quicker way to the
// same list when many ranges are asked for, so a change to the tests here has to be made there
// too.
QList<IssueRecord> closedIssues(const Period &range, const IssueHistory &history, const OrgConfig &config,
                                const QSet<QString> &people)
{
    QList<IssueRecord> out;
    for (const IssueRecord &issue : history.issues) {
        // The start is included and the end is not, so neighbouring periods neither share an issue
        // nor lose one between them.
        if (!issue.closedAt || *issue.closedAt < range.start || *issue.closedAt >= range.end)
            continue;
        if (isRepoExcluded(issue.repo, config.excludedRepos, config.focusRepos))
            continue;
        if (!picksIssue(people, issue))
            continue;
        out.append(issue);
    }
    // The history's order decides between issues closed at the same instant.
    std::stable_sort(out.begin(), out.end(), insights::closesBefore);
    return out;
}

// Keeps a small record for each issue with a valid close, sorted by closing time so that a range
// is found by binary search. It copies what completedCount filters on, and the id, by which visit
// finds the full issue. Later changes to the history don't reach it: build a new index when the
// history changes.
ClosedIndex::ClosedIndex(const IssueHistory &history)
{
    m_closed.reserve(size_t(history.issues.size()));
    for (const IssueRecord &issue : history.issues)
        if (issue.closedAt && issue.closedAt->isValid())
            m_closed.push_back({issue.closedAt->toMSecsSinceEpoch(), issue.id, issue.repo, issue.assignees, issue.isCompleted()});
    std::stable_sort(m_closed.begin(), m_closed.end(), [](const Closed &a, const Closed &b) { return a.ms < b.ms; });
}

// Finds the range by binary search, then looks each issue up in the history and tests it again, so
// an issue that has gone or was reopened since the index was built is passed over. One closed
// since then is not found, as it has no entry.
template <typename Visit>
void ClosedIndex::visit(const Period &range, const IssueHistory &history, const OrgConfig &config,
                        const QSet<QString> &people, Visit visit) const
{
    const qint64 start = range.start.toMSecsSinceEpoch();
    const qint64 end = range.end.toMSecsSinceEpoch();
    const auto at = [](const Closed &closed, qint64 ms) { return closed.ms < ms; };
    const auto first = std::lower_bound(m_closed.cbegin(), m_closed.cend(), start, at);
    // Searching for the end with the same "less than" leaves out an issue closed exactly then.
    // Starting at first also makes a range whose end lies before its start come out empty.
    const auto last = std::lower_bound(first, m_closed.cend(), end, at);
    // Already in closing order, equal instants in the history's: what the pass's stable sort gives.
    for (auto it = first; it != last; ++it) {
        const auto found = history.issues.constFind(it->id);
        if (found == history.issues.cend())
            continue;
        const IssueRecord &issue = *found;
        // The same tests as the pass over the whole history, on the record as it is now.
        if (!issue.closedAt || !issue.closedAt->isValid())
            continue;
        // The entry's time led here, but the record may hold another one by now, so the range is
        // checked again on the record.
        if (const qint64 ms = issue.closedAt->toMSecsSinceEpoch(); ms < start || ms >= end)
            continue;
        if (!isRepoExcluded(issue.repo, config.excludedRepos, config.focusRepos) && picksIssue(people, issue))
            visit(issue);
    }
}

QList<IssueRecord> ClosedIndex::closedIssues(const Period &range, const IssueHistory &history, const OrgConfig &config,
                                             const QSet<QString> &people) const
{
    QList<IssueRecord> out;
    visit(range, history, config, people, [&out](const IssueRecord &issue) { out.append(issue); });
    return out;
}

// Answers from the entries alone, without looking up or copying an issue, which suits counting
// over many periods. Unlike visit it doesn't notice a changed record, so the index must have been
// built from the history as it stands.
qint64 ClosedIndex::completedCount(const Period &range, const IssueHistory &history, const OrgConfig &config,
                                   const QSet<QString> &people) const
{
    // The index is of this history's records: what it kept of each is what they hold.
    Q_UNUSED(history);
    const auto at = [](const Closed &closed, qint64 ms) { return closed.ms < ms; };
    const auto first = std::lower_bound(m_closed.cbegin(), m_closed.cend(), range.start.toMSecsSinceEpoch(), at);
    const auto last = std::lower_bound(first, m_closed.cend(), range.end.toMSecsSinceEpoch(), at);
    qint64 count = 0;
    for (auto it = first; it != last; ++it)
        if (it->completed && !isRepoExcluded(it->repo, config.excludedRepos, config.focusRepos)
            && picksAssignees(people, it->assignees))
            ++count;
    return count;
}

// Narrows a list that is already limited to a range, keeping its order, so that changing the
// people needs no new pass over the history.
QList<IssueRecord> pickedIssues(const QList<IssueRecord> &closed, const QSet<QString> &people)
{
    if (people.isEmpty())
        return closed;
    QList<IssueRecord> out;
    for (const IssueRecord &issue : closed)
        if (picksIssue(people, issue))
            out.append(issue);
    return out;
}

QList<std::pair<QString, QList<IssueRecord>>> groupIssuesByRepository(const QList<IssueRecord> &issues)
{
    QList<std::pair<QString, QList<IssueRecord>>> groups;
    // Holds positions and not pointers, because appending to groups can move its elements. Groups
    // come in the order in which their repository first appears.
    QHash<QString, qsizetype> at;
    for (const IssueRecord &issue : issues) {
        const auto found = at.constFind(issue.repo);
        if (found == at.cend()) {
            at.insert(issue.repo, groups.size());
            groups.append({issue.repo, {issue}});
        } else {
            groups[*found].second.append(issue);
        }
    }
    return groups;
}

QString shortReference(const QString &repo, qint64 number)
{
    return insights::repoShortName(repo) + QLatin1Char('#') + QString::number(number);
}

// A login that is not among the members, or a member without a name, is shown as the login.
QString displayName(const QString &login, const QList<Person> &members)
{
    const auto it = std::find_if(members.cbegin(), members.cend(), [&login](const Person &p) { return p.login == login; });
    if (it != members.cend() && it->name && !it->name->isEmpty())
        return *it->name;
    return login;
}

// Issues keep their given order inside a group. The leftover group (uncategorised, unassigned, no
// parent) is appended after any sorting, so it stays last however large it is. Groups without
// issues are not made.
QList<Group> groupClosedIssues(const QList<IssueRecord> &issues, Grouping grouping, const IssueHistory &history,
                               const OrgConfig &config, const QList<Person> &members, const QSet<QString> &people)
{
    QList<Group> groups;
    switch (grouping) {
    case Grouping::Category: {
        const InvestmentConfig investments = investments::effectiveConfig(config.get<InvestmentSettings>().investments);
        QHash<QUuid, QList<IssueRecord>> byCategory;
        QList<IssueRecord> uncategorised;
        for (const IssueRecord &issue : issues) {
            const IssueRecord *parent = nullptr;
            // The parent is looked up because an issue's category may depend on it; a parent that
            // is not in the history is passed as null.
            if (issue.parentID)
                if (const auto it = history.issues.constFind(*issue.parentID); it != history.issues.cend())
                    parent = &*it;
            if (const auto placement = investments::categoryAndSource(investments, issue, parent))
                byCategory[placement->category->id].append(issue);
            else
                uncategorised.append(issue);
        }
        // Follows the configured order of categories, not their size, so the recap keeps the same
        // layout from one period to the next.
        for (const InvestmentCategory &category : investments.categories)
            if (const auto it = byCategory.constFind(category.id); it != byCategory.cend())
                groups.append({category.name, category.slot, *it});
        if (!uncategorised.isEmpty())
            groups.append({QStringLiteral("Uncategorised"), std::nullopt, uncategorised});
        return groups;
    }
    case Grouping::Person: {
        QList<QString> logins;
        QHash<QString, QList<IssueRecord>> byLogin;
        QList<IssueRecord> unassigned;
        for (const IssueRecord &issue : issues) {
            if (issue.assignees.isEmpty()) {
                unassigned.append(issue);
                continue;
            }
            // An issue goes to each picked assignee, so the sizes of the groups can add up to more
            // than the number of issues. Assignees who weren't picked get no group, even when they
            // share an issue with someone who was.
            for (const QString &login : issue.assignees) {
                if (!picks(people, login))
                    continue;
                // The hash has no fixed order, so the logins are also kept in the order first
                // seen. That settles ties between two people with the same shown name and equally
                // many issues.
                if (!byLogin.contains(login))
                    logins.append(login);
                byLogin[login].append(issue);
            }
        }
        for (const QString &login : logins)
            groups.append({displayName(login, members), std::nullopt, byLogin.value(login)});
        sortBySizeThenName(groups);
        // Shown when no one is picked, or when the empty login that stands for "no assignee" is
        // among those picked.
        if (!unassigned.isEmpty() && (people.isEmpty() || people.contains(QString())))
            groups.append({QStringLiteral("Unassigned"), std::nullopt, unassigned});
        return groups;
    }
    case Grouping::Repository: {
        // Grouped by the full repository name and shown by the short one, so two owners' "api"
        // stay two groups with the same title.
        for (const auto &[repo, list] : groupIssuesByRepository(issues))
            groups.append({insights::repoShortName(repo), std::nullopt, list});
        sortBySizeThenName(groups);
        return groups;
    }
    case Grouping::Epic: {
        QList<QString> parents;
        QHash<QString, QList<IssueRecord>> byParent;
        QList<IssueRecord> orphans;
        for (const IssueRecord &issue : issues) {
            // An issue without a parent and one whose parent can't be found are kept apart: the
            // second still has an id, so it is grouped with its siblings under a substitute name.
            if (!issue.parentID) {
                orphans.append(issue);
                continue;
            }
            if (!byParent.contains(*issue.parentID))
                parents.append(*issue.parentID);
            byParent[*issue.parentID].append(issue);
        }
        for (const QString &id : parents) {
            const auto parent = history.issues.constFind(id);
            const QString name = parent != history.issues.cend()
                                     ? parent->title + QStringLiteral(" (") + shortReference(parent->repo, parent->number)
                                           + QLatin1Char(')')
                                     : QStringLiteral("A parent not in the history");
            groups.append({name, std::nullopt, byParent.value(id)});
        }
        sortBySizeThenName(groups);
        if (!orphans.isEmpty())
            groups.append({QStringLiteral("No parent"), std::nullopt, orphans});
        return groups;
    }
    }
    return groups;
}

QString rangeTitle(const Period &range, const QLocale &locale)
{
    const QDate start = range.start.toLocalTime().date();
    // The end is excluded, so the last day covered is the one before it: a week from the 1st to
    // the 8th is titled from the 1st to the 7th.
    QDate last = range.end.toLocalTime().date().addDays(-1);
    if (!last.isValid())
        last = range.end.toLocalTime().date();
    // The start shows its year just when it differs from the last day's, as in a period across New
    // Year; otherwise the year at the end serves for both.
    return insights::abbreviatedDate(start, locale, start.year() != last.year()) + QStringLiteral(" - ")
           + insights::abbreviatedDate(last, locale, true);
}

QString countChange(qint64 current, qint64 previous)
{
    if (current == previous)
        return QStringLiteral("as many as the period before");
    if (current > previous)
        return QString::number(current - previous) + QStringLiteral(" more than the period before");
    return QString::number(previous - current) + QStringLiteral(" fewer than the period before");
}

QString issueLine(const IssueRecord &issue, const QList<Person> &members)
{
    // The title and the names are escaped, so a character such as * or [ in them doesn't turn into
    // formatting. A line reads "- [api#12](address) Title (Ann, Bob)".
    QString line = QStringLiteral("- [") + shortReference(issue.repo, issue.number) + QStringLiteral("](")
                   + issue.url.toString() + QStringLiteral(") ") + markdown::escapeInline(issue.title);
    if (!issue.assignees.isEmpty()) {
        QStringList names;
        for (const QString &login : issue.assignees)
            names.append(markdown::escapeInline(displayName(login, members)));
        line += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return line;
}

QString notes(const Period &range, const IssueHistory &history, const OrgConfig &config, const QList<Person> &members,
              Grouping grouping, const QSet<QString> &people, const QLocale &locale)
{
    return notes(range, closedIssues(range, history, config, people), history, config, members, grouping, people, locale);
}

// Takes issues already limited to the range and the people, so a caller that has the list avoids
// another pass. Completed issues are grouped; those closed as not planned go into one section at
// the end, whatever the grouping.
QString notes(const Period &range, const QList<IssueRecord> &closed, const IssueHistory &history,
              const OrgConfig &config, const QList<Person> &members, Grouping grouping, const QSet<QString> &people,
              const QLocale &locale)
{
    QList<IssueRecord> completed;
    QList<IssueRecord> rest;
    for (const IssueRecord &issue : closed)
        (issue.isCompleted() ? completed : rest).append(issue);
    QStringList lines;
    // The empty strings become blank lines when joined, which Markdown needs between a heading and
    // its text. The last one makes the notes end in a line break.
    lines << QStringLiteral("# Recap, ") + rangeTitle(range, locale) << QString();
    lines << QString::number(completed.size()) + QStringLiteral(" completed")
                 + (rest.isEmpty() ? QString()
                                   : QStringLiteral(", ") + QString::number(rest.size())
                                         + QStringLiteral(" closed as not planned"))
                 + QLatin1Char('.')
          << QString();
    for (const Group &group : groupClosedIssues(completed, grouping, history, config, members, people)) {
        lines << QStringLiteral("## ") + markdown::escapeInline(group.name) << QString();
        for (const IssueRecord &issue : group.issues)
            lines << issueLine(issue, members);
        lines << QString();
    }
    if (!rest.isEmpty()) {
        lines << QStringLiteral("## Closed as not planned") << QString();
        for (const IssueRecord &issue : rest)
            lines << issueLine(issue, members);
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

qint64 completedCount(const Period &range, const IssueHistory &history, const OrgConfig &config,
                      const QSet<QString> &people)
{
    return completedAmong(closedIssues(range, history, config, people));
}

QStringList summaryTexts(const Period &range, const Period &before, bool underWay, const IssueHistory &history,
                         const OrgConfig &config, const QSet<QString> &people)
{
    // While the period is under way no earlier count is passed: a part of a period measured
    // against a full one would look like a drop.
    return summaryTexts(closedIssues(range, history, config, people),
                        underWay ? std::nullopt : std::optional(completedCount(before, history, config, people)), people);
}

QStringList summaryTexts(const QList<IssueRecord> &closed, std::optional<qint64> previousCompleted,
                         const QSet<QString> &people)
{
    qint64 completed = 0;
    // A set, so a person with several issues counts once. With picked people just those are
    // counted, and completed issues without an assignee add to the total but not to the people.
    QSet<QString> assignees;
    for (const IssueRecord &issue : closed) {
        if (!issue.isCompleted())
            continue;
        ++completed;
        for (const QString &login : issue.assignees)
            if (picks(people, login))
                assignees.insert(login);
    }
    QStringList texts;
    texts << QString::number(completed) + QStringLiteral(" completed");
    if (!assignees.isEmpty())
        texts << QStringLiteral("by ")
                     + (assignees.size() == 1 ? QStringLiteral("1 person")
                                              : QString::number(assignees.size()) + QStringLiteral(" people"));
    // The comparison is between completed issues on both sides; not planned ones are told apart in
    // the text after it.
    if (previousCompleted)
        texts << countChange(completed, *previousCompleted);
    if (const qint64 notPlanned = closed.size() - completed; notPlanned > 0)
        texts << QString::number(notPlanned) + QStringLiteral(" not planned");
    return texts;
}

std::optional<QString> peopleLabel(const QSet<QString> &picked, const QList<Person> &members)
{
    if (picked.isEmpty())
        return std::nullopt;
    if (picked.size() == 1) {
        // The one picked entry may be the empty login, which has no member to look up.
        const QString &only = *picked.cbegin();
        return only.isEmpty() ? QStringLiteral("unassigned") : displayName(only, members);
    }
    return QString::number(picked.size()) + QStringLiteral(" people");
}

// A name comes back for exactly one real person. For everyone, for several people or for the
// unassigned there is no single speaker, and speechPrompt then writes for the team.
std::optional<QString> speakerName(const QSet<QString> &picked, const QList<Person> &members)
{
    if (picked.size() != 1 || picked.cbegin()->isEmpty())
        return std::nullopt;
    return displayName(*picked.cbegin(), members);
}

// Named by the start day alone, so the same period always gives the same path, and two cadences
// that start a period on the same day share it.
QString notesPath(const Period &range)
{
    return QStringLiteral("recaps/") + range.start.date().toString(Qt::ISODate) + QStringLiteral(".md");
}

QString notesMessage(const Period &range)
{
    return QStringLiteral("Dovrin: recap from ") + range.start.date().toString(Qt::ISODate);
}

QString rewriteInstruction()
{
    return QStringLiteral("Rewrite this recap of what the team closed as a short summary for the meeting: the themes "
                          "and what shipped, in a few bullets per category, then anything dropped.");
}

QString speechLengthText(SpeechLength length)
{
    return length == SpeechLength::Short ? QStringLiteral("About a minute") : QStringLiteral("Two or three minutes");
}

// Puts the instructions first and the notes last. The speaker decides between "I" and "we", the
// length sets the number of words, and the earlier count and the extra context are left out when
// absent or blank.
QString speechPrompt(const std::optional<QString> &speaker, std::optional<qint64> previousCompleted,
                     SpeechLength length, const QString &context, const QString &notes)
{
    QString prompt = QStringLiteral(
        "Write a short spoken update for our team's in-person recap meeting, about what we closed over the period "
        "below. It will be read aloud, so write it the way someone talks: casual, warm and plain, in short sentences "
        "and paragraphs, with no headings, bullets, links, issue numbers or Markdown. ");
    if (speaker)
        prompt += QStringLiteral("You're writing it for ") + *speaker
                  + QStringLiteral(" to say about their own work, in the first person (\"I\"), crediting anyone who "
                                   "worked with them by first name.");
    else
        prompt += QStringLiteral("You're writing it for whoever's presenting to say on the team's behalf (\"we\"), "
                                 "crediting people by first name for what they did, so everyone gets a mention where "
                                 "they earned one.");
    prompt += QStringLiteral(
        "\n\nGroup the work into a few themes (the categories below are a guide, not a script) and lead with what "
        "mattered most to users or the business. Name things by what they are, not their ticket titles word for "
        "word, and leave out the trivial. Mention briefly anything we decided not to do, if it's worth knowing. ");
    // Must be given for a finished comparison alone: the prompt states the number as a fact that
    // the speech may mention.
    if (previousCompleted)
        prompt += QStringLiteral("We completed ") + QString::number(*previousCompleted)
                  + QStringLiteral(" the period before, so mention the pace only if it's notably different.");
    prompt += QStringLiteral(" Only say what the notes support: don't invent impact, numbers or reasons. End with a "
                             "line to wrap up. Aim for ");
    prompt += length == SpeechLength::Short ? QStringLiteral("120 to 180 words") : QStringLiteral("300 to 450 words");
    prompt += QLatin1Char('.');
    const QString trimmed = context.trimmed();
    if (!trimmed.isEmpty())
        prompt += QStringLiteral("\n\nAlso work this in: ") + trimmed;
    prompt += QStringLiteral("\n\nReply with the speech only, no preamble.\n\n");
    prompt += notes;
    return prompt;
}

// Identifies a speech by organisation, period start, people and, for the current period, the hour.
// Length is not part of it; speechCacheKey adds that.
QString speechKey(const QString &org, const Period &range, const QSet<QString> &picked, int offset,
                  const QDateTime &now)
{
    const qint64 ms = range.start.toMSecsSinceEpoch();
    // Whole seconds are written with ".0" and others with the shortest digits that give the same
    // double, so 1500 ms is "1.5" and 2000 ms is "2.0". The form has to stay as it is for keys
    // made earlier to match.
    const QString seconds = ms % 1000 == 0 ? QString::number(ms / 1000) + QStringLiteral(".0")
                                           : QString::number(double(ms) / 1000.0, 'g', QLocale::FloatingPointShortest);
    // The current period is still filling, so its key changes with each hour since the epoch: 7200
    // to 10799 seconds both give 2. Another period gets a constant and keeps its key.
    const QString last = offset != 0 ? QStringLiteral("0") : QString::number(now.toSecsSinceEpoch() / 3600);
    return org + QLatin1Char('|') + seconds + QLatin1Char('|') + StoredIssueFilters::encodeList(picked)
           + QLatin1Char('|') + last;
}

// Uses the displayed text of the length, so rewording speechLengthText also changes the keys.
QString speechCacheKey(const QString &key, SpeechLength length)
{
    return key + QLatin1Char('|') + speechLengthText(length);
}

// The number of days to reach back so that the previous period is covered too. The part of a day
// is cut off by the division, and two days are added as a margin. A start 20 days ago gives 22,
// one 5 days ago gives the minimum of 14.
int syncWindow(const Period &before, const QDateTime &now)
{
    const int days = int(before.start.secsTo(now) / 86400);
    return days + 2 >= 15 ? days + 2 : 14;
}

} // namespace recap
