#pragma once

#include <QHash>

#include "shell/DetailSelection.h"
#include "boards/BoardPageModel.h"
#include "ui/RowList.h"

#include <QWidget>

class QMenu;

#include <functional>
#include <optional>

class ProjectStore;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Spinner;

namespace kit {
class Label;
class LinkButton;
}

//! A row of a board's list: a group's heading (its name in the option's colour, then its count) or
//! an item (title, then repository and number with the view's visible fields).
class BoardRowDelegate final : public RowDelegate
{
    Q_OBJECT

public:
    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override;
    //! A board lists thousands of rows: a row's size follows from its kind alone (a heading's one
    //! line, an item's two), worked out once per font; its width is the list's. No row's text is
    //! laid out to size it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    mutable std::optional<QFont> m_sizedFor;
    mutable QSize m_oneLine;
    mutable QSize m_twoLines;
};

//! What opening a board item opens: the page of an issue or pull request by reference; none for a
//! draft, a redacted item, or one without its content id, number, repository or address.
std::optional<DetailSelection> boardItemSelection(const BoardItem &item, const QString &org);

//! A layout of the page's items drawn by another module (the board tools' table, columns and
//! insights), shown in place of the page's own list while its mode is chosen.
class BoardLayoutPane : public QWidget
{
public:
    using QWidget::QWidget;
    //! Draws the page's current arrangement (called on every change of the page).
    virtual void showPage(const BoardPageModel &model) = 0;

    //! Fills an item's context menu (opening it in a new tab or window).
    using ItemMenu = std::function<void(QMenu &menu, const BoardItem &item)>;
    void setItemMenu(ItemMenu menu) { m_itemMenu = std::move(menu); }
    const ItemMenu &itemMenu() const { return m_itemMenu; }

private:
    ItemMenu m_itemMenu;
};

//! Makes the pane of a layout for a page of `org` in window `windowId`, with what a click on an
//! item does; null keeps the page's own list for that layout.
using BoardLayoutPanes = std::function<BoardLayoutPane *(BoardPageModel::Mode mode, const QString &org, const QString &windowId,
                                                         std::function<void(const BoardItem &)> open, QWidget *parent)>;

//! One board of an organisation: its title, item count and link, its saved views as tabs, the
//! filter in GitHub's own syntax, the layout (table, board columns, insights) with its column,
//! group and sort menus, and the items arranged as chosen. Everything comes from the project
//! store; the page starts the loads. Before the board is cached it shows "Loading project", or the
//! failure with "Try Again"; a cached board whose items could not be read shows why in place of
//! them.
class ProjectBoardView final : public QWidget
{
    Q_OBJECT

public:
    using Navigate = std::function<void(const DetailSelection &)>;
    using OpenUrl = std::function<void(const QUrl &)>;

    ProjectBoardView(ProjectStore &store, AvatarCache &avatars, const QString &org, qint64 number, Navigate navigate,
                     OpenUrl openUrl, QWidget *parent = nullptr);

    BoardPageModel &model() const { return *m_model; }

    enum class Shown : quint8 { LoadingProject, Failed, Board };
    Shown shown() const;
    enum class Area : quint8 { LoadingItems, ItemsFailed, Insights, List };
    Area area() const;
    QString titleText() const;
    QString countText() const;
    QString errorText() const;
    QList<QToolButton *> tabs() const { return m_tabs; }
    QLineEdit *filterField() const { return m_filter; }
    QPushButton *resetButton() const { return m_reset; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QToolButton *groupMenuButton() const { return m_groupMenu; }
    QToolButton *columnMenuButton() const { return m_columnMenu; }
    QToolButton *sortMenuButton() const { return m_sortMenu; }
    QList<QToolButton *> layoutButtons() const { return m_layouts; }
    QListView *list() const { return m_list; }
    //! Opens the row's item as a click does.
    void open(const QModelIndex &index);
    //! Opens a board item: an issue or pull request as a page, else its address in the browser.
    void openItem(const BoardItem &item);
    //! Set once at start-up by the module that draws the layouts.
    static void setLayoutPanes(BoardLayoutPanes panes);
    //! The window the page is in (its window-scoped preferences).
    //! Where an issue or pull request opens when there is no page stack to push it on: its own
    //! window. Unset: its page on GitHub.
    void setOpenWindow(Navigate openWindow) { m_openWindow = std::move(openWindow); }
    void setWindowId(const QString &windowId) { m_windowId = windowId; }
    //! How the layouts' rows and cards offer their item in a new tab or window; unset: they don't.
    void setAddOpenElsewhere(std::function<void(QMenu &menu, const DetailSelection &destination)> add)
    {
        m_addOpenElsewhere = std::move(add);
    }
    //! The pane shown for the current mode; null while the page's own list (or no items) shows.
    BoardLayoutPane *currentPane() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void changed();
    void rebuildTabs();
    void fillMenus();

    BoardPageModel *m_model = nullptr;
    QString m_org;
    Navigate m_navigate;
    Navigate m_openWindow;
    OpenUrl m_openUrl;
    QStackedWidget *m_content = nullptr;
    QStackedWidget *m_area = nullptr;
    kit::Label *m_title = nullptr;
    Spinner *m_spinner = nullptr;
    kit::Label *m_count = nullptr;
    kit::LinkButton *m_link = nullptr;
    QWidget *m_tabRow = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    QList<QToolButton *> m_tabs;
    QStringList m_tabIDs;
    QLineEdit *m_filter = nullptr;
    QPushButton *m_reset = nullptr;
    QList<QToolButton *> m_layouts;
    QToolButton *m_columnMenu = nullptr;
    QToolButton *m_groupMenu = nullptr;
    QToolButton *m_sortMenu = nullptr;
    kit::Label *m_error = nullptr;
    QPushButton *m_tryAgain = nullptr;
    kit::Label *m_itemsError = nullptr;
    QPushButton *m_itemsTryAgain = nullptr;
    kit::Label *m_partial = nullptr;
    RowListView *m_list = nullptr;
    QString m_windowId;
    std::function<void(QMenu &menu, const DetailSelection &destination)> m_addOpenElsewhere;
    QHash<int, BoardLayoutPane *> m_panes;
    bool m_released = false;
};
