#include "foundation/StallWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMetaEnum>
#include <QPointer>
#include <QThread>

#include <memory>
#include <vector>

namespace stallwatch {
namespace {

std::function<qint64()> &clock()
{
    static std::function<qint64()> now;
    return now;
}

//! What a user does to the window and then waits on.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

QString describeEvent(QEvent::Type type, const char *receiverClass)
{
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString text = name ? QString::fromLatin1(name) : QString::number(int(type));
    if (receiverClass)
        text += QStringLiteral(" → ") + QString::fromLatin1(receiverClass);
    return text;
}

//! A turn begins with the first event after the loop last went to sleep and ends when it goes to
//! sleep again (or enters a nested loop, which goes to sleep itself). The dispatcher's own
//! "awake" is not used: the desktop's loop sends it after it has dispatched, not before.
class Watch final : public QObject
{
public:
    explicit Watch(std::unique_ptr<QFile> file)
        : m_file(std::move(file))
    {
        m_steady.start();
        m_dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
        if (m_dispatcher)
            connect(m_dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Watch::turnEnded);
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~Watch() override
    {
        if (auto *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    std::function<QString()> front;
    std::function<void(const Stall &)> listener;
    double longest = 0;
    double longestInputWait = 0;

    void beginTurnAgo(qint64 agoNs)
    {
        const qint64 now = nowNs();
        if (!m_inTurn) {
            m_inTurn = true;
            m_longestEventNs = -1;
            m_firstType = QEvent::None;
            m_firstClass = nullptr;
            m_last = now - agoNs;
            m_lastType = QEvent::None;
            m_lastClass = nullptr;
            m_trace.clear();
        }
        m_turnStart = now - agoNs;
        m_turnStartWall = QDateTime::currentDateTimeUtc().addMSecs(-agoNs / 1'000'000);
        m_fromLaunch = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const qint64 now = nowNs();
        if (!m_inTurn) {
            // Input still waiting when the loop went to sleep was answered then.
            if (m_waitFrom >= 0 && now - m_blockedAt >= std::chrono::nanoseconds(idleGap).count())
                m_waitFrom = -1;
            m_inTurn = true;
            m_fromLaunch = false;
            m_turnStart = now;
            m_turnStartWall = QDateTime::currentDateTimeUtc();
            m_longestEventNs = -1;
            m_firstType = event->type();
            m_firstClass = watched->metaObject()->className();
            m_trace.clear();
        } else {
            noteStretch(now);
        }
        if (m_waitFrom < 0 && isInput(event->type())) {
            m_waitFrom = m_turnStart;
            m_paintedSinceInput = false;
        } else if (m_waitFrom >= 0 && event->type() == QEvent::Paint) {
            m_paintedSinceInput = true;
        }
        if (m_traceFile)
            m_trace.push_back({now, event->type(), watched->metaObject()->className(), watched->objectName()});
        // Kept as plain values: the event and its receiver may be gone when the next one comes.
        m_last = now;
        m_lastType = event->type();
        m_lastClass = watched->metaObject()->className();
        return false;
    }

private:
    //! The stretch since the event seen last is that event's, as far as anyone can tell.
    void noteStretch(qint64 now)
    {
        if (now - m_last > m_longestEventNs) {
            m_longestEventNs = now - m_last;
            m_longestType = m_lastType;
            m_longestClass = m_lastClass;
        }
    }

    qint64 nowNs() const { return clock() ? clock()() : m_steady.nsecsElapsed(); }

    //! Input waits through the turns that run back to back after the one that delivered it: it has
    //! its answer once the loop sleeps, or once a turn has painted after it.
    void noteInputWait(qint64 now, bool turnRan)
    {
        if (m_waitFrom < 0)
            return;
        if (!turnRan && now - m_blockedAt >= std::chrono::nanoseconds(idleGap).count()) {
            m_waitFrom = -1;
            return;
        }
        longestInputWait = std::max(longestInputWait, double(now - m_waitFrom) / 1e6);
        m_blockedAt = now;
        if (m_paintedSinceInput)
            m_waitFrom = -1;
    }

    void turnEnded()
    {
        const qint64 now = nowNs();
        noteInputWait(now, m_inTurn);
        if (!m_inTurn)
            return;
        m_inTurn = false;
        noteStretch(now);
        const double ms = double(now - m_turnStart) / 1e6;
        longest = std::max(longest, ms);
        if (ms <= double(frame.count()))
            return;
        // The event that began the turn is what the user or a timer did; the one with the longest
        // stretch after it is most often what the work was sent from (a page being built sends
        // its widgets events as it goes).
        QString ran = m_fromLaunch ? QStringLiteral("launch") : describeEvent(m_firstType, m_firstClass);
        if (m_longestClass && (m_longestType != m_firstType || m_longestClass != m_firstClass))
            ran += QStringLiteral("; longest after ") + describeEvent(m_longestType, m_longestClass);
        Stall stall{m_turnStartWall.toString(Qt::ISODateWithMs), ms, front ? front() : QString(), ran};
        if (m_traceFile)
            writeTrace(stall, now);
        if (m_file) {
            m_file->write(json::encode(stall) + '\n');
            m_file->flush();
        }
        if (listener)
            listener(stall);
    }

    //! The turn's stretches of 0.2 ms or more, each after the event it followed: when it began in
    //! the turn, how long it ran, the event and its receiver.
    void writeTrace(const Stall &stall, qint64 now)
    {
        QByteArray out = QByteArray::number(stall.durationMs, 'f', 1) + ' ' + stall.event.toUtf8() + " | "
            + stall.front.toUtf8() + '\n';
        for (size_t i = 0; i < m_trace.size(); ++i) {
            const Traced &traced = m_trace[i];
            const qint64 end = i + 1 < m_trace.size() ? m_trace[i + 1].at : now;
            if (end - traced.at < 200'000)
                continue;
            out += "    " + QByteArray::number(double(traced.at - m_turnStart) / 1e6, 'f', 2) + " +"
                + QByteArray::number(double(end - traced.at) / 1e6, 'f', 2) + ' '
                + describeEvent(traced.type, traced.receiverClass).toUtf8() + " '" + traced.receiverName.toUtf8() + "'\n";
        }
        out += "    events " + QByteArray::number(qsizetype(m_trace.size())) + '\n';
        m_traceFile->write(out);
        m_traceFile->flush();
    }

    std::unique_ptr<QFile> m_file;
    //! With a trace asked for, every event of the turn, so that a long one can be told event by
    //! event: where the time went between them is what a profile of one turn would show.
    struct Traced
    {
        qint64 at;
        QEvent::Type type;
        const char *receiverClass;
        QString receiverName;
    };
    std::vector<Traced> m_trace;
    std::unique_ptr<QFile> m_traceFile = [] {
        const QString path = qEnvironmentVariable(traceVariable);
        auto file = std::make_unique<QFile>(path);
        if (path.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return std::unique_ptr<QFile>();
        return file;
    }();
    QPointer<QAbstractEventDispatcher> m_dispatcher;
    QElapsedTimer m_steady;
    bool m_inTurn = false;
    //! The turn under way began at the program's launch.
    bool m_fromLaunch = false;
    //! When the turn that delivered the earliest input not yet answered began; -1: none waits.
    qint64 m_waitFrom = -1;
    bool m_paintedSinceInput = false;
    //! When the loop last went to block while input waited.
    qint64 m_blockedAt = 0;
    qint64 m_turnStart = 0;
    QDateTime m_turnStartWall;
    qint64 m_last = 0;
    QEvent::Type m_lastType = QEvent::None;
    const char *m_lastClass = nullptr;
    QEvent::Type m_firstType = QEvent::None;
    const char *m_firstClass = nullptr;
    qint64 m_longestEventNs = -1;
    QEvent::Type m_longestType = QEvent::None;
    const char *m_longestClass = nullptr;
};

std::unique_ptr<Watch> &watch()
{
    static std::unique_ptr<Watch> instance;
    return instance;
}

std::function<QString()> &frontDescription()
{
    static std::function<QString()> describe;
    return describe;
}

std::function<void(const Stall &)> &stallListener()
{
    static std::function<void(const Stall &)> listener;
    return listener;
}

} // namespace

bool startIfAsked()
{
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return false;
    return start(path);
}

bool start(const QString &path)
{
    stop();
    std::unique_ptr<QFile> file;
    if (!path.isEmpty()) {
        file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return false;
    }
    watch() = std::make_unique<Watch>(std::move(file));
    watch()->front = frontDescription();
    watch()->listener = stallListener();
    return true;
}

void stop()
{
    watch().reset();
}

bool isWatching()
{
    return watch() != nullptr;
}

void setFrontDescription(std::function<QString()> describe)
{
    frontDescription() = std::move(describe);
    if (watch())
        watch()->front = frontDescription();
}

void setListener(std::function<void(const Stall &)> listener)
{
    stallListener() = std::move(listener);
    if (watch())
        watch()->listener = stallListener();
}

double takeLongestTurn()
{
    if (!watch())
        return 0;
    return std::exchange(watch()->longest, 0.0);
}

double takeLongestInputWait()
{
    if (!watch())
        return 0;
    return std::exchange(watch()->longestInputWait, 0.0);
}

void beginTurnAgo(std::chrono::nanoseconds ago)
{
    if (watch())
        watch()->beginTurnAgo(ago.count());
}

void setClock(std::function<qint64()> nowNs)
{
    clock() = std::move(nowNs);
}

} // namespace stallwatch
