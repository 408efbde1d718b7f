/*
 * Builds the window only after the awaited move and account store have finished.
 */
#include "app/AppStartup.h"

#include "app/MainWindow.h"
#include "app/RootView.h"
#include "github/AuthStore.h"
#include "github/BundleMove.h"

// Defined here because the unique_ptr members need AuthStore and MainWindow complete to delete
// them.
AppStartup::AppStartup() = default;
AppStartup::~AppStartup() = default;

QCoro::Task<> AppStartup::run()
{
    co_await migrateFromOldBundle();
    m_auth = co_await AuthStore::create();

    m_window = std::make_unique<MainWindow>();
    m_window->setCentralWidget(new RootView(*m_auth));
    m_window->show();
}
