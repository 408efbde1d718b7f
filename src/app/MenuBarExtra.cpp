#include "app/MenuBarExtra.h"

#include "app/AppContext.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

MenuBarExtra::MenuBarExtra(QMenu *menu, Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_menu(menu)
{
    m_icon = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo.svg")), this);
    m_icon->setToolTip(QStringLiteral("Dovrin"));
    m_icon->setContextMenu(m_menu);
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

void MenuBarExtra::follow()
{
    m_icon->setVisible(showsMenuBarExtra.get(m_preferences));
}
