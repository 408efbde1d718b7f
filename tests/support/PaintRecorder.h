#pragma once

// A paint device that keeps what is drawn on it rather than pixels: the texts with their places and
// the pictures with theirs. Two painting paths that should show the same thing (a delegate that
// keeps its laid-out texts, and the style drawing the row from scratch) are compared through it,
// where pixels would differ with the fonts installed (hinting, a fallback font's leading) even
// when the texts and their places agree.

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <memory>

struct DrawnText
{
    QString text;
    //! The run's box on the device: from its baseline's start, its width, its ascent above and its
    //! descent below.
    QRectF box;
    QFont font;
};

struct DrawnPicture
{
    QRectF target;
};

//! What a painting showed.
struct PaintRecord
{
    QList<DrawnText> texts;
    QList<DrawnPicture> pictures;
};

class PaintRecorder final : public QPaintDevice
{
public:
    explicit PaintRecorder(QSize size)
        : m_size(size)
        , m_engine(std::make_unique<Engine>(*this))
    {
    }
    ~PaintRecorder() override = default;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

    //! What `widget` shows in `region` when it paints.
    static PaintRecord record(QWidget *widget, const QRegion &region)
    {
        PaintRecorder recorder(widget->size());
        widget->render(&recorder, {}, region);
        return recorder.drawn;
    }

    PaintRecord drawn;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        explicit Engine(PaintRecorder &device)
            : QPaintEngine(AllFeatures)
            , m_device(device)
        {
        }

        bool begin(QPaintDevice *) override
        {
            m_transform = {};
            return true;
        }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            m_device.drawn.texts.append({item.text(), m_transform.mapRect(box), item.font()});
        }
        void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
        {
            m_device.drawn.pictures.append({m_transform.mapRect(r)});
        }
        void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
        {
            m_device.drawn.pictures.append({m_transform.mapRect(r)});
        }
        // Backgrounds, frames and selections are the style's own in both paths: not kept.
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override
        {
            m_device.drawn.pictures.append({m_transform.mapRect(r)});
        }
        Type type() const override { return User; }

    private:
        PaintRecorder &m_device;
        QTransform m_transform;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};
