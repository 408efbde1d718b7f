// The review page offscreen, driven as a user would: it loads the pull request, lists the files
// with their findings, shows a file's diff with its cards, takes decisions and own comments, and
// posts the review, showing GitHub's refusal until a post goes through.

#include "reviews/views/ReviewPage.h"

#include "org/OrgSelections.h"
#include "pullrequests/InboxTableModel.h"
#include "pullrequests/PullRequestTable.h"
#include "reviews/views/ReviewsFeature.h"

#include "StubServer.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "reviews/ReviewModels.h"
#include "reviews/views/PostReviewSheet.h"
#include "reviews/views/ReviewCards.h"
#include "reviews/views/ReviewDiffView.h"
#include "sessions/SessionStore.h"
#include "sessions/WaitUntil.h"
#include "sessions/views/SessionComposer.h"
#include "sessions/views/SessionsWindow.h"
#include "sessions/views/TerminalHost.h"
#include "ui/CodeFont.h"
#include "ui/Kit.h"
#include "ui/SegmentedPicker.h"

#include <QApplication>
#include <QClipboard>
#include "ui/ClampedText.h"

#include <QFrame>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Finding = SessionTranscript::Finding;

// The head commit abc comes back later as the commit_id of a posted review.
const QByteArray pullJson = R"({"title":"Fix login","body":null,"user":{"login":"niko"},"head":{"sha":"abc"},"additions":3,"deletions":1,"state":"open"})";
// The patch gives five rows: the hunk, old 10, new 10, new 11 and a context row at new 12. The
// logo has no patch at all, which is how a file without rows arrives.
const QByteArray filesJson = R"([{"filename":"src/io.c","status":"modified","additions":2,"deletions":1,"patch":"@@ -10,2 +10,3 @@\n-old\n+new\n+more\n same"},
 {"filename":"assets/logo.png","status":"added","additions":0,"deletions":0}])";

// Each test gets a fresh stub server, store and reviewer session. A test adjusts the session or
// the files' JSON first and then calls page(), which starts loading against the stub.
class ReviewPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The files' JSON is read when the request comes in, so a test can replace it up to the
        // moment its page loads.
        m_stub.setResponder([this](const StubServer::Request &request) {
            const QByteArray target = request.target;
            // The method is checked first, since it alone tells a post from a read. Then the files
            // request has to be picked out before the fallback, which answers any other read with
            // the pull request.
            if (request.method == "POST") {
                ++m_posts;
                // The first post in a test is refused and later ones go through, so one sheet can
                // be taken from the error to the recorded review.
                if (m_posts == 1)
                    return StubServer::Reply::json(422, R"({"message":"Unprocessable Entity","errors":["Can not approve your own pull request"]})");
                return StubServer::Reply::json(200, R"({"id":9,"html_url":"https://github.com/acme/api/pull/42#pullrequestreview-9"})");
            }
            if (target.contains("/files"))
                return StubServer::Reply::json(200, m_filesJson);
            return StubServer::Reply::json(200, pullJson);
        });
        m_session.id = QUuid::createUuid();
        m_session.issue = reference();
        m_session.reviewOf = reference();
        m_session.repo = QStringLiteral("acme/harness");
        m_session.branch = QStringLiteral("review-api-42");
        m_session.createdAt = QDateTime::currentDateTimeUtc();
        m_session.isReviewer = true;
        m_session.reviewResult = SessionTranscript::ReviewResult{
            QStringLiteral("Looks fine."), QStringLiteral("approve"),
            {Finding{QStringLiteral("src/io.c"), 10, QStringLiteral("Check the read"), QStringLiteral("major"), QStringLiteral("if (n < 0) return;")},
             Finding{QStringLiteral("src/io.c"), 11, QStringLiteral("Name it"), QStringLiteral("nit"), std::nullopt},
             Finding{QStringLiteral("README.md"), std::nullopt, QStringLiteral("Mention the flag"), QStringLiteral("minor"), std::nullopt}}};
        // The session has to be in the store as well, because drafts, decisions and badges are
        // looked up there by its id.
        m_store.addSession(m_session);
    }

    // The node id PR_42 is what badges are looked up by, while the number 42 is used in the
    // request path.
    static PullRequestReference reference()
    {
        return {QStringLiteral("acme"), QStringLiteral("PR_42"), 42, QStringLiteral("Fix login"), QStringLiteral("acme/api"),
                QUrl(QStringLiteral("https://github.com/acme/api/pull/42"))};
    }

    // The pull request arrives after this returns, so a test waits for pullRequest() before it
    // reads anything loaded. The page's callbacks capture the fixture, so the page must be gone
    // before the fixture is; as a local of the test body it is.
    std::unique_ptr<reviews::ReviewPage> page()
    {
        SessionsEnvironment environment{m_store, m_preferences};
        // Opened links are collected instead of starting a browser, so a test can compare what was
        // opened.
        environment.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        auto made = std::make_unique<reviews::ReviewPage>(
            reviews::ReviewPage::Inputs{environment,
                                        [this]() -> std::optional<GitHubAPI> {
                                            // The client is pointed at the stub server, which
                                            // keeps every request local. The token's value plays
                                            // no part, since the stub doesn't look at it.
                                            GitHubAPI api(QStringLiteral("token"));
                                            api.apiRoot = m_stub.url();
                                            return api;
                                        },
                                        [] { return QStringLiteral("mara"); }},
            m_session);
        made->resize(1200, 800);
        made->show();
        return made;
    }

    StubServer m_stub;
    QByteArray m_filesJson = filesJson;
    int m_posts = 0;
    Preferences m_preferences;
    // Members are initialised in the order they are declared, and the store takes the preferences
    // in its initialiser, so m_preferences has to stay above this line.
    SessionStore m_store{m_preferences, nullptr};
    CodeSession m_session;
    QList<QUrl> m_opened;
};

TEST_F(ReviewPageTest, ListsTheFilesAndShowsTheFirstFilesDiffWithItsCards)
{
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    EXPECT_TRUE(shown->countsLabel()->text().contains(QStringLiteral("2 files")));
    EXPECT_TRUE(shown->countsLabel()->text().contains(QStringLiteral("by niko")));
    // The repository and number, with the symbol of a link that leaves for GitHub.
    ASSERT_TRUE(shown->repoLink());
    EXPECT_EQ(shown->repoLink()->text(), QStringLiteral("acme/api#42"));
    EXPECT_FALSE(shown->repoLink()->icon().isNull());
    EXPECT_EQ(shown->repoLink()->toolTip(), QStringLiteral("Open the pull request on GitHub"));
    // The click goes through the environment's openUrl, so the address lands in m_opened.
    shown->repoLink()->click();
    EXPECT_EQ(m_opened, QList<QUrl>{reference().url});
    EXPECT_EQ(shown->verdictLabel()->text(), QStringLiteral("Approve"));
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("Not running"));
    // Its symbol beside it.
    EXPECT_FALSE(shown->statusSymbol()->isHidden());
    EXPECT_FALSE(shown->statusSymbol()->pixmap().isNull());
    EXPECT_FALSE(shown->showsConversation());

    reviews::ReviewFilesModel *files = shown->filesModel();
    // The README.md finding makes the general row, and the two changed files follow it.
    ASSERT_EQ(files->rowCount(), 3);
    EXPECT_EQ(files->index(0).data().toString(), QStringLiteral("1 not on a changed file"));
    EXPECT_EQ(files->index(1).data().toString(), QStringLiteral("io.c"));
    EXPECT_EQ(files->index(1).data(reviews::ReviewFilesModel::FolderRole).toString(), QStringLiteral("src"));
    EXPECT_EQ(files->index(1).data(reviews::ReviewFilesModel::BadgeCountRole).toInt(), 2);
    // The open findings are a major and a nit, and the major decides the tint.
    EXPECT_EQ(files->index(1).data(reviews::ReviewFilesModel::BadgeColorRole).value<QColor>(), reviews::color(reviews::Tint::orange));
    // The page starts on the first changed file, not on the general row above it.
    EXPECT_EQ(shown->selectedFile(), QStringLiteral("src/io.c"));

    reviews::ReviewDiffView *diff = shown->diff();
    ASSERT_TRUE(diff);
    const QList<reviews::FindingCard *> cards = diff->findChildren<reviews::FindingCard *>();
    ASSERT_EQ(cards.size(), 2);
    reviews::FindingCard *major = cards[0]->finding().line == 10 ? cards[0] : cards[1];
    EXPECT_TRUE(major->suggestionLabel()->isVisible());

    // Dismissing takes the finding out of the badge, which the nit now tints.
    major->dismissButton()->click();
    ASSERT_TRUE(waitUntil([&] { return files->index(1).data(reviews::ReviewFilesModel::BadgeCountRole).toInt() == 1; }));
    EXPECT_EQ(files->index(1).data(reviews::ReviewFilesModel::BadgeColorRole).value<QColor>(), reviews::color(reviews::Tint::secondary));
    EXPECT_TRUE(major->restoreButton()->isVisible());
    EXPECT_FALSE(major->suggestionLabel()->isVisible());
    // The decision is stored in the session's draft under the finding's key, so it doesn't depend
    // on the card that made it.
    EXPECT_TRUE(m_store.session(m_session.id)->reviewDraft->decision(major->finding().decisionKey())->isDismissed());

    // An own comment on the removed row keeps its old-side line.
    diff->openEditor(1);
    ASSERT_TRUE(diff->editor());
    {
        // The editor's window() is its nearest ancestor that is a window of its own. If the editor
        // were simply embedded in the page, this would be the page and the cast to a frame would
        // give null.
        const auto *popover = qobject_cast<const QFrame *>(diff->editor()->window());
        ASSERT_NE(popover, nullptr) << "the editor opens in a popover of its own";
        EXPECT_EQ(popover->frameShape(), QFrame::StyledPanel) << "a popover shows its edge";
        EXPECT_GT(popover->frameWidth(), 0);
    }
    // An empty comment can't be added; the button waits for text.
    EXPECT_FALSE(diff->editor()->addButton()->isEnabled());
    // The spaces in front and the newline behind check that the body is trimmed before it is
    // stored.
    diff->editor()->field()->setPlainText(QStringLiteral("  Why was this removed?\n"));
    diff->editor()->addButton()->click();
    ASSERT_EQ(m_store.reviewDrafts().value(m_session.id).comments.size(), 1);
    const ReviewDraft::Comment comment = m_store.reviewDrafts().value(m_session.id).comments.first();
    EXPECT_EQ(comment.line, 10);
    EXPECT_TRUE(comment.isOld);
    EXPECT_EQ(comment.body, QStringLiteral("Why was this removed?"));
    // The store has the comment at once, but its card appears only when the diff has taken up the
    // change, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !diff->findChildren<reviews::OwnCommentCard *>().isEmpty(); }));
    EXPECT_TRUE(files->index(1).data(reviews::ReviewFilesModel::OwnCommentRole).toBool());
    // The file's row marks it with the comment symbol in the accent colour, at its trailing end.
    {
        QListView *list = shown->fileList();
        // visualRect is in viewport coordinates, so the picture is taken of the viewport and not
        // of the list, whose frame would shift it.
        const QRect place = list->visualRect(files->index(1));
        const QImage drawn = list->viewport()->grab().toImage();
        const QColor accent = theme::color(ThemeColor::Accent);
        bool marked = false;
        // The search covers the last 31 columns of the row and stops at the first match. The three
        // channel differences are added up and must stay under 40: being off by 10 in each gives
        // 30 and passes, which allows for smoothed edges.
        for (int x = place.right() - 30; x <= place.right() && !marked; ++x)
            for (int y = place.top(); y <= place.bottom() && !marked; ++y) {
                const QColor at = drawn.pixelColor(x, y);
                marked = std::abs(at.red() - accent.red()) + std::abs(at.green() - accent.green()) + std::abs(at.blue() - accent.blue()) < 40;
            }
        EXPECT_TRUE(marked);
    }

    // The binary file has no rows to show.
    shown->selectFile(QStringLiteral("assets/logo.png"));
    ASSERT_TRUE(shown->diff());
    EXPECT_EQ(shown->diff()->findChild<QLabel *>(QStringLiteral("diffMessage"))->text(),
              QStringLiteral("No diff to show: a binary file, or too big for GitHub to send."));
    shown->selectFile(reviews::generalSelection);
    // Selecting the general entry swaps the diff for a view with the README.md finding alone.
    EXPECT_EQ(shown->detail()->findChildren<reviews::FindingCard *>().size(), 1);
}

TEST_F(ReviewPageTest, TheSeverityIsACapsuleAndAnOwnCommentsTextStartsLevelWithItsSymbol)
{
    // The severity is given in capitals to check that the label brings it into its own form,
    // Blocker.
    const SessionTranscript::Finding finding{QStringLiteral("src/io.c"), 42, QStringLiteral("Frees twice."),
                                             QStringLiteral("BLOCKER"), std::nullopt};
    reviews::FindingCard card(m_store, m_session.id, finding, true);
    card.resize(520, 200);
    card.show();
    // Heights mean something only after the layout has run, so pending events are handled before
    // measuring.
    QCoreApplication::processEvents();
    const QLabel *severity = card.findChild<QLabel *>(QStringLiteral("severity"));
    ASSERT_NE(severity, nullptr);
    EXPECT_EQ(severity->text(), QStringLiteral("Blocker"));
    // As tall as its text and its point of padding above and below, however tall the header's buttons.
    EXPECT_EQ(severity->height(), severity->fontMetrics().height() + 2);
    EXPECT_LT(severity->height(), card.dismissButton()->height());
    // Half the height as the corner radius makes the ends round. The division drops the remainder:
    // a label 17 high gets a radius of 8.
    EXPECT_TRUE(severity->styleSheet().contains(QStringLiteral("border-radius: %1px;").arg(severity->height() / 2)))
        << severity->styleSheet().toStdString();

    const ReviewDraft::Comment comment{QUuid::createUuid(), QStringLiteral("src/io.c"), 3, false, QStringLiteral("Short.")};
    reviews::OwnCommentCard own(m_store, m_session.id, comment);
    own.resize(520, 80);
    own.show();
    QCoreApplication::processEvents();
    const QLabel *mark = own.findChild<QLabel *>(QStringLiteral("ownCommentMark"));
    const QLabel *body = nullptr;
    // The body is found by its exact text; if no label has it, the pointer stays null and the
    // assertion below stops the test.
    for (const QLabel *label : own.findChildren<QLabel *>())
        if (label->text() == u"Short.")
            body = label;
    ASSERT_TRUE(mark && body);
    // The row is top aligned: its text starts level with the symbol, not in the row's middle.
    EXPECT_TRUE(body->alignment() & Qt::AlignTop);
    EXPECT_FALSE(body->alignment() & Qt::AlignVCenter);
}

TEST_F(ReviewPageTest, APostRefusedStaysOnTheSheetAndAPostThatGoesThroughIsRecorded)
{
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    ASSERT_TRUE(shown->postButton()->isEnabled());
    // The page's one primary action, filled with the accent colour.
    EXPECT_TRUE(shown->postButton()->property("prominent").toBool());
    shown->openPostSheet();
    reviews::PostReviewSheet *sheet = shown->postSheet();
    ASSERT_TRUE(sheet);
    // The sheet starts with the event that matches the reviewer's verdict, here approve.
    EXPECT_EQ(sheet->event(), QStringLiteral("APPROVE"));
    EXPECT_EQ(sheet->bodyField()->toPlainText(), QStringLiteral("Looks fine.\n\n- `README.md`: Mention the flag"));
    EXPECT_EQ(sheet->bodyFooter()->text(), QStringLiteral("1 finding isn't on a line the diff shows, so it's in the body."));
    EXPECT_EQ(sheet->inlineHeader()->text(), QStringLiteral("2 inline comments"));

    // This is the test's first post, which the stub refuses with 422. The sheet has to stay open
    // and stop sending so that it can be used again.
    sheet->postButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSending(); }));
    // The text joins the status, the reply's message and, in brackets, the entry from its errors
    // list, which is where GitHub gives the actual reason.
    EXPECT_EQ(sheet->errorLabel()->text(),
              QStringLiteral("GitHub didn't take it: GitHub returned HTTP 422: Unprocessable Entity (Can not approve your own pull request)"));
    // A refused post leaves no trace in the draft, so the review still counts as unposted.
    EXPECT_FALSE(m_store.reviewDrafts().value(m_session.id).posted);

    // The same sheet is used again with another event; the stub's counter is now past 1, so this
    // post goes through.
    sheet->setEvent(QStringLiteral("COMMENT"));
    sheet->postButton()->click();
    ASSERT_TRUE(waitUntil([&] { return m_store.reviewDrafts().value(m_session.id).postedEvent.has_value(); }));
    const ReviewDraft draft = m_store.reviewDrafts().value(m_session.id);
    // The stored address is the html_url from the reply, which leads to the review itself and not
    // just to the pull request.
    EXPECT_EQ(draft.posted, QUrl(QStringLiteral("https://github.com/acme/api/pull/42#pullrequestreview-9")));
    EXPECT_EQ(draft.postedEvent, QStringLiteral("COMMENT"));
    EXPECT_TRUE(draft.postedAt);
    // The draft can be read from the store's list of drafts and from the session, and both have to
    // agree.
    EXPECT_EQ(m_store.session(m_session.id)->reviewDraft, draft);
    ASSERT_TRUE(waitUntil([&] { return shown->statusLabel()->text() == QStringLiteral("Commented"); }));
    EXPECT_TRUE(shown->postedButton()->text().startsWith(QStringLiteral("Commented ")));
    EXPECT_EQ(reviews::badgeStatus(m_store, reference().id)->label, QStringLiteral("Commented"));

    // The last request is the accepted post, as long as the page sends nothing more after
    // recording it. The earlier, refused post has the same path, so taking the last one matters.
    const StubServer::Request posted = m_stub.requests().last();
    EXPECT_EQ(posted.target, QByteArray("/repos/acme/api/pulls/42/reviews"));
    EXPECT_TRUE(posted.body.contains(R"("commit_id":"abc")")) << posted.body.toStdString();
    // The body is compared as raw JSON, where a line break is a backslash and an n, hence the
    // doubled backslashes. The suggested code has to sit in a suggestion block for GitHub to offer
    // it as a change.
    EXPECT_TRUE(posted.body.contains("```suggestion\\nif (n < 0) return;\\n```")) << posted.body.toStdString();
}

// A post whose answer never came may have landed: the mark is kept with the stored draft, so a
// sheet opened after the first was cancelled looks for the review before posting it again.
TEST_F(ReviewPageTest, APostWhoseAnswerWasLostIsLookedForFromASheetOpenedLater)
{
    // The responder captures these by reference. They are declared before the page, so the page is
    // destroyed first.
    int posts = 0;
    int listings = 0;
    QByteArray postedBody;
    m_stub.setResponder([&](const StubServer::Request &request) {
        // Posting a review and listing the reviews use the same path, so the method has to be
        // checked first; otherwise the post would be counted as a listing.
        if (request.method == "POST") {
            ++posts;
            // The text that was sent is kept so that the listing below can return the very same
            // review.
            postedBody = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("body")).toString().toUtf8();
            // The review lands, but the gateway's answer is all that comes back.
            return StubServer::Reply::json(502, R"({"message":"Bad Gateway"})");
        }
        if (request.target.contains("/reviews")) {
            ++listings;
            // The listed review agrees with the post in all that can identify it: the signed-in
            // login mara, the head commit abc and the body.
            QJsonObject listed{{QStringLiteral("user"), QJsonObject{{QStringLiteral("login"), QStringLiteral("mara")}}},
                               {QStringLiteral("commit_id"), QStringLiteral("abc")},
                               {QStringLiteral("body"), QString::fromUtf8(postedBody)},
                               {QStringLiteral("html_url"), QStringLiteral("https://github.com/acme/api/pull/42#pullrequestreview-7")}};
            return StubServer::Reply::json(200, QJsonDocument(QJsonArray{listed}).toJson(QJsonDocument::Compact));
        }
        if (request.target.contains("/files"))
            return StubServer::Reply::json(200, filesJson);
        return StubServer::Reply::json(200, pullJson);
    });
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    shown->openPostSheet();
    // The guarded pointer turns null when the sheet is deleted, which is what the wait after the
    // rejection looks for.
    QPointer<reviews::PostReviewSheet> first = shown->postSheet();
    ASSERT_TRUE(first);
    first->setEvent(QStringLiteral("COMMENT"));
    first->postButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !first->isSending(); }));
    ASSERT_EQ(posts, 1);
    // After a 502 the outcome is unknown, so the draft isn't marked as posted; it only notes that
    // an answer was lost.
    EXPECT_FALSE(m_store.reviewDrafts().value(m_session.id).posted);
    EXPECT_TRUE(m_store.session(m_session.id)->reviewDraft->answerLostAt) << "the mark is stored with the draft";
    first->reject();
    // The first sheet must really be gone before another is opened, so that the second one has
    // only the stored draft to learn from.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));

    shown->openPostSheet();
    reviews::PostReviewSheet *second = shown->postSheet();
    ASSERT_TRUE(second);
    second->setEvent(QStringLiteral("COMMENT"));
    // This press finds the mark in the draft, so the page lists the reviews, finds its own and
    // records that one's address. The counters below confirm one listing and no second post.
    second->postButton()->click();
    ASSERT_TRUE(waitUntil([&] { return m_store.reviewDrafts().value(m_session.id).posted.has_value(); }));
    EXPECT_EQ(posts, 1) << "the review was posted a second time";
    EXPECT_EQ(listings, 1);
    const ReviewDraft draft = m_store.reviewDrafts().value(m_session.id);
    EXPECT_EQ(draft.posted, QUrl(QStringLiteral("https://github.com/acme/api/pull/42#pullrequestreview-7")));
    EXPECT_FALSE(draft.answerLostAt) << "a recorded post clears the mark";
}

TEST_F(ReviewPageTest, TheSessionsWindowShowsAReviewSessionsTabAsItsReviewPage)
{
    SessionsEnvironment environment{m_store, m_preferences};
    // The window asks this function for a review session's tab. The page is created with the
    // window's widget as its parent, which then owns it, and it gets no client, so it can't load.
    environment.reviewPage = [](const SessionsEnvironment &from, const CodeSession &session, QWidget *parent) -> QWidget * {
        return new reviews::ReviewPage({from, [] { return std::optional<GitHubAPI>(); }}, session, parent);
    };
    // A reviewer with no result yet: the conversation with it shows, hosting its terminal.
    m_store.updateSession(m_session.id, [](CodeSession &s) { s.reviewResult.reset(); });
    SessionsWindow window(environment);
    m_store.openTab(m_session.id);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.findChild<reviews::ReviewPage *>() != nullptr; }));
    reviews::ReviewPage *shown = window.findChild<reviews::ReviewPage *>();
    EXPECT_TRUE(shown->showsConversation());
    TerminalHost *host = shown->conversationPane()->findChild<TerminalHost *>();
    ASSERT_TRUE(host);
    // The terminal takes the pane's height, the composer under it only its own.
    auto *composer = shown->conversationPane()->findChild<SessionComposer *>();
    ASSERT_TRUE(composer);
    // A tall window leaves height to spare, which shows who gets it: the composer stays at its
    // size hint and the terminal takes the rest.
    window.resize(1400, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->height(), composer->sizeHint().height());
    EXPECT_GT(host->height(), composer->height());
    EXPECT_FALSE(shown->postButton()->isEnabled());
    // isVisibleTo asks whether the label would show if the page did, so the answer doesn't depend
    // on the state of the window around it.
    EXPECT_FALSE(shown->verdictLabel()->isVisibleTo(shown));
    // Without a signed-in user nothing loads: the file list waits.
    EXPECT_FALSE(shown->pullRequest());
    shown->conversationToggle()->click();
    EXPECT_FALSE(shown->showsConversation());
    EXPECT_FALSE(shown->conversationPane()->isVisibleTo(shown));
}

//! The review session of acme/api's pull request `number` (node id `id`), stored.
CodeSession addReviewSession(SessionStore &store, const QString &id, int number)
{
    // No result and no draft are set, so the session stands for a review that has been started and
    // not posted.
    CodeSession session;
    session.id = QUuid::createUuid();
    session.reviewOf = PullRequestReference{QStringLiteral("acme"), id, number, QStringLiteral("t"), QStringLiteral("acme/api"),
                                            QUrl(QStringLiteral("https://github.com/acme/api/pull/%1").arg(number))};
    // As in the fixture, a review session's own reference and the pull request it reviews are the
    // same.
    session.issue = *session.reviewOf;
    session.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(session);
    return session;
}

TEST(ReviewBadge, ReadsTheReviewersStateThenThePost)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    // A pull request without a review session has no badge at all, which is different from a badge
    // with an empty label.
    EXPECT_EQ(reviews::badgeStatus(store, QStringLiteral("PR_1")), std::nullopt);
    const CodeSession session = addReviewSession(store, QStringLiteral("PR_1"), 1);
    EXPECT_EQ(reviews::badgeStatus(store, QStringLiteral("PR_1"))->label, QStringLiteral("Review"));
    ReviewDraft draft;
    draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/1#r"));
    draft.postedEvent = QStringLiteral("APPROVE");
    // Once the draft records a post, the badge follows the posted event and no longer the
    // reviewer's state: APPROVE reads Approved in green.
    store.setReviewDraft(session.id, draft);
    EXPECT_EQ(reviews::badgeStatus(store, QStringLiteral("PR_1"))->label, QStringLiteral("Approved"));
    EXPECT_EQ(reviews::badgeStatus(store, QStringLiteral("PR_1"))->tint, reviews::Tint::green);
}

TEST(ReviewBadge, ThePullRequestTableShowsThePostedState)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    int opened = 0;
    // The callback runs when a badge is opened; here it only counts. The models below are given a
    // plain pointer to this object, so it is declared before them and is destroyed after them.
    const std::unique_ptr<ReviewBadges> badges = reviewsviews::makeReviewBadges(store, [&opened] { ++opened; });
    PullRequest pull;
    pull.id = QStringLiteral("PR_7");
    pull.number = 7;
    pull.repo = QStringLiteral("acme/api");
    pull.state = QStringLiteral("OPEN");
    pull.createdAt = QDateTime::currentDateTimeUtc().addDays(-1);
    pull.updatedAt = pull.createdAt;
    PullRequestFilters filters;
    PullRequestTableModel model;
    model.setContent(pullrequesttable::build({&pull}, {}, 30, filters), {}, QDateTime::currentDateTimeUtc());
    model.setReviewBadges(badges.get());
    // The table is a tree: the top-level row is a group and the pull request is its child, so the
    // cell's index needs the group as its parent.
    const QModelIndex cell = model.index(0, int(pullrequesttable::Column::Claude), model.index(0, 0));
    EXPECT_EQ(cell.data().toString(), QString());

    const CodeSession session = addReviewSession(store, QStringLiteral("PR_7"), 7);
    int changes = 0;
    // The signal is connected after the session was added, so the count covers only what the
    // change of the draft sets off.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    ReviewDraft draft;
    draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/7#pullrequestreview-1"));
    draft.postedEvent = QStringLiteral("COMMENT");
    store.setReviewDraft(session.id, draft);
    EXPECT_GT(changes, 0);
    // The same index, taken before there was a session, now reads the new label, so the model
    // looks the badge up afresh and its rows needn't be rebuilt.
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Commented"));
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), reviews::color(reviews::Tint::blue));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("Open Claude's review of this PR"));
    // The inbox's table shows the same badge.
    InboxTableModel inbox;
    // As the inbox builds an own pull request's row: the badge is that of the pull request it opens.
    InboxRow row;
    row.id = QStringLiteral("pr-PR_7");
    row.title = QStringLiteral("t");
    row.reference = QStringLiteral("acme/api#7");
    row.page = PullRequestSelection{QStringLiteral("PR_7")};
    inbox.setSections({InboxTableSection{InboxSection::PullRequests, {row}}}, QDateTime::currentDateTimeUtc());
    inbox.setReviewBadges(badges.get());
    // The inbox nests its rows under sections in the same way, so the parent here is the section's
    // index.
    EXPECT_EQ(inbox.index(0, int(InboxTableModel::Column::Claude), inbox.index(0, 0)).data().toString(), QStringLiteral("Commented"));

    // Opening a badge does two things: it selects the session's tab in the store and calls the
    // function that was passed in, once.
    badges->open(QStringLiteral("PR_7"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(store.selectedTab(), session.id);
}

// With the sessions window on its overview of every session, a badge pressed in a pull-request
// table shows that session, not the overview again.
TEST(ReviewBadge, PressedWhileTheOverviewShowsItOpensTheReviewItself)
{
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    int opened = 0;
    const std::unique_ptr<ReviewBadges> badges = reviewsviews::makeReviewBadges(store, [&opened] { ++opened; });
    CodeSession other;
    other.id = QUuid::createUuid();
    other.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_3"), 3, QStringLiteral("Fix"), QStringLiteral("acme/api"),
                                 QUrl(QStringLiteral("https://github.com/acme/api/issues/3"))};
    other.createdAt = QDateTime::currentDateTimeUtc();
    store.addSession(other);
    // Another session's tab is selected first, so the check at the end can pass only if the badge
    // changes the selection.
    store.openTab(other.id);
    const CodeSession review = addReviewSession(store, QStringLiteral("PR_9"), 9);
    // With the overview on, a selected tab isn't what the window shows, so opening a badge has to
    // turn the overview off as well as select the tab.
    store.setShowingOverview(true);

    badges->open(QStringLiteral("PR_9"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(store.selectedTab(), review.id);
    EXPECT_FALSE(store.showingOverview());
}

} // namespace

TEST_F(ReviewPageTest, ARowGrowsToTheCardUnderItAndCardsKeepClearOfTheScrollBar)
{
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    reviews::ReviewDiffView *diff = shown->diff();
    ASSERT_TRUE(diff);
    auto *list = diff->findChild<QListView *>(QStringLiteral("diffRows"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "the width the cards are given never changes under them";
    reviews::FindingCard *card = diff->findChildren<reviews::FindingCard *>().first();
    // A card fits when it has at least its minimum height and its whole rectangle lies inside the
    // viewport. The card's corner is mapped to viewport coordinates first, since its own position
    // is relative to its parent.
    const auto fits = [&] {
        const QRect inViewport(card->mapTo(list->viewport(), QPoint(0, 0)), card->size());
        return card->height() >= card->minimumSizeHint().height() && list->viewport()->rect().contains(inViewport);
    };
    // The row takes its height from the card, and the card its width from the list, so the sizes
    // settle only after some layout passes.
    ASSERT_TRUE(waitUntil(fits));

    // Editing makes the card taller: its row follows, Cancel and Save stay whole.
    const int before = card->height();
    card->editButton()->click();
    // Growing isn't enough: the taller card must also fit again, which it does only if its row has
    // followed.
    ASSERT_TRUE(waitUntil([&] { return card->height() > before && fits(); }));
    // The button may sit inside nested widgets, so its rectangle is mapped to the card before
    // testing that it isn't cut off.
    const QRect save(card->saveButton()->mapTo(card, QPoint(0, 0)), card->saveButton()->size());
    EXPECT_TRUE(card->rect().contains(save));
    EXPECT_GE(card->saveButton()->height(), card->saveButton()->minimumSizeHint().height());
}

TEST_F(ReviewPageTest, ALongLineCommentOnThePostSheetIsCutAfterItsFourthLine)
{
    QStringList words;
    // 120 words without a line break of their own need far more than four lines on the sheet.
    for (int i = 1; i <= 120; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    reviews::addComment(m_store, m_session.id,
                        ReviewDraft::Comment{QUuid::createUuid(), QStringLiteral("src/io.c"), 11, false, words.join(u' ')});
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    shown->openPostSheet();
    reviews::PostReviewSheet *sheet = shown->postSheet();
    ASSERT_TRUE(sheet);
    sheet->show();
    QLabel *body = nullptr;
    // Other line comments use the same object name, so the right label is picked by how its text
    // begins. The comment has no line break, so one in the label shows that it has been laid out
    // for its width.
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel *label : sheet->findChildren<QLabel *>(QStringLiteral("lineCommentBody")))
            if (label->text().startsWith(QStringLiteral("word1 ")))
                body = label;
        return body && body->text().contains(u'\n');
    }));
    const QStringList lines = body->text().split(u'\n');
    EXPECT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…"))) << lines.last().toStdString();
    EXPECT_GE(body->height(), 4 * body->fontMetrics().lineSpacing()) << "every line shown whole";
    // The lines are broken by hand in the label's text, so each has to fit the width, the one with
    // the ellipsis included; otherwise it would be cut at the edge.
    for (const QString &line : lines)
        EXPECT_LE(body->fontMetrics().horizontalAdvance(line), body->contentsRect().width()) << line.toStdString();
}

// The diff's rows are code at 11 points: they can be selected and copied, a hovered numbered row
// shows the comment symbol in the accent colour, and a deep path keeps its file's name in view.
TEST_F(ReviewPageTest, DiffRowsAreCopiedAndTheHeaderPathKeepsItsEnd)
{
    const QString deep = QStringLiteral("services/billing/internal/ledger/reconciliation/adapters/payments/providers/"
                                        "stripe/webhooks/handlers/v2/signature_checks/io.c");
    // The quotes are part of the search, so only the complete file name is replaced. This has to
    // happen before page(), which starts the load.
    m_filesJson = QByteArray(filesJson).replace("\"src/io.c\"", ('"' + deep + '"').toUtf8());
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->diff() != nullptr; }));
    reviews::ReviewDiffView *diff = shown->diff();
    // At 480 wide the path can't fit, so the header has to shorten it, and it does so from the
    // front.
    diff->resize(480, 400);

    QLabel *header = diff->header();
    // The header is shortened after the resize has been handled, so the test waits until its text
    // differs from the full path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->text() != deep; }, 1000)) << header->text().toStdString();
    EXPECT_TRUE(header->text().startsWith(QStringLiteral("…")));
    EXPECT_TRUE(header->text().endsWith(QStringLiteral("signature_checks/io.c"))) << header->text().toStdString();
    EXPECT_EQ(header->toolTip(), deep);
    EXPECT_EQ(header->font().pixelSize(), theme::textSize(TextStyle::Callout));

    reviews::ReviewDiffModel *model = diff->model();
    QListView *rows = diff->list();
    // Cards take rows in the model too, so the diff's own rows are collected by kind. The five are
    // the hunk, -old, +new, +more and the context line.
    QList<int> diffRows;
    for (int i = 0; i < model->rowCount(); ++i)
        if (reviews::ReviewDiffModel::ItemKind(model->index(i).data(reviews::ReviewDiffModel::KindRole).toInt())
            == reviews::ReviewDiffModel::ItemKind::row)
            diffRows.append(i);
    ASSERT_EQ(diffRows.size(), 5);

    // Selecting "-old" through "+more" and copying gives those lines as the file has them.
    rows->selectionModel()->select(QItemSelection(model->index(diffRows[1]), model->index(diffRows[3])), QItemSelectionModel::ClearAndSelect);
    // The clipboard is shared with everything else on the platform, so it is emptied first;
    // otherwise text left there could make the check pass.
    QApplication::clipboard()->clear();
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("-old\n+new\n+more"));

    // A hovered numbered row: the accent-coloured symbol in its gutter, and 11-point code.
    const QModelIndex added = model->index(diffRows[2]);
    // A row is one line of the code font and two more in height, whatever font the list itself
    // has.
    EXPECT_EQ(rows->itemDelegate()->sizeHint(QStyleOptionViewItem(), added).height(),
              QFontMetrics(theme::codeFont(11)).height() + 2);
    QImage drawn(200, 20, QImage::Format_ARGB32);
    // On a transparent ground the alpha value tells what the delegate has painted from what it
    // left alone.
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        QStyleOptionViewItem option;
        option.rect = drawn.rect();
        // The hover is set in the option and the delegate is called directly, so the test needs no
        // real pointer over the row.
        option.state = QStyle::State_Enabled | QStyle::State_MouseOver;
        option.widget = rows;
        rows->itemDelegate()->paint(&painter, option, added);
    }
    const QColor accent = theme::color(ThemeColor::Accent);
    bool marked = false;
    // The search covers the first 40 columns, where the gutter is. Pixels with an alpha of 200 or
    // less are passed over, so neither the empty ground nor a faint edge can count as the symbol.
    for (int x = 0; x < 40 && !marked; ++x)
        for (int y = 0; y < drawn.height() && !marked; ++y) {
            const QColor at = drawn.pixelColor(x, y);
            marked = at.alpha() > 200
                     && std::abs(at.red() - accent.red()) + std::abs(at.green() - accent.green()) + std::abs(at.blue() - accent.blue()) < 40;
        }
    EXPECT_TRUE(marked);
}

TEST_F(ReviewPageTest, ThePostSheetsEventIsASegmentedChoice)
{
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    shown->openPostSheet();
    reviews::PostReviewSheet *sheet = shown->postSheet();
    ASSERT_TRUE(sheet);
    auto *picker = sheet->findChild<SegmentedPicker *>(QStringLiteral("reviewEvent"));
    ASSERT_NE(picker, nullptr);
    // The order fixes the indexes used below: 0 is Comment, 1 is Approve and 2 is Request Changes.
    EXPECT_EQ(picker->labels(), (QStringList{QStringLiteral("Comment"), QStringLiteral("Approve"), QStringLiteral("Request Changes")}));
    EXPECT_EQ(picker->currentIndex(), 1) << "the reviewer's verdict approves";
    // Picker and event are checked both ways: a click on a segment changes the sheet's event, and
    // setting the event moves the picker.
    QTest::mouseClick(picker->segment(2), Qt::LeftButton);
    EXPECT_EQ(sheet->event(), QStringLiteral("REQUEST_CHANGES"));
    sheet->setEvent(QStringLiteral("COMMENT"));
    EXPECT_EQ(picker->currentIndex(), 0);
    // The line comments' places are in the monospaced caption font.
    const QList<QLabel *> places = sheet->findChildren<QLabel *>(QStringLiteral("lineCommentLocation"));
    ASSERT_FALSE(places.isEmpty());
    EXPECT_EQ(places.first()->font().pixelSize(), theme::textSize(TextStyle::Caption));
    EXPECT_EQ(places.first()->font().family(), theme::monospacedFamily());
}

TEST_F(ReviewPageTest, TheFileListNeverScrollsSidewaysOverItsBadges)
{
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    QListView *list = shown->fileList();
    // This policy only hides the bar; a list whose contents are too wide could still be scrolled.
    // So the range's maximum is checked too, and 0 means there is nowhere to scroll to.
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QRect place = list->visualRect(list->model()->index(row, 0));
        // A badge is drawn at its row's trailing end, so a row that reached past the viewport
        // would hide it.
        EXPECT_LE(place.right(), list->viewport()->rect().right()) << row;
        EXPECT_GE(place.width(), list->viewport()->width() - 2) << "every row takes the list's width: " << row;
    }
}

// A title of any length takes two lines at most, cut with "…"; hovering it shows the whole title
// beside the link's help, and it still opens the pull request.
TEST_F(ReviewPageTest, ALongTitleIsHeldToTwoLinesAndShowsWholeOnHover)
{
    QStringList words;
    // Each word adds 9 characters with its space, so the loop ends at 56 words and 503 characters,
    // and the text is then cut to exactly 500.
    while (words.join(u' ').size() < 500)
        words.append(QStringLiteral("refactor"));
    const QString title = words.join(u' ').left(500);
    const struct
    {
        const char *what;
        QString title;
        bool cut;
    } cases[] = {
        {"a short title", QStringLiteral("Fix login"), false},
        {"a 500-character title", title, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The page takes its title from the session it is given, so the change has to come before
        // page(). The copy in the store keeps the old title.
        m_session.reviewOf->title = c.title;
        auto shown = page();
        ClampedLink *label = shown->titleLabel();
        // Only the label's size is waited for, as the title is there before the pull request has
        // loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->width() > 0 && label->isVisible(); }));
        QCoreApplication::processEvents();
        const int line = label->fontMetrics().lineSpacing();
        EXPECT_EQ(label->isCut(), c.cut);
        EXPECT_LE(label->shownLines().size(), 2);
        // The extra half line leaves room for the way fonts round their heights, but not for a
        // third line.
        EXPECT_LE(label->height(), 2 * line + line / 2 + label->contentsMargins().top() + label->contentsMargins().bottom())
            << "at most two lines high";
        // The upper limit alone would also pass for a label too low for its text, so the height is
        // checked from below against what its width calls for.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "its lines are not cut through";
        for (const QString &shownLine : label->shownLines())
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shownLine), label->contentsRect().width()) << shownLine.toStdString();
        if (c.cut) {
            EXPECT_TRUE(label->shownLines().last().endsWith(QChar(0x2026)));
            EXPECT_TRUE(label->toolTip().contains(c.title)) << "the whole title on hover";
            EXPECT_TRUE(label->toolTip().contains(QStringLiteral("Open the pull request on GitHub"))) << "beside the help";
        } else {
            EXPECT_EQ(label->shownLines(), QStringList{c.title});
            EXPECT_EQ(label->toolTip(), QStringLiteral("Open the pull request on GitHub"));
        }
        // Each case starts with an empty list, so exactly one opened address is expected from its
        // own click.
        m_opened.clear();
        // The click goes 4 pixels in and half a line down, onto the start of the first line. The
        // middle of the label could be empty when the title is short.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->contentsRect().left() + 4, label->contentsRect().top() + line / 2));
        EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/42"))});
    }
}

TEST_F(ReviewPageTest, TheHeadersActionsNeverLieOverItsTitlesAndOneFileIsOneFile)
{
    m_filesJson = R"([{"filename":"src/io.c","status":"modified","additions":2,"deletions":1,"patch":"@@ -10,2 +10,3 @@\n-old\n+new"}])";
    auto shown = page();
    ASSERT_TRUE(waitUntil([&] { return shown->pullRequest().has_value(); }));
    EXPECT_TRUE(shown->countsLabel()->text().contains(QStringLiteral("1 file"))) << shown->countsLabel()->text().toStdString();
    // The text 1 file is also found inside 1 files, so the check above can't notice a wrong plural
    // by itself.
    EXPECT_FALSE(shown->countsLabel()->text().contains(QStringLiteral("1 files")));

    auto *actions = shown->findChild<QWidget *>(QStringLiteral("reviewActions"));
    ASSERT_TRUE(actions);
    // A wide window, one of 900 points and a narrow one.
    for (const int width : {1400, 900, 640}) {
        shown->resize(width, 700);
        // The header's height follows its new arrangement once the layout has run.
        QLabel *counts = shown->countsLabel();
        // A wrapped label needs more height at a smaller width. Waiting until it has that height
        // makes sure the rectangles below belong to the new arrangement.
        EXPECT_TRUE(QTest::qWaitFor([counts] { return counts->height() >= counts->heightForWidth(counts->width()); }, 1000))
            << width << ": the counts' line is cut, " << counts->height() << " of " << counts->heightForWidth(counts->width());
        // The widgets have different parents, so their rectangles are mapped to the page before
        // they can be compared.
        const auto inPage = [&shown](const QWidget *widget) {
            return QRect(widget->mapTo(shown.get(), QPoint(0, 0)), widget->size());
        };
        // The title and the counts are joined into one rectangle, so the buttons may not lie in a
        // gap between the two either.
        const QRect titles = inPage(shown->titleLabel()).united(inPage(shown->countsLabel()));
        const QRect buttons = inPage(actions);
        EXPECT_FALSE(titles.intersects(buttons)) << width;
        EXPECT_LE(inPage(shown->postButton()).right(), width) << width << ": Post Review within the page";
    }
}
