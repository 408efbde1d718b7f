// Windows, sheets and popovers kept whole on the screen: where a popover lands for its control,
// sizes bounded by the screen's available area, and windows and popovers placed offscreen.
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMargins>
#include <QTest>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace screenfit;

namespace {

//! Content that would like to be taller than any screen, and can do with little.
class Tall final : public QWidget
{
public:
    QSize sizeHint() const override { return {320, 4000}; }
    QSize minimumSizeHint() const override { return {320, 40}; }
};

} // namespace

// Where a popup lands for a control: under it, trailing edges lined up, moved onto the screen.
TEST(ScreenFit, APopoverOpensUnderItsControlAndOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize size(484, 380);
    const struct
    {
        QRect anchor;
        QPoint at;
    } cases[] = {
        {QRect(1000, 100, 24, 24), QPoint(1024 - 484, 124)},
        {QRect(1256, 100, 24, 24), QPoint(1280 - 484, 124)},
        {QRect(10, 100, 24, 24), QPoint(0, 124)},
        {QRect(1000, 700, 24, 24), QPoint(540, 700 - 380)},
        {QRect(1300, 100, 24, 24), QPoint(1280 - 484, 124)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(popoverPosition(c.anchor, size, screen), c.at) << c.anchor.x() << "," << c.anchor.y();
    // A screen that does not start at the origin (a second one to the right).
    EXPECT_EQ(popoverPosition(QRect(2860, 40, 24, 24), QSize(320, 300), QRect(1280, 0, 1600, 1000)), QPoint(2880 - 320, 64));
    EXPECT_EQ(popoverPosition(QRect(1290, 40, 24, 24), QSize(320, 300), QRect(1280, 0, 1600, 1000)), QPoint(1280, 64));
    // Leading edges lined up: under the control while it fits, else moved back onto the screen.
    EXPECT_EQ(popoverPosition(QRect(100, 40, 24, 24), QSize(320, 300), screen, Edge::Leading), QPoint(100, 64));
    EXPECT_EQ(popoverPosition(QRect(1494 - 320, 40, 24, 24), QSize(320, 300), QRect(0, 0, 1600, 1000), Edge::Leading),
              QPoint(1174, 64));
    EXPECT_EQ(popoverPosition(QRect(1494, 40, 80, 24), QSize(320, 300), QRect(0, 0, 1600, 1000), Edge::Leading),
              QPoint(1600 - 320, 64));
    // No screen: where it falls.
    EXPECT_EQ(popoverPosition(QRect(1300, 100, 24, 24), size, QRect()), QPoint(1324 - 484, 124));
}

TEST(ScreenFit, ASizeIsBoundedByTheAvailableArea)
{
    const struct
    {
        QSize wanted;
        QRect area;
        QSize fitted;
    } cases[] = {
        {QSize(1320, 620), QRect(0, 0, 1280, 800), QSize(1280, 620)},
        {QSize(1280, 820), QRect(0, 0, 1280, 800), QSize(1280, 800)},
        {QSize(720, 720), QRect(0, 24, 1280, 776), QSize(720, 720)},
        {QSize(1600, 1200), QRect(0, 0, 1280, 800), QSize(1280, 800)},
        {QSize(1600, 1200), QRect(), QSize(1600, 1200)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(boundedSize(c.wanted, c.area), c.fitted) << c.wanted.width() << "x" << c.wanted.height();
}

// A framed window (a title bar of 20 and borders of 1, as a window manager draws them) kept with its
// frame on the screen's available area.
TEST(ScreenFit, AFramedWindowFitsTheScreenFrameIncluded)
{
    const QRect screen(0, 0, 1280, 800);
    const QMargins frame(1, 20, 1, 1);
    const struct
    {
        QRect client;
        QRect area;
        QRect fitted;
    } cases[] = {
        // The size asked for, as large as the screen: the frame's bottom ran 21 px past its edge.
        {QRect(1, 20, 1280, 800), screen, QRect(1, 20, 1278, 779)},
        // A window that fits stays as and where it is.
        {QRect(100, 100, 900, 480), screen, QRect(100, 100, 900, 480)},
        // One that fits but stands past the bottom right is moved back, keeping its size.
        {QRect(700, 500, 900, 480), screen, QRect(1280 - 1 - 900, 800 - 1 - 480, 900, 480)},
        // Off the top left (a screen to the right of another).
        {QRect(1200, -40, 600, 400), QRect(1280, 0, 1600, 1000), QRect(1281, 20, 600, 400)},
        // A screen with a panel above: the frame goes below the panel.
        {QRect(1, 20, 1280, 800), QRect(0, 28, 1280, 772), QRect(1, 48, 1278, 751)},
        // No screen: as it is.
        {QRect(1, 20, 1280, 800), QRect(), QRect(1, 20, 1280, 800)},
    };
    for (const auto &c : cases) {
        const QRect framed = c.client.marginsAdded(frame);
        const QRect fitted = fittedClientGeometry(framed, c.client, c.area);
        EXPECT_EQ(fitted, c.fitted) << c.client.x() << "," << c.client.y() << " " << c.client.width() << "x" << c.client.height();
        if (c.area.isValid()) {
            EXPECT_TRUE(c.area.contains(fitted.marginsAdded(frame))) << "the frame lies on the screen";
        }
    }
    // Unframed (offscreen, or before the window manager has framed it): the client area is the frame.
    EXPECT_EQ(fittedClientGeometry(QRect(0, 0, 1300, 820), QRect(0, 0, 1300, 820), screen), screen);
}

TEST(ScreenFit, AWindowTooLargeForItsScreenTakesTheScreenAndNoMore)
{
    QWidget probe;
    const QRect area = availableArea(&probe);
    ASSERT_TRUE(area.isValid());

    QWidget window;
    window.setMinimumSize(area.width() + 100, 200);
    fitWindow(&window, area.size() + QSize(300, 300));
    EXPECT_EQ(window.size(), area.size());
    EXPECT_LE(window.minimumWidth(), area.width()) << "a minimum wider than the screen would push it past the edge";
    EXPECT_EQ(window.minimumHeight(), 200) << "a minimum that fits is kept";

    QWidget small;
    fitWindow(&small, QSize(300, 200));
    EXPECT_EQ(small.size(), QSize(300, 200)) << "a window that fits keeps the size asked for";

    QWidget fixed;
    fixWindowSize(&fixed, QSize(300, area.height() + 50));
    EXPECT_EQ(fixed.minimumSize(), QSize(300, area.height()));
    EXPECT_EQ(fixed.maximumSize(), fixed.minimumSize());

    // Once shown and framed, the frame is taken from the window's room.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_LE(window.frameGeometry().width(), area.width());
    EXPECT_LE(window.frameGeometry().height(), area.height());
    window.move(area.right() - 50, area.bottom() - 50);
    keepOnScreen(&window);
    EXPECT_TRUE(area.contains(window.frameGeometry())) << "moved back inside the screen";
}

TEST(ScreenFit, APopoverIsSizedToItsContentAndKeptOnTheScreen)
{
    QWidget window;
    const QRect area = availableArea(&window);
    window.setGeometry(area);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(area.width() - 30, 10, 24, 24);
    window.show();

    QWidget popover(&window, Qt::Popup);
    auto *column = new QVBoxLayout(&popover);
    auto *content = new QLabel(QStringLiteral("Sections"));
    content->setMinimumSize(320, 200);
    column->addWidget(content);
    placePopover(&popover, anchor);
    EXPECT_GE(popover.width(), 320) << "sized to what it holds";
    EXPECT_EQ(popover.y(), anchor->mapToGlobal(QPoint(0, 0)).y() + 24) << "under its control";
    EXPECT_LE(popover.x() + popover.width(), area.right() + 1) << "its trailing edge on the screen";

    // Content that would like more than the screen's height: the popover is the screen's height.
    content->setMinimumSize(320, 100);
    auto *tall = new Tall;
    column->addWidget(tall);
    showPopover(&popover, anchor);
    EXPECT_LE(popover.frameGeometry().height(), area.height());
    EXPECT_TRUE(area.contains(popover.frameGeometry())) << "shown, its frame known, and still on the screen";
    popover.close();
}

TEST(ScreenFit, ASheetsBodyScrollsInside)
{
    auto *content = new QWidget;
    content->setMinimumHeight(900);
    QScrollArea *body = scrollingBody(content);
    EXPECT_TRUE(body->widgetResizable());
    EXPECT_EQ(body->widget(), content);
    EXPECT_EQ(body->frameShape(), QFrame::NoFrame);
    body->resize(400, 300);
    body->show();
    EXPECT_LT(body->minimumSizeHint().height(), content->minimumHeight()) << "the body may be shorter than what it holds";
    delete body;
}

TEST(ScreenFit, ASheetFittedToItsContentIsNoTallerThanItsScreen)
{
    QWidget sheet;
    sheet.setFixedWidth(520);
    auto *column = new QVBoxLayout(&sheet);
    column->addWidget(new QLabel(QStringLiteral("Share documents")));
    column->addWidget(new Tall);
    kit::fitHeight(&sheet);
    const QRect area = availableArea(&sheet);
    ASSERT_TRUE(area.isValid());
    EXPECT_EQ(sheet.height(), area.height()) << "as tall as the screen, not as tall as its content would like";

    // Content that fits keeps the sheet at the content's height.
    QWidget small;
    small.setFixedWidth(520);
    auto *line = new QVBoxLayout(&small);
    line->addWidget(new QLabel(QStringLiteral("One line")));
    kit::fitHeight(&small);
    EXPECT_LT(small.height(), area.height());
    EXPECT_EQ(small.height(), small.layout()->totalSizeHint().height());
}

namespace {

//! Content that needs all of a given height, as a column of rows does.
class Block final : public QWidget
{
public:
    explicit Block(int height)
        : m_height(height)
    {
    }
    void setHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }
    QSize sizeHint() const override { return {320, m_height}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_height;
};

//! A sheet of fixed width: a title, a scrolling body holding `content`, a button.
struct BodySheet
{
    explicit BodySheet(QWidget *content)
    {
        sheet.setFixedWidth(520);
        auto *column = new QVBoxLayout(&sheet);
        column->addWidget(new QLabel(QStringLiteral("Work on acme/api#7")));
        body = scrollingBody(content, &sheet);
        column->addWidget(body, 1);
        column->addWidget(new QPushButton(QStringLiteral("Work on This")));
    }
    QWidget sheet;
    QScrollArea *body = nullptr;
};

} // namespace

// A sheet whose body scrolls takes the height its content needs, not the few hundred points a
// scroll area asks for by itself, and no more than its screen holds.
TEST(ScreenFit, ASheetWithAScrollingBodyTakesTheHeightItsContentNeeds)
{
    const QRect area = availableArea(nullptr);
    ASSERT_TRUE(area.isValid());
    QString words;
    for (int i = 0; i < 40; ++i)
        words += QStringLiteral("Prompts and skills the team keeps in its harness. ");
    auto *wrapped = new QLabel(words);
    wrapped->setWordWrap(true);
    const struct
    {
        const char *what;
        QWidget *content;
        bool screenHigh;
    } cases[] = {
        {"short", new Block(80), false},
        {"taller than a scroll area asks for", new Block(area.height() - 150), false},
        {"wrapped at the sheet's width", wrapped, false},
        {"taller than the screen", new Block(4000), true},
    };
    for (const auto &c : cases) {
        BodySheet made(c.content);
        fitToBody(&made.sheet, made.body);
        if (c.screenHigh)
            EXPECT_EQ(made.sheet.height(), area.height()) << c.what << ": as tall as the screen, unshown";
        else
            EXPECT_EQ(made.sheet.height(), heightForBody(&made.sheet, made.body)) << c.what;
        made.sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&made.sheet));
        QCoreApplication::processEvents();
        if (c.screenHigh)
            EXPECT_GT(made.body->verticalScrollBar()->maximum(), 0) << c.what << ": the body scrolls";
        else
            EXPECT_EQ(made.body->verticalScrollBar()->maximum(), 0) << c.what << ": all of it shows";
        if (c.screenHigh)
            EXPECT_EQ(made.sheet.frameGeometry().height(), area.height()) << c.what << ": shown, its frame taken from it";
        else
            EXPECT_LT(made.sheet.frameGeometry().height(), area.height()) << c.what;
    }
    BodySheet plain(new Block(area.height() - 150));
    EXPECT_GT(heightForBody(&plain.sheet, plain.body), plain.sheet.layout()->totalSizeHint().height())
        << "more than the scroll area alone asks for";
}

// Fitted again as its content changes, a sheet follows a new height and keeps the user's size while
// the height it needs stays the same.
TEST(ScreenFit, ASheetFittedToItsBodyAgainFollowsOnlyANewHeight)
{
    auto *content = new Block(200);
    BodySheet made(content);
    fitToBody(&made.sheet, made.body);
    made.sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&made.sheet));
    const int fitted = made.sheet.height();
    made.sheet.resize(made.sheet.width(), fitted + 40);
    fitToBody(&made.sheet, made.body);
    EXPECT_EQ(made.sheet.height(), fitted + 40) << "the user's size stands";
    content->setHeight(260);
    fitToBody(&made.sheet, made.body);
    EXPECT_EQ(made.sheet.height(), fitted + 60) << "grown by what the content grew";
}
