#pragma once

#include "shell/Navigation.h"
#include "shell/PageTitleSources.h"
#include "shell/Registries.h"
#include "shell/SidebarCounts.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SidebarRowSource;

//! What features plug into: the registries of pages, detail pages, issue lists and settings
//! sections, the place the next main window opens at, and the objects the composition root made
//! for the program's life (the stores), found by their type. A feature is handed the shell when it
//! registers; it never sees the composition root.
class Shell final
{
public:
    Shell() = default;
    ~Shell()
    {
        // Made last, gone first: an object adopted later may hold one adopted before it.
        while (!m_adopted.empty())
            m_adopted.pop_back();
    }
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    //! Keeps `object` (a feature's store) for the shell's life and provides it by its type.
    template<typename T>
    T &adopt(std::unique_ptr<T> object)
    {
        T &kept = *object;
        m_adopted.push_back(std::shared_ptr<void>(std::move(object)));
        provide(kept);
        return kept;
    }

    //! Makes `object` findable by its type for the shell's life; the caller keeps it alive.
    template<typename T>
    void provide(T &object)
    {
        m_objects.insert(keyOf<T>(), &object);
    }
    //! The object of type `T` provided before; null when none was.
    template<typename T>
    T *find() const
    {
        return static_cast<T *>(m_objects.value(keyOf<T>()));
    }
    //! The object of type `T`; asking for one nobody provided is a programming error.
    template<typename T>
    T &get() const
    {
        T *object = find<T>();
        Q_ASSERT_X(object, "Shell", "an object was asked for before it was provided");
        return *object;
    }

    PageRegistry &pages() { return m_pages; }
    const PageRegistry &pages() const { return m_pages; }
    IssueListRegistry &issueListPages() { return m_issueListPages; }
    const IssueListRegistry &issueListPages() const { return m_issueListPages; }
    DetailPageRegistry &detailPages() { return m_detailPages; }
    const DetailPageRegistry &detailPages() const { return m_detailPages; }
    SettingsSectionRegistry &settingsSections() { return m_settingsSections; }
    const SettingsSectionRegistry &settingsSections() const { return m_settingsSections; }
    //! The counts of the pages' sidebar rows.
    SidebarCounts &sidebarCounts() { return m_sidebarCounts; }
    const SidebarCounts &sidebarCounts() const { return m_sidebarCounts; }
    //! What features add to the titles of opened pages.
    PageTitleSources &pageTitleSources() { return m_pageTitleSources; }
    const PageTitleSources &pageTitleSources() const { return m_pageTitleSources; }
    //! The place the next main window opens at.
    PendingNavigation &pendingNavigation() { return m_pendingNavigation; }
    //! The rows a feature adds to the sidebar's Agents section (the sessions'); null: none. The
    //! feature owns it for the shell's life.
    SidebarRowSource *sidebarRows() const { return m_sidebarRows; }
    void setSidebarRows(SidebarRowSource *source) { m_sidebarRows = source; }

private:
    // One address per type in the whole program: an inline function's static.
    template<typename T>
    static const void *keyOf()
    {
        static const char key = 0;
        return &key;
    }

    QHash<const void *, void *> m_objects;
    std::vector<std::shared_ptr<void>> m_adopted;
    SidebarCounts m_sidebarCounts;
    PageTitleSources m_pageTitleSources;
    PageRegistry m_pages;
    IssueListRegistry m_issueListPages;
    DetailPageRegistry m_detailPages;
    SettingsSectionRegistry m_settingsSections;
    PendingNavigation m_pendingNavigation;
    SidebarRowSource *m_sidebarRows = nullptr;
};
