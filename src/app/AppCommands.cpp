#include "app/AppCommands.h"

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/MainTab.h"
#include "app/MainWindowGroup.h"
#include "app/TabbedMainWindow.h"
#include "platform/Updater.h"
#include "sessions/views/SessionKeys.h"
#include "storage/SyncFooter.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

QAction *addCommand(QMenu *menu, const QString &title, const QKeySequence &shortcut, QObject *context,
                    std::function<void()> perform)
{
    QAction *action = menu->addAction(title);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, context, std::move(perform));
    return action;
}

SyncFooter *footerOf(TabbedMainWindow &window)
{
    MainTab *tab = window.currentTab();
    MainFrame *frame = tab ? tab->frame() : nullptr;
    return frame ? frame->footer() : nullptr;
}

} // namespace

namespace commands {

void install(TabbedMainWindow &window, Application &app)
{
    QPointer<TabbedMainWindow> self = &window;
    QMenuBar *bar = window.menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    addCommand(file, QStringLiteral("New Tab"), QKeySequence(Qt::CTRL | Qt::Key_T), &window,
               [&app] { app.mainWindows().newTab(); });
    addCommand(file, QStringLiteral("Rename Tab"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &window,
               [self] { self->renameTab(); });
    // Closing acts on a press, never on a held key's repeats: those go on into whatever window
    // takes the focus once this one has closed (an issue window's Ctrl+W held into the main window).
    addCommand(file, QStringLiteral("Close Tab"), QKeySequence(Qt::CTRL | Qt::Key_W), &window,
               [self] { self->closeTab(self->tabs()->currentIndex()); })
        ->setAutoRepeat(false);
    file->addSeparator();
    addCommand(file, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), &window,
               [&app] { app.openSettings(); })
        ->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    QAction *quit = addCommand(file, QStringLiteral("Quit Dovrin"), QKeySequence(Qt::CTRL | Qt::Key_Q), &window,
                               [&app] { app.delegate().requestQuit(); });
    quit->setMenuRole(QAction::QuitRole);
    quit->setAutoRepeat(false);

    // The footer of the window's organisation owns Ctrl+R; the menu names it and reaches the same
    // refresh, so that the shortcut is not claimed twice.
    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    QAction *refresh = view->addAction(QStringLiteral("Refresh\tCtrl+R"));
    QObject::connect(refresh, &QAction::triggered, &window, [self] {
        if (SyncFooter *footer = footerOf(*self))
            footer->startRefresh(ManualRefresh::Mode::Manual);
    });
    QAction *full = view->addAction(QStringLiteral("Full Refresh"));
    QObject::connect(full, &QAction::triggered, &window, [self] {
        if (SyncFooter *footer = footerOf(*self))
            footer->startRefresh(ManualRefresh::Mode::Full);
    });
    QObject::connect(view, &QMenu::aboutToShow, &window, [self, refresh, full] {
        SyncFooter *footer = footerOf(*self);
        const bool can = footer && !footer->isSyncing();
        refresh->setEnabled(can);
        full->setEnabled(can);
    });

    QMenu *windowMenu = bar->addMenu(QStringLiteral("&Window"));
    addCommand(windowMenu, QStringLiteral("Next Session Waiting on You"),
               sessionkeys::nextWaitingSession(), &window, [&app] { app.showNextWaitingSession(); });

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(app.context().updater().checkAction());
}

QMenu *trayMenu(Application &app)
{
    auto *menu = new QMenu;
    QObject::connect(menu->addAction(QStringLiteral("Open Dovrin")), &QAction::triggered, menu,
                     [&app] { app.showMainWindow(); });
    QObject::connect(menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, menu,
                     [&app] { app.openSettings(); });
    menu->addAction(app.context().updater().checkAction());
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Quit Dovrin")), &QAction::triggered, menu,
                     [&app] { app.delegate().requestQuit(); });
    return menu;
}

} // namespace commands
