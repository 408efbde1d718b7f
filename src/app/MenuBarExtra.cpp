#include "app/MenuBarExtra.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/AppContext.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <algorithm>

MenuBarExtra::MenuBarExtra(QMenu *menu, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_menu(menu)
{
    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo.svg")), this);
    m_icon->setToolTip(toolTip(0));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger || !m_makePanel)
            return;
        delete m_panel.data();
        m_panel = m_makePanel();
        if (!m_panel)
            return;
        m_panel->setWindowFlag(Qt::Popup);
        m_panel->setAttribute(Qt::WA_DeleteOnClose);
        m_panel->adjustSize();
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
    delete m_menu;
}

bool MenuBarExtra::isShown() const
{
    return m_icon->isVisible();
}

QPoint MenuBarExtra::panelPosition(const QRect &icon, const QSize &size, const QRect &screen)
{
    const int below = icon.bottom() + 1;
    const int y = below + size.height() <= screen.bottom() + 1 || icon.top() - size.height() < screen.top()
                      ? below
                      : icon.top() - size.height();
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
    const QIcon logo(QStringLiteral(":/images/logo.svg"));
    if (count == 0) {
        m_icon->setIcon(logo);
        return;
    }
    // The count in a red disc over the logo's lower right.
    constexpr int size = 64;
    QPixmap pixmap = logo.pixmap(size, size);
    if (pixmap.isNull()) {
        pixmap = QPixmap(size, size);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(size * 0.4, size * 0.4, size * 0.6, size * 0.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(225, 45, 45));
    painter.drawEllipse(disc);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(count > 9 ? 18 : 26);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, count > 99 ? QStringLiteral("99+") : QString::number(count));
    painter.end();
    m_icon->setIcon(QIcon(pixmap));
}

void MenuBarExtra::follow()
{
    m_icon->setVisible(showsMenuBarExtra.get(m_preferences));
}
