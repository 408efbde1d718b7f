#pragma once

#include "boards/BulkWriteSheet.h"
#include "boards/FieldWrites.h"
#include "fieldviews/views/FieldFillInSheet.h"
#include "fieldviews/views/FieldLayoutViews.h"
#include "fieldviews/views/FieldOutline.h"
#include "fieldviews/views/FieldViewEditor.h"
#include "issues/IssueReference.h"
#include "issues/IssueViews.h"
#include "fieldviews/FieldViewIndex.h"
#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewPageRules.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeptPaintMenu;
class QPainterPath;
class QRectF;
class AuthStore;
class AvatarCache;
class DetailStore;
struct FieldViewServices;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class ProjectStore;
class QAbstractItemView;
class QPoint;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class UnreadableTeamFilesNotice;
class Shell;
struct Board;

namespace fieldviewpage {
//! The inspector panel's outline in `rect`: continuous corners of 12 on the leading side, square
//! on the trailing side where it meets the page's edge.
QPainterPath inspectorShape(const QRectF &rect);
} // namespace fieldviewpage

//! The page of one saved field view: its toolbar, the search, the layout (the outline), the
//! selection bar with its set-field menu, and the view editor and write sheets. It keeps only
//! what is local to this page (the selection, the open groups, the search); the view is read from
//! the organisation's settings, the issues from the issue store and the board from the project
//! store's cache, and the page is drawn again when any of them changes.
class FieldViewPage final : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        ProjectStore &projects;
        HarnessStore &harness;
        AuthStore &auth;
        OrgStore &orgs;
        Preferences &preferences;
        QString org;
        QUuid id;
        QString windowId;
        //! Opens one issue (the page stack's issue page); unset where the window has none.
        std::function<void(const IssueRecord &)> openIssue;
        //! Makes the inspector's panel for an issue; unset: an issue opens with openIssue.
        std::function<QWidget *(const IssueReference &, const IssueViews::SheetActions &, QWidget *)> makeInspector = {};
        //! The people's pictures; none: circles with initials.
        AvatarCache *avatars = nullptr;
        //! What other features lend the page (the board fields editor); none: not offered.
        const FieldViewServices *services = nullptr;
        //! Where the fill-in's issue bodies come from; none: no body.
        DetailStore *details = nullptr;
        //! Opens an issue in a window of its own (several opened at once); unset: not offered.
        std::function<void(const IssueRecord &)> openWindow = {};
    };

    explicit FieldViewPage(Inputs inputs, QWidget *parent = nullptr);
    ~FieldViewPage() override;

    //! "missing" (the view was deleted), "ungrouped", "outline", "columns" (a grid with one
    //! grouping), "grid", "board", "table" or "aging".
    QString state() const;
    //! The view as last drawn; none when it is missing.
    const std::optional<FieldView> &view() const { return m_view; }
    //! The view's issues after the search, in the view's order.
    const QList<IssueRecord> &pageIssues() const { return m_pageIssues; }
    //! The page issues in the order the layout shows them.
    QList<IssueRecord> orderedIssues() const;

    FieldOutlineModel &outline() const { return *m_model; }
    QTreeView *outlineView() const { return m_tree; }
    //! "It was deleted." under "No such view"; hidden while the views did not read, which the
    //! notice beside it says instead.
    QLabel *missingText() const { return m_missingText; }
    UnreadableTeamFilesNotice *teamFileNotice() const { return m_teamFile; }
    QLineEdit *searchField() const { return m_search; }
    //! Whether a letter typed into the search waits for its turn to filter the issues.
    bool searchPending() const { return m_searchSoon.isActive(); }
    QString toolbarCount() const;
    QString listHeader() const;
    QString emptyText() const;
    QPushButton *expandButton() const { return m_expandAll; }
    QComboBox *measurePicker() const { return m_measure; }
    QToolButton *layoutButton(FieldViewLayout layout) const;
    QPushButton *editViewButton() const { return m_editView; }
    //! The toolbar's "Sort" and "Fields" menus. Each menu is made as it opens, or here.
    QToolButton *sortButton();
    QToolButton *fieldsButton();
    //! The filter bar's chips: one per quick key, then one per other filter; and "Clear All". A
    //! quick chip's menu is made as it opens, or here.
    QList<QToolButton *> quickChips();
    QList<QWidget *> otherChips() const { return m_otherChips; }
    QPushButton *clearAllButton() const { return m_clearAll; }

    //! The grid: a row per value of the first grouping, a column per value of the second, each
    //! cell its number of issues, then the totals.
    FieldGridModel *gridModel() const { return m_gridModel; }
    QTreeView *gridView() const { return m_grid; }
    //! The board, table and aging layouts as last drawn.
    FieldBoardView *boardView() const { return m_boardView; }
    FieldTableView *tableView() const { return m_tableView; }
    FieldAgingView *agingView() const { return m_agingView; }
    //! "Board Fields": shown for a view with a board when the editor is offered.
    QPushButton *boardFieldsButton() const { return m_boardFields; }
    //! What the page hands its layouts.
    FieldActions layoutActions();
    //! Picks a cell, or drops the pick when it is the picked one.
    void pickCell(int row, int column);
    bool hasPickedCell() const { return m_cell.has_value(); }
    //! The grid's prompt for its columns: its description and the "Columns" menu.
    QString columnsDescription() const;
    QToolButton *columnsButton() const { return m_columns; }

    const QSet<QString> &selected() const { return m_selected; }
    void setSelected(QSet<QString> ids);
    const QSet<QString> &expanded() const { return m_expanded; }
    void setGroupExpanded(const QString &key, bool open);

    //! Whether the selection bar shows, its count text, Select All and the Set Field menu.
    bool showsSelectionBar() const;
    QString selectionCount() const;
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *clearButton() const { return m_clear; }
    QToolButton *setFieldButton() const { return m_setField; }

    //! The context menu of a group row's items; of the list's rows over the selection.
    QMenu *groupMenu(const QModelIndex &group);
    //! The set-field menu over `issues`.
    QMenu *setMenu(const QList<IssueRecord> &issues);
    //! Opens the chosen issues: one in the issue page, several each in its own window.
    void openSelection(const QSet<QString> &ids);

    //! The issue shown in the inspector, or none; showing one, stepping, closing.
    const std::optional<IssueReference> &inspected() const { return m_inspected; }
    void inspect(const IssueRecord &issue);
    void closeInspector();
    //! The inspector's panel and its position ("3 of 12"), none when the issue is not listed.
    QWidget *inspectorPanel() const { return m_panel; }
    std::optional<std::pair<int, int>> inspectorPosition() const;

    //! Stores a changed view in the organisation's settings.
    void save(const FieldView &view);
    //! Stores a change made by the toolbar's menus or the filter chips: they are kept over a
    //! layout switch, so the change keeps the layout the view has now.
    void saveFromBars(FieldView view);
    //! The same for a filter chip's pick: shown on its chip at once, drawn in a turn of its own and
    //! stored once that has painted.
    void pickFromChips(FieldView view);
    void editView();
    FieldViewEditor *editor() const { return m_editor; }
    //! Shows the changes in the write sheet; an empty list does nothing. Closing the sheet after a
    //! write empties the selection; changes from the fill-in go back to it when nothing was written.
    void propose(QList<FieldChange> changes, bool fromFillIn = false);
    //! The toolbar's "Fill In" menu: shown with the view's board cached; made as it opens, or here.
    QToolButton *fillInButton();
    //! Opens the fill-in on a request.
    void startFillIn(FieldFillInRequest request);
    FieldFillInSheet *fillInSheet() const { return m_fillInSheet; }
    BulkWriteSheet *writeSheet() const { return m_sheet; }
    const QList<FieldChange> &writing() const { return m_writing; }
    //! What the sheet's close does: the changes are dropped, and the selection with them (written or
    //! not); from the fill-in, nothing written returns to its walk.
    void writeSheetClosed();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    //! The outline's presses and its Return and Enter; true when the event was used.
    bool outlineEvent(QObject *watched, QEvent *event);

private:
    //! What the view's board and state take in, with each key's values kept: kept while the
    //! history, the workflow, the board and the harness stay, so a filter ticked or a chip's
    //! counts do not work the whole history out again.
    struct KeptScope
    {
        std::optional<qint64> projectNumber;
        FieldViewState state = FieldViewState::open;
        const IssueHistory *history = nullptr;
        quint64 issuesRevision = 0;
        IssueWorkflow workflow;
        const Board *board = nullptr;
        //! What the board defined then: the cache may move the board as it takes in another's.
        std::shared_ptr<const Board> definition;
        std::shared_ptr<const HarnessIndex> harness;
        std::shared_ptr<FieldViewIndex> index;
    };
    //! What the view selects, sorted, before the search: kept while its scope, filters and sort
    //! stay, so a keystroke, a layout switch or an expanded group does not select and sort again.
    struct KeptSelection
    {
        QList<FieldFilter> filters;
        FieldSort sort;
        QList<IssueRecord> issues;
        //! The issues' search keys, made at the first search.
        QStringList searchKeys;
    };
    //! The search alone changed: the chips and menus, which do not read it, stay as they are.
    enum class Redraw
    {
        all,
        search,
    };
    void render(Redraw redraw = Redraw::all);
    //! The kept selection's search keys, made once for it.
    void makeSearchKeys();
    void rebuildInspector();
    //! Inspects the issue `step` places from the inspected one in the layout's order.
    void stepInspector(int step);
    void placeInspector();
    void rebuildSelectionBar();
    //! The toolbar's menus read the view: a change leaves them to be made as they next open, and
    //! sets at once only what shows without opening them (the tooltips, whether Fill In shows).
    void toolbarMenusChanged();
    enum class ToolbarMenu
    {
        sort,
        fields,
        fillIn,
    };
    //! Makes the toolbar's `which` menu from the view, unless it was made since the view changed.
    void fillToolbarMenu(ToolbarMenu which);
    void fillSortMenu(QMenu *menu);
    void fillFieldsMenu(QMenu *menu);
    void fillFillInMenu(QMenu *menu);
    void rebuildGrid(const FieldView &view, FieldContext &context);
    //! The grid as tall as its rows (and a sideways scroll bar) need, up to 360.
    void fitGridHeight();
    FieldAvatars avatars() const;
    void rebuildFilterBar();
    //! Makes the menu of the quick chip at `at` from the view, unless it was made since it changed.
    void fillChipMenu(qsizetype at);
    //! Makes the next stale chip menu, or draws a slice of one made, ahead of its opening.
    void prepareChipMenu();
    KeptPaintMenu *chipMenu(qsizetype at) const;
    //! True while a chip menu is stale or not yet drawn ahead.
    bool chipMenusToPrepare() const;
    //! The quick chips' texts, help and colour for `view`.
    void setChipTexts(const FieldView &view);
    //! The chip menu's "Clear" at its end, which drops the key's filter.
    void addChipClear(QMenu *menu, const FieldKey &key);
    //! Stores the chip's pick not yet stored, if any.
    void storePick();
    QString assigneeName(const QString &login) const;
    void applyExpansion();
    void applySelection();
    const Board *cachedBoard() const;
    //! Starts the aging chart's percentiles for the scope on a worker, once the page is shown.
    void prepareAging();
    void loadBoards();
    void syncIssues();
    void loadHarness();

    Inputs m_in;
    std::optional<FieldView> m_view;
    //! The list's issues: the page's in the outline, the picked cell's in the grid.
    QList<IssueRecord> m_listIssues;
    std::optional<std::pair<FieldValue, FieldValue>> m_cell;
    QList<IssueRecord> m_pageIssues;
    std::optional<KeptScope> m_scope;
    //! Counts the scopes made, so that what was drawn from one knows when it is another.
    quint64 m_scopes = 0;
    //! What the toolbar's menus and the filter chips were last made from: the view but for its
    //! layout, which none of them reads, so a layout switch keeps them as they are.
    struct BarsDrawn
    {
        FieldView view;
        quint64 scope = 0;
        QString search;
        std::optional<QString> viewer;
        quint64 snapshotRevision = 0;
        friend bool operator==(const BarsDrawn &, const BarsDrawn &) = default;
    };
    std::optional<BarsDrawn> m_barsDrawn;
    //! A chip's pick drawn but not yet stored, and whether its storing is on its way.
    std::optional<FieldView> m_picked;
    //! Timers rather than queued calls: a call queued now runs with the paint the key left, and
    //! what it draws is painted with it; a timer fires in a turn of its own. The store's fires
    //! after the turn that paints the pick.
    QTimer m_drawPickSoon;
    QTimer m_storePickSoon;
    QTimer m_searchKeysSoon;
    //! A letter typed over a board on screen: the board follows in the next turn.
    QTimer m_searchSoon;
    //! Once the page has been still a moment, the quick chips' menus a change left stale are made
    //! and laid out, one a turn, so that a click on a chip only shows its menu.
    QTimer m_chipMenusSoon;
    //! How long the page is to be still, in ms, before the chips' menus are made: past the turns
    //! that draw and store a pick, and a run of keys or picks.
    static constexpr int chipMenusQuiet = 150;
    //! Entries of a chip menu drawn ahead a turn.
    static constexpr int chipMenuEntriesPerTurn = 25;
    //! Set from a key's edit of the search until the change it makes arrives.
    bool m_searchTyped = false;
    std::optional<KeptSelection> m_kept;
    QList<FieldGroup> m_groups;
    QSet<QString> m_selected;
    QSet<QString> m_expanded;
    QList<FieldChange> m_writing;
    bool m_applying = false;
    bool m_started = false;
    bool m_relayoutPending = false;
    std::optional<std::optional<qint64>> m_boardTaskKey;

    QStackedWidget *m_stack = nullptr;
    QStackedWidget *m_area = nullptr;
    QButtonGroup *m_layouts = nullptr;
    QComboBox *m_measure = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_editView = nullptr;
    QToolButton *m_sort = nullptr;
    QToolButton *m_fields = nullptr;
    QLineEdit *m_search = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QList<QToolButton *> m_quickChips;
    QList<QWidget *> m_otherChips;
    //! The filters the other chips were made for; which quick chips' menus are to be made again.
    std::optional<QList<FieldFilter>> m_otherChipsDrawn;
    QList<bool> m_staleChipMenus;
    //! The toolbar's menus to be made again, by ToolbarMenu.
    std::array<bool, 3> m_staleToolbarMenus{true, true, true};
    //! Each quick chip's entries as last filled: what each stands for, so that a menu filled again
    //! with the same entries sets their texts and ticks rather than make its actions anew.
    struct ChipEntry
    {
        enum class Kind { value, separator } kind = Kind::value;
        std::optional<QString> name;
        friend bool operator==(const ChipEntry &, const ChipEntry &) = default;
    };
    QList<QList<ChipEntry>> m_chipEntries;
    QPushButton *m_clearAll = nullptr;
    QLabel *m_header = nullptr;
    QPushButton *m_expandAll = nullptr;
    QLabel *m_empty = nullptr;
    FieldOutlineModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QLabel *m_missingText = nullptr;
    UnreadableTeamFilesNotice *m_teamFile = nullptr;
    //! The last press on the outline's rows: the row's issue, when, and the selection before it.
    //! A double-click's first press leaves only its row selected; what it opens is what was.
    struct OutlinePress
    {
        QString id;
        quint64 at = 0;
        QSet<QString> selected;
        //! A double-click opened the selection; the release that ends it leaves it selected.
        bool opened = false;
    };
    OutlinePress m_press;
    QWidget *m_bar = nullptr;
    QLabel *m_barCount = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
    QToolButton *m_setField = nullptr;
    QStackedWidget *m_layoutArea = nullptr;
    FieldBoardView *m_boardView = nullptr;
    FieldTableView *m_tableView = nullptr;
    FieldAgingView *m_agingView = nullptr;
    QPushButton *m_boardFields = nullptr;
    QTreeView *m_grid = nullptr;
    FieldGridModel *m_gridModel = nullptr;
    QWidget *m_gridPart = nullptr;
    QWidget *m_pickCell = nullptr;
    QWidget *m_listPart = nullptr;
    QLabel *m_columnsText = nullptr;
    QToolButton *m_columns = nullptr;
    QPointer<FieldViewEditor> m_editor;
    QPointer<BulkWriteSheet> m_sheet;
    bool m_sheetFromFillIn = false;
    std::optional<IssueReference> m_inspected;
    QWidget *m_backdrop = nullptr;
    QPointer<QWidget> m_panel;
    //! The panel's frame: its background, border and shadow; slides in from the trailing edge.
    QPointer<QWidget> m_inspectorFrame;
    //! What the shown panel was made with: the issue, its place and signals, whether it has a
    //! previous and a next, wide.
    struct InspectorShape
    {
        QString id;
        std::optional<IssueViews::SheetActions::Position> position;
        std::optional<IssueSignals> signals;
        bool previous = false;
        bool next = false;
        bool wide = false;
        friend bool operator==(const InspectorShape &, const InspectorShape &) = default;
    };
    InspectorShape m_inspectorShape;
    QToolButton *m_fillIn = nullptr;
    QPointer<FieldFillInSheet> m_fillInSheet;
};
