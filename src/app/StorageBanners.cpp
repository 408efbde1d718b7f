#include "app/StorageBanners.h"

#include "platform/Theme.h"
#include "storage/UserDatabase.h"
#include "ui/Banner.h"

#include <QVBoxLayout>

StorageBanners::StorageBanners(UserDatabase &database, QWidget *parent)
    : QWidget(parent)
    , m_database(database)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::spacing::large, theme::spacing::standard, theme::spacing::large, 0);
    if (m_database.isInMemory()) {
        m_inMemory = new Banner(m_database.storageWarning(), QStringLiteral("exclamationmark.triangle.fill"),
                                theme::color(ThemeColor::Orange), {}, this);
        m_inMemory->setObjectName(QStringLiteral("inMemoryBanner"));
        column->addWidget(m_inMemory);
    }
    connect(&m_database, &UserDatabase::lastSaveErrorChanged, this, &StorageBanners::renderSaveError);
    renderSaveError();
}

void StorageBanners::renderSaveError()
{
    const QString error = m_database.lastSaveError();
    if (m_saveError && m_saveError->message() != error) {
        delete m_saveError;
        m_saveError = nullptr;
    }
    if (!error.isEmpty() && !m_saveError) {
        m_saveError = new Banner(error, QStringLiteral("exclamationmark.octagon.fill"), theme::color(ThemeColor::Red),
                                 {}, this);
        m_saveError->setObjectName(QStringLiteral("saveErrorBanner"));
        layout()->addWidget(m_saveError);
    }
    setVisible(m_inMemory || m_saveError);
}
