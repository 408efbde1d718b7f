#pragma once

#include "storage/StorageSettings.h"

#include <QWidget>

#include <vector>

class QFormLayout;
class QLabel;
class QMessageBox;
class QPushButton;

//! The Storage page of the settings window: the size of each registered cache of fetched data with
//! a Clear button (in registration order; the rows follow the registry), the total and "Clear All
//! Caches"; what the user entered on this machine with "Delete
//! Your Data"; and "Erase Everything and Sign Out". Destructive actions other than clearing one
//! cache ask first. The sizes are measured each time the page is shown and after every clear.
class StorageSettingsView final : public QWidget
{
    Q_OBJECT

public:
    explicit StorageSettingsView(StorageSettings &model, QWidget *parent = nullptr);
    ~StorageSettingsView() override;

    //! The question being asked, if any (a window-modal message box).
    QMessageBox *confirmation() const { return m_confirmation; }

    //! Re-reads every figure from the model and the stores.
    void refresh();

    //! Object names of a cache's title label, size label and Clear button, for finding them.
    static QString titleLabelName(const QString &cacheId);
    static QString sizeLabelName(const QString &cacheId);
    static QString clearButtonName(const QString &cacheId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ask(StorageSettings::Confirmation which);
    void run(StorageSettings::Confirmation which);
    //! Replaces the cache rows with one per cache the model lists now.
    void rebuildCacheRows();

    struct CacheRow
    {
        QString id;
        QLabel *size = nullptr;
        QPushButton *clear = nullptr;
    };

    StorageSettings &m_model;
    QFormLayout *m_fetchedForm = nullptr;
    std::vector<CacheRow> m_cacheRows;
    QLabel *m_total = nullptr;
    QPushButton *m_clearAll = nullptr;
    QLabel *m_people = nullptr;
    QLabel *m_orgSettings = nullptr;
    QLabel *m_hidden = nullptr;
    QLabel *m_starred = nullptr;
    QLabel *m_stored = nullptr;
    QPushButton *m_deleteYourData = nullptr;
    QPushButton *m_eraseEverything = nullptr;
    QMessageBox *m_confirmation = nullptr;
};
