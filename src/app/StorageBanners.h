#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/Banner.h"
class UserDatabase;

//! What a main window keeps on screen about the user-data store: a warning for as long as the
//! data lives only in memory, and the last failed save until a save succeeds.
class StorageBanners final : public QWidget
{
    Q_OBJECT

public:
    //! `database` must outlive the banners.
    explicit StorageBanners(UserDatabase &database, QWidget *parent = nullptr);

    //! Null while the store is on disk.
    Banner *inMemoryBanner() const { return m_inMemory; }
    //! Null while the last save succeeded.
    Banner *saveErrorBanner() const { return m_saveError; }

private:
    void renderSaveError();

    UserDatabase &m_database;
    QPointer<Banner> m_inMemory;
    QPointer<Banner> m_saveError;
};
