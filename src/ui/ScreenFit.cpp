#include "ui/ScreenFit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QVariant>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace screenfit {

QRect availableArea(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint popoverPosition(const QRect &anchor, const QSize &size, const QRect &screen, Edge edge)
{
    QPoint at(edge == Edge::Trailing ? anchor.right() + 1 - size.width() : anchor.left(), anchor.bottom() + 1);
    if (!screen.isValid())
        return at;
    if (at.y() + size.height() > screen.bottom() + 1 && anchor.top() - size.height() >= screen.top())
        at.setY(anchor.top() - size.height());
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

QSize boundedSize(const QSize &wanted, const QRect &area)
{
    if (!area.isValid())
        return wanted;
    return wanted.boundedTo(area.size());
}

namespace {

//! The window's frame beyond its client area (none before a window manager has framed it).
QSize frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {std::max(0, frame.width() - client.width()), std::max(0, frame.height() - client.height())};
}

QRect clientArea(const QWidget *window)
{
    const QRect area = availableArea(window);
    if (!area.isValid())
        return area;
    const QSize frame = frameMargins(window);
    return QRect(area.topLeft(), area.size() - frame);
}

//! Fits a window again once it has been shown, when its frame is known: a frame that makes it
//! larger than its screen takes its room from the window. A window manager frames a window some
//! turns after it is shown, and says so by moving it; the moves of that first moment are followed.
class RefitOnShow final : public QObject
{
public:
    RefitOnShow(QWidget *window, QSize wanted, bool fixed)
        : QObject(window)
        , m_wanted(wanted)
        , m_fixed(fixed)
    {
        setObjectName(QString::fromLatin1(name));
        window->installEventFilter(this);
    }

    //! Its name among the window's children, so that fitting the window again finds it.
    static constexpr const char *name = "screenfitRefitOnShow";

    void want(QSize wanted, bool fixed)
    {
        m_wanted = wanted;
        m_fixed = fixed;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Show:
            m_shown.start();
            m_frame.reset();
            refitSoon(window);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Only a new frame refits: a size the program sets, or later moves of the user's, stand.
            if (m_shown.isValid() && m_shown.elapsed() < settlingMs && m_frame && frameMargins(window) != *m_frame)
                refitSoon(window);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr qint64 settlingMs = 2000;

    void refitSoon(QWidget *window)
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this, window] {
            m_pending = false;
            m_frame = frameMargins(window);
            refit(window);
        });
    }

    void refit(QWidget *window) const
    {
        const QSize size = boundedSize(m_wanted, clientArea(window));
        if (m_fixed && window->size() != size)
            window->setFixedSize(size);
        else if (!m_fixed && (window->width() > size.width() || window->height() > size.height()))
            window->setMinimumSize(boundedSize(window->minimumSize(), clientArea(window)));
        const QRect client = fittedClientGeometry(window->frameGeometry(), window->geometry(), availableArea(window));
        if (client.size() != window->size())
            window->resize(client.size());
        keepOnScreen(window);
    }

    QSize m_wanted;
    bool m_fixed;
    QElapsedTimer m_shown;
    //! The frame the window was last fitted with.
    std::optional<QSize> m_frame;
    bool m_pending = false;
};

void refitOnShow(QWidget *window, const QSize &wanted, bool fixed)
{
    // Fitting again while the window is being shown keeps the watch on its frame, with the new size.
    if (QObject *watch = window->findChild<QObject *>(QString::fromLatin1(RefitOnShow::name), Qt::FindDirectChildrenOnly))
        static_cast<RefitOnShow *>(watch)->want(wanted, fixed);
    else
        new RefitOnShow(window, wanted, fixed);
}

} // namespace

void fitWindow(QWidget *window, const QSize &wanted)
{
    const QRect area = clientArea(window);
    window->setMinimumSize(boundedSize(window->minimumSize(), area));
    window->resize(boundedSize(wanted, area));
    refitOnShow(window, wanted, false);
    if (window->isVisible())
        keepOnScreen(window);
}

void fixWindowSize(QWidget *window, const QSize &size)
{
    window->setFixedSize(boundedSize(size, clientArea(window)));
    refitOnShow(window, size, true);
    if (window->isVisible())
        keepOnScreen(window);
}

void keepOnScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    if (!area.isValid())
        return;
    const QRect frame = window->frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        window->move(at);
}

QRect fittedClientGeometry(const QRect &frame, const QRect &client, const QRect &area)
{
    if (!area.isValid())
        return client;
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QSize room(std::max(0, area.width() - margins.left() - margins.right()),
                     std::max(0, area.height() - margins.top() - margins.bottom()));
    const QSize size = client.size().boundedTo(room);
    const QSize framed(size.width() + margins.left() + margins.right(), size.height() + margins.top() + margins.bottom());
    const QPoint at(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - framed.width())),
                    std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - framed.height())));
    return QRect(at + QPoint(margins.left(), margins.top()), size);
}

void placePopover(QWidget *popover, const QWidget *anchor, Edge edge)
{
    placePopoverAt(popover, QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), edge);
}

void placePopoverAt(QWidget *popover, const QRect &anchor, Edge edge)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    const QRect area = screen ? screen->availableGeometry() : availableArea(popover);
    popover->adjustSize();
    const QSize size = boundedSize(popover->size(), area);
    if (size != popover->size())
        popover->resize(size);
    popover->move(popoverPosition(anchor, popover->frameGeometry().size().expandedTo(size), area, edge));
}

void showPopover(QWidget *popover, const QWidget *anchor, Edge edge)
{
    showPopoverAt(popover, QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), edge);
}

void showPopoverAt(QWidget *popover, const QRect &anchor, Edge edge)
{
    placePopoverAt(popover, anchor, edge);
    popover->show();
    // A frame, where the platform gives a popup one, is known once shown.
    placePopoverAt(popover, anchor, edge);
}

QScrollArea *scrollingBody(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    return scroll;
}

int heightForBody(QWidget *window, const QScrollArea *body)
{
    QLayout *layout = window->layout();
    const QWidget *content = body->widget();
    if (!layout || !content)
        return window->sizeHint().height();
    // Laid out at the window's present width, which a hidden window's layout has not followed yet.
    layout->activate();
    layout->setGeometry(window->rect());
    // A scroll area asks for no more than a few hundred points whatever it holds: the rest of the
    // layout is measured without it, and the content at the width the body gives it.
    const int frame = 2 * body->frameWidth();
    const int width = std::max(0, body->width() - frame);
    const int needed = (content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height()) + frame;
    const int index = layout->indexOf(const_cast<QScrollArea *>(body));
    const int asked = index >= 0 ? layout->itemAt(index)->sizeHint().height() : body->sizeHint().height();
    return layout->totalSizeHint().height() - asked + std::max(needed, body->minimumSizeHint().height());
}

void fitToBody(QWidget *window, const QScrollArea *body)
{
    static constexpr const char *fittedHeight = "screenfitBodyHeight";
    const int height = std::max(heightForBody(window, body), window->minimumHeight());
    if (window->property(fittedHeight).toInt() == height)
        return;
    window->setProperty(fittedHeight, height);
    fitWindow(window, QSize(window->width(), height));
}

} // namespace screenfit
