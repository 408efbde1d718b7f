/*
 * Registers one page factory with the shell, under the page name and kind that boarditems defines.
 * The item in the environment decides what it builds: a project number above zero gives the view
 * of that board, anything else gives the landing view. Stores are fetched from the shell when a
 * page is built, not at registration.
 */
#include "boards/BoardPages.h"

#include "boards/BoardItems.h"
#include "shell/Shell.h"
#include "shell/Registries.h"
#include "boards/ProjectBoardView.h"
#include "boards/ProjectsLandingView.h"
#include "platform/OpenUrl.h"

class AvatarCache;
class ProjectStore;

// The factory keeps context by reference and uses it at every later page build, so the shell has
// to outlive the registration.
void boardviews::registerPages(Shell &context)
{
    context.pages().add({boarditems::page, [&context](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                             if (const qint64 project = boarditems::number(environment.item); project > 0) {
                                 auto *view = new ProjectBoardView(context.get<ProjectStore>(), context.get<AvatarCache>(), environment.org,
                                                                   project, environment.navigate,
                                                                   [](const QUrl &url) { desktop::openUrl(url); }, parent);
                                 view->setWindowId(environment.windowId);
                                 // The open function is copied into the view's callback, which can
                                 // run long after this environment is gone.
                                 if (const auto elsewhere = environment.openElsewhere; elsewhere && elsewhere->open)
                                     view->setOpenWindow([open = elsewhere->open](const DetailSelection &selection) {
                                         open(selection, OpenPlacement::Window);
                                     });
                                 view->setAddOpenElsewhere(environment.addOpenElsewhere);
                                 return view;
                             }
                             // A chosen board becomes the sidebar's selection, which builds its page.
                             const auto show = environment.showSidebarItem;
                             // The callback holds its own copy of show; when that is empty,
                             // choosing a board does nothing.
                             return new ProjectsLandingView(context.get<ProjectStore>(), context.get<AvatarCache>(), environment.org,
                                                            [show](qint64 number) {
                                                                if (show)
                                                                    show(boarditems::item(number));
                                                            },
                                                            parent);
                         },
                         {boarditems::kind}});
}
