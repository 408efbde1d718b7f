/*
 * Turns one timeline entry into what a row shows (title, words, symbol names, palette slot, notes,
 * review badge) and joins neighbouring commit entries in a list. The methods work from the entry's
 * own fields and the shared issue or pull request record, cache nothing and change neither, so
 * each call reflects the entry as it stands. Most of them switch on the kind; for a review, label,
 * symbol and tool tip also go through one verdict helper. Commit lists must run oldest first,
 * because the end time in the notes is taken from the last commit.
 */
#include "issues/StandupItem.h"
#include "foundation/Dates.h"

#include <QLocale>

#include <algorithm>

namespace {

// The subject's id and title are returned by reference, so their fallback has to be an object that
// outlives the call; a temporary string would leave the caller with a dangling reference.
const QString noText;

//! A review's verdict, from its state compared as an exact string.
enum class Verdict : quint8 { Approved, ChangesRequested, Dismissed, Other };

// An entry without a review, and any state other than the three compared here, gives Other. The
// comparison is case-sensitive, so "approved" is Other too.
Verdict verdictOf(const std::optional<WorkLogReview> &review)
{
    const QString state = review ? review->state : QString();
    if (state == u"APPROVED")
        return Verdict::Approved;
    if (state == u"CHANGES_REQUESTED")
        return Verdict::ChangesRequested;
    if (state == u"DISMISSED")
        return Verdict::Dismissed;
    return Verdict::Other;
}

//! Seconds since 1970 as a floating-point number is written: always with a fraction.
QString secondsText(const QDateTime &at)
{
    const qint64 ms = at.toMSecsSinceEpoch();
    // Whole seconds are written separately because trimming zeros would reduce "2.000" to "2.";
    // here 2000 ms gives "2.0".
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + QStringLiteral(".0");
    QString text = QString::number(double(ms) / 1000.0, 'f', 3);
    // The loop stops at a non-zero decimal, which must exist since the milliseconds are not a
    // multiple of 1000: 1500 ms becomes "1.500", then "1.5".
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

} // namespace

// The issue wins if both records are set, and with neither the result is empty. The reference
// points into the shared record, so it must not be kept after the last owner of that record is
// gone.
const QString &StandupItem::Subject::id() const
{
    if (issue)
        return issue->id;
    return pullRequest ? pullRequest->id : noText;
}

const QString &StandupItem::Subject::title() const
{
    if (issue)
        return issue->title;
    return pullRequest ? pullRequest->title : noText;
}

QUrl StandupItem::Subject::url() const
{
    if (issue)
        return issue->url.toUrl();
    return pullRequest ? pullRequest->url : QUrl();
}

bool operator==(const StandupItem::Subject &a, const StandupItem::Subject &b)
{
    // Equal pointers, including two nulls, match at once; otherwise both must be set and their
    // contents equal. Comparing the shared pointers alone would call two separately loaded copies
    // of the same issue different.
    const auto same = [](const auto &x, const auto &y) { return x == y || (x && y && *x == *y); };
    return same(a.issue, b.issue) && same(a.pullRequest, b.pullRequest);
}

// The rank is also written into identity(), so renumbering the groups changes the keys of existing
// rows as well as their order.
int StandupItem::order(Kind kind)
{
    switch (kind) {
    case Kind::Opened:
    case Kind::IssueOpened:
        return 0;
    case Kind::Commits:
    case Kind::Comment:
    case Kind::Assigned:
    case Kind::SubIssueAdded:
        return 1;
    case Kind::Review:
    case Kind::Moved:
    case Kind::Reopened:
        return 2;
    case Kind::Merged:
    case Kind::Closed:
    case Kind::IssueClosed:
        return 3;
    }
    // Every kind returns inside the switch, so this only serves a value outside the enumeration.
    // Leaving out a default lets the compiler warn when a new kind is not handled.
    return 3;
}

// A review by "ann" on subject "X1" at 1500 ms gives "ann-X1-1.5-2". The last part is the rank,
// not the kind. A merged commit run keeps the key of its first entry, because merging changes only
// the commit list.
QString StandupItem::identity() const
{
    return person.login + u'-' + subject.id() + u'-' + secondsText(at) + u'-' + QString::number(order(kind));
}

QString StandupItem::rowTitle(bool showAllCommits) const
{
    // A commit's message is optional; without one the row falls back to the subject's title. When
    // the message is used, detailNotes() carries the subject's title instead.
    if (kind == Kind::Commits && commits.size() == 1 && !showAllCommits && commits.first().message)
        return *commits.first().message;
    if (kind == Kind::Comment)
        return text;
    return subject.title();
}

QString StandupItem::action() const
{
    switch (kind) {
    case Kind::Commits:
        return commits.size() == 1 ? QStringLiteral("pushed a commit")
                                   : QStringLiteral("pushed %1 commits").arg(commits.size());
    case Kind::Review:
        return QStringLiteral("reviewed");
    case Kind::Moved:
        return QStringLiteral("moved it to ") + text;
    case Kind::Comment:
        return QStringLiteral("commented");
    case Kind::Opened:
        return QStringLiteral("opened the pull request");
    case Kind::Merged:
        return QStringLiteral("merged the pull request");
    case Kind::Closed:
        return QStringLiteral("closed the pull request");
    case Kind::IssueOpened:
        return QStringLiteral("opened the issue");
    case Kind::IssueClosed:
        return QStringLiteral("closed the issue");
    case Kind::Assigned:
        return QStringLiteral("was assigned");
    case Kind::Reopened:
        return QStringLiteral("reopened the issue");
    case Kind::SubIssueAdded:
        return QStringLiteral("added a sub-issue");
    }
    return {};
}

QString StandupItem::symbol(Kind kind)
{
    switch (kind) {
    case Kind::Commits:
        return QStringLiteral("arrow.up.circle");
    case Kind::Review:
        return QStringLiteral("eye");
    case Kind::Moved:
        return QStringLiteral("arrow.right");
    case Kind::Comment:
        return QStringLiteral("bubble.left");
    case Kind::Opened:
        return QStringLiteral("arrow.triangle.pull");
    case Kind::Merged:
        return QStringLiteral("arrow.triangle.merge");
    case Kind::Closed:
        return QStringLiteral("xmark.circle");
    case Kind::IssueOpened:
        return QStringLiteral("circle.dashed");
    case Kind::IssueClosed:
        return QStringLiteral("checkmark.circle");
    case Kind::Assigned:
        return QStringLiteral("person.crop.circle.badge.plus");
    case Kind::Reopened:
        return QStringLiteral("arrow.clockwise");
    case Kind::SubIssueAdded:
        return QStringLiteral("list.bullet.indent");
    }
    return {};
}

QString StandupItem::subjectReference() const
{
    if (subject.issue)
        return subject.issue->repo + u'#' + QString::number(subject.issue->number);
    if (subject.pullRequest)
        return subject.pullRequest->repo + u'#' + QString::number(subject.pullRequest->number);
    return {};
}

// Only neighbours in the given order are joined, so the list must already be in display order. Two
// commit entries, a review and another commit entry by one person on one subject give three
// entries: the later commits stay apart because the review lies between.
QList<StandupItem> StandupItem::mergeCommitRuns(const QList<StandupItem> &items)
{
    QList<StandupItem> out;
    out.reserve(items.size());
    for (const StandupItem &item : items) {
        // The comparison is with the last entry written, not the last one read, so a run of any
        // length keeps growing into one entry. The empty check must come before the calls to
        // last(). Subjects are matched by id, so separate copies of one record still join.
        if (item.kind == Kind::Commits && !out.isEmpty() && out.last().kind == Kind::Commits
            && out.last().subject.id() == item.subject.id() && out.last().person.login == item.person.login) {
            out.last().commits.append(item.commits);
            continue;
        }
        out.append(item);
    }
    return out;
}

namespace {

QString shortReferenceOf(const QString &repo, qint64 number)
{
    // "owner/name" with 12 gives "name#12". Empty parts are skipped, so a trailing slash does not
    // lose the name, and a repository with no parts gives just "#12".
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return (parts.isEmpty() ? QString() : parts.last()) + u'#' + QString::number(number);
}

QString shortTime(const QDateTime &at)
{
    return dates::shortTime(at.toLocalTime().time());
}

// One or two reviewers are all named, as in "@ann, @bob"; three become "@ann and 2 more". The name
// kept is the first in the list, which is the earliest reviewer when the caller passes it sorted
// by time.
QString reviewerNames(const QList<WorkLogReview> &reviews)
{
    if (reviews.size() > 2)
        return u'@' + reviews.first().author + QStringLiteral(" and ") + QString::number(reviews.size() - 1) + QStringLiteral(" more");
    QStringList names;
    for (const WorkLogReview &review : reviews)
        names.append(u'@' + review.author);
    return names.join(QStringLiteral(", "));
}

// Unlike reviewerNames(), this lists every review, so the tool tip still names the people the
// badge text shortens to a count.
QString reviewLines(const QList<WorkLogReview> &reviews)
{
    QStringList lines;
    const QLocale locale;
    for (const WorkLogReview &review : reviews) {
        const QDateTime local = review.submittedAt.toLocalTime();
        lines.append(u'@' + review.author + QStringLiteral(", ") + locale.toString(local.date(), QLocale::ShortFormat) + u' '
                     + dates::shortTime(local.time(), locale));
    }
    return lines.join(u'\n');
}

QString approvalTime(const QDateTime &approved, const QDateTime &itemAt)
{
    const QDateTime local = approved.toLocalTime();
    // Local calendar days are compared, not elapsed hours: an entry at 23:50 approved at 00:10
    // already gets the weekday in front of the time.
    if (local.date() == itemAt.toLocalTime().date())
        return shortTime(approved);
    const QLocale locale;
    return locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat) + u' ' + dates::shortTime(local.time(), locale);
}

} // namespace

QString StandupItem::label() const
{
    switch (kind) {
    case Kind::Commits:
        return commits.size() == 1 ? QStringLiteral("Committed") : QString::number(commits.size()) + QStringLiteral(" commits");
    case Kind::Review:
        switch (verdictOf(review)) {
        case Verdict::Approved: return QStringLiteral("Approved");
        case Verdict::ChangesRequested: return QStringLiteral("Requested changes");
        case Verdict::Dismissed: return QStringLiteral("Review dismissed");
        case Verdict::Other: break;
        }
        // Reached for Other, whose case breaks out of the inner switch; a review with no decisive
        // verdict reads like a comment.
        return QStringLiteral("Commented");
    case Kind::Moved: return QStringLiteral("To ") + text;
    case Kind::Comment: return QStringLiteral("Commented");
    case Kind::Opened: return QStringLiteral("Opened");
    case Kind::Merged: return QStringLiteral("Merged");
    case Kind::Closed: return QStringLiteral("Closed");
    case Kind::IssueOpened: return QStringLiteral("Opened issue");
    case Kind::IssueClosed: return QStringLiteral("Closed");
    case Kind::Assigned: return QStringLiteral("Assigned");
    case Kind::Reopened: return QStringLiteral("Reopened");
    case Kind::SubIssueAdded: return QStringLiteral("Sub-issue added");
    }
    return {};
}

// Approvals and change requests have symbols of their own; dismissed and other reviews share the
// speech bubble, although label() still tells a dismissed one apart.
QString StandupItem::kindSymbol() const
{
    switch (kind) {
    case Kind::Commits: return QStringLiteral("smallcircle.filled.circle");
    case Kind::Review:
        switch (verdictOf(review)) {
        case Verdict::Approved: return QStringLiteral("checkmark.circle.fill");
        case Verdict::ChangesRequested: return QStringLiteral("exclamationmark.bubble.fill");
        case Verdict::Dismissed:
        case Verdict::Other: break;
        }
        return QStringLiteral("text.bubble.fill");
    case Kind::Moved: return QStringLiteral("arrow.right.circle.fill");
    case Kind::Comment: return QStringLiteral("text.bubble");
    case Kind::IssueOpened: return QStringLiteral("plus.circle.fill");
    case Kind::Reopened: return QStringLiteral("arrow.uturn.backward.circle.fill");
    // Kinds without a special symbol here use the general one. Because of this default, a new kind
    // is picked up silently, with no compiler warning, and depends on symbol() having a case for
    // it.
    default: return symbol(kind);
    }
}

// The verdicts are grouped as in kindSymbol(), so a change to the grouping there has to be made
// here too, or the words will no longer fit the symbol.
QString StandupItem::kindToolTip() const
{
    switch (kind) {
    case Kind::Commits: return QStringLiteral("Commits");
    case Kind::Review:
        // A dismissed review carries the comment's symbol, and so its words.
        switch (verdictOf(review)) {
        case Verdict::Approved: return QStringLiteral("Approved");
        case Verdict::ChangesRequested: return QStringLiteral("Requested changes");
        case Verdict::Dismissed:
        case Verdict::Other: break;
        }
        return QStringLiteral("Commented");
    case Kind::Moved: return QStringLiteral("Issue moved on the board");
    case Kind::Comment: return QStringLiteral("Commented");
    case Kind::Opened: return QStringLiteral("PR opened");
    case Kind::Merged: return QStringLiteral("PR merged");
    case Kind::Closed: return QStringLiteral("PR closed without merging");
    case Kind::IssueOpened: return QStringLiteral("Issue opened");
    case Kind::IssueClosed: return QStringLiteral("Issue closed");
    case Kind::Assigned: return QStringLiteral("Assigned");
    case Kind::Reopened: return QStringLiteral("Reopened");
    case Kind::SubIssueAdded: return QStringLiteral("Sub-issue added");
    }
    return {};
}

// Slot 0 is a real colour, so callers must test whether the optional holds a value, not whether
// the number is non-zero.
std::optional<int> StandupItem::kindColorSlot() const
{
    switch (kind) {
    case Kind::Commits: return 0;
    case Kind::Review: return 1;
    case Kind::Opened: return 2;
    case Kind::Merged: return 3;
    case Kind::Closed:
    case Kind::Comment: return std::nullopt;
    case Kind::Moved:
    case Kind::IssueOpened:
    case Kind::IssueClosed:
    case Kind::Assigned:
    case Kind::Reopened:
    case Kind::SubIssueAdded: return 4;
    }
    return std::nullopt;
}

QString StandupItem::subjectShortReference() const
{
    if (subject.issue)
        return shortReferenceOf(subject.issue->repo, subject.issue->number);
    if (subject.pullRequest)
        return shortReferenceOf(subject.pullRequest->repo, subject.pullRequest->number);
    return {};
}

// Each condition tests a different kind, and the two commit cases exclude each other, so the list
// holds at most one note.
QStringList StandupItem::detailNotes(bool showAllCommits) const
{
    QStringList notes;
    if (kind == Kind::IssueClosed && subject.issue && !subject.issue->isCompleted())
        notes.append(QStringLiteral("not planned"));
    if (kind == Kind::Merged && subject.pullRequest && !subject.pullRequest->closingIssues.isEmpty()) {
        QStringList closes;
        for (const LinkedItem &issue : subject.pullRequest->closingIssues)
            closes.append(shortReferenceOf(issue.repo, issue.number));
        notes.append(QStringLiteral("closes ") + closes.join(QStringLiteral(", ")));
    }
    // The draft flag is optional; when it is unknown the pull request is treated as not a draft.
    if (kind == Kind::Opened && subject.pullRequest && subject.pullRequest->isDraft.value_or(false))
        notes.append(QStringLiteral("draft"));
    if (kind == Kind::Commits && !commits.isEmpty()) {
        // A lone commit names its pull request here because rowTitle() shows the commit's message.
        // If all commits are listed, a lone commit gets no note. From two commits on, the note
        // gives the time of the last one, ending the span that starts at the entry's own time.
        if (commits.size() == 1 && !showAllCommits)
            notes.append(QStringLiteral("on ") + subject.title());
        else if (commits.size() >= 2)
            notes.append(QStringLiteral("to ") + shortTime(commits.last().authoredAt));
    }
    return notes;
}

std::optional<StandupItem::ReviewBadge> StandupItem::reviewBadge() const
{
    if (kind != Kind::Opened || !subject.pullRequest)
        return std::nullopt;
    const WorkLogPullRequest &pull = *subject.pullRequest;
    // The record is shared and const, so the reviews are copied before sorting.
    QList<WorkLogReview> sorted = pull.reviews;
    // Oldest first is what lets a later verdict replace an earlier one in the loop below; the
    // stable sort keeps reviews with equal times in their recorded order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WorkLogReview &a, const WorkLogReview &b) { return a.submittedAt < b.submittedAt; });
    // Each reviewer's latest verdict up to the merge; the author's own reviews and comments don't count.
    QList<WorkLogReview> latest;
    for (const WorkLogReview &review : std::as_const(sorted)) {
        // A review at the very instant of the merge still counts, and with no merge time there is
        // no cut-off.
        if (pull.mergedAt && review.submittedAt > *pull.mergedAt)
            continue;
        if (pull.author && review.author == *pull.author)
            continue;
        // Skipping other states means that a plain comment after an approval leaves the approval
        // standing.
        if (review.state != u"APPROVED" && review.state != u"CHANGES_REQUESTED")
            continue;
        // Removing before appending keeps one verdict per reviewer and the list in time order. If
        // ann approves, bob requests changes and ann then requests changes, the list ends as bob,
        // ann, both requesting changes.
        latest.removeIf([&review](const WorkLogReview &kept) { return kept.author == review.author; });
        latest.append(review);
    }
    QList<WorkLogReview> changes;
    QList<WorkLogReview> approvals;
    // Only two states pass the filter above, so whatever is not a change request is an approval.
    for (const WorkLogReview &review : std::as_const(latest))
        (review.state == u"CHANGES_REQUESTED" ? changes : approvals).append(review);
    const auto byTime = [](const WorkLogReview &a, const WorkLogReview &b) { return a.submittedAt < b.submittedAt; };
    std::stable_sort(changes.begin(), changes.end(), byTime);
    std::stable_sort(approvals.begin(), approvals.end(), byTime);
    // Requested changes outrank approvals: a single open request hides any number of approvals
    // from both the text and the tool tip.
    if (!changes.isEmpty())
        return ReviewBadge{true, QStringLiteral("Changes requested by ") + reviewerNames(changes),
                           QStringLiteral("arrow.uturn.backward.circle.fill"),
                           QStringLiteral("Changes requested:\n") + reviewLines(changes)};
    // The time shown is that of the newest approval, while a shortened text names the earliest
    // approver: approvals by ann, bob and cy read "Approved by @ann and 2 more" followed by cy's
    // time.
    if (!approvals.isEmpty())
        return ReviewBadge{false,
                           QStringLiteral("Approved by ") + reviewerNames(approvals) + u' '
                               + approvalTime(approvals.last().submittedAt, at),
                           QStringLiteral("checkmark.seal.fill"), QStringLiteral("Approved:\n") + reviewLines(approvals)};
    return std::nullopt;
}
