#pragma once

#include "app/Navigation.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

//! What features contribute at start-up, in the order they registered it. Each entry is known by
//! one of its fields (`Key`); registering that key again replaces the entry in its place, so a
//! feature can take over what a stand-in registered before it.
template<typename Entry, auto Key>
class Registry final
{
public:
    using KeyType = std::remove_cvref_t<decltype(std::declval<const Entry &>().*Key)>;

    void add(Entry entry)
    {
        for (Entry &existing : m_entries) {
            if (existing.*Key == entry.*Key) {
                existing = std::move(entry);
                return;
            }
        }
        m_entries.append(std::move(entry));
    }
    //! The entry registered under `key`, or null.
    const Entry *find(const KeyType &key) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.*Key == key)
                return &entry;
        }
        return nullptr;
    }
    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

//! What a top-level page is built with: the window's organisation and the way to open a detail
//! page on top of it.
struct PageEnvironment
{
    QString org;
    std::function<void(const DetailSelection &)> navigate;
};

//! A top-level page a feature contributes: the sidebar tab it is shown for, and the factory that
//! builds its view (parented to `parent`). A tab nobody registered shows the "not available yet"
//! page.
struct TopLevelPage
{
    WorkloadTab tab = WorkloadTab::Dashboard;
    std::function<QWidget *(const PageEnvironment &, QWidget *parent)> make;
};
using PageRegistry = Registry<TopLevelPage, &TopLevelPage::tab>;

//! A page of the settings window: its tab title and symbol, and the factory of its view.
struct SettingsSection
{
    QString title;
    QString symbol;
    std::function<QWidget *()> make;
};
using SettingsSectionRegistry = Registry<SettingsSection, &SettingsSection::title>;
