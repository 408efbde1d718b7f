/*
 * Shows a tray icon whose picture and tooltip carry the number of things waiting, with a menu and
 * an optional click panel. Counts come in through setCounts() or setBadgeCount(), which keep
 * m_badgeCount at zero or more; drawLabel() paints from it and runs again when the palette
 * changes. follow() sets the visibility from the preference, at the start and at each change of
 * it.
 */
#include "app/MenuBarExtra.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/AppContext.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QIcon>
#include <QMenu>
#include <QFontMetrics>
#include <QPainter>
#include <QSystemTrayIcon>

#include <algorithm>

MenuBarExtra::MenuBarExtra(QMenu *menu, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_menu(menu)
{
    m_icon = new QSystemTrayIcon(this);
    // The icon is drawn before follow() may show it at the end: a tray icon needs a picture to
    // appear.
    drawLabel();
    QCoreApplication::instance()->installEventFilter(this);
    m_icon->setToolTip(toolTip(0));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger || !m_makePanel)
            return;
        // One panel at a time: an earlier one goes first. The pointer is null if that one already
        // deleted itself on closing.
        delete m_panel.data();
        m_panel = m_makePanel();
        if (!m_panel)
            return;
        m_panel->setWindowFlag(Qt::Popup);
        m_panel->setAttribute(Qt::WA_DeleteOnClose);
        m_panel->adjustSize();
        // Some platforms give no geometry for tray icons; a one-pixel square at the pointer stands
        // in.
        const QRect icon = m_icon->geometry().isValid() ? m_icon->geometry() : QRect(QCursor::pos(), QSize(1, 1));
        const QScreen *screen = QGuiApplication::screenAt(icon.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        m_panel->move(screen ? panelPosition(icon, m_panel->size(), screen->availableGeometry()) : icon.bottomLeft());
        m_panel->show();
    });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == showsMenuBarExtra.name())
            follow();
    });
    follow();
}

MenuBarExtra::~MenuBarExtra()
{
    // setContextMenu() does not take ownership, so the menu is deleted here.
    delete m_menu;
}

bool MenuBarExtra::isShown() const
{
    return m_icon->isVisible();
}

QPoint MenuBarExtra::panelPosition(const QRect &icon, const QSize &size, const QRect &screen)
{
    // QRect::bottom() is the last row inside, hence the + 1. Take a free area of 1920 by 1040 from
    // 0,0, an icon 24 square at 1800,1050 and a panel of 300 by 400: below is 1074, and 1474
    // passes 1040, so y becomes 650, above the icon; the limits then give 1620,640. With room on
    // neither side, y starts from below.
    const int below = icon.bottom() + 1;
    const int y = below + size.height() <= screen.bottom() + 1 || icon.top() - size.height() < screen.top()
                      ? below
                      : icon.top() - size.height();
    // The left and top edges win over the right and bottom ones, so a panel larger than the screen
    // keeps its top left corner in view.
    const int x = std::max(screen.left(), std::min(icon.left(), screen.right() + 1 - size.width()));
    return {x, std::max(screen.top(), std::min(y, screen.bottom() + 1 - size.height()))};
}

QString MenuBarExtra::toolTip(int count)
{
    if (count <= 0)
        return QStringLiteral("Dovrin");
    return QStringLiteral("Dovrin: ") + QString::number(count)
           + (count == 1 ? QStringLiteral(" session waiting on you") : QStringLiteral(" sessions waiting on you"));
}

QString MenuBarExtra::toolTip(int sessions, int work)
{
    if (work <= 0)
        return toolTip(sessions);
    const int count = std::max(sessions, 0) + work;
    return QStringLiteral("Dovrin: ") + QString::number(count) + (count == 1 ? QStringLiteral(" thing") : QStringLiteral(" things"))
           + QStringLiteral(" waiting on you");
}

void MenuBarExtra::setCounts(int sessions, int work)
{
    // The order matters: setBadgeCount() may write a tooltip that counts everything as sessions,
    // and the next line replaces it. That line is needed even for an equal sum: from 2 sessions
    // and 1 work to 3 and 0 the badge stays 3, but the words change.
    setBadgeCount(std::max(sessions, 0) + std::max(work, 0));
    m_icon->setToolTip(toolTip(sessions, work));
}

void MenuBarExtra::setPanel(std::function<QWidget *()> make)
{
    m_makePanel = std::move(make);
}

void MenuBarExtra::setBadgeCount(int count)
{
    count = std::max(count, 0);
    if (count == m_badgeCount)
        return;
    m_badgeCount = count;
    m_icon->setToolTip(toolTip(count));
    drawLabel();
}

void MenuBarExtra::drawLabel()
{
    m_icon->setIcon(QIcon(QPixmap::fromImage(labelImage(m_badgeCount, theme::color(ThemeColor::TextPrimary)))));
}

bool MenuBarExtra::eventFilter(QObject *watched, QEvent *event)
{
    // The label is drawn in the text colour: a switch between light and dark draws it again.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        drawLabel();
    return QObject::eventFilter(watched, event);
}

QString MenuBarExtra::labelSymbol(int count)
{
    return count >= 1 ? QStringLiteral("checklist.unchecked") : QStringLiteral("checklist");
}

QImage MenuBarExtra::labelImage(int count, const QColor &ink, int side)
{
    if (count < 1)
        return Symbols::image(labelSymbol(count), ink, QSize(side, side));
    // A tray icon is square: the symbol takes the left part and the count, as large as fits, the
    // rest, so that it reads at the tray's small size.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // For a side of 64 the symbol is 36 wide and starts 14 down, leaving 28 for the digits, whose
    // font starts at 48 pixels and shrinks until they fit or it reaches 6.
    const int symbol = labelSymbolSide(side);
    painter.drawImage(QPoint(0, (side - symbol) / 2), Symbols::image(labelSymbol(count), ink, QSize(symbol, symbol)));
    const QString digits = count > 99 ? QStringLiteral("99+") : QString::number(count);
    const QRect room(symbol, 0, side - symbol, side);
    QFont font = theme::font(TextStyle::Body, QFont::Bold);
    font.setPixelSize(side * 3 / 4);
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(digits) > room.width())
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(room, Qt::AlignCenter, digits);
    painter.end();
    return image;
}

int MenuBarExtra::labelSymbolSide(int side)
{
    // Multiplied first, as 9 / 16 alone is 0 in whole numbers.
    return side * 9 / 16;
}

void MenuBarExtra::follow()
{
    m_icon->setVisible(showsMenuBarExtra.get(m_preferences));
}
