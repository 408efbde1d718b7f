#pragma once

#include "app/Navigation.h"

#include <QWidget>

#include <optional>

class AppStores;
class QLabel;
class QMenu;
class SyncFooter;

//! The main view of a signed-in user as far as it is built: a sidebar column whose bottom is the
//! sync footer of the window's organisation, and a page area. The sidebar and the pages come
//! later; until then the page area says which place the window was asked to show.
class MainFrame final : public QWidget
{
    Q_OBJECT

public:
    //! `navigation` is the window's place and must outlive the frame.
    MainFrame(AppStores &stores, const WindowNavigation &navigation, QWidget *parent = nullptr);

    //! The window's open-elsewhere action: the page area's context menu opens the window's place
    //! in a new tab or window with it.
    void setOpenElsewhere(std::optional<OpenElsewhereAction> action) { m_openElsewhere = std::move(action); }
    //! The page area's context menu (the caller owns it).
    QMenu *pageMenu();

    //! Shows the window's place again (after it received a request or switched organisation).
    void render();

    //! The organisation the footer shows: the window's, or the signed-in user's own account.
    QString org() const;
    //! The sync footer, or null while no organisation is known.
    SyncFooter *footer() const { return m_footer; }
    //! The page area's text: what this window shows.
    QString pageText() const;

private:
    AppStores &m_stores;
    const WindowNavigation &m_navigation;
    QWidget *m_sidebar = nullptr;
    SyncFooter *m_footer = nullptr;
    QLabel *m_place = nullptr;
    std::optional<OpenElsewhereAction> m_openElsewhere;
};
