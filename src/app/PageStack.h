#pragma once

#include "app/Navigation.h"
#include "app/PageStackModel.h"
#include "app/PageTitles.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
struct OrgSnapshot;

//! The detail side of a main window: the root page of the sidebar's selection or, above it, the
//! last of the pages opened on top, with the breadcrumb bar and the back button; and drawers that
//! slide in from the trailing edge for pull requests, issues and harness documents. Escape closes
//! the top drawer, then the last page.
//!
//! It draws what its model holds and what it was last handed; it looks nothing up by itself, so a
//! repaint costs no work on the organisation's data.
class PageStack final : public QWidget
{
    Q_OBJECT

public:
    using RootPage = std::function<QWidget *(QWidget *parent)>;

    PageStack(QString org, QWidget *parent = nullptr);

    const QString &org() const { return m_org; }
    PageStackModel &model() { return m_model; }
    const PageStackModel &model() const { return m_model; }

    //! What the pages show: the snapshot (null while none; it must stay valid until the next
    //! call), the titles and the root page's title and content.
    void setData(const OrgSnapshot *snapshot, PageTitles titles, QString rootTitle, RootPage rootPage);
    //! The window's sidebar selection, sent along when a page is opened elsewhere.
    void setSidebar(SidebarItem sidebar) { m_sidebar = std::move(sidebar); }
    //! How "Open in Window" reaches a new window; without it the button is not offered.
    void setOpenElsewhere(std::optional<OpenElsewhereAction> action);

    //! The title the back button goes back to.
    QString backTitle() const;
    //! The back button's help: "Back to … (Ctrl+[)", with the shortcut as this platform writes it.
    QString backHelp() const;
    //! The breadcrumb bar's entries, the root first; empty at the root.
    QStringList breadcrumbs() const;
    //! The page on screen under the drawers.
    QWidget *currentPage() const { return m_page; }
    //! The drawn drawer panels, bottom first (at most four).
    QList<QWidget *> drawerPanels() const;
    QToolButton *backButton() const { return m_back; }

Q_SIGNALS:
    //! The path changed (the window keeps it and retitles).
    void pathChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void modelChanged();
    void render();
    void renderBar();
    void renderDrawers();
    void layoutDrawers();
    QWidget *makeDrawer(int index);

    QString m_org;
    PageStackModel m_model;
    QList<DetailSelection> m_shownPath;
    const OrgSnapshot *m_snapshot = nullptr;
    PageTitles m_titles;
    QString m_rootTitle;
    RootPage m_rootPage;
    SidebarItem m_sidebar;
    std::optional<OpenElsewhereAction> m_openElsewhere;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_bar = nullptr;
    QToolButton *m_back = nullptr;
    QHBoxLayout *m_crumbs = nullptr;
    QWidget *m_divider = nullptr;
    QPointer<QWidget> m_page;
    QWidget *m_drawerLayer = nullptr;
    QList<QWidget *> m_panels;
};
