#include "ui/OpaqueViewport.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {

//! The brush that shows behind `widget` where it paints nothing: the background of the nearest
//! of its holders that fills its own, or the window's.
QBrush backgroundBehind(const QWidget *widget)
{
    for (const QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget())
        if (holder->autoFillBackground() || holder->isWindow())
            return holder->palette().brush(holder->backgroundRole());
    return {};
}

//! Keeps one area's viewport filled as opaqueViewport describes.
class ViewportFill final : public QObject
{
public:
    explicit ViewportFill(QAbstractScrollArea *area)
        : QObject(area)
        , m_area(area)
    {
        setObjectName(name());
        area->installEventFilter(this);
        apply();
    }

    static QString name() { return QStringLiteral("kit-opaque-viewport"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_area
            && (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange
                || event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        const QBrush behind = backgroundBehind(m_area->viewport());
        if (behind.style() != Qt::SolidPattern || !behind.isOpaque())
            return;
        QWidget *viewport = m_area->viewport();
        QPalette palette = viewport->palette();
        if (viewport->autoFillBackground() && palette.brush(viewport->backgroundRole()) == behind)
            return;
        palette.setBrush(viewport->backgroundRole(), behind);
        viewport->setPalette(palette);
        viewport->setAutoFillBackground(true);
    }

    QAbstractScrollArea *m_area;
};

} // namespace

namespace kit {

void opaqueViewport(QAbstractScrollArea *area)
{
    if (area && !area->findChild<QObject *>(ViewportFill::name(), Qt::FindDirectChildrenOnly))
        new ViewportFill(area);
}

} // namespace kit
