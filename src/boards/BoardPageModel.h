#pragma once

#include "boards/BoardLayout.h"
#include "boards/BoardModel.h"
#include "foundation/KeyedListModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class ProjectStore;

//! One row of a board's list: a group's heading or one item under it.
struct BoardPageRow
{
    enum class Kind : quint8 { Heading, Item };

    Kind kind = Kind::Item;
    //! Unique in the list: the group path for a heading, the item's id (after its group path in a
    //! board's columns) for an item.
    QString rowKey;
    QString title;
    //! A heading's count of items; an item's "acme/api#12 · Status: Todo · Priority: High".
    QString detail;
    //! A heading's option colour, or an item's state colour; invalid for none.
    QColor color;
    //! The board item's id; empty for a heading.
    QString itemID;

    const QString &key() const { return rowKey; }
    friend bool operator==(const BoardPageRow &, const BoardPageRow &) = default;
};

//! One board of an organisation as its page shows it: the state of the page (the saved view applied,
//! the filter typed and the query applied, the layout, grouping, columns and sort), what it shows
//! for the store's state (the board, "Loading project", or the failure with "Try Again"; the items,
//! "Loading items", or why they could not be read), the header's texts and menus, and the rows of
//! the items arranged as the layout says. The arrangement is worked out once per change of the
//! board's cache or of the layout's choices. Nothing of it is stored: a page made again starts
//! from the board's first saved view. Main thread only.
class BoardPageModel final : public KeyedListModel<BoardPageRow>
{
    Q_OBJECT

public:
    enum class Mode : quint8 { Table, Board, Insights };
    enum class Content : quint8 { Board, Failed, LoadingProject };
    enum class Items : quint8 { Shown, Loading, Failed };

    //! A row of a field menu or of the sort menu: its text, whether it is the current choice, and
    //! the field it chooses (none: "None" or "Board order").
    struct MenuRow
    {
        QString text;
        bool checked = false;
        std::optional<QString> field;
        friend bool operator==(const MenuRow &, const MenuRow &) = default;
    };

    BoardPageModel(ProjectStore &store, QString org, qint64 number, QObject *parent = nullptr);
    ~BoardPageModel() override;

    const QString &org() const { return m_org; }
    qint64 number() const { return m_number; }

    // --- The page's state -----------------------------------------------------------------------

    const std::optional<QString> &viewID() const { return m_viewID; }
    const QString &filter() const { return m_filter; }
    const QString &appliedFilter() const { return m_appliedFilter; }
    Mode mode() const { return m_mode; }
    const std::optional<QString> &groupBy() const { return m_groupBy; }
    const std::optional<QString> &columnBy() const { return m_columnBy; }
    const QList<BoardView::Sort> &sortBy() const { return m_sortBy; }

    //! Applies a saved view: its filter (loaded), layout (a roadmap as a table), grouping, columns
    //! ("Status" for a board without any) and sort keys.
    void select(const BoardView &view);
    //! The text in the filter field, as typed.
    void setFilter(const QString &text);
    //! Applies the typed filter without the spaces and tabs at its ends; a new query loads.
    void submitFilter();
    //! Back to the current view's own filter.
    void resetFilter();
    void setMode(Mode mode);
    void setGroupBy(const std::optional<QString> &field);
    void setColumnBy(const std::optional<QString> &field);
    //! The sort menu's choice: the field heading the sort flips its direction, another field sorts
    //! ascending by it, none is the board's order.
    void chooseSort(const std::optional<QString> &field);

    // --- What the store holds -------------------------------------------------------------------

    Content content() const;
    //! The failure's sentence, under "Couldn't load the project" or in place of the items.
    QString errorText() const;
    Items itemsState() const;
    const Board *board() const;
    //! The items of the applied query as fetched; null while they are not cached.
    const BoardItems *items() const;
    bool isLoading() const;
    const BoardView *currentView() const;
    //! The store's version of what it holds: what the page shows changes only with it.
    quint64 revision() const;

    // --- The header -----------------------------------------------------------------------------

    //! "12 items" while the applied query's items are cached; empty otherwise.
    QString countText() const;
    //! What a partial list says above it; empty for a whole one.
    QString partialText() const;
    //! The board on GitHub, at the current view when there is one.
    QUrl webUrl() const;
    bool showsReset() const;
    //! The names the group and sort menus offer, and the column menu's, in board order.
    QStringList groupFields() const;
    QStringList columnFields() const;
    //! "Group: None", "Columns: Status".
    static QString menuTitle(const QString &title, const std::optional<QString> &choice);
    QString groupMenuTitle() const;
    QString columnMenuTitle() const;
    QList<MenuRow> groupMenu() const;
    QList<MenuRow> columnMenu() const;
    //! "Sort: Board order", "Sort: Priority ↑".
    QString sortMenuTitle() const;
    QList<MenuRow> sortMenu() const;

    // --- Loading --------------------------------------------------------------------------------

    //! The page came into view: the load of the applied query starts.
    void start();
    //! "Try Again": loads again even what is fresh; selects no view afterwards.
    void retry();

    // --- The arrangement ------------------------------------------------------------------------

    //! The items in the order shown: by the sort keys, or as the board returned them.
    const QList<const BoardItem *> &sortedItems() const;
    //! The table's groups, or the board's swimlanes (one group named "" when ungrouped).
    const QList<boardlayout::Group> &groups() const;
    //! In the board layout, the columns of each swimlane, empty options included.
    const QList<QList<boardlayout::Group>> &columns() const;
    //! The item of a row; null for a heading or an item no longer cached.
    const BoardItem *itemAt(const QModelIndex &index) const;
    //! What opening the row's item opens; none for a heading, a draft or a redacted item.
    std::optional<boardlayout::ItemReference> referenceAt(const QModelIndex &index) const;
    //! How many arrangements have been worked out: one per new combination of the board's version,
    //! the applied query and the layout's choices; going back to a recent one reuses it.
    quint64 arrangementsMade() const { return m_arrangementsMade; }
    //! Whether the page's own list of rows is kept; a page whose layouts are all drawn elsewhere
    //! keeps none, and its changes cost no rows.
    void setKeepsRows(bool keeps);
    bool keepsRows() const { return m_keepsRows; }
    //! Lets go of the arrangements made (the page is out of sight); they are made again when read.
    void release();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    //! Anything the page shows may read differently.
    void changed();

private:
    struct Arrangement;
    struct Arrangements;

    void setAppliedFilter(QString query);
    void load();
    void storeChanged();
    void arrange() const;
    void rebuildRows();
    void announce();

    ProjectStore &m_store;
    QString m_org;
    qint64 m_number = 0;
    std::optional<QString> m_viewID;
    QString m_filter;
    QString m_appliedFilter;
    Mode m_mode = Mode::Table;
    std::optional<QString> m_groupBy;
    std::optional<QString> m_columnBy;
    QList<BoardView::Sort> m_sortBy;
    bool m_started = false;
    bool m_keepsRows = true;
    //! Tells the latest load from one whose query is no longer applied.
    quint64 m_loads = 0;
    //! Those of the store's current revision; the one shown.
    mutable std::unique_ptr<Arrangements> m_arrangements;
    mutable const Arrangement *m_arrangement = nullptr;
    mutable quint64 m_arrangementsMade = 0;
};
