#include "ui/Spinner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// Notes the turn of the event loop in which each watched widget painted.
class PaintTurns final : public QObject
{
public:
    int turn = 0;
    QHash<QObject *, QSet<int>> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched].insert(turn);
        return false;
    }
};

// Runs the event loop one turn at a time for `ms`, counting the turns.
void runTurns(PaintTurns &turns, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        ++turns.turn;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QImage drawn(int step)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    Spinner::paintSpokes(painter, QRectF(2, 2, 16, 16), step);
    painter.end();
    return image;
}

} // namespace

// Spinners shown apart in time still turn in the same turn of the event loop, so that the window is
// painted once per step for all of them.
TEST(SpinnerView, SpinnersInSightTurnTogether)
{
    QWidget window;
    window.resize(200, 100);
    auto *first = new Spinner(16, &window);
    auto *second = new Spinner(16, &window);
    second->move(100, 0);
    second->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintTurns turns;
    QTest::qWait(Spinner::tickMs / 2);
    second->show();
    // Its first paint, on showing, is its own.
    QTest::qWait(10);
    first->installEventFilter(&turns);
    second->installEventFilter(&turns);

    runTurns(turns, 6 * Spinner::tickMs);
    EXPECT_GE(turns.painted[first].size(), 3);
    EXPECT_EQ(turns.painted[first], turns.painted[second]);
}

// Spinners shown one after another, more often than a step, do not hold the clock back.
TEST(SpinnerView, SpinnersShownOftenLeaveTheClockTurning)
{
    QWidget window;
    new Spinner(16, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int steps = 0;
    int last = Spinner::clockStep();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8 * Spinner::tickMs) {
        (new Spinner(16, &window))->show();
        QTest::qWait(Spinner::tickMs / 3);
        if (Spinner::clockStep() != last) {
            ++steps;
            last = Spinner::clockStep();
        }
    }
    EXPECT_GE(steps, 4);
}

// With no spinner in sight the clock stands still.
TEST(SpinnerView, TheClockStopsWhenNoSpinnerIsInSight)
{
    QWidget window;
    auto *spinner = new Spinner(16, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int before = Spinner::clockStep();
    QTest::qWait(3 * Spinner::tickMs);
    EXPECT_NE(Spinner::clockStep(), before) << "it turns while shown";

    spinner->hide();
    QTest::qWait(Spinner::tickMs);
    const int hidden = Spinner::clockStep();
    QTest::qWait(3 * Spinner::tickMs);
    EXPECT_EQ(Spinner::clockStep(), hidden);
}

// Each step is drawn once and kept: a kept frame shows what that step drew when it was made, and
// no two steps look alike.
TEST(SpinnerView, EachStepKeepsItsOwnFrame)
{
    QImage blank(20, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    QList<QImage> made;
    for (int step = 0; step < Spinner::spokes; ++step) {
        QPixmapCache::clear();
        made.push_back(drawn(step));
        EXPECT_NE(made.last(), blank) << step;
    }
    for (int step = 0; step < Spinner::spokes; ++step) {
        EXPECT_EQ(drawn(step), made[step]) << step;
        EXPECT_NE(made[step], made[(step + 1) % Spinner::spokes]) << step;
    }
}
