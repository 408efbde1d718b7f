/*
 * Picks out what waits on one user from pull requests, issues and harness plans, turns each item
 * into a uniform table row, and gathers the rows into titled sections that can be searched and
 * ordered. Inbox::build() and the selecting functions at the end hand back pointers into the
 * caller's records, so those records must stay alive and in place until the row builders have
 * copied text, ids and dates out of them. assemble() then takes one list of rows per section,
 * along with shown and order lists of the form SectionChoice reads from the preferences. Section
 * titles serve both as headings and as the stored form of those choices.
 */
#include "pullrequests/Inbox.h"

#include "details/SnapshotItems.h"
#include "fieldviews/FieldViewPageRules.h"
#include "fieldviews/IssueSignals.h"
#include "foundation/NaturalOrder.h"
#include "issues/IssueRecords.h"
#include "issues/ItemSelections.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessSelections.h"
#include "org/OrgConfig.h"
#include "org/RepoProject.h"
#include "investments/InvestmentResolution.h"
#include "metrics/DurationFormat.h"
#include "org/OrgSelections.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "pullrequests/PullRequestFilters.h"
#include "sessions/CodeSession.h"
#include "ui/ChartPalette.h"
#include "workload/Workload.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Looked up from the theme at each call, but a row stores the resulting colour, so a row already
// built keeps the colour it was built with.
QColor secondary()
{
    return theme::color(ThemeColor::TextSecondary);
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The smaller rank is listed first. Requested changes are tested before the checks, so a pull
// request with both requested changes and failing checks ranks 0, not 1. Pending or absent checks
// rank 2 with the rest.
int attentionRank(const PullRequest &pull)
{
    if (pull.reviewDecision == PullRequest::ReviewState::ChangesRequested)
        return 0;
    if (pull.checks == ItemDetail::CheckState::Failure || pull.checks == ItemDetail::CheckState::Error)
        return 1;
    return 2;
}

} // namespace

namespace inbox {

// Computes the signals the field views use and keeps the three parts the inbox reads. This is the
// default `signalsOf` of build() and assignedIssues(), which accept another function in its place.
InboxIssueSignals fieldSignals(const IssueRecord &record, const IssueWorkflow &workflow, const QDateTime &now)
{
    const std::optional<qint64> board = workflow.projectNumber ? std::optional<qint64>(*workflow.projectNumber) : std::nullopt;
    const IssueSignals signals = issuesignals::computeSignals(record, board, workflow, now);
    // The attention mark's help reads as the field views' does: each flag with its explanation.
    QStringList flags;
    // Each flag is passed as a list of its own, so that every flag yields one separate line of
    // help.
    for (IssueSignals::Flag flag : signals.flags)
        flags.append(fieldviewpage::flagHelpText({flag}));
    return InboxIssueSignals{signals.status, signals.timeInStatus, flags};
}

QString shortReference(const QString &repo, qint64 number)
{
    return pullrequestfilters::repositoryName(repo) + u'#' + QString::number(number);
}

// The tests run from the strongest statement to the weakest and the first match wins. A draft
// reads "Draft" even when approved, and a stale pull request reads "Stale" even while reviewers
// are requested; reordering the tests changes what users see.
State pullRequestState(const PullRequest &pull, bool expectsReview, const QDateTime &now)
{
    if (pull.isDraft)
        return {QStringLiteral("Draft"), secondary()};
    if (pull.reviewDecision == PullRequest::ReviewState::ChangesRequested)
        return {QStringLiteral("Changes requested"), chart::red()};
    if (pull.reviewDecision == PullRequest::ReviewState::Approved)
        return {QStringLiteral("Approved"), chart::green()};
    if (isStale(pull, now))
        return {QStringLiteral("Stale"), theme::color(ThemeColor::Orange)};
    if (!pull.requestedReviewers.isEmpty()) {
        QStringList names;
        for (const Person &person : pull.requestedReviewers)
            names.append(pullrequestfilters::displayName(person));
        return {QStringLiteral("Waiting on ") + names.join(QStringLiteral(", ")), chart::paletteColor(0)};
    }
    // Reached only when nobody is requested and no deciding review exists, so `expectsReview`
    // alone separates an orange prompt from a neutral note.
    if (expectsReview)
        return {QStringLiteral("No reviewer"), theme::color(ThemeColor::Orange)};
    return {QStringLiteral("No review needed"), secondary()};
}

} // namespace inbox

// Fills the three lists in their display order. The result points into the pull requests of
// `workload` and the records of `history`, so it must not be used after either has changed or
// gone.
Inbox Inbox::build(const QString &login, const Workload &workload, const IssueHistory *history, const IssueWorkflow &workflow,
                   const QDateTime &now, const inbox::SignalsOf &signalsOf)
{
    Inbox result;
    for (const PullRequest *pull : workload.openPullRequests()) {
        // The two tests are independent: a pull request that lists the user both as requested
        // reviewer and as owner lands in both lists.
        const bool asked = std::any_of(pull->requestedReviewers.cbegin(), pull->requestedReviewers.cend(),
                                       [&login](const Person &person) { return person.login == login; });
        if (asked) {
            // A request without a recorded time is still listed; it just carries no `askedAt`.
            const QDateTime *askedAt = pull->reviewRequestedAt.get(login);
            result.reviews.append(Review{pull, askedAt ? std::optional(*askedAt) : std::nullopt});
        }
        if (pull->ownerLogins().contains(login))
            result.pullRequests.append(pull);
    }
    // A review without a request time is placed by the creation time of its pull request. One
    // asked on the 5th comes before one created on the 7th whose request time is unknown. Equal
    // times keep the workload's order.
    std::stable_sort(result.reviews.begin(), result.reviews.end(), [](const Review &a, const Review &b) {
        return a.askedAt.value_or(a.pr->createdAt) < b.askedAt.value_or(b.pr->createdAt);
    });
    std::stable_sort(result.pullRequests.begin(), result.pullRequests.end(), [](const PullRequest *a, const PullRequest *b) {
        const int rankA = attentionRank(*a);
        const int rankB = attentionRank(*b);
        return rankA != rankB ? rankA < rankB : a->updatedAt < b->updatedAt;
    });
    // Without a history the issues stay empty while the other two lists are still filled.
    if (history)
        result.issues = assignedIssues(login, *history, workflow, now, signalsOf);
    return result;
}

// Signals are computed once per matching issue and kept beside it, so that the sort and the rows
// built later work from the same values.
QList<Inbox::AssignedIssue> Inbox::assignedIssues(const QString &login, const IssueHistory &history, const IssueWorkflow &workflow,
                                                  const QDateTime &now, const inbox::SignalsOf &signalsOf)
{
    QList<AssignedIssue> issues;
    for (const IssueRecord &record : history.issues)
        if (record.isOpen() && record.assignees.contains(login)) {
            AssignedIssue issue{&record, signalsOf(record, workflow, now), false};
            // An issue without a status never counts as in progress, because the workflow is asked
            // only when there is a status to ask about.
            issue.inProgress = issue.signals.status && workflow.isInProgressStatus(*issue.signals.status);
            issues.append(issue);
        }
    // Ties broken by id, so the history's own order never shows.
    std::sort(issues.begin(), issues.end(), [](const AssignedIssue &a, const AssignedIssue &b) {
        // Being in progress outweighs any duration: an issue in progress for 60 seconds precedes
        // one that has waited 90000 seconds in another status. Within each group the longer time
        // comes first, and an unknown time counts as 0, which puts it after the known positive
        // ones.
        if (a.inProgress != b.inProgress)
            return a.inProgress;
        const double timeA = a.signals.timeInStatus.value_or(0);
        const double timeB = b.signals.timeInStatus.value_or(0);
        return timeA != timeB ? timeA > timeB : a.record->id < b.record->id;
    });
    return issues;
}

// Only requested changes count among the own pull requests; failing checks raise a pull request in
// the list but not in this number. Three reviews and four own pull requests, one of them with
// changes requested, give 4.
int Inbox::attentionCount(const QList<Review> &reviews, const QList<const PullRequest *> &pullRequests)
{
    return int(reviews.size())
           + int(std::count_if(pullRequests.cbegin(), pullRequests.cend(), [](const PullRequest *pull) {
                 return pull->reviewDecision == PullRequest::ReviewState::ChangesRequested;
             }));
}

namespace inbox {

// SectionChoice stores these texts joined by commas and reads them back by exact match. Rewording
// a title therefore makes choices stored under the old wording unrecognised, and a comma inside a
// title would split it in two.
QString title(InboxSection section)
{
    switch (section) {
    case InboxSection::Sessions: return QStringLiteral("Claude Code");
    case InboxSection::Reviews: return QStringLiteral("Needs your review");
    case InboxSection::PullRequests: return QStringLiteral("Your pull requests");
    case InboxSection::Issues: return QStringLiteral("Your issues");
    case InboxSection::Opened: return QStringLiteral("Issues you opened");
    case InboxSection::Plans: return QStringLiteral("Your harness plans");
    case InboxSection::Uncategorised: return QStringLiteral("Uncategorised investments");
    }
    return {};
}

QString help(InboxSection section)
{
    switch (section) {
    case InboxSection::Sessions: return QStringLiteral("Claude Code sessions waiting on you");
    case InboxSection::Reviews: return QStringLiteral("PRs you've been asked to review, longest waiting first");
    case InboxSection::PullRequests: return QStringLiteral("Your open PRs and where each stands");
    case InboxSection::Issues: return QStringLiteral("Open issues assigned to you, in progress first");
    case InboxSection::Opened: return QStringLiteral("Open issues you opened that aren't assigned to you");
    case InboxSection::Plans: return QStringLiteral("Harness plans you own that aren't done");
    case InboxSection::Uncategorised:
        return QStringLiteral("Open issues, and those completed in the window, with no investment category");
    }
    return {};
}

// The match is exact, letter case included. Text that names no section gives none, which the
// readers of stored choices use to skip it.
std::optional<InboxSection> sectionFromTitle(QStringView text)
{
    for (InboxSection section : allSections)
        if (text == title(section))
            return section;
    return std::nullopt;
}

// Keeps a reference to the preferences, which must outlive this object. Nothing is cached: each
// question reads the store again, so two objects for the same organisation and preferences agree.
SectionChoice::SectionChoice(Preferences &preferences, QString org)
    : m_preferences(preferences)
    , m_org(std::move(org))
{
}

QString SectionChoice::shownKey() const
{
    return QStringLiteral("inboxSections.") + m_org;
}

QString SectionChoice::orderKey() const
{
    return QStringLiteral("inboxSectionOrder.") + m_org;
}

// Unknown and repeated titles are dropped and the rest sorted by enum value, whatever their stored
// order. "Your issues,Other,Claude Code" gives Sessions and Issues. The order on the page comes
// from order(), not from here.
QList<InboxSection> SectionChoice::shown() const
{
    const QString stored = m_preferences.stringValue(shownKey());
    if (stored.isEmpty())
        return {InboxSection::Sessions, InboxSection::Reviews, InboxSection::PullRequests, InboxSection::Issues};
    QList<InboxSection> result;
    for (const QString &piece : stored.split(u',', Qt::SkipEmptyParts))
        if (const std::optional<InboxSection> section = sectionFromTitle(piece); section && !result.contains(*section))
            result.append(*section);
    std::sort(result.begin(), result.end());
    return result;
}

bool SectionChoice::isShown(InboxSection section) const
{
    return shown().contains(section);
}

// Starts from what is shown now, defaults included, and writes the full list back. With nothing
// stored, hiding Reviews stores "Claude Code,Your pull requests,Your issues".
void SectionChoice::setShown(InboxSection section, bool on)
{
    QList<InboxSection> next = shown();
    // Removing first, also when switching on, keeps the section from being listed twice.
    next.removeAll(section);
    if (on)
        next.append(section);
    QStringList titles;
    for (InboxSection each : allSections)
        if (next.contains(each))
            titles.append(title(each));
    m_preferences.setValue(shownKey(), titles.join(u','));
}

QList<InboxSection> SectionChoice::order() const
{
    QList<InboxSection> result;
    for (const QString &piece : m_preferences.stringValue(orderKey()).split(u',', Qt::SkipEmptyParts))
        if (const std::optional<InboxSection> section = sectionFromTitle(piece))
            result.append(*section);
    // Sections the stored text does not name are added at the end, so the result covers all
    // sections even when nothing is stored or a section is newer than the stored order.
    for (InboxSection section : allSections)
        if (!result.contains(section))
            result.append(section);
    return result;
}

// Splits the order into the sections to move and the rest, then puts the first group back as one
// block. With Sessions, Reviews, PullRequests, Issues at the front, offsets {0} and destination 3
// give Reviews, PullRequests, Sessions, Issues. Offsets outside the list match nothing.
void SectionChoice::move(const QList<int> &offsets, int destination)
{
    const QList<InboxSection> before = order();
    QList<InboxSection> moved;
    QList<InboxSection> rest;
    int insertAt = 0;
    for (int i = 0; i < before.size(); ++i) {
        if (offsets.contains(i)) {
            moved.append(before[i]);
        } else {
            // `destination` counts positions before the move, while the insertion is into `rest`,
            // which lacks the moved sections. Counting only the staying sections ahead of it
            // converts one to the other: in the example, 3 becomes 2.
            if (i < destination)
                ++insertAt;
            rest.append(before[i]);
        }
    }
    // Advancing the position by `i` keeps the moved sections in their earlier relative order,
    // whatever the order of `offsets`.
    for (int i = 0; i < moved.size(); ++i)
        rest.insert(insertAt + i, moved[i]);
    QStringList titles;
    for (InboxSection section : rest)
        titles.append(title(section));
    m_preferences.setValue(orderKey(), titles.join(u','));
}

// Stores empty text under both keys, which shown(), order() and isCustomised() all read as no
// choice made.
void SectionChoice::reset()
{
    m_preferences.setValue(shownKey(), QString());
    m_preferences.setValue(orderKey(), QString());
}

bool SectionChoice::isCustomised() const
{
    return !m_preferences.stringValue(shownKey()).isEmpty() || !m_preferences.stringValue(orderKey()).isEmpty();
}

} // namespace inbox

// Told from the kind of page the row opens, so review rows and own pull request rows both answer,
// while issue, plan and session rows give none.
std::optional<QString> InboxRow::pullRequestId() const
{
    const PullRequestSelection *pull = page ? page->as<PullRequestSelection>() : nullptr;
    return pull ? std::optional(pull->id) : std::nullopt;
}

QString InboxRow::repository() const
{
    // Only what stands before the first "#" names the repository: "#7" names none.
    const QStringList pieces = reference.section(u'#', 0, 0).split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

std::optional<qint64> InboxRow::number() const
{
    const int hash = int(reference.indexOf(u'#'));
    // Rejects a missing "#", one at the very start and one at the very end. "widgets#42" gives 42,
    // while "widgets", "#7" and "widgets#" give none; text that is not a number is caught by `ok`
    // below.
    if (hash <= 0 || hash == reference.size() - 1)
        return std::nullopt;
    bool ok = false;
    const qint64 value = reference.mid(hash + 1).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Only the first person counts. In an own pull request's row that is a requested reviewer whenever
// there is one, since pullRequestRow() puts those first.
QString InboxRow::whoSortKey() const
{
    return people.isEmpty() ? QString() : pullrequestfilters::displayName(people.first()).toLower();
}

int InboxRow::checksSortValue() const
{
    if (!checks)
        return 3;
    switch (*checks) {
    case ItemDetail::CheckState::Failure:
    case ItemDetail::CheckState::Error: return 0;
    case ItemDetail::CheckState::Pending:
    case ItemDetail::CheckState::Expected: return 1;
    case ItemDetail::CheckState::Success: return 2;
    }
    return 3;
}

// Counts the rows held, and assemble() keeps only those that match the search, so the number
// shrinks while a search is typed.
QString InboxTableSection::header() const
{
    return inbox::title(section) + QStringLiteral(" (") + QString::number(rows.size()) + u')';
}

namespace inboxrows {

InboxRow sessionRow(const CodeSession &session, std::optional<SessionState> state)
{
    InboxRow row;
    // Each builder puts its own prefix before the id. A pull request listed both for review and as
    // the user's own thus gets two different row ids, "review-…" and "pr-…".
    row.id = QStringLiteral("session-") + session.id.toString(QUuid::WithoutBraces).toUpper();
    row.title = session.issue.title;
    row.reference = session.repo;
    row.stateColor = secondary();
    // A session with no known state is shown as stopped. The state text keeps the secondary colour
    // set above except for the two states that overwrite it, needsYou and failed.
    switch (state.value_or(SessionState::stopped)) {
    case SessionState::starting: row.state = QStringLiteral("Starting"); row.tint = chart::paletteColor(0); break;
    case SessionState::working: row.state = QStringLiteral("Working"); row.tint = chart::paletteColor(0); break;
    case SessionState::needsYou:
        row.state = QStringLiteral("Needs you");
        row.stateColor = row.tint = theme::color(ThemeColor::Orange);
        break;
    case SessionState::idle: row.state = QStringLiteral("Your turn"); row.tint = theme::color(ThemeColor::Green); break;
    case SessionState::exited: row.state = QStringLiteral("Claude exited"); row.tint = faded(secondary(), 0.5); break;
    case SessionState::failed:
        row.state = QStringLiteral("Couldn't start");
        row.stateColor = row.tint = theme::color(ThemeColor::Orange);
        break;
    case SessionState::stopped: row.state = QStringLiteral("Stopped"); row.tint = faded(secondary(), 0.5); break;
    }
    // A session row carries this id and leaves `page` unset, unlike the other rows, which carry a
    // page and no session.
    row.session = session.id;
    return row;
}

// `review.pr` is dereferenced unchecked, so it must not be null.
InboxRow reviewRow(const Inbox::Review &review, const ChecksOf &checks)
{
    const PullRequest &pull = *review.pr;
    InboxRow row;
    row.id = QStringLiteral("review-") + pull.id;
    row.title = pull.title;
    row.reference = inbox::shortReference(pull.repo, pull.number);
    if (pull.author)
        row.people = {*pull.author};
    // With a `checks` function its answer is final, even when it is none; the pull request's own
    // value is used only when no function was given.
    row.checks = checks ? checks(pull) : pull.checks;
    row.state = pull.isDraft ? QStringLiteral("Draft, review requested") : QStringLiteral("Review requested");
    row.stateColor = secondary();
    row.tint = chart::paletteColor(0);
    // Stays empty when the request time is unknown, although build() sorts such a review by its
    // creation time.
    row.since = review.askedAt;
    row.sinceLabel = QStringLiteral("Asked");
    row.size = std::pair{pull.additions, pull.deletions};
    row.page = DetailSelection(PullRequestSelection{pull.id});
    return row;
}

InboxRow pullRequestRow(const PullRequest &pull, bool expectsReview, const ChecksOf &checks, const QDateTime &now)
{
    InboxRow row;
    row.id = QStringLiteral("pr-") + pull.id;
    row.title = pull.title;
    row.reference = inbox::shortReference(pull.repo, pull.number);
    row.people = pull.requestedReviewers;
    // Requested reviewers come first, then those who reviewed and are not requested again, matched
    // by login. Requested {a} and reviewers {a, b} give a, b, so nobody appears twice.
    for (const Person &reviewer : pull.reviewers)
        if (std::none_of(pull.requestedReviewers.cbegin(), pull.requestedReviewers.cend(),
                         [&reviewer](const Person &requested) { return requested.login == reviewer.login; }))
            row.people.append(reviewer);
    row.checks = checks ? checks(pull) : pull.checks;
    const inbox::State state = inbox::pullRequestState(pull, expectsReview, now);
    row.state = state.text;
    row.stateColor = row.tint = state.color;
    row.since = pull.updatedAt;
    row.sinceLabel = QStringLiteral("Last updated");
    row.size = std::pair{pull.additions, pull.deletions};
    row.page = DetailSelection(PullRequestSelection{pull.id});
    return row;
}

namespace {

// The part both kinds of issue row share; the callers add state, colours and date. The page
// selection carries the whole reference, so the row does not need the record once it is built.
InboxRow issueBase(const IssueRecord &record, const QString &org)
{
    InboxRow row;
    row.id = QStringLiteral("issue-") + record.id;
    row.title = record.title;
    row.reference = inbox::shortReference(record.repo, record.number);
    row.page = DetailSelection(IssueReferenceSelection{IssueReference{org, record.id, record.number, record.title, record.repo,
                                                                      record.url.toUrl()}});
    return row;
}

} // namespace

InboxRow assignedIssueRow(const Inbox::AssignedIssue &issue, const QString &org)
{
    const IssueRecord &record = *issue.record;
    InboxRow row = issueBase(record, org);
    row.state = issue.signals.status.value_or(record.isOpen() ? QStringLiteral("Open") : QStringLiteral("Closed"));
    // The duration is appended only when known, so the state can be a status alone.
    if (issue.signals.timeInStatus)
        row.state += QStringLiteral(", ") + formatDuration(*issue.signals.timeInStatus);
    row.stateColor = issue.inProgress ? theme::color(ThemeColor::TextPrimary) : secondary();
    row.tint = issue.inProgress ? chart::paletteColor(0) : faded(secondary(), 0.4);
    // The last entry is taken as the latest move, which relies on `statusChanges` running from
    // oldest to newest. An issue that never moved counts from its creation.
    row.since = record.statusChanges.isEmpty() ? record.createdAt : record.statusChanges.last().at;
    row.sinceLabel = QStringLiteral("Last moved");
    row.flags = issue.signals.flags;
    return row;
}

InboxRow issueRow(const IssueRecord &record, const QString &org)
{
    InboxRow row = issueBase(record, org);
    // An open issue shows its last recorded status; a closed one reads "Closed" whatever status it
    // had last.
    if (record.isOpen())
        row.state = record.statusChanges.isEmpty() ? QStringLiteral("Open") : record.statusChanges.last().status;
    else
        row.state = QStringLiteral("Closed");
    row.stateColor = secondary();
    row.tint = record.isOpen() ? theme::color(ThemeColor::Green) : theme::color(ThemeColor::Purple);
    row.since = record.closedAt.value_or(record.createdAt);
    row.sinceLabel = record.isOpen() ? QStringLiteral("Opened") : QStringLiteral("Closed");
    return row;
}

InboxRow planRow(const HarnessDocument &document)
{
    InboxRow row;
    row.id = QStringLiteral("plan-") + document.path;
    row.title = document.title;
    row.reference = QStringLiteral("Plan");
    // Either part may be absent: a plan with a status and two of five tasks done reads as the
    // status, then ", 2 of 5 tasks", and a plan with neither has an empty state.
    QStringList parts;
    if (const std::optional<QString> status = document.statusLabel())
        parts.append(*status);
    // Without tasks the count is left out, so that no row reads "0 of 0 tasks".
    if (document.tasks >= 1)
        parts.append(QString::number(document.tasksDone) + QStringLiteral(" of ") + QString::number(document.tasks) + QStringLiteral(" tasks"));
    row.state = parts.join(QStringLiteral(", "));
    row.stateColor = secondary();
    row.tint = chart::paletteColor(6);
    row.since = document.date;
    row.sinceLabel = QStringLiteral("Dated");
    row.page = DetailSelection(HarnessDocumentSelection{document.path});
    return row;
}

bool matchesSearch(const InboxRow &row, const QString &search)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = search.split(space, Qt::SkipEmptyParts);
    // A search that is empty or only white space matches every row.
    if (words.isEmpty())
        return true;
    QStringList texts{row.title, row.reference, row.state};
    for (const Person &person : row.people) {
        texts.append(person.login);
        texts.append(pullrequestfilters::displayName(person));
    }
    // Each word may be found in a different text: "42 draft" matches a row with reference
    // "widgets#42" and state "Draft".
    return std::all_of(words.cbegin(), words.cend(), [&texts](const QString &word) {
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&word](const QString &text) { return text.contains(word, Qt::CaseInsensitive); });
    });
}

} // namespace inboxrows

namespace inbox {

QList<InboxTableSection> assemble(const QList<InboxSection> &shown, const QList<InboxSection> &order,
                                  const std::array<QList<InboxRow>, 7> &rows, const QString &search)
{
    QList<InboxTableSection> result;
    for (InboxSection section : allSections) {
        if (!shown.contains(section))
            continue;
        // The section's enum value is the index into `rows`, so callers must fill the array in
        // declaration order. A new section needs a larger array as well as an entry in
        // `allSections`.
        const QList<InboxRow> &all = rows[size_t(section)];
        // Tested before the search, so an empty Sessions section is left out even when no search
        // is typed; other sections then stay, with a count of 0.
        if (section == InboxSection::Sessions && all.isEmpty())
            continue;
        InboxTableSection built{section, {}};
        for (const InboxRow &row : all)
            if (inboxrows::matchesSearch(row, search))
                built.rows.append(row);
        if (search.isEmpty() || !built.rows.isEmpty())
            result.append(std::move(built));
    }
    std::stable_sort(result.begin(), result.end(), [&order](const InboxTableSection &a, const InboxTableSection &b) {
        const auto position = [&order](InboxSection section) {
            const qsizetype at = order.indexOf(section);
            // A section missing from `order` gets 99, beyond any real position, and so goes last.
            // The stable sort leaves several such sections in declaration order.
            return at < 0 ? 99 : at;
        };
        return position(a.section) < position(b.section);
    });
    return result;
}

QList<const IssueRecord *> issueRecordsInScope(const IssueHistory &history, const OrgFilters &filters, const QSet<QString> &hidden)
{
    QList<const IssueRecord *> records;
    for (const IssueRecord &record : history.issues)
        if (!isRepoExcluded(record.repo, filters.excludedRepos, filters.focusRepos) && !hidden.contains(record.id))
            records.append(&record);
    return records;
}

QList<const IssueRecord *> uncategorisedIssues(const QList<const IssueRecord *> &inScope, const IssueHistory &history,
                                               const InvestmentConfig &config, const QDateTime &windowStart)
{
    QList<const IssueRecord *> result;
    for (const IssueRecord *record : inScope) {
        // These limits apply to closed issues alone: an open issue stays whatever its age, and one
        // closed exactly at `windowStart` stays too.
        if (record->closedAt) {
            if (record->stateReason == QStringLiteral("NOT_PLANNED") || record->stateReason == QStringLiteral("DUPLICATE")
                || *record->closedAt < windowStart)
                continue;
        }
        const IssueRecord *parent = nullptr;
        // The parent is sought in the whole history, not in `inScope`, so a parent in an excluded
        // repository or with a hidden id can still settle the category. One absent from the
        // history is passed as null.
        if (record->parentID)
            if (const auto found = history.issues.constFind(*record->parentID); found != history.issues.cend())
                parent = &*found;
        if (!investments::categoryAndSource(config, *record, parent))
            result.append(record);
    }
    std::stable_sort(result.begin(), result.end(), [](const IssueRecord *a, const IssueRecord *b) {
        if (a->isOpen() != b->isOpen())
            return a->isOpen();
        // Within each group the time compared is the closing time where there is one, else the
        // creation time, newest first.
        return a->closedAt.value_or(a->createdAt) > b->closedAt.value_or(b->createdAt);
    });
    return result;
}

QList<const HarnessDocument *> ownPlans(const QList<HarnessDocument> &plans, const QString &login)
{
    QList<const HarnessDocument *> result;
    for (const HarnessDocument &document : plans) {
        // Front matter that is unknown counts as missing, and a plan without a summary or an owner
        // is skipped before the owner is read.
        if (!document.hasFrontMatter.value_or(false) || !document.summary || !document.owner
            || document.owner->toLower() != login.toLower())
            continue;
        // A plan without a status is kept, as is one with any status other than these two; "Done"
        // and "done" are treated alike.
        const QString status = document.status.value_or(QString()).toLower();
        if (status == QStringLiteral("done") || status == QStringLiteral("abandoned"))
            continue;
        result.append(&document);
    }
    std::stable_sort(result.begin(), result.end(), [](const HarnessDocument *a, const HarnessDocument *b) {
        // When a date is missing, only a dated plan before an undated one counts as ordered. Two
        // undated plans compare equal, which keeps the comparison consistent and leaves them in
        // their given order.
        if (!a->date || !b->date)
            return a->date.has_value() && !b->date.has_value();
        return *a->date > *b->date;
    });
    return result;
}

QList<const IssueRecord *> openedIssues(const QList<const IssueRecord *> &inScope, const QString &login)
{
    QList<const IssueRecord *> result;
    // Leaving out issues assigned to the user keeps this list apart from assignedIssues(), so no
    // issue is in both for the same login.
    for (const IssueRecord *record : inScope)
        if (record->isOpen() && record->author == login && !record->assignees.contains(login))
            result.append(record);
    std::stable_sort(result.begin(), result.end(),
                     [](const IssueRecord *a, const IssueRecord *b) { return a->createdAt > b->createdAt; });
    return result;
}

} // namespace inbox
