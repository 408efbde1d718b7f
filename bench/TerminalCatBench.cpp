// `cat` of a 50 MB text file in the terminal: through a pseudo-terminal into the screen (libvterm,
// scrollback, damage), and through the whole view shown offscreen (drawing at most once a frame).
// Beside them, the floor: the same `cat` read bare through a pipe. Each run also records the longest
// time the main thread went without coming back to its event loop, measured by a 1 ms timer: that
// is what a user would feel as a stall (a frame is 16 ms).
#include "FloorRatio.h"
#include "terminal/Pty.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr qint64 fileBytes = 50LL * 1024 * 1024;

floorratio::Summaries g_summaries;
std::unique_ptr<QTemporaryDir> g_folder;
QString g_file;
struct Stall
{
    double wall = 0;
    double cpu = 0;
    double cpuPermille = 0;
};
std::map<std::string, Stall> g_stalls;

QStringList environment()
{
    return {QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
            QStringLiteral("LANG=C.UTF-8")};
}

// Lines of words of varied lengths, as logs and source files have them.
void makeFile()
{
    g_folder = std::make_unique<QTemporaryDir>();
    g_file = g_folder->filePath(QStringLiteral("text.txt"));
    QFile file(g_file);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    const char *const words[] = {"terminal", "the", "session", "build", "error:", "warning", "src/main.cpp:42",
                                 "ok", "compiling", "linking", "test", "passed", "value", "=", "{", "}", "return",
                                 "std::vector<int>", "0x7ffd", "done."};
    std::mt19937 random(7);
    QByteArray chunk;
    qint64 written = 0;
    while (written < fileBytes) {
        QByteArray line;
        const int count = int(random() % 18);
        for (int i = 0; i < count; ++i) {
            line += words[random() % std::size(words)];
            line += ' ';
        }
        line += '\n';
        chunk += line;
        if (chunk.size() > 1 << 20) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The longest gap between ticks of a 1 ms timer while it runs: on the wall clock, and in the main
// thread's own processor time, which leaves out the time a busy machine gave to others.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
            m_cpuGaps.push_back(double(cpu - m_lastCpu) / 1e6);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return double(m_longestCpu) / 1e6; }
    //! The gap in processor time that 999 of 1000 gaps stay under: the longest stall with the
    //! rare preemption of a busy (virtual) machine left out.
    double cpuGapPermilleMs() const
    {
        std::vector<double> gaps = m_cpuGaps;
        if (gaps.empty())
            return 0;
        const auto at = gaps.begin() + std::ptrdiff_t(double(gaps.size() - 1) * 0.999);
        std::nth_element(gaps.begin(), at, gaps.end());
        return *at;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
    std::vector<double> m_cpuGaps;
};

double floorSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    FILE *pipe = ::popen(("cat '" + g_file.toStdString() + "'").c_str(), "r");
    std::vector<char> buffer(terminal::Pty::readChunk);
    std::size_t total = 0;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        total += got;
    ::pclose(pipe);
    if (qint64(total) < fileBytes)
        std::abort();
    return floorratio::secondsSince(start);
}

void noteStall(benchmark::State &state, const char *what, const StallMeter &meter)
{
    Stall &stall = g_stalls[what];
    stall.wall = std::max(stall.wall, meter.longestMs());
    stall.cpu = std::max(stall.cpu, meter.longestCpuMs());
    stall.cpuPermille = std::max(stall.cpuPermille, meter.cpuGapPermilleMs());
    state.counters["stall_ms"] = stall.wall;
    state.counters["stall_cpu_ms"] = stall.cpu;
    state.counters["stall_cpu_999_ms"] = stall.cpuPermille;
}

void BM_PtyScreen(benchmark::State &state)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        terminal::Pty pty;
        terminal::TerminalScreen screen(24, 80);
        qint64 received = 0;
        QObject::connect(&pty, &terminal::Pty::dataReceived, [&](const QByteArray &bytes) {
            received += bytes.size();
            screen.feed(bytes);
            screen.takeDamage();
        });
        QEventLoop loop;
        QObject::connect(&pty, &terminal::Pty::finished, &loop, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        if (!pty.start(QStringLiteral("cat"), {g_file}, environment(), {}, QDir::tempPath(), {80, 24}))
            std::abort();
        StallMeter meter;
        loop.exec();
        noteStall(state, "Pty and screen", meter);
        times.push_back(floorratio::secondsSince(start));
        benchmark::DoNotOptimize(received);
        state.PauseTiming();
        floors.push_back(floorSeconds());
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "cat into the pseudo-terminal and screen", QStringLiteral("50 MB of text"));
}

// The first text drawn in a font loads it and its glyphs: once per program, not per output.
void warmUp(terminal::TerminalView &view)
{
    QImage image(200, 50, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (bool bold : {false, true}) {
        QFont font = view.terminalFont();
        font.setBold(bold);
        painter.setFont(font);
        QString ascii;
        for (char c = ' '; c < 127; ++c)
            ascii += QLatin1Char(c);
        painter.drawText(0, 20, ascii);
    }
    QCoreApplication::processEvents();
}

void BM_View(benchmark::State &state)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (auto _ : state) {
        terminal::TerminalView view;
        view.resize(800, 480);
        view.show();
        QEventLoop loop;
        QObject::connect(&view, &terminal::TerminalView::processEnded, &loop, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        warmUp(view);
        if (!view.startProcess(QStringLiteral("cat"), {g_file}, environment(), {}, QDir::tempPath()))
            std::abort();
        StallMeter meter;
        loop.exec();
        noteStall(state, "view", meter);
        times.push_back(floorratio::secondsSince(start));
        state.PauseTiming();
        floors.push_back(floorSeconds());
        state.ResumeTiming();
    }
    g_summaries.report(state, times, floors, "cat into the terminal view, offscreen", QStringLiteral("50 MB of text"));
}

BENCHMARK(BM_PtyScreen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_View)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    makeFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_summaries.print();
    for (const auto &[what, stall] : g_stalls)
        std::printf("%s: the main thread's longest stall was %.1f ms on the wall clock, %.1f ms of its own "
                    "processor time, 999 in 1000 under %.1f ms; a frame is 16 ms\n",
                    what.c_str(), stall.wall, stall.cpu, stall.cpuPermille);
    g_folder.reset();
    return 0;
}
