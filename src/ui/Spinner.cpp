#include "ui/Spinner.h"

#include "platform/Theme.h"

#include <QMetaMethod>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPixmapCache>
#include <QTimer>

namespace {

//! The spinners' shared tick: one timer for all of them, running while any listens.
class SpinnerClock final : public QObject
{
    Q_OBJECT

public:
    static SpinnerClock &instance()
    {
        static auto *clock = new SpinnerClock;
        return *clock;
    }

    int step() const { return m_step; }

    //! Started if it stands: a running clock keeps its phase, or spinners made often would never turn.
    void listen()
    {
        if (!m_timer.isActive())
            m_timer.start();
    }
    void stopWhenUnheard()
    {
        if (receivers(SIGNAL(ticked(int))) == 0)
            m_timer.stop();
    }

Q_SIGNALS:
    void ticked(int step);

protected:
    void disconnectNotify(const QMetaMethod &) override
    {
        // Stopped in the next turn: a listener that goes while the clock ticks is still counted now.
        QTimer::singleShot(0, this, &SpinnerClock::stopWhenUnheard);
    }

private:
    SpinnerClock()
    {
        m_timer.setInterval(Spinner::tickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (receivers(SIGNAL(ticked(int))) == 0) {
                m_timer.stop();
                return;
            }
            m_step = (m_step + 1) % Spinner::spokes;
            Q_EMIT ticked(m_step);
        });
    }

    QTimer m_timer;
    int m_step = 0;
};

void drawSpokes(QPainter &painter, const QRectF &square, int step)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.center());
    QColor colour = theme::color(ThemeColor::TextSecondary);
    const qreal baseAlpha = colour.alphaF();
    const qreal outer = qMin(square.width(), square.height()) / 2.0;
    QPen pen;
    pen.setWidthF(outer / 4.5);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < Spinner::spokes; ++i) {
        const int age = (step - i + Spinner::spokes) % Spinner::spokes;
        colour.setAlphaF(baseAlpha * (1.0 - 0.75 * age / Spinner::spokes));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / Spinner::spokes);
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer * 0.85));
        painter.restore();
    }
    painter.restore();
}

} // namespace

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QMetaObject::Connection Spinner::followClock(QObject *receiver, std::function<void(int step)> tick)
{
    SpinnerClock &clock = SpinnerClock::instance();
    clock.listen();
    return QObject::connect(&clock, &SpinnerClock::ticked, receiver, std::move(tick));
}

int Spinner::clockStep()
{
    return SpinnerClock::instance().step();
}

void Spinner::showEvent(QShowEvent *)
{
    if (!m_ticks)
        m_ticks = followClock(this, [this](int) { update(); });
}

void Spinner::hideEvent(QHideEvent *)
{
    disconnect(m_ticks);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpokes(painter, QRectF(rect()), clockStep());
}

void Spinner::paintSpokes(QPainter &painter, const QRectF &square, int step)
{
    // Twelve antialiased strokes cost more than the rest of a step's row: each frame is drawn once.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = square.size().toSize();
    if (size.isEmpty() || painter.transform().isRotating() || painter.transform().isScaling()) {
        drawSpokes(painter, square, step);
        return;
    }
    const QColor colour = theme::color(ThemeColor::TextSecondary);
    const QString key = QStringLiteral("spinner:%1x%2@%3:%4:%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(colour.rgba(), 0, 16)
                            .arg(step);
    QPixmap frame;
    if (!QPixmapCache::find(key, &frame)) {
        frame = QPixmap(size * ratio);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter onFrame(&frame);
        drawSpokes(onFrame, QRectF(QPointF(0, 0), QSizeF(size)), step);
        onFrame.end();
        QPixmapCache::insert(key, frame);
    }
    painter.drawPixmap(square.topLeft(), frame);
}

#include "Spinner.moc"
