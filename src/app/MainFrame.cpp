#include "app/MainFrame.h"

#include "app/AppStores.h"
#include "app/OpenElsewhereItems.h"
#include "github/AuthStore.h"
#include "platform/Theme.h"
#include "storage/SyncFooter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int sidebarWidth = 240;

QLabel *placeholderLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme::font(style));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

MainFrame::MainFrame(AppStores &stores, const WindowNavigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_navigation(navigation)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setFixedWidth(sidebarWidth);
    m_sidebar->setAutoFillBackground(true);
    QPalette sidebarPalette = m_sidebar->palette();
    sidebarPalette.setColor(QPalette::Window, theme::color(ThemeColor::SidebarBackground));
    m_sidebar->setPalette(sidebarPalette);
    auto *column = new QVBoxLayout(m_sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(placeholderLabel(QStringLiteral("The sidebar is not available yet."), TextStyle::Footnote,
                                       m_sidebar),
                      1);
    row->addWidget(m_sidebar);

    auto *divider = new QWidget(this);
    divider->setFixedWidth(theme::spacing::hairline);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, theme::color(ThemeColor::Separator));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);

    m_place = placeholderLabel({}, TextStyle::Title3, this);
    m_place->setObjectName(QStringLiteral("pagePlaceholder"));
    m_place->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_place, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        QMenu *menu = pageMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_place->mapToGlobal(point));
    });
    row->addWidget(m_place, 1);

    render();
}

QString MainFrame::org() const
{
    if (!m_navigation.org().isEmpty())
        return m_navigation.org();
    const AuthStore *auth = m_stores.auth();
    return auth && auth->viewer() ? auth->viewer()->login : QString();
}

QMenu *MainFrame::pageMenu()
{
    auto *menu = new QMenu(this);
    openelsewhere::addItems(*menu, m_openElsewhere, m_navigation.sidebar());
    return menu;
}

QString MainFrame::pageText() const
{
    return m_place->text();
}

void MainFrame::render()
{
    const QString shownOrg = org();
    NavigationRequest place{shownOrg, m_navigation.sidebar(), m_navigation.path()};
    m_place->setText(QStringLiteral("This page is not available yet.\n") + navigation::describe(place));

    if (m_footer && m_footer->org() != shownOrg && !shownOrg.isEmpty())
        m_footer->setOrg(shownOrg);
    if (!m_footer && !shownOrg.isEmpty() && m_stores.activity() && m_stores.refresh()) {
        m_footer = new SyncFooter(*m_stores.activity(), *m_stores.auth(), *m_stores.refresh(), shownOrg, m_sidebar);
        m_sidebar->layout()->addWidget(m_footer);
    }
}
