// The issue sheet, offscreen: previous and next by chevrons and arrow keys, Escape, the ways to
// open the issue, its state, field grid and linked pull requests, and the detail it loads.
#include "IssueListFixture.h"
#include "issues/ItemSelections.h"
#include "support/DigitsOfOneWidth.h"
#include "support/ScopedEnvironment.h"
#include "platform/Theme.h"
#include "../details/FakeDetailFetch.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "issues/IssueSheet.h"
#include "issues/IssueTimelineSection.h"
#include "ui/AvatarCache.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/Pill.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>

namespace {

// The organisation is fixed to acme; the rest is copied from the record, so the sheet can find
// that record again by its id.
IssueReference referenceTo(const IssueRecord &record)
{
    return IssueReference{QStringLiteral("acme"), record.id, record.number, record.title, record.repo,
                          record.url.toUrl()};
}

// Sets up an issue sheet on the fixture's stores, with the network replaced by a fake. Callbacks
// write into m_calls and m_urls instead of acting, and since all of them share one list of calls,
// a test can check their order as well as that they happened.
class IssueSheetTest : public IssueListFixture
{
protected:
    IssueSheetTest() { m_auth.setToken(QStringLiteral("test-token")); }
    // Waits for the cache write of the organisation's issues, so that none is still running when
    // the stores are destroyed.
    ~IssueSheetTest() override { async::runToCompletion(m_issues.cacheWritten(acme)); }

    std::unique_ptr<IssueSheet> sheet(const IssueReference &reference, std::optional<IssueSignals> signals = {},
                                      std::function<QString(double)> formatDuration = {})
    {
        auto view = std::make_unique<IssueSheet>(
            IssueWindow::Stores{m_issues, m_configs, m_details, m_orgs, m_avatars, {}, std::move(formatDuration)},
            reference, std::move(signals), true);
        // Dates in the sheet would otherwise depend on the time zone of the machine running the
        // test.
        view->setTimeZone(QTimeZone::utc());
        // Links are recorded here, so a click does not start a browser.
        view->setUrlOpener([this](const QUrl &url) { m_urls.append(url); });
        view->setOnClose([this] { m_calls.append(u"close"_qs); });
        // The column count expected in the field grid test follows from this width.
        view->resize(1100, 800);
        return view;
    }

    //! Shows the sheet as the only window and lets it take focus.
    static void present(IssueSheet &view)
    {
        view.show();
        view.activateWindow();
        // Key presses only mean something once the window is active and the sheet has the focus,
        // so both are required before a test sends any. The focus has to come from the sheet
        // itself, as nothing here calls setFocus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        ASSERT_TRUE(view.hasFocus());
    }

    // Pictures of people outside the snapshot come from the web root: keep it on this machine.
    ScopedEnvironment m_web{"DOVRIN_GITHUB_WEB_URL", "http://127.0.0.1:9"};
    // Stands in for the detail requests, and lists in asked the ids that were requested, in order.
    FakeDetailFetch m_github;
    // Its initialiser calls m_github.fetch(), so m_github has to be declared before it.
    DetailStore m_details{m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache}};
    AvatarCache m_avatars;
    QList<QUrl> m_urls;
    QStringList m_calls;
};

// The sheet does not know the list it steps through. The caller offers a step by setting a
// callback, which then hands the sheet its next reference.
TEST_F(IssueSheetTest, ChevronsAndArrowKeysStepWhereTheCallerOffers)
{
    const IssueRecord first = record(u"I_1"_qs, 1, 1);
    const IssueRecord second = record(u"I_2"_qs, 2, 2);
    setIssues({first, second});
    auto view = sheet(referenceTo(first));
    // The position is only what the caller says it is; it need not fit the two issues in the
    // store.
    view->setPosition(IssueSheet::Position{3, 12});
    view->setOnNext([&] {
        m_calls.append(u"next"_qs);
        // Replaces the issue in the open sheet instead of making a new sheet.
        view->setReference(referenceTo(second), std::nullopt);
    });
    present(*view);
    ASSERT_NE(view->positionLabel(), nullptr);
    EXPECT_EQ(view->positionLabel()->text(), u"3 of 12"_qs);
    // Figures of one width in the text's own face, not a code font.
    EXPECT_TRUE(digitsOfOneWidth(view->positionLabel()->font()));
    // The figures get one width through the body font itself, so the family and size have to stay
    // those of ordinary text.
    EXPECT_EQ(view->positionLabel()->font().family(), theme::font(TextStyle::Body).family());
    EXPECT_EQ(view->positionLabel()->font().pixelSize(), theme::textSize(TextStyle::Body));
    EXPECT_FALSE(view->previousButton()->isEnabled()) << "no previous offered";
    EXPECT_TRUE(view->nextButton()->isEnabled());
    EXPECT_EQ(view->previousButton()->toolTip(), u"Previous issue (Left Arrow)"_qs);
    EXPECT_EQ(view->nextButton()->toolTip(), u"Next issue (Right Arrow)"_qs);

    // Left is not offered: the key goes on to the views around the sheet.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Sent directly rather than with QTest::keyClick, because the event has to be at hand
    // afterwards to ask whether it was accepted.
    QCoreApplication::sendEvent(view.get(), &left);
    EXPECT_FALSE(left.isAccepted());
    EXPECT_TRUE(m_calls.isEmpty());

    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(m_calls, QStringList{u"next"_qs});
    EXPECT_EQ(view->reference().id, u"I_2"_qs);
    EXPECT_TRUE(view->hasFocus()) << "stepping gives the sheet the keys again";
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(m_calls, (QStringList{u"next"_qs, u"next"_qs})) << "a second Right steps again";
    // The second Right set I_2 again, yet its id is listed once: showing the same issue again does
    // not ask for its detail a second time.
    EXPECT_EQ(m_github.asked, (QStringList{u"I_1"_qs, u"I_2"_qs})) << "the detail of each issue shown is loaded";

    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_calls.last(), u"close"_qs);
}

TEST_F(IssueSheetTest, WithoutAPositionTheKeysStillStep)
{
    const IssueRecord only = record(u"I_1"_qs, 1, 1);
    setIssues({only});
    auto view = sheet(referenceTo(only));
    // Previous is the only step offered, so Left has to work while Right is passed on.
    view->setOnPrevious([this] { m_calls.append(u"previous"_qs); });
    present(*view);
    // The label and the chevrons exist only with a position, so callers have to expect null
    // pointers here. The arrow keys do not depend on them.
    EXPECT_EQ(view->positionLabel(), nullptr);
    EXPECT_EQ(view->previousButton(), nullptr);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(m_calls, QStringList{u"previous"_qs});
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &right);
    EXPECT_FALSE(right.isAccepted());

    // One of one with neither step: both chevrons disabled.
    view->setOnPrevious({});
    // Setting a position on a sheet already shown adds the label and chevrons to it.
    view->setPosition(IssueSheet::Position{1, 1});
    EXPECT_EQ(view->positionLabel()->text(), u"1 of 1"_qs);
    EXPECT_FALSE(view->previousButton()->isEnabled());
    EXPECT_FALSE(view->nextButton()->isEnabled());
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_EQ(m_calls.last(), u"close"_qs);
    EXPECT_EQ(view->doneButton()->toolTip(), u"Close (Esc)"_qs);
}

// Qt offers a key to the window's shortcuts before it becomes a key press, unless the focused
// widget claims it first. The sheet has to make that claim, or Escape would act on the page behind
// it.
TEST_F(IssueSheetTest, EscapeClosesTheSheetBeforeTheWindowsEscapeShortcut)
{
    // Beside a page of a main window, whose page stack goes back or closes a drawer on Escape.
    const IssueRecord only = record(u"I_1"_qs, 1, 1);
    setIssues({only});
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    int windowEscapes = 0;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, [&] { ++windowEscapes; });
    auto view = sheet(referenceTo(only));
    // The window becomes the sheet's parent while the unique_ptr still owns it. That works because
    // view is declared after window: it is destroyed first, and takes itself out of the window's
    // children.
    view->setParent(&window);
    column->addWidget(view.get());
    window.resize(1100, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(view->hasFocus());

    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_calls, QStringList{u"close"_qs});
    EXPECT_EQ(windowEscapes, 0);
    // With the focus moved to the window, the same key has to reach the shortcut, which shows that
    // the sheet claims Escape only while it has the focus.
    view->clearFocus();
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(windowEscapes, 1) << "without the sheet's focus, Escape is the window's";
    EXPECT_EQ(m_calls.size(), 1);
}

TEST_F(IssueSheetTest, TheFieldGridTakesAsManyColumnsAsItsWidthHolds)
{
    IssueRecord issue = record(u"I_1"_qs, 1, 1);
    issue.assignees = {u"ana"_qs};
    issue.issueType = u"Bug"_qs;
    issue.author = u"bo"_qs;
    setIssues({issue});
    auto view = sheet(referenceTo(issue));
    present(*view);
    const QWidget *grid = view->findChild<QWidget *>(u"issueSheetFields"_qs);
    ASSERT_NE(grid, nullptr);
    // Direct children only: each one is a cell, while a deeper search would also return the labels
    // inside them.
    const QList<QWidget *> cells = grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GE(cells.size(), 4);
    // Counts rows by the distinct top edges of the cells, since cells in the same row share one.
    const auto rows = [&cells] {
        QSet<int> tops;
        for (const QWidget *cell : cells)
            tops.insert(cell->y());
        return tops.size();
    };
    // 1100 points less the margins hold seven columns of 130 with their gaps: one row.
    EXPECT_EQ(view->cellColumns(), 7);
    EXPECT_EQ(rows(), 1);
    view->resize(450, 800);
    ASSERT_EQ(view->width(), 450);
    // The resize takes effect in the layout through events, so the positions are not up to date
    // before these are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->cellColumns(), 2);
    // Rounds up, since the last row may be half full: 4 cells take 2 rows, and 5 take (5 + 1) / 2
    // = 3.
    EXPECT_EQ(rows(), int((cells.size() + 1) / 2));
}

// A value longer than its cell holds wraps onto two lines, the second cut with "…" and the whole
// text on hover; a long name stays on one line. Neither widens the sheet.
TEST_F(IssueSheetTest, ALongValueTakesTwoLinesAtMostAndALongNameOne)
{
    IssueRecord issue = record(u"I_1"_qs, 1, 1);
    issue.assignees = {u"ana"_qs};
    setIssues({issue});
    setMembers({Person{u"ana"_qs, u"Anastasia Konstantinopoulou-Vasilopoulou of the Northern Office"_qs, std::nullopt}});
    IssueSignals signals;
    // Five flags are joined into one Attention value, long enough to need more than two lines in a
    // narrow cell.
    signals.flags = {IssueSignals::Flag::quiet, IssueSignals::Flag::mergedNotDone, IssueSignals::Flag::reviewWithoutPR,
                     IssueSignals::Flag::doneButOpen, IssueSignals::Flag::closedNotDone};
    auto view = sheet(referenceTo(issue), signals);
    present(*view);
    // Narrow enough that neither the joined flags nor the long name fits on a single line.
    view->resize(330, 800);
    QCoreApplication::processEvents();

    const QWidget *grid = view->findChild<QWidget *>(u"issueSheetFields"_qs);
    ASSERT_NE(grid, nullptr);
    ClampedText *attention = nullptr;
    // Found by its wording, because the grid holds several clamped texts; the value begins with
    // the text of the first flag.
    for (ClampedText *value : grid->findChildren<ClampedText *>())
        if (value->fullText().startsWith(u"Quiet in progress"_qs))
            attention = value;
    ASSERT_NE(attention, nullptr);
    EXPECT_TRUE(attention->isCut());
    // text() is what is drawn, ellipsis included, while fullText() keeps the whole value.
    EXPECT_TRUE(attention->text().endsWith(u"\u2026"_qs)) << attention->text().toStdString();
    EXPECT_LE(attention->text().split(u'\n').size(), 2);
    // Less than three lines of height, so the label does not reserve room for the part that was
    // cut.
    EXPECT_LT(attention->height(), 3 * attention->fontMetrics().lineSpacing());
    EXPECT_EQ(attention->toolTip(), attention->fullText());
    // The right edge of the value, converted to the sheet's coordinates, has to lie within the
    // sheet.
    EXPECT_LE(attention->mapTo(view.get(), QPoint(attention->width(), 0)).x(), view->width());

    ASSERT_EQ(view->peopleNames().size(), 1);
    EXPECT_TRUE(view->peopleNames().at(0).endsWith(u"\u2026"_qs)) << view->peopleNames().at(0).toStdString();
    EXPECT_LE(grid->width(), view->width());
}

TEST_F(IssueSheetTest, OpeningElsewhereClosesFirst)
{
    const IssueRecord only = record(u"I_1"_qs, 7, 1);
    setIssues({only});
    auto view = sheet(referenceTo(only));
    // The button is made only once there is a way to open a page, so it is null until one of the
    // callbacks below is set.
    EXPECT_EQ(view->openAsPageButton(), nullptr) << "nothing to open a page with";

    QList<DetailSelection> navigated;
    // This and the next callback add to the same list of selections; the word put into m_calls
    // tells which of them ran.
    view->setNavigate([&](const DetailSelection &s) { m_calls.append(u"navigate"_qs), navigated.append(s); });
    view->setOpenAsPage([&](const DetailSelection &s) { m_calls.append(u"page"_qs), navigated.append(s); });
    view->setOpenWindow([&](const IssueReference &r) { m_calls.append(u"window:"_qs + r.id); });
    present(*view);
    ASSERT_NE(view->openAsPageButton(), nullptr);
    QTest::mouseClick(view->openAsPageButton(), Qt::LeftButton);
    // The sheet closes before the page opens, so the new page does not appear behind a sheet that
    // is still open.
    EXPECT_EQ(m_calls, (QStringList{u"close"_qs, u"page"_qs})) << "openAsPage wins over navigate";
    ASSERT_EQ(navigated.size(), 1);
    EXPECT_EQ(navigated.first().as<IssueReferenceSelection>()->reference, referenceTo(only));

    m_calls.clear();
    QTest::mouseClick(view->openInWindowButton(), Qt::LeftButton);
    // Opening a window follows the same order, close first.
    EXPECT_EQ(m_calls, (QStringList{u"close"_qs, u"window:I_1"_qs}));

    // The owner is dropped from the link, so an issue in acme/api reads api#7.
    EXPECT_EQ(view->gitHubLink()->text(), u"api#7"_qs);
    // The click goes to the opener installed by sheet(), which only records the URL.
    QTest::mouseClick(view->gitHubLink(), Qt::LeftButton);
    EXPECT_EQ(m_urls, QList<QUrl>{only.url.toUrl()});
}

TEST_F(IssueSheetTest, TheSessionButtonFollowsTheWaysToOpenTheIssue)
{
    const IssueRecord only = record(u"I_1"_qs, 7, 1);
    setIssues({only});
    IssueWindow::Stores stores{m_issues, m_configs, m_details, m_orgs, m_avatars};
    // The sheet supplies the parent, and that parent owns the button returned here.
    stores.headerAccessory = [](const IssueReference &, QWidget *parent) {
        auto *button = new QPushButton(QStringLiteral("Work on This"), parent);
        button->setObjectName(QStringLiteral("workOnThis"));
        return button;
    };
    // Built directly, because the sheet() helper leaves the header accessory empty.
    IssueSheet view(stores, referenceTo(only), std::nullopt, true);
    // A navigate callback is enough for the page button to appear, even without one for opening as
    // a page.
    view.setNavigate([](const DetailSelection &) {});
    view.resize(1100, 800);
    present(view);
    const auto *session = view.findChild<QPushButton *>(QStringLiteral("workOnThis"));
    ASSERT_NE(session, nullptr);
    ASSERT_NE(view.openAsPageButton(), nullptr);
    // Maps each left edge to the sheet's coordinates, so the comparison holds even if the widgets
    // have different parents.
    const auto leftOf = [&view](const QWidget *widget) { return widget->mapTo(&view, QPoint()).x(); };
    EXPECT_LT(leftOf(view.openAsPageButton()), leftOf(view.openInWindowButton()));
    EXPECT_LT(leftOf(view.openInWindowButton()), leftOf(session)) << "the session button comes last in the row";
}

TEST_F(IssueSheetTest, StateFieldsAndLinkedPullRequests)
{
    // A duplicate is closed but not completed, so the state shown has to be "Not planned".
    IssueRecord dup = closed(record(u"I_dup"_qs, 3, 1, {u"ola"_qs, u"kit"_qs}), 2, u"DUPLICATE"_qs);
    dup.author = u"zed"_qs;
    dup.issueType = u"Bug"_qs;
    IssueLinkedPullRequest merged;
    merged.number = 10;
    merged.url = QUrl(u"https://github.com/acme/api/pull/10"_qs);
    // CLOSED together with a merge date: the date has to win, and the row says merged.
    merged.state = u"CLOSED"_qs;
    merged.mergedAt = utc(2025, 4, 1);
    merged.activityAt = {utc(2025, 3, 20), utc(2025, 3, 28)};
    IssueLinkedPullRequest open;
    open.number = 11;
    open.url = QUrl(u"https://github.com/acme/api/pull/11"_qs);
    open.state = u"OPEN"_qs;
    dup.linkedPullRequests = {merged, open};
    setIssues({dup});
    // Two ways to lack a name: kit is a member whose name is empty, and zed, the author, is not a
    // member at all.
    setMembers({Person{u"ola"_qs, u"Ola Nordmann"_qs, std::nullopt}, Person{u"kit"_qs, u""_qs, std::nullopt}});

    IssueSignals signals;
    signals.status = u"In Review"_qs;
    signals.timeInStatus = 7200;
    signals.flags = {IssueSignals::Flag::quiet, IssueSignals::Flag::reviewWithoutPR};
    // Stands in for the duration format: 7200 seconds become 7200 / 3600 = 2, written "2h".
    auto view = sheet(referenceTo(dup), signals, [](double seconds) { return QStringLiteral("%1h").arg(seconds / 3600); });
    present(*view);

    ASSERT_NE(view->statePill(), nullptr);
    EXPECT_EQ(view->statePill()->text(), u"Not planned"_qs);
    EXPECT_EQ(view->statePill()->color(), theme::color(ThemeColor::TextSecondary));
    QStringList titles;
    for (const issuesheet::Cell &cell : view->cells())
        titles.append(cell.title);
    // The cells come in this order, and a value that is absent leaves no cell: there is no In
    // progress one, as these signals set no such time.
    EXPECT_EQ(titles, (QStringList{u"Status"_qs, u"Assignees"_qs, u"Type"_qs, u"Created"_qs, u"Opened by"_qs,
                                   u"Attention"_qs}));
    EXPECT_EQ(view->cells().at(0).text, u"In Review, 2h"_qs);
    // Two flags joined by a comma; the second comma belongs to the wording of the second flag.
    EXPECT_EQ(view->cells().at(5).text, u"Quiet in progress, In review, no open PR"_qs);
    // Assignees come first, in the record's order, then the author.
    EXPECT_EQ(view->peopleNames(), (QStringList{u"Ola Nordmann"_qs, u"kit"_qs, u"zed"_qs}))
        << "an empty name shows the login; someone outside the snapshot too";

    ASSERT_EQ(view->linkedPullRequestRows().size(), 2);
    const auto rowTexts = [](QWidget *row) {
        QStringList out;
        for (QLabel *label : row->findChildren<QLabel *>())
            out.append(label->text());
        return out;
    };
    EXPECT_TRUE(rowTexts(view->linkedPullRequestRows().at(0)).contains(u"merged"_qs)) << "merged whatever its state";
    EXPECT_TRUE(rowTexts(view->linkedPullRequestRows().at(0)).contains(u"active"_qs));
    EXPECT_TRUE(rowTexts(view->linkedPullRequestRows().at(1)).contains(u"open"_qs));
    EXPECT_FALSE(rowTexts(view->linkedPullRequestRows().at(1)).contains(u"active"_qs)) << "no activity, no active part";
}

TEST_F(IssueSheetTest, WithoutARecordTheReferenceAloneShows)
{
    // No issues are set before the sheet is made, so there is no record for this id and the sheet
    // has only the reference to go by.
    const IssueReference reference{acme, u"I_gone"_qs, 5, u"Not synced yet"_qs, u"acme/web"_qs,
                                   QUrl(u"https://github.com/acme/web/issues/5"_qs)};
    auto view = sheet(reference);
    present(*view);
    EXPECT_EQ(view->statePill(), nullptr);
    // State, fields and pull requests all come from the record, so they stay empty without one.
    EXPECT_TRUE(view->cells().isEmpty());
    EXPECT_TRUE(view->linkedPullRequestRows().isEmpty());
    EXPECT_EQ(view->gitHubLink()->text(), u"web#5"_qs);
    ASSERT_NE(view->description(), nullptr);
    EXPECT_EQ(view->description()->id(), u"I_gone"_qs);
    // The detail is requested by the id in the reference, so the description does not have to wait
    // for a sync.
    EXPECT_EQ(m_github.asked, QStringList{u"I_gone"_qs});

    // A sync that brings the record in shows it in place.
    IssueRecord synced = record(u"I_gone"_qs, 5, 1);
    setIssues({synced});
    // Asked for again after the sync, as the earlier call gave null; a pointer to a part of the
    // sheet should not be kept across a redraw.
    ASSERT_NE(view->statePill(), nullptr);
    EXPECT_EQ(view->statePill()->text(), u"Open"_qs);
    EXPECT_EQ(view->statePill()->color(), theme::color(ThemeColor::Green));
}

// The cells are computed by a free function from the record, signals, locale, time zone and
// duration format, so this needs neither a sheet nor the fixture.
TEST(IssueSheetCells, CompletedAndPlainCells)
{
    IssueRecord record = bareIssue(u"I_1"_qs, 1);
    record.closedAt = utc(2025, 3, 2);
    record.stateReason = u"COMPLETED"_qs;
    const QList<issuesheet::Cell> cells = issuesheet::cells(record, std::nullopt, QLocale(QLocale::English), QTimeZone::utc(), {});
    ASSERT_EQ(cells.size(), 1) << "without signals, assignees, type or author only the creation date";
    EXPECT_EQ(cells.at(0).title, u"Created"_qs);
    // Locale and time zone are passed in, which keeps this text the same on each machine.
    EXPECT_EQ(cells.at(0).text, u"Mar 1, 2025"_qs);

    IssueSignals signals;
    signals.inProgress = 60;
    // Without a format the cell is left out, rather than showing a bare 60.
    EXPECT_EQ(issuesheet::cells(record, signals, QLocale(), QTimeZone::utc(), {}).size(), 1)
        << "no way to write the duration yet: no In progress cell";
    // Read at index 0: the In progress cell goes ahead of Created.
    EXPECT_EQ(issuesheet::cells(record, signals, QLocale(), QTimeZone::utc(), [](double) { return u"1m"_qs; }).at(0),
              (issuesheet::Cell{u"In progress"_qs, u"1m"_qs, {}, false}));
    EXPECT_EQ(issuesignals::rawText(IssueSignals::Flag::mergedNotDone), u"PR merged, not done"_qs);
    EXPECT_EQ(issuesignals::rawText(IssueSignals::Flag::doneButOpen), u"Done, still open"_qs);
    EXPECT_EQ(issuesignals::rawText(IssueSignals::Flag::closedNotDone), u"Closed, not done"_qs);
}

TEST_F(IssueSheetTest, TheBoardFieldsOutliveRedrawsAndFollowTheIssue)
{
    const IssueRecord first = record(u"I_1"_qs, 1, 1);
    const IssueRecord second = record(u"I_2"_qs, 2, 2);
    setIssues({first, second});
    QStringList made;
    // Stores is filled by position, so the empty braces hold the places of the members before the
    // last one, the function that makes the board fields.
    auto view = std::make_unique<IssueSheet>(
        IssueWindow::Stores{m_issues, m_configs, m_details, m_orgs, m_avatars, {}, {}, {},
                            [&made](const QString &org, const QString &issueId, QWidget *parent) -> QWidget * {
                                // Notes each call, so the list shows how often fields were made
                                // and for which issue.
                                made.append(org + u'/' + issueId);
                                return new QLineEdit(parent);
                            }},
        referenceTo(first), std::nullopt, true);
    view->resize(1100, 800);
    view->show();
    EXPECT_EQ(made, QStringList{u"acme/I_1"_qs});
    auto *fields = qobject_cast<QLineEdit *>(view->boardFields());
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->isVisible());
    // The text marks this widget: if the sheet made a new one, the line edit would be empty again.
    fields->setText(u"an edit not saved yet"_qs);

    // A change of the history draws the sheet again; the board fields and their edits stay.
    setIssues({first, second, record(u"I_3"_qs, 3, 3)});
    // The very same widget, not an equal one, since anything typed lives only inside it.
    EXPECT_EQ(view->boardFields(), fields);
    // The redraw may show the kept widget again only when later events run, so its visibility is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fields->isVisible(); }));
    EXPECT_EQ(fields->text(), u"an edit not saved yet"_qs);
    EXPECT_EQ(made.size(), 1);

    // Another issue gets board fields of its own.
    view->setReference(referenceTo(second), std::nullopt);
    EXPECT_EQ(made, (QStringList{u"acme/I_1"_qs, u"acme/I_2"_qs}));
    ASSERT_NE(view->boardFields(), nullptr);
    // An empty text shows that the unsaved edit of the first issue was not carried over to the
    // second.
    EXPECT_EQ(qobject_cast<QLineEdit *>(view->boardFields())->text(), QString());
}

} // namespace

namespace {

//! A widget that would be taller than it can be made to be: its content is cut to the room it gets.
class TallButSqueezable final : public QWidget
{
public:
    // Asks for a height of 1000 but accepts 10, so a layout may squeeze it far below what it wants
    // without a scroll bar appearing.
    QSize sizeHint() const override { return {200, 1000}; }
    QSize minimumSizeHint() const override { return {200, 10}; }
};

// A narrow sheet (one column, as in a drawer) whose content nearly fills its viewport: wrapped text
// is taller at its preferred width than at the width it has, so the content's size hint runs past
// the viewport while everything fits. Its end is in sight at every height, and the check the page
// walk makes says so; content that is squeezed for real is still called cut.
TEST_F(IssueSheetTest, ANarrowSheetThatFitsIsNotTakenForCutContent)
{
    IssueRecord issue = record(u"I_940"_qs, 940, 1, {u"ravi-r"_qs}, {u"bug"_qs});
    issue.title = u"Deploy pipeline is slow when the file is larger than 10 MB"_qs;
    issue.issueType = u"Bug"_qs;
    issue.author = u"mara"_qs;
    setIssues({issue});
    ItemDetail detail;
    detail.body = u"Deploy pipeline is slow when the file is larger than 10 MB.\n\n### Steps\n- [ ] Investigate\n"
                  u"- [ ] Fix\n- [ ] Verify\n"_qs;
    // Has to be set before the load that follows, which is the request this answer is for.
    m_github.answer = detail;
    // Loaded before: each sheet shows it as it is made.
    async::runToCompletion(m_details.load(issue.id, std::nullopt, false, CancellationToken()));
    // Counts the heights at which the misleading case really occurs; without any, the loop would
    // pass and prove nothing.
    int beyondHint = 0;
    // Steps through 61 heights with a new sheet for each, as the case shows up only when the
    // content nearly fills the viewport.
    for (int height = 300; height <= 900; height += 10) {
        auto view = std::make_unique<IssueSheet>(
            IssueWindow::Stores{m_issues, m_configs, m_details, m_orgs, m_avatars}, referenceTo(issue), std::nullopt,
            false);
        view->resize(728, height);
        view->show();
        // Every piece of the detail made, then laid out.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return view->description()->state() == DescriptionSections::State::Loaded && view->description()->isComplete();
        }));
        // The layouts the last pieces asked for, and those they ask for in turn, run: a slow build
        // can spend a short wait on the first round alone.
        for (int round = 0; round < 6; ++round)
            QCoreApplication::sendPostedEvents();
        // Gives work that runs on timers or later events a last chance before anything is
        // measured.
        QTest::qWait(20);
        auto *scroll = view->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        QWidget *content = scroll->widget();
        // Measured at the width the content really has; its size hint assumes the preferred width,
        // where wrapped text comes out at another height.
        const int needed = content->heightForWidth(content->width());
        // heightForWidth() gives -1 for a widget whose height does not depend on its width, and
        // then the comparison below would hold without meaning anything.
        ASSERT_GT(needed, 0);
        // Either the content scrolls or it fits: in both cases the reader can reach its end.
        EXPECT_TRUE(scroll->verticalScrollBar()->maximum() > 0 || needed <= scroll->viewport()->height())
            << "at " << height << " the content needs " << needed << " of a viewport of "
            << scroll->viewport()->height() << " and cannot scroll";
        EXPECT_FALSE(pagescroll::contentCutWithoutScrolling(*scroll)) << "taken for cut at a height of " << height;
        // The margin of 2 keeps small rounding differences from being counted as a hint that runs
        // past the viewport.
        if (scroll->verticalScrollBar()->maximum() == 0 && content->sizeHint().height() > scroll->viewport()->height() + 2)
            ++beyondHint;
    }
    EXPECT_GT(beyondHint, 0) << "no height where the content's size hint runs past a viewport it fits in";

    QScrollArea squeezed;
    // A resizable scroll area fits its widget to the viewport down to the minimum size, and that
    // is what squeezes the content here instead of scrolling it.
    squeezed.setWidgetResizable(true);
    auto *content = new QWidget;
    (new QVBoxLayout(content))->addWidget(new TallButSqueezable);
    // The scroll area takes ownership of the content, and the content owns the tall widget through
    // its layout, so nothing has to be deleted by hand.
    squeezed.setWidget(content);
    squeezed.resize(300, 200);
    squeezed.show();
    QCoreApplication::sendPostedEvents();
    // Required first: if the area could scroll, the content would be within reach and the check
    // below would not be about squeezed content.
    ASSERT_EQ(squeezed.verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(pagescroll::contentCutWithoutScrolling(squeezed)) << "content squeezed to the viewport is cut";
}

} // namespace
