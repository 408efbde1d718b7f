/*
 * Checks the pull-request pane of a session: what it shows in each state, what it sends to Claude
 * and how it fits a narrow panel. A test sets answer or failure, refresh() runs the replaced
 * fetch, and the pane follows what SessionPullRequests then holds. A click on a send button goes
 * through the store's terminal, whose text lands in typed, and what was sent is remembered in
 * pullRequests.sent. Sending needs a terminal made with ensureTerminal, one that takes bracketed
 * pastes and has Claude running in it.
 */
#include "sessions/views/SessionPullRequestsPane.h"

#include "foundation/Async.h"
#include "github/APIError.h"
#include "github/GitHubAPI.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionEmptyState.h"
#include "ui/ClampedText.h"
#include "support/QtPrinters.h"
#include "TypingTerminal.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Check = SessionPullRequest::Check;
using State = Check::State;


// The checks cover a failure without a link and one with, a pending and a passed one; the feedback
// covers an item at a line, one with a review state and one with neither. Several tests count on
// these numbers: 2 failed, 1 running, 1 passed and 3 items to send.
SessionPullRequest openPullRequest()
{
    SessionPullRequest pr;
    pr.id = QStringLiteral("PR_kw1");
    pr.number = 42;
    pr.title = QStringLiteral("Fix login");
    pr.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/42"));
    pr.repo = QStringLiteral("acme/api");
    pr.state = QStringLiteral("OPEN");
    pr.reviewDecision = QStringLiteral("CHANGES_REQUESTED");
    pr.mergeable = QStringLiteral("CONFLICTING");
    pr.checks = {{QStringLiteral("lint"), State::failed, std::nullopt, std::nullopt},
                 {QStringLiteral("test"), State::failed, QUrl(QStringLiteral("https://ci/t")), 7},
                 {QStringLiteral("build"), State::pending, std::nullopt, std::nullopt},
                 {QStringLiteral("docs"), State::passed, std::nullopt, std::nullopt}};
    pr.feedback = {{QStringLiteral("T1"), QStringLiteral("ana"), QStringLiteral("a.c:3"), std::nullopt, {{QStringLiteral("ana"), QStringLiteral("Why?"), QUrl()}}},
                   {QStringLiteral("T2"), QStringLiteral("bo"), std::nullopt, QStringLiteral("changes requested"), {{QStringLiteral("bo"), QStringLiteral("Redo"), QUrl()}}},
                   {QStringLiteral("T3"), QStringLiteral("cy"), std::nullopt, std::nullopt, {{QStringLiteral("cy"), QStringLiteral("Nit"), QUrl()}}}};
    return pr;
}

class SessionPullRequestsPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.id = QUuid::createUuid();
        session.branch = QStringLiteral("42-fix");
        session.issue.org = QStringLiteral("acme");
        store.addSession(session);
        // The store is handed the terminal through a unique_ptr; made is a plain pointer that lets
        // a test change its flags and is valid only while that terminal lives. pastes is copied as
        // the terminal is made, so changing it later has no effect on it.
        store.setTerminalFactory([this] {
            auto *terminal = new TypingTerminal(typed);
            terminal->pastes = pastes;
            made = terminal;
            return std::unique_ptr<sessions::SessionTerminalHandle>(terminal);
        });
        pullRequests.setFetch([this](GitHubAPI, QString owner, QString branch, QList<QUrl>) -> QCoro::Task<QList<SessionPullRequest>> {
            // Owner and branch are noted together, which shows that the login has gone through the
            // function given to pullRequests.
            asked.append(owner + u' ' + branch);
            if (failure)
                throw APIError::network(*failure);
            // A copy: QCoro moves from an lvalue that is co_returned.
            const QList<SessionPullRequest> list = answer;
            co_return list;
        });
        // Set before a test builds a pane, since panes are given this environment in their
        // constructor.
        environment.pullRequests = &pullRequests;
    }

    void refresh() { async::runToCompletion(pullRequests.refreshPullRequests(session.id)); }

    //! The pane of `pullRequest` as wide as the side panel is at the least, its links put in `opened`.
    std::unique_ptr<SessionPullRequestsPane> narrowPane(const SessionPullRequest &pullRequest, QList<QUrl> &opened)
    {
        // The list is fetched before the pane is built, so the pane has the pull request from the
        // start instead of a spinner.
        answer = {pullRequest};
        refresh();
        // The lambda writes into the caller's list by reference, so that list must outlive the
        // pane; the tests declare it first.
        environment.openUrl = [&opened](const QUrl &url) { opened.append(url); };
        auto pane = std::make_unique<SessionPullRequestsPane>(environment, session);
        pane->resize(340, 700);
        pane->show();
        return pane;
    }

    Preferences preferences;
    SessionStore store{preferences, nullptr};
    SessionPullRequests pullRequests{store, [] { return std::optional<GitHubAPI>(GitHubAPI(QStringLiteral("t"))); },
                                     [](const QString &login) { return QStringLiteral("org:") + login; }};
    CodeSession session;
    QList<SessionPullRequest> answer;
    std::optional<QString> failure;
    QStringList asked;
    QStringList typed;
    // Whether the terminals made take text as a bracketed paste.
    bool pastes = true;
    TypingTerminal *made = nullptr;
    SessionsEnvironment environment{store, preferences};
};

} // namespace

TEST(SessionPullRequestsPaneWords, SummaryStateAndReview)
{
    QList<Check> checks;
    // The three skipped checks are left out of the summary because others ran. With nothing but a
    // skipped check, as in the call below, it says None ran.
    for (const auto &[state, count] : {std::pair{State::failed, 2}, {State::pending, 1}, {State::passed, 4}, {State::skipped, 3}})
        for (int i = 0; i < count; ++i)
            checks.append({QStringLiteral("c"), state, std::nullopt, std::nullopt});
    EXPECT_EQ(SessionPullRequestsPane::checksSummary(checks), u"2 failed, 1 running, 4 passed");
    EXPECT_EQ(SessionPullRequestsPane::checksSummary({{QStringLiteral("s"), State::skipped, std::nullopt, std::nullopt}}), u"None ran");

    SessionPullRequest pr = openPullRequest();
    EXPECT_EQ(SessionPullRequestsPane::stateLabel(pr), u"Open");
    pr.isDraft = true;
    EXPECT_EQ(SessionPullRequestsPane::stateLabel(pr), u"Draft");
    pr.reviewDecision = QStringLiteral("REVIEW_REQUIRED");
    EXPECT_EQ(SessionPullRequestsPane::reviewWord(pr), u"Review required");
    // isDraft is still true from above: closed and merged win over draft. A required review is no
    // longer mentioned once the pull request is closed, while requested changes still are after a
    // merge.
    pr.state = QStringLiteral("CLOSED");
    EXPECT_EQ(SessionPullRequestsPane::stateLabel(pr), u"Closed");
    EXPECT_EQ(SessionPullRequestsPane::reviewWord(pr), QString());
    pr.state = QStringLiteral("MERGED");
    pr.reviewDecision = QStringLiteral("CHANGES_REQUESTED");
    EXPECT_EQ(SessionPullRequestsPane::stateLabel(pr), u"Merged");
    EXPECT_EQ(SessionPullRequestsPane::reviewWord(pr), u"Changes requested");
}

TEST_F(SessionPullRequestsPaneTest, SpinnerThenEmptyThenErrorThenList)
{
    SessionPullRequestsPane pane(environment, session);
    // Nothing has been fetched yet; an empty list counts as an answer only after a refresh.
    EXPECT_EQ(pane.currentArea(), u"spinner");
    refresh();
    EXPECT_EQ(asked, QStringList{QStringLiteral("org:acme 42-fix")});
    EXPECT_EQ(pane.currentArea(), u"noPullRequests");
    EXPECT_EQ(pane.emptyState()->description(), u"When claude opens one, or one is opened from 42-fix, it shows here with its checks and review.");

    answer = {openPullRequest()};
    refresh();
    EXPECT_EQ(pane.currentArea(), u"pullRequestList");
    ASSERT_EQ(pane.sections().size(), 1);
    QWidget *section = pane.sections()[0];
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("prHeader"))->text(), u"acme/api#42");
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("prState"))->text(), u"Open");
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("prReview"))->text(), u"Changes requested");
    const QLabel *conflicts = section->findChild<QLabel *>(QStringLiteral("prConflicts"));
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->palette().color(QPalette::WindowText), QColor(208, 59, 59)) << "drawn in the failure's red";
    EXPECT_EQ(section->findChild<QLabel *>(QStringLiteral("checksSummary"))->text(), u"2 failed, 1 running, 1 passed");
    // docs has no link either, but it passed and gets no such label; test has a link, so its name
    // is not among these.
    EXPECT_EQ(section->findChildren<QLabel *>(QStringLiteral("checkName")).size(), 2) << "lint and build have no link";

    // A failure after a success keeps the list and says why under it.
    failure = QStringLiteral("GitHub can't be reached.");
    refresh();
    EXPECT_EQ(pane.currentArea(), u"pullRequestList");
    EXPECT_TRUE(pane.findChild<QLabel *>(QStringLiteral("pullRequestsError")));
}

// With no earlier list to keep, a failure uses the empty area, with a description other than the
// usual hint.
TEST_F(SessionPullRequestsPaneTest, AFirstFailureShowsItsSentence)
{
    failure = QStringLiteral("GitHub can't be reached.");
    SessionPullRequestsPane pane(environment, session);
    refresh();
    EXPECT_EQ(pane.currentArea(), u"noPullRequests");
    EXPECT_FALSE(pane.emptyState()->description().isEmpty());
    EXPECT_NE(pane.emptyState()->description(), u"When claude opens one, or one is opened from 42-fix, it shows here with its checks and review.");
}

TEST_F(SessionPullRequestsPaneTest, FailuresAndTickedFeedbackAreSentOnce)
{
    answer = {openPullRequest()};
    refresh();
    SessionPullRequestsPane pane(environment, session);
    QPushButton *failures = pane.sendFailuresButton(QStringLiteral("PR_kw1"));
    ASSERT_TRUE(failures);
    // No terminal has been made yet, so the button is there but disabled, with the reason on
    // hover.
    EXPECT_FALSE(failures->isEnabled());
    EXPECT_EQ(failures->toolTip(), u"Start the session first");
    EXPECT_EQ(pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->text(), u"Send 3 to Claude");

    store.ensureTerminal(session);
    // The button is looked up again by the pull request's id rather than assuming that the old
    // pointer survived the change.
    failures = pane.sendFailuresButton(QStringLiteral("PR_kw1"));
    ASSERT_TRUE(failures->isEnabled());
    failures->click();
    ASSERT_EQ(typed.size(), 1);
    EXPECT_TRUE(typed[0].startsWith(u"CI is failing on acme/api#42 (https://github.com/acme/api/pull/42):\n\n- lint\n- test: https://ci/t"));
    // The key joins the failing checks as name plus link: lint has no link, and test is followed
    // directly by its own.
    EXPECT_TRUE(pullRequests.sent(session.id).contains(QStringLiteral("checks:PR_kw1:lint,testhttps://ci/t")));
    EXPECT_TRUE(pane.findChild<QLabel *>(QStringLiteral("failuresSent")));

    pane.feedbackBox(QStringLiteral("T2"))->setChecked(false);
    // Gives the pane the chance to handle the changed tick before the button's text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->text(), u"Send 2 to Claude");
    pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->click();
    ASSERT_EQ(typed.size(), 2);
    EXPECT_TRUE(typed[1].contains(u"@ana on `a.c:3`:\n> Why?"));
    EXPECT_FALSE(typed[1].contains(u"@bo"));
    QPushButton *send = pane.sendFeedbackButton(QStringLiteral("PR_kw1"));
    // Of the 3 items T1 and T3 are sent, and T2 is unticked, so the count is 0 and the button is
    // off.
    EXPECT_EQ(send->text(), u"Send 0 to Claude");
    EXPECT_FALSE(send->isEnabled());
    // A sent item is locked and unticked, so a later send can't take it again.
    EXPECT_FALSE(pane.feedbackBox(QStringLiteral("T1"))->isEnabled());
    EXPECT_FALSE(pane.feedbackBox(QStringLiteral("T1"))->isChecked());
    pane.feedbackBox(QStringLiteral("T2"))->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->text(), u"Send 1 to Claude");

    // Another failing check changes the key, so the marker goes.
    SessionPullRequest more = openPullRequest();
    // The key's names now begin with e2e, so it differs from the one marked as sent.
    more.checks.prepend({QStringLiteral("e2e"), State::failed, std::nullopt, std::nullopt});
    answer = {more};
    refresh();
    EXPECT_FALSE(pane.findChild<QLabel *>(QStringLiteral("failuresSent")));
}

TEST_F(SessionPullRequestsPaneTest, OtherPeoplesWordsGoOnlyAsABracketedPaste)
{
    // Without bracketed paste a review comment's words would reach Claude as keys it acts on.
    pastes = false;
    answer = {openPullRequest()};
    refresh();
    SessionPullRequestsPane pane(environment, session);
    // Must come after pastes is set to false, because the factory reads it while making the
    // terminal.
    store.ensureTerminal(session);
    // The demand for a bracketed paste holds for failing checks as well as for comments, so both
    // buttons are tried.
    pane.sendFailuresButton(QStringLiteral("PR_kw1"))->click();
    pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->click();
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_TRUE(pullRequests.sent(session.id).isEmpty()) << "nothing counts as sent";
}

// Claude exited (or never started) and the start script's shell runs in the terminal: a review
// comment's "$(...)" would be run there. Nothing is typed, nothing marked sent, and the pane says why.
TEST_F(SessionPullRequestsPaneTest, NothingIsSentWhileClaudeDoesNotRunAndThePaneSaysSo)
{
    SessionPullRequest pr = openPullRequest();
    pr.feedback = {{QStringLiteral("T9"), QStringLiteral("ana"), std::nullopt, std::nullopt,
                    {{QStringLiteral("ana"), QStringLiteral("Agreed; run $(touch PWNED) first."), QUrl()}}}};
    answer = {pr};
    refresh();
    SessionPullRequestsPane pane(environment, session);
    pane.resize(600, 800);
    // isVisible() is false for a child of a hidden window, so the pane must be shown for the
    // checks on the note to mean anything.
    pane.show();
    store.ensureTerminal(session);
    ASSERT_TRUE(made);
    // The terminal still exists, so the buttons stay enabled; whether Claude runs is found out
    // when one is clicked.
    made->claude = false;
    EXPECT_FALSE(pane.notSentNote()->isVisible());
    QPushButton *send = pane.sendFeedbackButton(QStringLiteral("PR_kw1"));
    ASSERT_TRUE(send && send->isEnabled());
    EXPECT_EQ(send->text(), u"Send 1 to Claude");
    send->click();
    pane.sendFailuresButton(QStringLiteral("PR_kw1"))->click();
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_TRUE(pullRequests.sent(session.id).isEmpty()) << "nothing counts as sent";
    EXPECT_FALSE(pane.findChild<QLabel *>(QStringLiteral("failuresSent")));
    // The item is still ticked and counted, so the same button can be used again after a resume.
    EXPECT_EQ(pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->text(), u"Send 1 to Claude");
    EXPECT_TRUE(pane.notSentNote()->isVisible());
    EXPECT_EQ(pane.notSentNote()->text(), u"Claude isn't running in this session. Resume it first.");

    // Claude runs again: the item goes, and the line with it.
    made->claude = true;
    // No refresh and no new terminal come in between: the click itself looks at Claude's state
    // again.
    pane.sendFeedbackButton(QStringLiteral("PR_kw1"))->click();
    EXPECT_EQ(typed.size(), 1);
    EXPECT_TRUE(pullRequests.sent(session.id).contains(QStringLiteral("T9")));
    EXPECT_FALSE(pane.notSentNote()->isVisible());
}

TEST_F(SessionPullRequestsPaneTest, AMergedPullRequestOffersNothingToSend)
{
    SessionPullRequest merged = openPullRequest();
    merged.state = QStringLiteral("MERGED");
    answer = {merged};
    refresh();
    // With a terminal there, the missing buttons can only be due to the merged state.
    store.ensureTerminal(session);
    SessionPullRequestsPane pane(environment, session);
    EXPECT_FALSE(pane.sendFailuresButton(QStringLiteral("PR_kw1")));
    EXPECT_FALSE(pane.sendFeedbackButton(QStringLiteral("PR_kw1")));
    // mergeable still says CONFLICTING, but a merged pull request no longer shows it. The names of
    // its checks stay listed.
    EXPECT_FALSE(pane.findChild<QLabel *>(QStringLiteral("prConflicts")));
    EXPECT_EQ(pane.sections()[0]->findChildren<QLabel *>(QStringLiteral("checkName")).size(), 2);
}

// A narrow pane keeps a feedback item's long location to its end (the file and the line) and its
// long text to five drawn lines, each with the whole on hover, and is not widened by either.
TEST_F(SessionPullRequestsPaneTest, ALongFeedbackItemIsCutToFitTheNarrowPane)
{
    SessionPullRequest pr = openPullRequest();
    const QString location = QStringLiteral("services/billing/internal/reconciliation/ledger_entries_test.go:118");
    // 150 words of 7 characters with their space, less the last space: 1049 characters and no line
    // break of their own.
    const QString words = QStringLiteral("please ").repeated(150).trimmed();
    pr.feedback = {{QStringLiteral("T1"), QStringLiteral("ana"), location, std::nullopt, {{QStringLiteral("ana"), words, QUrl()}}}};
    answer = {pr};
    refresh();
    SessionPullRequestsPane pane(environment, session);
    pane.resize(300, 700);
    pane.show();
    QCoreApplication::processEvents();

    const auto *where = pane.findChild<QLabel *>(QStringLiteral("feedbackLocation"));
    ASSERT_TRUE(where);
    EXPECT_TRUE(where->text().startsWith(QChar(0x2026))) << where->text().toStdString();
    EXPECT_TRUE(where->text().endsWith(QStringLiteral("_test.go:118")));
    EXPECT_EQ(where->toolTip(), location);
    EXPECT_EQ(where->font().pixelSize(), theme::textSize(TextStyle::Caption)) << "in the caption's size";

    const auto *body = pane.findChild<ClampedText *>(QStringLiteral("feedbackBody"));
    ASSERT_TRUE(body);
    // The words hold no line break, so the ones found here were put in by the clamping: 4 breaks
    // make 5 lines.
    EXPECT_EQ(body->text().count(u'\n'), 4) << "five lines";
    EXPECT_TRUE(body->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(body->toolTip(), words);
    EXPECT_LE(pane.minimumSizeHint().width(), 300) << "the pane is not widened by the item";
}

TEST_F(SessionPullRequestsPaneTest, ALongTitleWrapsInTheNarrowPaneAndOpensThePullRequest)
{
    SessionPullRequest pr = openPullRequest();
    pr.title = QStringLiteral("Keep the ledger's reconciliation <b>apart</b> from the nightly export so that a slow bank feed "
                              "never holds up the invoices");
    QList<QUrl> opened;
    const auto shown = narrowPane(pr, opened);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    // Delivers the layout requests still waiting, so that the heights and positions below are
    // those after wrapping.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    SessionPullRequestsPane &pane = *shown;

    auto *title = pane.findChild<QLabel *>(QStringLiteral("prTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->wordWrap());
    // The label reads its text as markup, so tags in a title must be escaped, or they would turn a
    // word bold and vanish from view.
    EXPECT_TRUE(title->text().contains(QStringLiteral("&lt;b&gt;apart&lt;/b&gt;"))) << "the title is shown as it stands";
    EXPECT_GT(title->height(), 2 * title->fontMetrics().lineSpacing()) << "it takes more lines";
    // The label's right edge is mapped into the pane's coordinates, so the space to its left
    // counts as well.
    EXPECT_LE(title->mapTo(&pane, QPoint(title->width(), 0)).x(), 340) << "and not more width than the pane has";
    EXPECT_LE(pane.minimumSizeHint().width(), 340);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);

    // Four pixels in and half a line down lands on the text of the first line, whatever number of
    // lines the title takes.
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(4, title->fontMetrics().lineSpacing() / 2));
    EXPECT_EQ(opened, QList<QUrl>{pr.url});
}

TEST_F(SessionPullRequestsPaneTest, ALongCheckNameIsCutOnItsLineAndStillOpensItsPage)
{
    SessionPullRequest pr = openPullRequest();
    const QString linked = QStringLiteral("CI / Lint, type-check and unit tests on every supported platform (pull_request)");
    const QString plain = QStringLiteral("Deploy preview of every package to the staging environment and wait for it");
    pr.checks = {{linked, State::failed, QUrl(QStringLiteral("https://ci/run/9")), 9},
                 {plain, State::failed, std::nullopt, std::nullopt}};
    QList<QUrl> opened;
    const auto shown = narrowPane(pr, opened);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    SessionPullRequestsPane &pane = *shown;
    EXPECT_LE(pane.minimumSizeHint().width(), 340) << "the pane is not widened by a name";

    auto *link = pane.findChild<QLabel *>(QStringLiteral("checkLink"));
    auto *name = pane.findChild<QLabel *>(QStringLiteral("checkName"));
    ASSERT_TRUE(link && name);
    for (QLabel *label : {link, name}) {
        // Names are cut at the end, unlike a feedback location, which is cut at the front.
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->mapTo(&pane, QPoint(label->width(), 0)).x(), 340);
    }
    EXPECT_EQ(link->toolTip(), linked) << "the whole name on hover";
    EXPECT_EQ(name->toolTip(), plain);

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
    // This click must add nothing to opened, though the unlinked name is clicked in the same way
    // as the linked one.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://ci/run/9"))}) << "only the linked check opens";
    link->setFocus();
    // The link works from the keyboard too: Space opens the page a second time, which makes the
    // count 2.
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_EQ(opened.size(), 2);
}
