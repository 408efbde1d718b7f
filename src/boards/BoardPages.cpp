#include "boards/BoardPages.h"

#include "app/AppContext.h"
#include "app/Registries.h"
#include "boards/ProjectBoardView.h"
#include "boards/ProjectsLandingView.h"
#include "platform/OpenUrl.h"

void boardviews::registerPages(AppContext &context)
{
    context.pages().add({WorkloadTab::Projects, [&context](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                             if (environment.project > 0)
                                 return new ProjectBoardView(context.projects(), context.avatars(), environment.org,
                                                             environment.project, environment.navigate,
                                                             [](const QUrl &url) { desktop::openUrl(url); }, parent);
                             // A chosen board becomes the sidebar's selection, which builds its page.
                             const auto show = environment.showSidebarItem;
                             return new ProjectsLandingView(context.projects(), context.avatars(), environment.org,
                                                            [show](qint64 number) {
                                                                if (show)
                                                                    show(SidebarItem::forProject(number));
                                                            },
                                                            parent);
                         }});
}
