// The tray panel offscreen: all clear, then a check's review request with Review and dismiss; the
// dismiss button takes the section away and lowers the status line's count at once; a long title
// wraps to two lines, cut on the second, and keeps the row's buttons inside the panel.
#include "pullrequests/TrayPanel.h"

#include "foundation/Async.h"
#include "github/APIError.h"
#include "github/AuthStore.h"
#include "harness/HarnessStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "support/DigitsOfOneWidth.h"
#include "support/QtPrinters.h"
#include "ui/Kit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each made request is number 7 of acme/api with the same page, so two made with different ids
// differ by id alone. The expected detail text "api#7 · bob · now" in the tests below comes from
// these values, so changing one here changes what the rows must read.
WatchPullRequest request(const QString &id)
{
    WatchPullRequest made;
    made.id = id;
    made.repo = QStringLiteral("acme/api");
    made.number = 7;
    made.title = QStringLiteral("Faster sync");
    made.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/7"));
    made.author = QStringLiteral("bob");
    // Taken from the clock so that a row's age reads "now" whenever the tests run; a fixed date
    // would drift away from the expected text.
    made.createdAt = made.updatedAt = QDateTime::currentDateTimeUtc();
    return made;
}

//! A session on acme/api's issue `number`, started now.
CodeSession sessionOn(qint64 number, const QString &title)
{
    CodeSession session;
    // A fresh id on each call, so two sessions made on one issue still count as two.
    session.id = QUuid::createUuid();
    session.issue.org = QStringLiteral("acme");
    session.issue.repo = QStringLiteral("acme/api");
    session.issue.number = number;
    session.issue.title = title;
    session.createdAt = QDateTime::currentDateTimeUtc();
    return session;
}

// Returns true without looking at anything: the value is there only so the call can stand as a
// member initializer in Setting, between the preferences and the objects built on them.
bool cleared(Preferences &preferences)
{
    preferences.remove(ReviewWatcher::dismissedKey);
    preferences.remove(ReviewWatcher::minutesKey);
    return true;
}

//! What a panel stands on: preferences with nothing dismissed and the check interval at its
//! default, no session, and a watcher whose checks find `items`.
struct Setting
{
    // Members are built in the order they are declared, and the ones below take references to the
    // ones above, so the order must stay. The watcher's check also holds `this`, which ties it to
    // this very object: a Setting is used where it was made, not copied or moved.
    Preferences preferences;
    // Runs before the watcher is built. Several tests reuse the id PR_7 and two of them dismiss
    // it, so a dismissal kept in the preferences from an earlier run would hide the row a later
    // test looks for.
    bool fresh = cleared(preferences);
    AuthStore auth{preferences};
    HarnessStore harnesses{auth};
    SessionStore sessions{preferences, &harnesses};
    // Read when a check runs, not when the watcher is built, so a test may fill it before or after
    // making its panel as long as it does so before checkNow().
    WatchItems items;
    //! When set, a check fails with this network failure.
    std::optional<QString> failure;
    // The check ignores the GitHubAPI it is handed and answers from `items`, so it sends no
    // request of its own.
    ReviewWatcher watcher{preferences, [] { return std::optional(GitHubAPI(QStringLiteral("token"))); },
                          [this](GitHubAPI) -> QCoro::Task<WatchItems> {
                              // Looked at on each check, so a test can let one check pass and the
                              // next one fail. The exception is stored in the task and comes out
                              // where the watcher awaits it.
                              if (failure)
                                  throw APIError::network(*failure);
                              // A copy is given out, which leaves `items` whole for a further
                              // check on the same setting.
                              co_return WatchItems(items);
                          }};
};
using PanelSetting = Setting;

// The panel is built before the first check, so it is seen in its starting state and must then
// follow the watcher by itself. It is never shown here; the test reads texts and content and
// clicks the buttons directly.
TEST(TrayPanelViewTest, AllClearThenAReviewThatIsDismissed)
{
    Setting setting;
    ReviewWatcher &watcher = setting.watcher;
    SessionStore &sessions = setting.sessions;
    WatchItems &items = setting.items;
    QList<QUrl> opened;
    std::optional<PullRequestReference> started;
    // The Review button reaches this callback through the watcher, not through the panel's
    // Actions, so it has to be set apart from them.
    watcher.setStartReview([&started](const PullRequestReference &reference) { started = reference; });
    // Only the fourth action, the one that takes an address, is filled: no footer button is
    // clicked in this test.
    TrayPanel panel(watcher, sessions, TrayPanel::Actions{{}, {}, {}, [&opened](const QUrl &url) { opened.append(url); }, {}});
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Not checked yet"));
    // All clear means there is no section to show, not that GitHub has been asked. Before the
    // first check only the status line tells the two apart.
    EXPECT_TRUE(panel.content().allClear);
    // isVisible() would be false for any child of a panel that isn't shown, and the test would
    // pass for nothing. isVisibleTo() asks whether the button would appear along with the panel.
    EXPECT_FALSE(panel.sessionsButton()->isVisibleTo(&panel));

    items.reviewRequests = {request(QStringLiteral("PR_7"))};
    // Returns once the check has ended, and the panel must have followed by then: the expectations
    // come next with no event processing in between.
    async::runToCompletion(watcher.checkNow());
    ASSERT_EQ(panel.content().sections.size(), 1);
    EXPECT_EQ(panel.content().sections[0].title, QStringLiteral("Reviews asked of you"));
    // Only the beginning is compared, since the time of the check follows it.
    EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("1 thing waiting · checked ")));
    QPushButton *review = nullptr;
    QPushButton *row = nullptr;
    // rowButtons() gives the row's text button and its Review button alike, so they are told apart
    // by text. The line break in "Faster sync\n" marks the one that carries title and detail.
    for (QPushButton *button : panel.rowButtons()) {
        if (button->text() == QStringLiteral("Review"))
            review = button;
        if (button->text().startsWith(QStringLiteral("Faster sync\n")))
            row = button;
    }
    ASSERT_TRUE(review && row);
    // The detail line gives the repository without its owner, the number, the author and the age:
    // acme/api, 7 and bob become "api#7 · bob".
    EXPECT_EQ(row->text(), QStringLiteral("Faster sync\napi#7 · bob · now"));
    row->click();
    // Compared before Review is clicked, so the one address in the list can only have come from
    // the row.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))}));
    review->click();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->org, QStringLiteral("acme"));

    auto *dismiss = panel.findChild<QToolButton *>(QStringLiteral("dismiss"));
    ASSERT_TRUE(dismiss);
    // No second check is run: the section and the count must go within the click itself. `row` and
    // `review` belong to the section that is taken away, so neither is touched after this.
    dismiss->click();
    EXPECT_TRUE(panel.content().allClear);
    EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("Nothing waiting · checked ")));
}

// A watcher of its own replaces the setting's, because this check must stay under way until the
// test lets it end.
TEST(TrayPanelViewTest, ACheckUnderWaySpinsInTheDisabledButtonAndCountsStandOnCapsules)
{
    Setting setting;
    // Cancelling this token ends the hour's sleep below at once, so the test decides how long the
    // check lasts instead of racing a timer. Without the cancel, runToCompletion would wait out
    // the hour.
    CancellationToken released;
    ReviewWatcher watcher{setting.preferences, [] { return std::optional(GitHubAPI(QStringLiteral("token"))); },
                          [&released](GitHubAPI) -> QCoro::Task<WatchItems> {
                              // The cancellation is swallowed here, so the check ends as a good
                              // one with results; let through, it would end the check with an
                              // exception.
                              try {
                                  co_await async::sleepFor(std::chrono::hours(1), released);
                              } catch (const CancelledError &) { }
                              // Only the first of the three lists is filled, with two requests.
                              // That gives one section whose count is 2, and so one "sectionCount"
                              // label to find.
                              co_return WatchItems{{request(QStringLiteral("PR_7")), request(QStringLiteral("PR_8"))}, {}, {}};
                          }};
    TrayPanel panel(watcher, setting.sessions, TrayPanel::Actions{});
    // Shown for real, since isVisible() on the spinner is true only when the panel around it is
    // visible too.
    panel.show();
    EXPECT_FALSE(panel.checkingSpinner()->isVisible());
    EXPECT_FALSE(panel.checkButton()->icon().isNull());
    EXPECT_EQ(panel.checkButton()->width(), 20);

    // A QCoro task starts running at the call and returns at its first suspension, here the sleep.
    // The panel therefore already shows the running check on the next line, while `check` keeps
    // the task to be finished later.
    QCoro::Task<> check = watcher.checkNow();
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("Checking GitHub"));
    EXPECT_FALSE(panel.checkButton()->isEnabled());
    EXPECT_TRUE(panel.checkingSpinner()->isVisible());
    EXPECT_TRUE(panel.checkButton()->icon().isNull()) << "the spinner stands in place of the arrow";
    // Layouts place their widgets when events are processed, so the spinner's position is measured
    // only after that.
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.checkButton()->rect().contains(panel.checkingSpinner()->geometry())) << "inside the button";

    released.cancel();
    // The task can only be moved. Running it to its end here also means that nothing of it is
    // still waiting when `released` and the watcher go away.
    async::runToCompletion(std::move(check));
    EXPECT_TRUE(panel.checkButton()->isEnabled());
    EXPECT_FALSE(panel.checkingSpinner()->isVisible());
    auto *count = panel.findChild<QLabel *>(QStringLiteral("sectionCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("2"));
    EXPECT_TRUE(digitsOfOneWidth(count->font()));
    EXPECT_TRUE(count->font().weight() >= QFont::DemiBold);
    EXPECT_TRUE(count->styleSheet().contains(QStringLiteral("border-radius"))) << "the count stands on its capsule";
}

// One good check runs before the panel exists and one failing check after it, so the panel must
// both build itself from what the watcher already holds and add the error line to a list on
// display.
TEST(TrayPanelViewTest, AFailedCheckAddsTheErrorLineWithItsWarningSymbolFirst)
{
    Setting setting;
    setting.items.reviewRequests = {request(QStringLiteral("PR_7"))};
    async::runToCompletion(setting.watcher.checkNow());
    TrayPanel panel(setting.watcher, setting.sessions, TrayPanel::Actions{});
    panel.resize(360, 480);
    panel.show();
    EXPECT_EQ(panel.findChild<QWidget *>(QStringLiteral("trayErrorLine")), nullptr);

    // `items` keeps its request, but the failing check throws before handing it over: a section
    // that is still there afterwards is left from the first check.
    setting.failure = QStringLiteral("offline");
    async::runToCompletion(setting.watcher.checkNow());
    // The error line was made while the panel was on screen, so its symbol and text have no final
    // places until the layout has run.
    QCoreApplication::processEvents();
    auto *line = panel.findChild<QWidget *>(QStringLiteral("trayErrorLine"));
    ASSERT_NE(line, nullptr);
    auto *symbol = line->findChild<QLabel *>(QStringLiteral("trayErrorSymbol"));
    auto *text = line->findChild<QLabel *>(QStringLiteral("trayError"));
    ASSERT_TRUE(symbol && text);
    // Compared with the watcher's own message because the wording around "offline" is not this
    // test's concern. The next expectation makes sure the text isn't simply empty on both sides.
    EXPECT_EQ(text->text(), setting.watcher.error().value_or(QString()));
    EXPECT_TRUE(text->text().contains(QStringLiteral("offline")));
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_LT(symbol->geometry().right(), text->geometry().left()) << "the symbol comes before the text";
    // The lists of the last good check stay above it.
    EXPECT_EQ(panel.content().sections.size(), 1);
}

// Uses a title too long for one line, which is what could push the controls at the end of the row
// out of the panel.
TEST(TrayPanelViewTest, ALongTitleKeepsTheRowsButtonsInsideThePanel)
{
    Setting setting;
    WatchPullRequest wide = request(QStringLiteral("PR_8"));
    wide.title = QStringLiteral("Harden webhook delivery when the receiving end answers slowly and retries pile up");
    setting.items.reviewRequests = {wide};
    TrayPanel panel(setting.watcher, setting.sessions, TrayPanel::Actions{});
    async::runToCompletion(setting.watcher.checkNow());
    panel.show();
    QCoreApplication::processEvents();
    auto *scroll = panel.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll && scroll->widget());
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "nothing to scroll sideways";
    auto *dismiss = panel.findChild<QToolButton *>(QStringLiteral("dismiss"));
    ASSERT_TRUE(dismiss);
    // The point (width, 0) in the button's own coordinates is its right edge. A button 20 wide
    // standing at 300 in the panel gives 320, which may not exceed the panel's width.
    EXPECT_LE(dismiss->mapTo(&panel, QPoint(dismiss->width(), 0)).x(), panel.width());
}

// The panel breaks the title itself and puts the line breaks into the button's text, so the test
// can read the wrapping from the text: "Faster sync" gives two lines with the detail, the long
// title three.
TEST(TrayPanelViewTest, ATitleWrapsToTwoLinesAndIsCutOnTheSecond)
{
    struct Case
    {
        // `lines` counts the title's lines only, without the detail line, and `cut` tells whether
        // the last of them ends in an ellipsis.
        QString title;
        qsizetype lines;
        bool cut;
    };
    // About 210 characters, meant to overflow two lines by a wide margin, so that the cut doesn't
    // hang on the exact width of the font.
    const QString longTitle = QStringLiteral("Harden webhook delivery when the receiving end answers slowly, retries pile up "
                                             "behind one another and the queue of deliveries waiting for a slot keeps growing "
                                             "until the oldest of them are dropped without a word");
    const QList<Case> cases{{QStringLiteral("Faster sync"), 1, false}, {longTitle, 2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // A new setting and panel for each title, so nothing of the first case is left when the
        // second is measured.
        Setting setting;
        WatchPullRequest pull = request(QStringLiteral("PR_9"));
        pull.title = c.title;
        setting.items.reviewRequests = {pull};
        TrayPanel panel(setting.watcher, setting.sessions, TrayPanel::Actions{});
        async::runToCompletion(setting.watcher.checkNow());
        panel.show();
        QCoreApplication::processEvents();
        QPushButton *row = nullptr;
        // Found by its ending, not by its title as in the other tests, because here the title may
        // be wrapped or cut. The short detail always fits whole.
        for (QPushButton *button : panel.rowButtons())
            if (button->text().endsWith(QStringLiteral("api#7 · bob · now")))
                row = button;
        ASSERT_TRUE(row);
        QStringList lines = row->text().split(u'\n');
        // Must hold before takeLast() below: it leaves at least one title line, which lines.last()
        // needs.
        ASSERT_GE(lines.size(), 2);
        // takeLast() also removes the detail, so from here on `lines` holds the title alone and
        // its size can be compared with the case.
        EXPECT_EQ(lines.takeLast(), QStringLiteral("api#7 · bob · now"));
        EXPECT_EQ(lines.size(), c.lines) << row->text().toStdString();
        EXPECT_EQ(lines.last().endsWith(QStringLiteral("…")), c.cut) << row->text().toStdString();
        // Undoes the wrapping to compare with the title: a break stands where a space was, the
        // ellipsis is a single character, and trimming drops a space left in front of it. What
        // remains must be the title's beginning, so no word was lost or changed at the break.
        QString shown = lines.join(u' ');
        if (c.cut)
            shown.chop(1);
        EXPECT_TRUE(c.title.startsWith(shown.trimmed())) << shown.toStdString();
        // Measured line by line, since a line wider than the button would be clipped when drawn
        // even if the number of lines is right.
        for (const QString &line : lines)
            EXPECT_LE(row->fontMetrics().horizontalAdvance(line), row->width()) << line.toStdString();
        auto *scroll = panel.findChild<QScrollArea *>();
        ASSERT_TRUE(scroll && scroll->widget());
        // A viewport lower than the list's wished height would make a single row scroll up and
        // down.
        EXPECT_GE(scroll->viewport()->height(), scroll->widget()->sizeHint().height()) << "the list follows its rows' height";
        auto *dismiss = panel.findChild<QToolButton *>(QStringLiteral("dismiss"));
        ASSERT_TRUE(dismiss);
        EXPECT_LE(dismiss->mapTo(&panel, QPoint(dismiss->width(), 0)).x(), panel.width());
    }
}

// The counterpart of the wrapping title: the title is short here and the author's login overflows,
// and the detail must be cut, never wrapped.
TEST(TrayPanelViewTest, ALongDetailStaysOnOneLineCutWithAnEllipsis)
{
    Setting setting;
    WatchPullRequest pull = request(QStringLiteral("PR_10"));
    pull.author = QStringLiteral("someone-with-a-login-so-long-that-the-detail-line-of-the-row-cannot-hold-it-whole");
    setting.items.reviewRequests = {pull};
    TrayPanel panel(setting.watcher, setting.sessions, TrayPanel::Actions{});
    async::runToCompletion(setting.watcher.checkNow());
    panel.show();
    QCoreApplication::processEvents();
    QPushButton *row = nullptr;
    for (QPushButton *button : panel.rowButtons())
        if (button->text().startsWith(QStringLiteral("Faster sync\n")))
            row = button;
    ASSERT_TRUE(row);
    const QStringList lines = row->text().split(u'\n');
    // Title and detail, nothing more; a wrapped detail would make a third line.
    ASSERT_EQ(lines.size(), 2) << row->text().toStdString();
    // Only the first part of the login is expected, because where the cut falls depends on the
    // font's widths.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("api#7 · someone-with"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…"))) << lines[1].toStdString();
    // Measured in the font it is drawn in: the detail's caption, under the title's callout.
    EXPECT_LE(QFontMetrics(TrayPanel::detailFont()).horizontalAdvance(lines[1]), row->width());
    // QFontInfo gives the size of the font really used. QFont::pixelSize() is -1 for a font set in
    // points, so comparing the fonts directly could compare nothing.
    EXPECT_EQ(QFontInfo(row->font()).pixelSize(), QFontInfo(theme::font(TextStyle::Callout)).pixelSize());
    EXPECT_LT(QFontInfo(TrayPanel::detailFont()).pixelSize(), QFontInfo(row->font()).pixelSize()) << "the detail is the smaller caption";
}

} // namespace

// The review controls are small ones, side by side: "Review" until a review session exists, then
// "Open Review".
TEST(TrayPanelViewTest, TheReviewControlsAreSmallAndSayWhetherAReviewExists)
{
    // The tooltip goes with the text: "Review with Claude" before a review exists, none once the
    // button opens one.
    struct Case
    {
        bool reviewing;
        QString text;
        QString toolTip;
    };
    for (const Case &c : {Case{false, QStringLiteral("Review"), QStringLiteral("Review with Claude")},
                          Case{true, QStringLiteral("Open Review"), QString()}}) {
        SCOPED_TRACE(c.text.toStdString());
        PanelSetting setting;
        if (c.reviewing) {
            CodeSession session = sessionOn(7, QStringLiteral("Faster sync"));
            // What makes the session a review is `reviewOf`. Its id, number, repository and page
            // agree with request("PR_7"), so it stands for the very pull request in the row.
            session.reviewOf = IssueReference{QStringLiteral("acme"), QStringLiteral("PR_7"), 7, QStringLiteral("Faster sync"),
                                              QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))};
            setting.sessions.addSession(session);
        }
        setting.items.reviewRequests = {request(QStringLiteral("PR_7"))};
        TrayPanel panel(setting.watcher, setting.sessions, TrayPanel::Actions{});
        async::runToCompletion(setting.watcher.checkNow());
        panel.show();
        QCoreApplication::processEvents();
        auto *start = panel.findChild<QPushButton *>(QStringLiteral("startReview"));
        auto *dismiss = panel.findChild<QToolButton *>(QStringLiteral("dismiss"));
        ASSERT_TRUE(start && dismiss);
        EXPECT_EQ(start->text(), c.text);
        EXPECT_EQ(start->toolTip(), c.toolTip);
        // A plain button with the same text is the yardstick, so "small" is measured against the
        // running style instead of fixed sizes. It is never laid out, hence its size hint and not
        // its height.
        QPushButton regular(c.text);
        EXPECT_LT(start->font().pointSizeF(), regular.font().pointSizeF());
        EXPECT_LT(start->height(), regular.sizeHint().height());
        EXPECT_GE(start->width(), start->fontMetrics().horizontalAdvance(c.text)) << "never cut";
        EXPECT_EQ(dismiss->height(), start->height());
        // QRect::right() is left + width - 1, so one more is taken off to get the gap. A button at
        // 100 that is 60 wide has its right at 159; with the next one at 164, 164 - 159 - 1 = 4.
        EXPECT_EQ(dismiss->geometry().left() - start->geometry().right() - 1, 4) << "side by side, 4 apart";
    }
}

// A footer button is its symbol and title padded 8 across and 4 up and down, tinted under the pointer.
TEST(TrayPanelViewTest, FooterButtonsArePaddedAndTintedUnderThePointer)
{
    PanelSetting setting;
    TrayPanel panel(setting.watcher, setting.sessions, TrayPanel::Actions{});
    panel.show();
    QCoreApplication::processEvents();
    auto *open = panel.findChild<QPushButton *>(QStringLiteral("openMain"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QStringLiteral("Open Dovrin"));
    EXPECT_EQ(open->font(), theme::font(TextStyle::Callout));
    const QFontMetrics metrics(open->font());
    // Lower bounds, since the space between symbol and title comes on top. A symbol 16 wide and a
    // text of 80 need at least 16 + 80 + 16 = 112.
    EXPECT_GE(open->width(), open->iconSize().width() + metrics.horizontalAdvance(open->text()) + 2 * 8);
    EXPECT_GE(open->height(), metrics.height() + 2 * 4);
    // A corner of the padding, away from the rounded corner, shows the tint only under the pointer.
    const QPoint padding(4, open->height() / 2);
    const QColor still = open->grab().toImage().pixelColor(padding);
    // This attribute is what underMouse() reports, so hovering is played without moving the real
    // pointer. It is taken back after the second grab, which paints the button anew.
    open->setAttribute(Qt::WA_UnderMouse, true);
    const QColor hovered = open->grab().toImage().pixelColor(padding);
    open->setAttribute(Qt::WA_UnderMouse, false);
    // Only a difference is asked for, as the colours themselves depend on the theme.
    EXPECT_NE(still, hovered);
}

// A row is its padding too: tinted while the pointer is anywhere over it, and a click on the
// padding opens what the row stands for, as a click on its text does.
TEST(TrayPanelViewTest, ARowsPaddingTakesTheClickAndShowsTheTint)
{
    PanelSetting setting;
    QList<QUrl> opened;
    TrayPanel panel(setting.watcher, setting.sessions,
                    TrayPanel::Actions{{}, {}, {}, [&opened](const QUrl &url) { opened.append(url); }, {}});
    setting.items.reviewRequests = {request(QStringLiteral("PR_7"))};
    async::runToCompletion(setting.watcher.checkNow());
    panel.show();
    QCoreApplication::processEvents();
    // The whole row with its padding, unlike the buttons of rowButtons(), which carry only the
    // text and the review control.
    auto *row = panel.findChild<QWidget *>(QStringLiteral("trayRow"));
    ASSERT_TRUE(row);

    // The left padding, beside the symbol, half way down.
    const QPoint padding(3, row->height() / 2);
    // The click below is sent straight to the row whatever lies at that point, so a child standing
    // there would make the test say nothing about the padding.
    ASSERT_FALSE(row->childAt(padding)) << "nothing of the row's own stands there";
    const QColor still = row->grab().toImage().pixelColor(padding);
    row->setAttribute(Qt::WA_UnderMouse, true);
    const QColor hovered = row->grab().toImage().pixelColor(padding);
    row->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_NE(still, hovered);

    QTest::mouseClick(row, Qt::LeftButton, {}, padding);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))}));
    // The review controls take their own clicks.
    panel.findChild<QToolButton *>(QStringLiteral("dismiss"))->click();
    // The list still holds the address from the click on the padding; a second one would mean that
    // the dismiss click had reached the row as well.
    EXPECT_EQ(opened.size(), 1);
}

// Both footer buttons that open a window bring the application to the front after it.
TEST(TrayPanelViewTest, OpenDovrinAndSessionsOpenTheirWindowAndBringTheApplicationForward)
{
    PanelSetting setting;
    // Added before the panel is built, as the Sessions button is hidden while there is no session.
    setting.sessions.addSession(sessionOn(3, QStringLiteral("Tidy")));
    // One list for all the actions, so the comparison covers their order too: "front" before
    // "main" would fail.
    QStringList calls;
    // The actions are given by position; the fourth, for addresses, stays empty because no row is
    // clicked.
    TrayPanel panel(setting.watcher, setting.sessions,
                    TrayPanel::Actions{[&calls] { calls.append(QStringLiteral("main")); },
                                       [&calls] { calls.append(QStringLiteral("sessions")); },
                                       [&calls] { calls.append(QStringLiteral("settings")); }, {},
                                       [&calls] { calls.append(QStringLiteral("front")); }});
    ASSERT_TRUE(panel.sessionsButton()->isVisibleTo(&panel)) << "a session is kept";
    panel.findChild<QPushButton *>(QStringLiteral("openMain"))->click();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("main"), QStringLiteral("front")}));
    // Emptied so that the second comparison sees the Sessions click alone.
    calls.clear();
    panel.sessionsButton()->click();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("sessions"), QStringLiteral("front")}));
}
