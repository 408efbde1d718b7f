#pragma once

// The pages a window's sidebar leads to, for the tests that visit each in turn.

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "app/OrgSidebar.h"
#include "platform/WindowState.h"
#include "shell/Navigation.h"
#include "shell/SidebarRow.h"
#include "storage/SyncActivity.h"

#include <gtest/gtest.h>

#include <QList>
#include <QTest>

#include <functional>

//! The sidebar rows of `frame` that show a page, in order, nested rows included; one person's
//! row and one repository's stand for the rest of their kind (each kind is one page).
inline QList<SidebarRow> pageRows(const MainFrame &frame)
{
    QList<SidebarRow> rows;
    int people = 0;
    int repositories = 0;
    const std::function<void(const QList<SidebarRow> &)> flatten = [&](const QList<SidebarRow> &level) {
        for (const SidebarRow &row : level) {
            const bool page = row.tag && row.action.isEmpty() && row.kind != SidebarRow::Kind::Section
                              && row.kind != SidebarRow::Kind::TeamLabel && row.kind != SidebarRow::Kind::Error
                              && !(row.kind == SidebarRow::Kind::Person && ++people > 1)
                              && !(row.menu == SidebarRow::Menu::Repository && ++repositories > 1);
            if (page)
                rows.append(row);
            flatten(row.children);
        }
    };
    flatten(frame.sidebar()->rows());
    return rows;
}

//! A main window of `org` with its own navigation and window id, as every window has (pages keep
//! their choices under it).
struct WalkWindow
{
    WalkWindow(AppContext &context, const QString &org)
        : navigation(org)
        , frame(context, navigation, nullptr, WindowState::newWindowId(context.preferences()))
    {
    }

    WindowNavigation navigation;
    MainFrame frame;
};

//! Shows `frame` as the page walk's window (1280x800: the demo world's lists run past it) and
//! waits for `org`'s sync to end.
inline void showAsWalkWindow(MainFrame &frame, AppContext &context, const QString &org)
{
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !context.activity().isSyncing(org); }, 60000));
}
