#include "settings/SettingsWindow.h"

#include "platform/Symbols.h"
#include "storage/StorageSettings.h"
#include "settings/SettingsGeneral.h"
#include "settings/SettingsServer.h"
#include "settings/SettingsStorage.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A page that keeps its own width and scrolls when the window is shorter than it.
QScrollArea *scrolling(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setMinimumWidth(page->width() + 24);
    return area;
}

} // namespace

SettingsWindow::SettingsWindow(AuthStore &auth, StorageHooks &hooks, Updater *updater, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_storage(new StorageSettings(auth, hooks, this))
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);

    m_general = new GeneralSettings(auth, *m_storage);
    m_storageView = new StorageSettingsView(*m_storage);
    m_server = new ServerSettings(updater);
    m_tabs->addTab(scrolling(m_general), Symbols::icon(u"gearshape"), QStringLiteral("General"));
    m_tabs->addTab(scrolling(m_storageView), Symbols::icon(u"internaldrive"), QStringLiteral("Storage"));
    m_tabs->addTab(scrolling(m_server), Symbols::icon(u"server.rack"), QStringLiteral("Server"));
    resize(600, 640);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::showPage(Page page)
{
    m_tabs->setCurrentIndex(static_cast<int>(page));
}

SettingsWindow::Page SettingsWindow::currentPage() const
{
    return static_cast<Page>(m_tabs->currentIndex());
}
