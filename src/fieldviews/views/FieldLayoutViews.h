#pragma once

#include "boards/BoardModel.h"
#include "boards/FieldWrites.h"
#include "fieldviews/FieldLayouts.h"
#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldView.h"
#include "issues/IssueRecords.h"
#include "platform/Theme.h"
#include "ui/CardHeights.h"
#include "ui/EstimatedCardList.h"
#include "ui/PageScrollArea.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QHeaderView>
#include <QFont>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;

class AvatarCache;
class ChartView;
class FieldOutlineModel;
class Preferences;
class QLabel;
class QMenu;
class QTreeView;

//! The page's callbacks handed to its layouts: show an issue, the context menu of some issues
//! (the caller owns the menu), and changes to confirm in the write sheet.
struct FieldActions
{
    std::function<void(const IssueRecord &)> open;
    std::function<QMenu *(const QList<IssueRecord> &)> setMenu;
    std::function<void(QList<FieldChange>)> propose;
};

//! Where the layouts' avatars come from: pictures by address (none: circles with initials) and
//! the address of a login's picture.
struct FieldAvatars
{
    AvatarCache *cache = nullptr;
    std::function<QUrl(const QString &login)> address;
};

//! The status colours of the field views.
QColor statusColor(StatusTone tone);

namespace fieldlayoutviews {

//! What an empty value reads as.
extern const QString noValueText;
//! `colour` with its alpha scaled by `alpha`.
QColor withAlpha(QColor colour, double alpha);
//! The theme's font of `style`, in its own weight or in `weight`.
QFont styled(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
//! The first `lines` lines of `text` wrapped to `width`, the last cut with "…" when more follow.
QStringList wrapped(const QString &text, const QFont &font, int width, int lines);
//! Up to four faces from the trailing edge of `area`, each overlapping the one before by a third.
void paintAvatars(QPainter *painter, const QRectF &area, const QStringList &logins, double size, const FieldAvatars &avatars);
//! The colour of an issue row's title in `state`: white on a focused selection, else primary.
QColor titleColor(QStyle::State state);
//! How wide the faces of `people` are at `size`.
double avatarsWidth(qsizetype people, double size);

} // namespace fieldlayoutviews

//! What a card or row of one issue shows, worked out once when the list is filled.
struct FieldCardData
{
    IssueRecord issue;
    IssueSignals signals;
    QString reference; //!< "web#12"
    QString flagsHelp;
    //! The chips: their texts (empty for a symbol chip), help texts, dot colours and symbols.
    QStringList chips;
    QStringList chipHelp;
    QList<QColor> chipColors;
    QStringList chipSymbols;
};

//! The cards of one board cell. A cell of thousands is laid out from the heights of a few cards
//! spread over it; the others are measured as they come into sight.
class FieldCardModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { IssueIdRole = Qt::UserRole + 1 };

    explicit FieldCardModel(QObject *parent = nullptr);

    void setCards(QList<FieldCardData> cards);
    //! `count` cards, each made by `make` the first time it is asked for: a cell of thousands
    //! works out only the cards that are drawn, measured or clicked.
    void setCards(qsizetype count, std::function<FieldCardData(qsizetype row)> make);
    const FieldCardData &card(int row) const;
    //! How many cards have been worked out since the last setCards().
    qsizetype made() const { return m_made; }
    //! The card's height at `width` as `measure` gives it, measured once per card and width: a
    //! cell is sized to its cards and its list lays them out again, each asking the same.
    int cardHeight(int row, int width, const std::function<int()> &measure) const;
    //! The height the card is laid out at: its own once measured at `width`, else the mean of a
    //! sample of the cell's cards, which `measure` measures.
    int layoutHeight(int row, int width, const CardHeights::Measure &measure) const;
    //! Lays the cards not yet measured at `width` out at `estimate`, a sample's mean over the board.
    void setEstimate(int width, int estimate) { m_heights.setEstimate(width, estimate); }
    bool isMeasured(int row, int width) const { return m_heights.isMeasured(row, width); }
    //! How many cards are measured at the width last asked.
    qsizetype measured() const { return m_heights.measured(); }
    //! While set, the sizes the delegate gives are the layout heights (the cell is laying out).
    void setEstimating(bool estimating) { m_estimating = estimating; }
    bool isEstimating() const { return m_estimating; }
    //! Counts the changes of the cards, so that what was worked out from them knows it is stale.
    quint64 generation() const { return m_generation; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    //! The dragged cards' issue ids as plain text, one a line.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    mutable QList<std::optional<FieldCardData>> m_cards;
    std::function<FieldCardData(qsizetype row)> m_make;
    mutable qsizetype m_made = 0;
    mutable CardHeights m_heights;
    quint64 m_generation = 0;
    bool m_estimating = false;
};

class FieldCardLayouts;

//! Paints one issue's card: its title (three lines at most), its repository and number with the
//! attention mark, its chips, and its time in status, time in progress and assignees.
class FieldCardDelegate final : public QStyledItemDelegate
{
public:
    //! Cards laid out are kept in `layouts`, which the cells of one board share; none: its own.
    FieldCardDelegate(FieldAvatars avatars, QObject *parent = nullptr, std::shared_ptr<FieldCardLayouts> layouts = {});

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    //! The card's parts as laid out in `rect`, for painting and for tooltips.
    struct Parts;
    static Parts layOut(const FieldCardData &card, const QRect &rect);
    //! Lays out the texts of `parts` for painting, once.
    static void prepareTexts(Parts &parts, const FieldCardData &card);
    //! The time row's fonts: the time in status (its pill's, semibold) and in progress, both in
    //! the small caption size with digits of one width, so that durations on cards line up.
    static QFont statusFont();
    static QFont progressFont();

private:
    FieldAvatars m_avatars;
    std::shared_ptr<FieldCardLayouts> m_layouts;
};

//! Each card's parts as laid out at a width, kept per card until what it shows changes: a
//! repaint, a refill after a keystroke or a chip, and a card's measuring read them rather than
//! wrap its title again.
class FieldCardLayouts
{
public:
    //! The card's parts at `width` from the top left.
    const FieldCardDelegate::Parts &parts(const FieldCardData &card, int width);
    //! What a card's picture is drawn from beside its parts: whether it is selected, the screen's
    //! pixel ratio and the faces' pictures as loaded (0: none yet).
    struct Dressing
    {
        bool selected = false;
        qreal ratio = 1;
        QList<qint64> faces;
        friend bool operator==(const Dressing &, const Dressing &) = default;
    };
    //! The card drawn at `width` as `draw` draws it at the top left, kept while what it shows
    //! stays: a board drawn again (a pick and its undo, a scroll back) copies its cards rather
    //! than lay their texts and shapes on again. The pictures of the cards drawn last are kept,
    //! up to 16 MB (about 150 cards; two boards in sight).
    const QPixmap &picture(const FieldCardData &card, int width, const Dressing &dressing,
                           const std::function<void(QPainter *, const FieldCardDelegate::Parts &)> &draw);
    //! How many times a card was drawn into its picture.
    qsizetype drawn() const { return m_drawn; }
    //! The same with its texts laid out for painting, which a card only measured goes without.
    const FieldCardDelegate::Parts &paintedParts(const FieldCardData &card, int width);
    //! The card's height as laid out at `width`.
    double height(const FieldCardData &card, int width);
    //! How many times a card was laid out.
    qsizetype laidOut() const { return m_laidOut; }

private:
    //! What a card's parts are laid out from.
    struct Look
    {
        QString title;
        QString reference;
        IssueSignals signals;
        QStringList chips;
        QStringList chipSymbols;
        qsizetype assignees = 0;
        int width = 0;
        friend bool operator==(const Look &, const Look &) = default;
    };
    static Look lookOf(const FieldCardData &card, int width);
    struct Kept
    {
        Look look;
        std::shared_ptr<FieldCardDelegate::Parts> parts;
    };
    QHash<QString, Kept> m_kept;
    qsizetype m_laidOut = 0;
    //! A card's picture and what it was drawn from: the parts it was drawn with (a new look lays
    //! out new parts), the dots' colours and faces, the dressing and the theme's colours then.
    struct Picture
    {
        std::shared_ptr<const FieldCardDelegate::Parts> parts;
        QList<QColor> chipColors;
        QStringList assignees;
        Dressing dressing;
        QList<QRgb> theme;
        QPixmap pixmap;
    };
    //! Counted in kilobytes.
    static constexpr qsizetype kPicturesKept = 16 * 1024;
    QCache<QString, Picture> m_pictures{kPicturesKept};
    QPixmap m_unkept;
    qsizetype m_drawn = 0;
};

//! One cell of the board: its cards, which drag out as their issue ids, and which takes dropped ids.
class FieldBoardCell final : public EstimatedCardList
{
    Q_OBJECT

public:
    //! How wide a cell is, and how wide its cards are inside its margins and spacing.
    static constexpr int kWidth = 270;
    static constexpr int kCardWidth = kWidth - 16;

    FieldBoardCell(QString key, QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }
    FieldCardModel &cards() const { return *m_cards; }
    //! Sized to its cards (no scrolling of its own), at least 40 points high: those not yet
    //! measured at the height of a sample's mean.
    void fitToCards();

    std::function<void(const QString &key, bool entered)> onHover;
    std::function<void(const QStringList &texts)> onDrop;
    //! Around a drag of its cards, which runs an event loop of its own.
    std::function<void(bool started)> onDrag;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    //! Measures the cards coming into sight before they are painted.
    void paintEvent(QPaintEvent *event) override;
    bool isEstimating() const override { return m_cards->isEstimating(); }
    void setEstimating(bool estimating) const override { m_cards->setEstimating(estimating); }
    bool isMeasured(int row) const override { return m_cards->isMeasured(row, kCardWidth); }
    int fittedHeight() override;

private:
    QString m_key;
    FieldCardModel *m_cards;
    bool m_highlighted = false;
};

//! The board layout: a column per value of the view's first key (every option of a single-select
//! board field), a lane per value of its second, and the cards of each cell; a drop proposes the
//! field changes behind the cell. A lane's header and cells are made as it comes near sight: until
//! then it stands in the board at the height its cards are estimated at, so a board of hundreds
//! of lanes makes the few the window shows.
class FieldBoardView final : public PageScrollArea
{
    Q_OBJECT

public:
    struct Inputs
    {
        QList<IssueRecord> issues;
        FieldView view;
        std::optional<Board> definition;
        FieldActions actions;
        FieldAvatars avatars;
        //! Keeps the context the cards are worked out in for the lanes made later; none: the
        //! caller keeps it until the next setInputs().
        std::shared_ptr<FieldContext> context = {};
    };

    explicit FieldBoardView(QWidget *parent = nullptr);

    void setInputs(Inputs inputs, FieldContext &context);

    const fieldboard::Layout &layout() const { return m_layout; }
    //! The column headers' texts: name, measure (when not counting) and count.
    QStringList columnHeader(int column) const;
    //! The lane header's texts: name, key label and count; empty without lanes.
    QStringList laneHeader(int lane) const;
    //! The cell, once its lane is made; none before.
    FieldBoardCell *cell(int lane, int column) const;
    //! Whether the lane's header and cells have been made.
    bool isLaneMade(int lane) const;
    //! The cell key under a drag, or none.
    const std::optional<QString> &target() const { return m_target; }
    //! The cards' parts as laid out, which the cells share.
    const FieldCardLayouts &cardLayouts() const { return *m_cardLayouts; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! One lane: the place it holds in the board, and once made its cells and count.
    struct Lane
    {
        QWidget *slot = nullptr;
        bool made = false;
        QList<FieldBoardCell *> cells;
        QLabel *count = nullptr;
        //! The height it holds until made.
        int estimate = 0;
    };

    void hover(const QString &key, bool entered);
    void dropped(int lane, int column, const QStringList &texts);
    void dragging(bool started);
    //! Puts the new layout's cards and counts into the board drawn for `before`, when both have
    //! the same columns and are drawn alike: the lanes that stay keep their cells, those that come
    //! hold their places until they come near sight, those that go are dropped. False, and nothing
    //! changes, when they differ otherwise.
    bool refill(const fieldboard::Layout &before, const Inputs &previous, FieldContext &context);
    //! The drawn board's lanes rearranged to the new layout's lanes from `before`'s.
    void relane(const fieldboard::Layout &before);
    //! The layout of the inputs: one of the last few worked out when it was for the very list.
    fieldboard::Layout layoutOf(FieldContext &context);
    //! Wires the cell at (`lane`, `column`) to its place for drops.
    void place(FieldBoardCell *cell, qsizetype lane, qsizetype column);
    //! Fills the cell with the cards of `issues` (indexes into the inputs' issues), laid out at
    //! `estimate` until measured.
    void fill(FieldBoardCell *cell, const QList<qsizetype> &issues, int estimate, FieldContext &context);
    //! The mean height of a few cards spread over the board.
    int sampleHeight(FieldContext &context);
    //! The height of lane `lane` before it is made: its header over its tallest cell's estimate.
    int estimatedLaneHeight(qsizetype lane) const;
    //! Makes the lanes within a quarter of a window above and below the one in sight.
    void makeLanesInSight();
    //! Soon after a lane changed its height (lanes below it may have moved into sight).
    void makeLanesSoon();
    void makeLane(qsizetype lane);

    Inputs m_in;
    //! What the cards are worked out in until the next setInputs().
    FieldContext *m_context = nullptr;
    fieldboard::Layout m_layout;
    QList<QStringList> m_columnHeaders;
    //! Every lane's header texts, made or not.
    QList<QStringList> m_laneHeaders;
    QList<Lane> m_lanes;
    //! Where the first lane starts in the content.
    int m_lanesTop = 0;
    //! The cards' estimated height, a sample's mean over the board.
    int m_estimate = 0;
    //! The board definition the cards are made from, shared by the cells filled since setInputs().
    std::shared_ptr<const Board> m_drawnBoard;
    QTimer m_makeSoon;
    // The header texts a refill sets: a column's measure (none when counting) and count.
    QList<QLabel *> m_columnMeasures;
    QList<QLabel *> m_columnCounts;
    std::optional<QString> m_target;
    //! A redraw during a drag keeps the cells it replaces (the drag's own among them) until the
    //! drag has ended.
    int m_drags = 0;
    QList<QPointer<QWidget>> m_retired;
    //! The cards laid out, shared by the cells and kept over redrawings.
    std::shared_ptr<FieldCardLayouts> m_cardLayouts;
    //! The layouts last worked out and what they were for (the list held, so its data stays its
    //! own), the latest last.
    struct KeptLayout
    {
        QList<IssueRecord> issues;
        FieldView view;
        std::optional<Board> definition;
        std::shared_ptr<FieldContext> context;
        fieldboard::Layout layout;
    };
    QList<KeptLayout> m_keptLayouts;
    //! The cards worked out, by issue id, while the context, the fields shown and the board stay:
    //! a pick and its undo, and cells made anew, take the cards already worked out.
    struct KeptCards
    {
        std::shared_ptr<FieldContext> context;
        QList<FieldKey> shownFields;
        std::optional<Board> definition;
        QHash<QString, FieldCardData> cards;
    };
    std::shared_ptr<KeptCards> m_keptCards;
};

//! The table layout's rows: one issue a row, the fixed issue column, a column per key and the four
//! columns of derived state.
class FieldTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role { IssueIdRole = Qt::UserRole + 1, NoValueRole, FlagsRole };

    explicit FieldTableModel(QObject *parent = nullptr);

    void setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context);
    const QList<fieldtable::Column> &columns() const { return m_columns; }
    const IssueRecord &issue(int row) const { return m_rows.at(row).issue; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        IssueRecord issue;
        IssueSignals signals;
        QStringList keyTexts;
        QList<bool> noValue;
    };
    QList<fieldtable::Column> m_columns;
    QList<Row> m_rows;
};

//! The table layout: the rows in the page's order (no sorting by headers), several selected at a
//! time as the page's selection, the columns hidden, moved and resized by the user and kept per
//! view in the preferences under the view's "fieldViewColumns." key.
class FieldTableView final : public QTableView
{
    Q_OBJECT

public:
    FieldTableView(Preferences &preferences, FieldActions actions, FieldAvatars avatars, QWidget *parent = nullptr);

    void setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context);
    FieldTableModel &rows() const { return *m_model; }
    //! Shows the page's selection.
    void setSelectedIds(const QSet<QString> &ids);
    std::function<void(QSet<QString>)> onSelectionChanged;

    //! The headers of the shown columns in their order.
    QStringList shownHeaders() const;
    //! Hides or shows the column with this identifier, as the header's menu does.
    void setColumnHidden(const QString &id, bool hidden);
    //! The issues the rows `ids` stand for, in table order; what the menu and the primary action use.
    QList<IssueRecord> issuesOf(const QSet<QString> &ids) const;
    //! The primary action on rows: the first of them, in table order, opens.
    void activate(const QSet<QString> &ids);
    //! The context menu's issues for a press on `row`: the selection when it holds the row.
    QList<IssueRecord> menuIssues(int row) const;
    //! The first shown column drawn again over the table's leading edge, so that it stays in view
    //! while the table scrolls sideways; it shares the rows, their selection and their actions.
    QTableView *frozenColumn() const { return m_frozen; }
    //! The column the overlay shows: the first shown one in the header's order; -1 when none is.
    int frozenLogical() const;

protected:
    //! Return opens the first selected issue, as a double-click opens its row.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyArrangement();
    void storeArrangement();
    QSet<QString> selectedIds() const;

    Preferences &m_preferences;
    FieldActions m_actions;
    FieldTableModel *m_model;
    QString m_key;
    QStringList m_columnIds;
    bool m_applying = false;
    QTableView *m_frozen = nullptr;
};

//! The grid: a row per value of the first key and a column per value of the second, the last
//! column and row the totals; each cell its count, shaded against the busiest, with the measure.
class FieldGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role { ShadeRole = Qt::UserRole + 1, MeasureRole, PickedRole, CountRole, SecondaryRole, TotalRole };

    explicit FieldGridModel(QObject *parent = nullptr);

    //! With the same columns, the rows that come and go are removed and inserted and the others
    //! changed in place; other columns reset the model.
    void setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context,
                   const std::optional<std::pair<FieldValue, FieldValue>> &picked);
    const fieldgrid::Grid &grid() const { return m_grid; }
    bool measures() const { return m_measures; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    //! A column's header: its value's name on up to two lines of its width.
    static QString headerText(const FieldValue &column);

    fieldgrid::Grid m_grid;
    QString m_corner;
    QList<QStringList> m_measureTexts;
    QStringList m_headerTexts;
    //! Every column name's header text made so far, by name.
    QHash<QString, QString> m_wrappedNames;
    std::optional<std::pair<qsizetype, qsizetype>> m_picked;
    bool m_measures = false;
    bool m_filled = false;
};

//! The grid's header. A pick that brings other columns resets the model, and the header then
//! measures its sections again for its height: each text is measured once in its font.
class FieldGridHeader final : public QHeaderView
{
public:
    explicit FieldGridHeader(QWidget *parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent *event) override;

private:
    mutable QHash<QString, QSize> m_measured;
};

//! Paints a grid cell: the shading, the count over its measure, the picked cell's border.
class FieldGridDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! A row's name that its column cuts shows whole on hover.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    //! Counts and totals: the default font, digits of one width (the grand total semibold).
    static QFont countFont();
    //! A cell's measure under its count: the small caption size, digits of one width.
    static QFont measureFont();
};

//! The aging layout: each issue a dot at its days in status in its column, the lines within
//! which half and 85% of the completed issues were done, and the list of those past the 85% line.
class FieldAgingView final : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        QList<IssueRecord> issues;
        FieldView view;
        const IssueHistory *history = nullptr;
        IssueWorkflow workflow;
        FieldActions actions;
        //! What the history's percentiles were worked out in: inputs of the same scope keep them, so
        //! a switch back to the chart does not time every completed issue again; 0 works them out.
        quint64 scope = 0;
    };

    //! `avatars`: the pictures of the listed issues' assignees; none: circles with initials.
    explicit FieldAgingView(FieldAvatars avatars = {}, QWidget *parent = nullptr);

    void setInputs(Inputs inputs, FieldContext &context);
    //! Works the history's percentiles out for `scope` on a worker, from a copy, so that the chart
    //! drawn later in that scope finds them; a newer scope's work supersedes it.
    void prepare(const IssueHistory *history, const IssueWorkflow &workflow, const QDateTime &now, quint64 scope);
    //! The scope whose percentiles are at hand, 0 for none; whether a worker is still at them.
    quint64 percentilesScope() const { return m_percentilesScope; }
    bool isPreparing() const { return m_preparing != 0; }

    const QList<fieldaging::Point> &points() const { return m_points; }
    const QList<fieldaging::Point> &past() const { return m_past; }
    ChartView *chart() const { return m_chart; }
    QString listHeader() const;
    //! "Days in status", over the value axis.
    QString axisTitle() const;
    QTreeView *list() const { return m_list; }
    //! A click on the chart at `at` (in the chart's coordinates): the nearest dot's issue opens.
    void clickAt(const QPointF &at);

private:
    Inputs m_in;
    QList<fieldaging::Point> m_points;
    QList<fieldaging::Point> m_past;
    //! The history's median and 85th percentile, and the scope they were worked out in.
    std::pair<std::optional<double>, std::optional<double>> m_percentiles;
    quint64 m_percentilesScope = 0;
    //! The scope whose percentiles a worker is working out; 0 for none.
    quint64 m_preparing = 0;
    QLabel *m_axis;
    ChartView *m_chart;
    QLabel *m_header;
    QTreeView *m_list;
    FieldOutlineModel *m_model;
};
