#include "settings/SettingsWindow.h"

#include "platform/Symbols.h"
#include "settings/SettingsGeneral.h"
#include "settings/SettingsServer.h"
#include "settings/SettingsStorage.h"
#include "shell/Shell.h"
#include "ui/AvatarCache.h"

#include <QScrollArea>
#include <QShortcut>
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

SettingsWindow::SettingsWindow(const SettingsSectionRegistry &sections, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    layout->addWidget(m_tabs);
    for (const SettingsSection &section : sections.entries())
        m_tabs->addTab(scrolling(section.make()), Symbols::icon(section.symbol), section.title);
    resize(600, 640);
    // Closed as every other window is, and as a dialog is with Escape.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto *close = new QShortcut(keys, this, this, &QWidget::close, Qt::WindowShortcut);
        close->setObjectName(QStringLiteral("closeWindowShortcut"));
        // Held, the key would repeat into the window that takes the focus next.
        close->setAutoRepeat(false);
    }
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::showSection(const QString &title)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) == title) {
            m_tabs->setCurrentIndex(i);
            return;
        }
    }
}

QString SettingsWindow::currentSection() const
{
    return m_tabs->tabText(m_tabs->currentIndex());
}

namespace settings {

void registerSections(SettingsSectionRegistry &sections, AuthStore &auth, StorageSettings &storage,
                      Preferences &preferences, AvatarCache &avatars, Updater *updater,
                      const GeneralSettingsParts *parts)
{
    sections.add({QStringLiteral("General"), QStringLiteral("gearshape"),
                  [&auth, &storage, &preferences, &avatars, parts] {
                      return new GeneralSettings(auth, storage, preferences, avatars, parts);
                  }});
    sections.add({QStringLiteral("Storage"), QStringLiteral("internaldrive"),
                  [&storage] { return new StorageSettingsView(storage); }});
    sections.add({QStringLiteral("Server"), QStringLiteral("server.rack"),
                  [&preferences, updater] { return new ServerSettings(preferences, updater); }});
}

void registerFeature(Shell &shell)
{
    GeneralSettingsParts &parts = shell.adopt(std::make_unique<GeneralSettingsParts>());
    registerSections(shell.settingsSections(), shell.get<AuthStore>(), shell.get<StorageSettings>(),
                     shell.get<Preferences>(), shell.get<AvatarCache>(), shell.find<Updater>(), &parts);
}

} // namespace settings
