#include "foundation/StallWatch.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Runs the event loop for a few turns: the work given runs in one turn (a timer's), then the loop
// goes to sleep again, which ends that turn, before it stops.
void runTurn(std::function<void()> work)
{
    QEventLoop loop;
    QTimer::singleShot(1ms, [work = std::move(work)] { work(); });
    QTimer::singleShot(60ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<QJsonObject> lines(const QString &path)
{
    QFile file(path);
    std::vector<QJsonObject> found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            found.push_back(QJsonDocument::fromJson(line).object());
    return found;
}

class StallWatchTest : public testing::Test
{
protected:
    void TearDown() override
    {
        stallwatch::stop();
        stallwatch::setClock({});
        stallwatch::setFrontDescription({});
        stallwatch::setListener({});
    }
    QTemporaryDir m_dir;
};

TEST_F(StallWatchTest, ALongTurnIsWrittenAsOneLineWithItsFrontAndEvent)
{
    const QString path = m_dir.filePath(QStringLiteral("stalls.jsonl"));
    ScopedEnvironment report(stallwatch::variable, path.toUtf8());
    stallwatch::setFrontDescription([] { return QStringLiteral("acme › Prioritisation"); });
    ASSERT_TRUE(stallwatch::startIfAsked());

    runTurn([] { QThread::msleep(40); });

    const auto found = lines(path);
    ASSERT_EQ(found.size(), 1u);
    const QJsonObject stall = found.front();
    EXPECT_GE(stall.value(QStringLiteral("durationMs")).toDouble(), 40.0);
    EXPECT_EQ(stall.value(QStringLiteral("front")).toString(), QStringLiteral("acme › Prioritisation"));
    EXPECT_TRUE(stall.value(QStringLiteral("event")).toString().startsWith(QStringLiteral("Timer")))
        << stall.value(QStringLiteral("event")).toString().toStdString();
    const QDateTime start = QDateTime::fromString(stall.value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(start.isValid());
    EXPECT_LE(std::abs(start.msecsTo(QDateTime::currentDateTimeUtc())), 10'000);
}

TEST_F(StallWatchTest, EachLongTurnIsReportedAndTheLongestIsKept)
{
    const QString path = m_dir.filePath(QStringLiteral("stalls.jsonl"));
    std::vector<double> heard;
    stallwatch::setListener([&heard](const stallwatch::Stall &stall) { heard.push_back(stall.durationMs); });
    ASSERT_TRUE(stallwatch::start(path));

    runTurn([] { QThread::msleep(25); });
    runTurn([] { QThread::msleep(60); });

    EXPECT_EQ(lines(path).size(), 2u);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_GE(heard[0], 25.0);
    EXPECT_GE(heard[1], 60.0);
    EXPECT_GE(stallwatch::takeLongestTurn(), 60.0);
}

TEST_F(StallWatchTest, NothingIsWatchedOrWrittenWhenTheVariableIsUnset)
{
    ScopedEnvironment report(stallwatch::variable, QByteArray());
    int heard = 0;
    stallwatch::setListener([&heard](const stallwatch::Stall &) { ++heard; });

    EXPECT_FALSE(stallwatch::startIfAsked());
    EXPECT_FALSE(stallwatch::isWatching());
    runTurn([] { QThread::msleep(40); });

    EXPECT_EQ(heard, 0);
    EXPECT_EQ(stallwatch::takeLongestTurn(), 0.0);
}

TEST_F(StallWatchTest, ATraceTellsTheLongStretchAfterTheEventItFollowed)
{
    const QString path = m_dir.filePath(QStringLiteral("stalls.jsonl"));
    const QString tracePath = m_dir.filePath(QStringLiteral("trace.txt"));
    ScopedEnvironment report(stallwatch::variable, path.toUtf8());
    ScopedEnvironment trace(stallwatch::traceVariable, tracePath.toUtf8());
    ASSERT_TRUE(stallwatch::startIfAsked());

    QObject slow;
    slow.setObjectName(QStringLiteral("slowOne"));
    runTurn([&slow] {
        // A posted call delivered in this turn, then the work after it: the stretch is the call's.
        QMetaObject::invokeMethod(&slow, [] { QThread::msleep(30); }, Qt::QueuedConnection);
    });

    QFile file(tracePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    ASSERT_EQ(lines(path).size(), 1u);
    const QStringList traced = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(traced.size(), 3) << text.toStdString();
    EXPECT_TRUE(traced.front().startsWith(QString::number(lines(path).front().value(QStringLiteral("durationMs")).toDouble(), 'f', 1)))
        << text.toStdString();
    const auto slowLine = std::find_if(traced.cbegin(), traced.cend(),
                                       [](const QString &line) { return line.contains(QStringLiteral("MetaCall → QObject 'slowOne'")); });
    ASSERT_NE(slowLine, traced.cend()) << text.toStdString();
    const qsizetype plus = slowLine->indexOf(u'+');
    ASSERT_GT(plus, 0);
    EXPECT_GE(slowLine->mid(plus + 1).section(u' ', 0, 0).toDouble(), 30.0) << slowLine->toStdString();
    EXPECT_TRUE(traced.back().trimmed().startsWith(QStringLiteral("events "))) << text.toStdString();
}

// Turns played on the test clock: each step happens at its time, in milliseconds. An event begins a
// turn when none is under way; the loop going to block ends it.
enum class Step { Input, Other, Paint, Block };
struct Timed
{
    double atMs;
    Step step;
};

class PlayedTurns
{
public:
    PlayedTurns()
    {
        stallwatch::setClock([this] { return m_now; });
    }

    void play(const std::vector<Timed> &steps)
    {
        for (const Timed &timed : steps) {
            m_now = qint64(timed.atMs * 1e6);
            switch (timed.step) {
            case Step::Input: send(QEvent::KeyPress); break;
            case Step::Other: send(QEvent::Timer); break;
            case Step::Paint: send(QEvent::Paint); break;
            case Step::Block: Q_EMIT QAbstractEventDispatcher::instance()->aboutToBlock(); break;
            }
        }
    }

    void at(double ms) { m_now = qint64(ms * 1e6); }

private:
    void send(QEvent::Type type)
    {
        QEvent event(type);
        QCoreApplication::sendEvent(&m_receiver, &event);
    }

    qint64 m_now = 0;
    QObject m_receiver;
};

struct WaitCase
{
    const char *name;
    std::vector<Timed> steps;
    double longestTurnMs;
    double inputWaitMs;
};

TEST_F(StallWatchTest, InputWaitsThroughTheTurnsThatRunBackToBackUntilTheLoopSleepsOrPaints)
{
    const std::vector<WaitCase> cases = {
        {"three turns back to back, then sleep",
         {{0, Step::Input}, {10, Step::Block}, {10.1, Step::Other}, {30, Step::Block}, {30.2, Step::Other}, {45, Step::Block},
          {60, Step::Other}, {61, Step::Block}},
         19.9, 45},
        {"a paint after the input answers it",
         {{0, Step::Input}, {10, Step::Block}, {10.1, Step::Paint}, {20, Step::Block}, {20.1, Step::Other}, {50, Step::Block}},
         29.9, 20},
        {"the loop sleeping between turns answers it",
         {{0, Step::Input}, {10, Step::Block}, {15, Step::Other}, {40, Step::Block}}, 25, 10},
        {"input waits from the turn that delivers it",
         {{0, Step::Other}, {30, Step::Block}, {30.1, Step::Input}, {35, Step::Block}, {50, Step::Other}, {51, Step::Block}},
         30, 4.9},
        {"a paint before the input in its turn does not answer it",
         {{0, Step::Paint}, {1, Step::Input}, {10, Step::Block}, {10.1, Step::Other}, {20, Step::Block}, {40, Step::Other},
          {41, Step::Block}},
         10, 20},
        {"a wake with nothing to do keeps it waiting",
         {{0, Step::Input}, {10, Step::Block}, {10.2, Step::Block}, {10.3, Step::Other}, {18, Step::Block}, {30, Step::Block}},
         10, 18},
    };
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.name);
        PlayedTurns turns;
        ASSERT_TRUE(stallwatch::start(QString()));
        turns.play(c.steps);
        EXPECT_NEAR(stallwatch::takeLongestTurn(), c.longestTurnMs, 0.01);
        EXPECT_NEAR(stallwatch::takeLongestInputWait(), c.inputWaitMs, 0.01);
        EXPECT_EQ(stallwatch::takeLongestInputWait(), 0.0);
        stallwatch::stop();
    }
}

TEST_F(StallWatchTest, TheFirstTurnCountsFromLaunchWhenDatedSo)
{
    const QString path = m_dir.filePath(QStringLiteral("stalls.jsonl"));
    std::vector<double> heard;
    stallwatch::setListener([&heard](const stallwatch::Stall &stall) { heard.push_back(stall.durationMs); });
    PlayedTurns turns;
    turns.at(500);
    ASSERT_TRUE(stallwatch::start(path));
    // Launched 120 ms before the watchdog began; the loop first sleeps 5 ms after.
    stallwatch::beginTurnAgo(120ms);
    turns.play({{502, Step::Other}, {505, Step::Block}, {520, Step::Other}, {522, Step::Block}});

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard.front(), 125, 0.01);
    EXPECT_NEAR(stallwatch::takeLongestTurn(), 125, 0.01);
    const auto found = lines(path);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found.front().value(QStringLiteral("event")).toString().startsWith(QStringLiteral("launch")))
        << found.front().value(QStringLiteral("event")).toString().toStdString();
}

TEST_F(StallWatchTest, AReportFileThatCannotBeOpenedStartsNothing)
{
    EXPECT_FALSE(stallwatch::start(m_dir.filePath(QStringLiteral("no/such/folder/stalls.jsonl"))));
    EXPECT_FALSE(stallwatch::isWatching());
}

} // namespace
