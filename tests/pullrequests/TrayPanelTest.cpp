// The tray panel offscreen: all clear, then a check's review request with Review and dismiss; the
// dismiss button takes the section away and lowers the status line's count at once.
#include "pullrequests/TrayPanel.h"

#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "harness/HarnessStore.h"
#include "platform/Preferences.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "support/QtPrinters.h"
#include "ui/Kit.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

WatchPullRequest request(const QString &id)
{
    WatchPullRequest made;
    made.id = id;
    made.repo = QStringLiteral("acme/api");
    made.number = 7;
    made.title = QStringLiteral("Faster sync");
    made.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/7"));
    made.author = QStringLiteral("bob");
    made.createdAt = made.updatedAt = QDateTime::currentDateTimeUtc();
    return made;
}

TEST(TrayPanelViewTest, AllClearThenAReviewThatIsDismissed)
{
    Preferences preferences;
    preferences.remove(ReviewWatcher::dismissedKey);
    preferences.remove(ReviewWatcher::minutesKey);
    AuthStore auth(preferences);
    HarnessStore harnesses(auth);
    SessionStore sessions(preferences, &harnesses);
    WatchItems items;
    ReviewWatcher watcher(preferences, [] { return std::optional(GitHubAPI(QStringLiteral("token"))); },
                          [&items](GitHubAPI) -> QCoro::Task<WatchItems> { co_return WatchItems(items); });
    QList<QUrl> opened;
    std::optional<PullRequestReference> started;
    watcher.setStartReview([&started](const PullRequestReference &reference) { started = reference; });
    TrayPanel panel(watcher, sessions, TrayPanel::Actions{{}, {}, {}, [&opened](const QUrl &url) { opened.append(url); }, {}});
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Not checked yet"));
    EXPECT_TRUE(panel.content().allClear);
    EXPECT_FALSE(panel.sessionsButton()->isVisibleTo(&panel));

    items.reviewRequests = {request(QStringLiteral("PR_7"))};
    async::runToCompletion(watcher.checkNow());
    ASSERT_EQ(panel.content().sections.size(), 1);
    EXPECT_EQ(panel.content().sections[0].title, QStringLiteral("Reviews asked of you"));
    EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("1 thing waiting · checked ")));
    QPushButton *review = nullptr;
    QPushButton *row = nullptr;
    for (QPushButton *button : panel.rowButtons()) {
        if (button->text() == QStringLiteral("Review"))
            review = button;
        if (button->text().startsWith(QStringLiteral("Faster sync\n")))
            row = button;
    }
    ASSERT_TRUE(review && row);
    EXPECT_EQ(row->text(), QStringLiteral("Faster sync\napi#7 · bob · now"));
    row->click();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))}));
    review->click();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->org, QStringLiteral("acme"));

    auto *dismiss = panel.findChild<QToolButton *>(QStringLiteral("dismiss"));
    ASSERT_TRUE(dismiss);
    dismiss->click();
    EXPECT_TRUE(panel.content().allClear);
    EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("Nothing waiting · checked ")));
}

TEST(TrayPanelViewTest, ALongTitleKeepsTheRowsButtonsInsideThePanel)
{
    Preferences preferences;
    preferences.remove(ReviewWatcher::dismissedKey);
    AuthStore auth(preferences);
    HarnessStore harnesses(auth);
    SessionStore sessions(preferences, &harnesses);
    WatchItems items;
    WatchPullRequest wide = request(QStringLiteral("PR_8"));
    wide.title = QStringLiteral("Harden webhook delivery when the receiving end answers slowly and retries pile up");
    items.reviewRequests = {wide};
    ReviewWatcher watcher(preferences, [] { return std::optional(GitHubAPI(QStringLiteral("token"))); },
                          [&items](GitHubAPI) -> QCoro::Task<WatchItems> { co_return WatchItems(items); });
    TrayPanel panel(watcher, sessions, TrayPanel::Actions{});
    async::runToCompletion(watcher.checkNow());
    panel.show();
    QCoreApplication::processEvents();
    auto *scroll = panel.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll && scroll->widget());
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "nothing to scroll sideways";
    auto *dismiss = panel.findChild<QToolButton *>(QStringLiteral("dismiss"));
    ASSERT_TRUE(dismiss);
    EXPECT_LE(dismiss->mapTo(&panel, QPoint(dismiss->width(), 0)).x(), panel.width());
}

} // namespace
