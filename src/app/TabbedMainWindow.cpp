#include "app/TabbedMainWindow.h"

#include "app/MainTab.h"
#include "app/RenameTabDialog.h"
#include "app/StorageBanners.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TabbedMainWindow::TabbedMainWindow(UserDatabase *database, QWidget *parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Dovrin"));
    setWindowIcon(QIcon(QStringLiteral(":/images/logo.svg")));
    screenfit::fitWindow(this, QSize(1280, 800));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (database)
        column->addWidget(new StorageBanners(*database, central));

    m_tabs = new QTabWidget(central);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabBarAutoHide(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &TabbedMainWindow::closeTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TabbedMainWindow::updateTitles);
    connect(m_tabs->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const int index = m_tabs->tabBar()->tabAt(point);
        if (index < 0)
            return;
        QMenu *menu = tabContextMenu(index);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_tabs->tabBar()->mapToGlobal(point));
    });
    column->addWidget(m_tabs, 1);
    setCentralWidget(central);
}

void TabbedMainWindow::addBanner(QWidget *banner)
{
    m_column->insertWidget(m_column->indexOf(m_tabs), banner);
}

int TabbedMainWindow::tabCount() const
{
    return m_tabs->count();
}

MainTab *TabbedMainWindow::tab(int index) const
{
    return qobject_cast<MainTab *>(m_tabs->widget(index));
}

MainTab *TabbedMainWindow::currentTab() const
{
    return qobject_cast<MainTab *>(m_tabs->currentWidget());
}

void TabbedMainWindow::addTabAfterCurrent(MainTab *tab)
{
    const int index = m_tabs->count() == 0 ? 0 : m_tabs->currentIndex() + 1;
    m_tabs->insertTab(index, tab, tab->title());
    connect(tab, &MainTab::titleChanged, this, &TabbedMainWindow::updateTitles);
    m_tabs->setCurrentIndex(index);
    updateTitles();
}

MainTab *TabbedMainWindow::takeTab(int index)
{
    MainTab *taken = tab(index);
    if (!taken)
        return nullptr;
    m_tabs->removeTab(index);
    disconnect(taken, nullptr, this, nullptr);
    taken->setParent(nullptr);
    if (m_tabs->count() == 0)
        close();
    else
        updateTitles();
    return taken;
}

void TabbedMainWindow::closeTab(int index)
{
    if (m_tabs->count() == 1) {
        close();
        return;
    }
    if (MainTab *closing = takeTab(index)) {
        closing->state().forget();
        closing->deleteLater();
    }
}

void TabbedMainWindow::renameTab(int index)
{
    MainTab *renamed = index < 0 ? currentTab() : tab(index);
    if (!renamed)
        return;
    m_tabs->setCurrentWidget(renamed);
    auto *dialog = new RenameTabDialog(renamed->automaticTitle(), renamed->customTitle(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("renameTabDialog"));
    QPointer<MainTab> target = renamed;
    connect(dialog, &RenameTabDialog::titleChosen, this, [target](const QString &title) {
        if (target)
            target->setCustomTitle(title);
    });
    dialog->open();
}

QMenu *TabbedMainWindow::tabContextMenu(int index)
{
    auto *menu = new QMenu(this);
    QAction *move = menu->addAction(QStringLiteral("Move Tab to New Window"));
    move->setEnabled(m_tabs->count() > 1 && moveTabToNewWindow);
    connect(move, &QAction::triggered, this, [this, index] {
        if (moveTabToNewWindow)
            moveTabToNewWindow(index);
    });
    connect(menu->addAction(QStringLiteral("Rename Tab")), &QAction::triggered, this,
            [this, index] { renameTab(index); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Close Tab")), &QAction::triggered, this,
            [this, index] { closeTab(index); });
    return menu;
}

void TabbedMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Q_EMIT activated(this);
}

void TabbedMainWindow::closeEvent(QCloseEvent *event)
{
    if (confirmClose && !confirmClose(*this)) {
        event->ignore();
        return;
    }
    for (int i = 0; i < m_tabs->count(); ++i)
        tab(i)->state().forget();
    QMainWindow::closeEvent(event);
}

void TabbedMainWindow::updateTitles()
{
    // A title may be a name from GitHub: isolated, and cut, with the whole of it in the tab's tooltip.
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QString title = tab(i)->title();
        m_tabs->setTabText(i, kit::outsideName(title));
        m_tabs->setTabToolTip(i, title.size() > kit::outsideNameLength ? title : QString());
    }
    // A title bar here has no line for a subtitle: the organisation follows the title, as in the
    // item windows. The tabs keep the title alone.
    const MainTab *current = currentTab();
    const QString subtitle = current ? current->subtitle() : QString();
    setWindowTitle(!current            ? QStringLiteral("Dovrin")
                   : subtitle.isEmpty() ? kit::outsideName(current->title())
                                        : kit::outsideName(current->title()) + QStringLiteral(" \u2014 ")
                                              + kit::outsideName(subtitle));
}
