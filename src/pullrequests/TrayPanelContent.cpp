/*
 * Turns the watcher's lists and the session store's maps into plain data for the tray panel: a
 * status line, an all-clear flag, sections of rows and an error. waitingSessions() first joins the
 * store's maps into one sorted list; build() then takes it with the watcher and adds the sections
 * in a fixed order, leaving out empty ones. The functions keep no state between calls, and the
 * current time is passed in, so all rows of one build share it.
 */
#include "pullrequests/TrayPanelContent.h"

#include "ui/TextLines.h"

#include "platform/Theme.h"
#include "sessions/CodeSession.h"
#include "ui/ChartPalette.h"
#include "ui/RelativeDateText.h"

#include <QFontMetrics>
#include <QTimeZone>

#include <algorithm>

namespace {

// Scales the alpha the colour already has instead of setting it: 0.8 at an opacity of 0.5 becomes
// 0.4.
QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// "owner/app" gives "app", and so does "owner/app/", since empty parts are skipped. A text with no
// parts, such as an empty one, is returned as it is.
QString shortRepository(const QString &repo)
{
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? repo : parts.last();
}

QString relativeTime(const QDateTime &date, const QDateTime &now)
{
    return relative::dateText(date, now, QTimeZone::systemTimeZone());
}

// Starts from the look of a stopped session, a faded bubble, and lets each state change what
// differs. An exited session changes just the word and keeps the faded tint.
TrayRow sessionRow(const WaitingSession &session, const QDateTime &now)
{
    TrayRow row;
    row.kind = TrayRow::Kind::Session;
    row.symbol = QStringLiteral("text.bubble.fill");
    row.tint = faded(theme::color(ThemeColor::TextSecondary), 0.5);
    QString state = QStringLiteral("Stopped");
    // A session without a known state is shown as stopped.
    switch (session.state.value_or(SessionState::stopped)) {
    case SessionState::starting: state = QStringLiteral("Starting"); row.tint = chart::paletteColor(0); break;
    case SessionState::working: state = QStringLiteral("Working"); row.tint = chart::paletteColor(0); break;
    case SessionState::needsYou:
        state = QStringLiteral("Needs you");
        row.symbol = QStringLiteral("questionmark.bubble.fill");
        row.tint = theme::color(ThemeColor::Orange);
        break;
    case SessionState::idle: state = QStringLiteral("Your turn"); row.tint = theme::color(ThemeColor::Green); break;
    case SessionState::exited: state = QStringLiteral("Claude exited"); break;
    case SessionState::failed: state = QStringLiteral("Couldn't start"); row.tint = theme::color(ThemeColor::Orange); break;
    case SessionState::stopped: break;
    }
    row.title = session.title;
    row.detail = state + QStringLiteral(" · ") + relativeTime(session.since, now);
    // TrayPanel::activateRow() parses this text back into the session's id.
    row.id = session.id.toString(QUuid::WithoutBraces);
    return row;
}

// The detail reads like "app#42 · author · " and then the age; without an author, its separator
// goes too.
TrayRow reviewRow(const WatchPullRequest &pull, const QDateTime &now)
{
    TrayRow row;
    row.kind = TrayRow::Kind::Review;
    row.symbol = QStringLiteral("eye.circle.fill");
    row.tint = theme::color(ThemeColor::Accent);
    row.title = pull.title;
    row.detail = shortRepository(pull.repo) + u'#' + QString::number(pull.number)
                 + (pull.author ? QStringLiteral(" · ") + *pull.author : QString()) + QStringLiteral(" · ")
                 + relativeTime(pull.updatedAt, now);
    row.url = pull.url;
    row.id = pull.id;
    // TrayPanel::rowWidget() adds the review and dismiss buttons just when this is set on a review
    // row.
    row.pull = pull;
    return row;
}

// What the pull request needs decides the look first; draft and check state count when it needs
// nothing. So a draft with failing checks shows the red cross, not the pencil.
TrayRow pullRequestRow(const WatchPullRequest &pull)
{
    TrayRow row;
    row.kind = TrayRow::Kind::PullRequest;
    row.title = pull.title;
    row.url = pull.url;
    row.id = pull.id;
    QString status;
    const std::optional<QString> need = reviewwatch::pullRequestNeed(pull);
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    // Compared with the exact words pullRequestNeed() returns. If one of them is reworded there,
    // it no longer matches here and falls through to the green tick below.
    if (need == QStringLiteral("Checks failing")) {
        row.symbol = QStringLiteral("xmark.circle.fill");
        row.tint = chart::red();
    } else if (need == QStringLiteral("Changes requested")) {
        row.symbol = QStringLiteral("arrow.uturn.backward.circle.fill");
        row.tint = theme::color(ThemeColor::Orange);
    } else if (need == QStringLiteral("Conflicts")) {
        row.symbol = QStringLiteral("exclamationmark.triangle.fill");
        row.tint = theme::color(ThemeColor::Orange);
    } else if (need) {
        // Any need other than the three above ends up here.
        row.symbol = QStringLiteral("checkmark.circle.fill");
        row.tint = chart::green();
    } else if (pull.isDraft) {
        row.symbol = QStringLiteral("pencil.circle");
        row.tint = secondary;
        status = QStringLiteral("Draft");
    } else {
        row.symbol = QStringLiteral("circle.dotted");
        row.tint = secondary;
        status = pull.checks == QStringLiteral("PENDING") ? QStringLiteral("Checks running") : QStringLiteral("In review");
    }
    // `status` is filled just in the branches without a need, so exactly one of the two supplies
    // the words: "app#42 · Conflicts" or "app#42 · Draft".
    row.detail = shortRepository(pull.repo) + u'#' + QString::number(pull.number) + QStringLiteral(" · ") + need.value_or(status);
    return row;
}

} // namespace

namespace traypanel {

// Written to be followed by " waiting": 0 gives "Nothing", 1 gives "1 thing" and 2 gives "2
// things".
QString countText(int count)
{
    if (count == 0)
        return QStringLiteral("Nothing");
    return QString::number(count) + QStringLiteral(" thing") + (count == 1 ? QString() : QStringLiteral("s"));
}

// The first case that holds wins. A running check hides the count, and a past check is reported
// even when checks are now off; an interval of 0 minutes means off and shows just when nothing was
// ever checked.
QString statusLine(bool checking, const std::optional<QDateTime> &checkedAt, int attentionCount, int checkMinutes,
                   const QDateTime &now)
{
    if (checking)
        return QStringLiteral("Checking GitHub");
    if (checkedAt)
        return countText(attentionCount) + QStringLiteral(" waiting · checked ") + relativeTime(*checkedAt, now);
    if (checkMinutes != 0)
        return QStringLiteral("Not checked yet");
    return QStringLiteral("Checks are off in Settings");
}

QStringList titleLines(const QString &title, const QFont &font, int width, int maxLines)
{
    QString text = title;
    // RowButton joins lines with newlines and counts them for its height, so one left inside a
    // title would pass for an extra line.
    text.replace(u'\n', u' ');
    return textlines::wrapped(text, font, width, maxLines);
}

// The attention map decides who is waiting; the other two maps add the title and state. A missing
// state is passed on as empty, while an entry with no session is dropped, as it would have no
// title to show.
QList<WaitingSession> waitingSessions(const QHash<QUuid, CodeSession> &sessions, const QHash<QUuid, QDateTime> &attention,
                                      const QHash<QUuid, SessionState> &states)
{
    QList<WaitingSession> waiting;
    for (auto it = attention.cbegin(); it != attention.cend(); ++it) {
        const auto session = sessions.constFind(it.key());
        if (session == sessions.cend())
            continue;
        const auto state = states.constFind(it.key());
        waiting.append(WaitingSession{it.key(), session->title(), state == states.cend() ? std::nullopt : std::optional(*state),
                                      it.value()});
    }
    // Longest waiting first. QHash has no set order, so the id breaks ties; without it, two
    // sessions with the same time could swap places between rebuilds.
    std::sort(waiting.begin(), waiting.end(), [](const WaitingSession &a, const WaitingSession &b) {
        return a.since != b.since ? a.since < b.since : a.id < b.id;
    });
    return waiting;
}

TrayPanelContent build(const ReviewWatcher &watcher, QList<WaitingSession> waiting, const QDateTime &now)
{
    TrayPanelContent content;
    const QList<WatchPullRequest> reviews = watcher.visibleReviewRequests();
    QList<WatchPullRequest> needing;
    QList<WatchPullRequest> others;
    // Each pull request lands in exactly one of the two lists, so it cannot show up in both
    // sections.
    for (const WatchPullRequest &pull : watcher.myPullRequests())
        (reviewwatch::pullRequestNeed(pull) ? needing : others).append(pull);
    // Waiting sessions are added to the watcher's own count: 2 sessions and a watcher count of 3
    // make "5 things waiting".
    content.attentionCount = int(waiting.size()) + watcher.attentionCount();
    content.status = statusLine(watcher.isChecking(), watcher.checkedAt(), content.attentionCount, watcher.checkMinutes(), now);
    // The user's other pull requests and assigned issues are left out on purpose of this test:
    // they are listed but ask for nothing now.
    content.allClear = waiting.isEmpty() && reviews.isEmpty() && needing.isEmpty();
    if (!waiting.isEmpty()) {
        TraySection section{QStringLiteral("Agents waiting on you"), QStringLiteral("sparkle"), theme::color(ThemeColor::Orange),
                            int(waiting.size()), {}};
        for (const WaitingSession &session : waiting)
            section.rows.append(sessionRow(session, now));
        content.sections.append(section);
    }
    if (!reviews.isEmpty()) {
        TraySection section{QStringLiteral("Reviews asked of you"), QStringLiteral("eye"), theme::color(ThemeColor::Accent),
                            int(reviews.size()), {}};
        for (const WatchPullRequest &pull : reviews)
            section.rows.append(reviewRow(pull, now));
        content.sections.append(section);
    }
    if (!needing.isEmpty()) {
        TraySection section{QStringLiteral("Your PRs needing you"), QStringLiteral("arrow.triangle.pull"), chart::red(),
                            int(needing.size()), {}};
        for (const WatchPullRequest &pull : needing)
            section.rows.append(pullRequestRow(pull));
        content.sections.append(section);
    }
    if (!others.isEmpty()) {
        TraySection section{QStringLiteral("Your other PRs"), QStringLiteral("arrow.triangle.pull"),
                            theme::color(ThemeColor::TextSecondary), int(others.size()), {}};
        for (const WatchPullRequest &pull : others)
            section.rows.append(pullRequestRow(pull));
        content.sections.append(section);
    }
    if (!watcher.myIssues().isEmpty()) {
        TraySection section{QStringLiteral("Assigned to you"), QStringLiteral("smallcircle.filled.circle"),
                            theme::color(ThemeColor::Green), int(watcher.myIssues().size()), {}};
        // At most eight issues get a row, while the section's count is the full number: 12 issues
        // show "12" above 8 rows. With fewer than eight, mid() returns what there is.
        for (const WatchIssue &issue : watcher.myIssues().mid(0, 8)) {
            TrayRow row;
            row.kind = TrayRow::Kind::Issue;
            row.symbol = QStringLiteral("smallcircle.filled.circle");
            row.tint = theme::color(ThemeColor::Green);
            row.title = issue.title;
            row.detail = shortRepository(issue.repo) + u'#' + QString::number(issue.number) + QStringLiteral(" · updated ")
                         + relativeTime(issue.updatedAt, now);
            row.url = issue.url;
            row.id = issue.id;
            section.rows.append(row);
        }
        content.sections.append(section);
    }
    // Copied whatever the sections hold, so an error can appear together with rows or with "All
    // clear".
    content.error = watcher.error();
    return content;
}

} // namespace traypanel
