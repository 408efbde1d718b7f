#include "boardtools/views/BoardLayoutViews.h"

#include "boardtools/views/BoardCards.h"

#include "boards/BoardLayout.h"
#include "boards/ProjectStore.h"
#include "boardtools/BoardInsights.h"
#include "foundation/Logging.h"
#include "issues/IssueStore.h"
#include "metrics/DurationFormat.h"
#include "metrics/MetricsWindow.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "shell/Shell.h"
#include "stats/StatsTable.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor tintColor(boardcells::StateIcon::Tint tint)
{
    switch (tint) {
    case boardcells::StateIcon::Tint::Green: return theme::color(ThemeColor::Green);
    case boardcells::StateIcon::Tint::Purple: return theme::color(ThemeColor::Purple);
    case boardcells::StateIcon::Tint::Red: return theme::color(ThemeColor::Red);
    case boardcells::StateIcon::Tint::Secondary: break;
    }
    return theme::color(ThemeColor::TextSecondary);
}

// An 8-point dot of an option's colour.
QPixmap dot(const QColor &color)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return pixmap;
}

// A value label: the option's dot and the value's text, or the fallback in the secondary style.
QWidget *valueLabelWidget(const std::optional<boardcells::ValueLabel> &label, TextStyle style, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    if (!label) {
        row->hide();
        return row;
    }
    if (label->dot) {
        auto *dotLabel = new QLabel(row);
        dotLabel->setPixmap(dot(*label->dot));
        layout->addWidget(dotLabel);
    }
    layout->addWidget(kit::label(label->text, style, label->secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary, row));
    return row;
}

StatsCell textCell(QString text, ThemeColor color = ThemeColor::TextPrimary)
{
    return StatsCell{TextCell{std::move(text), color, false}, QString()};
}

} // namespace

StatsCell boardTableCell(const Board &board, const BoardItem &item, const QString &field)
{
    const boardcells::FieldCell cell = boardcells::fieldCell(board, item, field);
    const QString text = boardcells::fieldCellText(cell);
    // Faces, label chips and the progress bar are drawn as such; their text is the tooltip.
    if (const auto *people = std::get_if<boardcells::Avatars>(&cell))
        return StatsCell{FieldFormCell{people->people}, text};
    if (const auto *labels = std::get_if<boardcells::Labels>(&cell))
        return StatsCell{FieldFormCell{{}, labels->labels}, text};
    if (const auto *progress = std::get_if<boardcells::Progress>(&cell))
        return StatsCell{FieldFormCell{{}, {}, progress->percent, progress->text}, text};
    StatsCell shown = textCell(text);
    if (const auto *label = std::get_if<boardcells::ValueLabel>(&cell))
        std::get<TextCell>(shown.content).dot = label->dot;
    return shown;
}

namespace {

QScrollArea *scroller(QWidget *parent, QWidget *body)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    return scroll;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

} // namespace

// --- FlowRow ------------------------------------------------------------------------------------

FlowRow::FlowRow(double spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowRow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QSizeF> FlowRow::sizes() const
{
    QList<QSizeF> out;
    for (const QLayoutItem *item : m_items)
        out.append(QSizeF(item->sizeHint()));
    return out;
}

QSize FlowRow::sizeHint() const
{
    return boardcells::flowRow(sizes(), m_spacing, std::nullopt).size.toSize();
}

QSize FlowRow::minimumSize() const
{
    QSize least;
    for (const QLayoutItem *item : m_items)
        least = least.expandedTo(item->minimumSize());
    return least;
}

int FlowRow::heightForWidth(int width) const
{
    return int(std::ceil(boardcells::flowRow(sizes(), m_spacing, double(width)).size.height()));
}

void FlowRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> measured = sizes();
    const boardcells::FlowPlacement placement = boardcells::flowRow(measured, m_spacing, double(rect.width()));
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(QRect((rect.topLeft() + placement.origins.at(i)).toPoint(), measured.at(i).toSize()));
}

// --- The table ----------------------------------------------------------------------------------

BoardTableView::BoardTableView(QString org, std::function<void(const BoardItem &)> open, QWidget *parent, AvatarCache *avatars)
    : BoardLayoutPane(parent)
    , m_org(std::move(org))
    , m_open(std::move(open))
    , m_avatars(avatars)
{
    setObjectName(QStringLiteral("BoardTableView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 20);
    m_column->setSpacing(0);
    outer->addWidget(scroller(this, m_body));
}

void BoardTableView::showPage(const BoardPageModel &model)
{
    m_model = &model;
    rebuild();
}

void BoardTableView::rebuild()
{
    clearLayout(m_column);
    m_headers.clear();
    m_tables.clear();
    const Board *board = m_model ? m_model->board() : nullptr;
    const BoardItems *items = m_model ? m_model->items() : nullptr;
    if (!board || !items)
        return;
    const std::optional<QString> groupBy = m_model->groupBy();
    const BoardView *view = m_model->currentView();
    const QStringList visible = view ? view->visibleFields : QStringList();
    const QList<StatsColumnShape> shapes = boardcells::tableColumns(visible);
    // The page's own order: its sort and its query, not the board's raw order.
    const QList<boardlayout::Group> groups = boardlayout::groups(m_model->sortedItems(), groupBy, *board, false);
    for (const boardlayout::Group &group : groups) {
        const bool collapsed = groupBy && m_collapsed.contains(group.name);
        if (groupBy) {
            auto *header = new QPushButton(m_body);
            header->setFlat(true);
            header->setObjectName(group.name);
            auto *row = new QHBoxLayout(header);
            row->setContentsMargins(16, 14, 16, 6);
            row->setSpacing(6);
            auto *chevron = new QLabel(header);
            QPixmap arrow = Symbols::icon(QStringLiteral("chevron.right"), theme::color(ThemeColor::TextSecondary)).pixmap(12, 12);
            if (!collapsed)
                arrow = arrow.transformed(QTransform().rotate(90));
            chevron->setPixmap(arrow);
            row->addWidget(chevron);
            row->addWidget(valueLabelWidget(boardcells::valueLabel(*board, *groupBy, group.value, group.name), TextStyle::Headline, header));
            row->addWidget(kit::label(QString::number(group.items.size()), TextStyle::Body, ThemeColor::TextSecondary, header));
            row->addStretch(1);
            header->setMinimumHeight(row->sizeHint().height());
            const QString name = group.name;
            connect(header, &QPushButton::clicked, this, [this, name] {
                if (!m_collapsed.remove(name))
                    m_collapsed.insert(name);
                // After the click has been handled: the button goes with the rebuild.
                QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
            });
            m_column->addWidget(header);
            m_headers.append(header);
        }
        if (collapsed)
            continue;
        QList<BoardItem> rows;
        for (const BoardItem *item : group.items)
            rows.append(*item);
        QList<StatsColumn<BoardItem>> columns;
        const Board shownBoard = *board;
        for (const StatsColumnShape &shape : shapes) {
            if (shape.id == u"title") {
                columns.append({shape, [](const BoardItem &item) { return boardcells::titleSortKey(item); },
                                [](const BoardItem &item) {
                                    const std::optional<QString> reference = boardcells::referenceText(item);
                                    StatsCell cell = textCell(item.title);
                                    cell.tooltip = reference.value_or(QString());
                                    const boardcells::StateIcon icon = boardcells::stateIcon(item);
                                    std::get<TextCell>(cell.content).symbol = std::pair{icon.symbol, tintColor(icon.tint)};
                                    if (reference)
                                        std::get<TextCell>(cell.content).text += QStringLiteral("  ") + *reference;
                                    return cell;
                                }});
                continue;
            }
            const QString field = shape.id;
            columns.append({shape, [field](const BoardItem &item) { return boardcells::fieldSortKey(item, field); },
                            [shownBoard, field](const BoardItem &item) { return boardTableCell(shownBoard, item, field); }});
        }
        auto *table = new StatsTable(m_body);
        table->setAvatars(m_avatars);
        table->setContent(statsTableContent(rows, columns, [](const BoardItem &item) { return item.id; }));
        table->setSort(m_sort);
        table->setContentsMargins(8, 0, 8, 0);
        connect(table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) {
            m_sort = sort;
            for (StatsTable *other : m_tables)
                other->setSort(sort);
        });
        QHash<QString, BoardItem> byId;
        for (const BoardItem &item : rows)
            byId.insert(item.id, item);
        connect(table, &StatsTable::rowClicked, this, [this, byId](const QString &id) {
            if (m_open && byId.contains(id))
                m_open(byId.value(id));
        });
        table->setContextMenu([this, byId](QMenu &menu, const QString &id) {
            if (itemMenu() && byId.contains(id))
                itemMenu()(menu, byId.value(id));
        });
        m_column->addWidget(table);
        m_tables.append(table);
    }
    m_column->addStretch(1);
}

// --- The columns --------------------------------------------------------------------------------

BoardColumnsView::BoardColumnsView(AvatarCache &avatars, std::function<void(const BoardItem &)> open, QWidget *parent)
    : BoardLayoutPane(parent)
    , m_avatars(avatars)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("BoardColumnsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    new QVBoxLayout(m_body);
    outer->addWidget(scroller(this, m_body));
}

void BoardColumnsView::showPage(const BoardPageModel &model)
{
    auto *lanes = qobject_cast<QVBoxLayout *>(m_body->layout());
    clearLayout(lanes);
    m_cards.clear();
    m_lists.clear();
    m_columnTitles.clear();
    lanes->setContentsMargins(16, 16, 16, 16);
    lanes->setSpacing(18);
    const Board *board = model.board();
    const BoardItems *items = model.items();
    if (!board || !items)
        return;
    const QString columnBy = model.columnBy().value_or(QStringLiteral("Status"));
    const std::optional<QString> swimlaneBy = model.groupBy();
    const BoardView *view = model.currentView();
    QStringList shown;
    // The card shows its title, assignees and column already.
    for (const QString &field : view ? view->visibleFields : QStringList())
        if (field.compare(u"title", Qt::CaseInsensitive) != 0 && field.compare(u"assignees", Qt::CaseInsensitive) != 0
            && field.compare(columnBy, Qt::CaseInsensitive) != 0
            && (!swimlaneBy || field.compare(*swimlaneBy, Qt::CaseInsensitive) != 0))
            shown.append(field);
    for (const boardlayout::Group &lane : boardlayout::groups(model.sortedItems(), swimlaneBy, *board, false)) {
        auto *laneColumn = new QVBoxLayout;
        laneColumn->setSpacing(8);
        if (swimlaneBy) {
            auto *header = new QHBoxLayout;
            header->setSpacing(6);
            header->addWidget(valueLabelWidget(boardcells::valueLabel(*board, *swimlaneBy, lane.value, lane.name), TextStyle::Headline, m_body));
            header->addWidget(kit::label(QString::number(lane.items.size()), TextStyle::Body, ThemeColor::TextSecondary, m_body));
            header->addStretch(1);
            laneColumn->addLayout(header);
        }
        auto *columnsRow = new QHBoxLayout;
        columnsRow->setSpacing(12);
        columnsRow->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        for (const boardlayout::Group &group : boardlayout::groups(lane.items, columnBy, *board, true)) {
            auto *column = new QFrame(m_body);
            column->setObjectName(QStringLiteral("BoardColumn"));
            column->setFixedWidth(290);
            column->setStyleSheet(QStringLiteral("#BoardColumn { background: rgba(128,128,128,30); border-radius: 10px; }"));
            auto *stack = new QVBoxLayout(column);
            stack->setContentsMargins(8, 8, 8, 8);
            stack->setSpacing(8);
            auto *header = new QHBoxLayout;
            header->setContentsMargins(4, 0, 4, 0);
            header->setSpacing(6);
            header->addWidget(valueLabelWidget(boardcells::valueLabel(*board, columnBy, group.value, group.name), TextStyle::Callout, column));
            header->addWidget(kit::label(QString::number(group.items.size()), TextStyle::Body, ThemeColor::TextSecondary, column));
            header->addStretch(1);
            stack->addLayout(header);
            m_columnTitles.append(group.name);
            // The column's cards are painted by an item view as they come into sight.
            auto *cards = new BoardCardList(m_avatars, column);
            cards->onOpen = m_open;
            cards->itemMenu = itemMenu();
            QList<BoardCardData> data;
            data.reserve(group.items.size());
            for (const BoardItem *item : group.items) {
                data.append(BoardCardData::of(*board, *item, shown));
                m_cards.append(item->id);
            }
            cards->setFixedWidth(290 - 16);
            cards->setCards(std::move(data));
            cards->setVisible(!group.items.isEmpty());
            stack->addWidget(cards);
            m_lists.append(cards);
            stack->addStretch(1);
            columnsRow->addWidget(column, 0, Qt::AlignTop);
        }
        columnsRow->addStretch(1);
        laneColumn->addLayout(columnsRow);
        lanes->addLayout(laneColumn);
    }
    lanes->addStretch(1);
}

// --- The insights -------------------------------------------------------------------------------

BoardInsightsView::BoardInsightsView(IssueStore &issues, Preferences &preferences, QString org, QString windowId, QWidget *parent)
    : BoardLayoutPane(parent)
    , m_issues(issues)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_windowId(std::move(windowId))
    , m_rows(&boardinsights::rows)
{
    setObjectName(QStringLiteral("BoardInsightsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    m_caption = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, body)->wrapping();
    column->addWidget(m_caption);
    m_loading = new QWidget(body);
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new Spinner(16, m_loading));
    loadingRow->addWidget(kit::label(QStringLiteral("Loading issue history"), TextStyle::Body, ThemeColor::TextSecondary, m_loading));
    loadingRow->addStretch(1);
    column->addWidget(m_loading);
    m_table = new StatsTable(body);
    column->addWidget(m_table);
    column->addStretch(1);
    outer->addWidget(scroller(this, body));
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_org)
            redraw();
    });
}

void BoardInsightsView::showPage(const BoardPageModel &model)
{
    m_model = &model;
    redraw();
}

QString BoardInsightsView::caption() const
{
    return m_caption->text();
}

bool BoardInsightsView::showsLoading() const
{
    return !m_loading->isHidden();
}

void BoardInsightsView::showEvent(QShowEvent *event)
{
    BoardLayoutPane::showEvent(event);
    m_sync.cancel();
    m_sync = CancellationToken();
    const qint64 days = chosenMetricsWindow(m_preferences, m_windowId).fetchDays(QDateTime::currentDateTimeUtc());
    async::detach(m_issues.sync(m_org, int(days), false, m_sync), lcApp(), QStringLiteral("the board insights' refresh"));
}

void BoardInsightsView::setRowsFunction(RowsFunction rows)
{
    m_rows = std::move(rows);
    m_shownRows.reset();
    redraw();
}

void BoardInsightsView::redraw()
{
    const MetricsWindow window = chosenMetricsWindow(m_preferences, m_windowId);
    const QString period = window.title().toLower();
    m_caption->setText(QStringLiteral("Time in each status over ") + (window.kind().isRolling() ? QStringLiteral("the ") : QString())
                       + period
                       + QStringLiteral(", from the issues' board history, and how many of this view's items sit in each status "
                                        "now. Spells still running aren't counted in the time."));
    const IssueHistory *history = m_issues.history(m_org);
    m_loading->setVisible(history == nullptr);
    const Board *board = m_model ? m_model->board() : nullptr;
    const BoardItems *items = m_model ? m_model->items() : nullptr;
    if (!board) {
        m_shownRows.reset();
        m_table->setContent({});
        return;
    }
    // Whole minutes, so that the redraws of one minute that change nothing else keep the table.
    const QDateTime minute = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60, QTimeZone::utc());
    RowsKey key{*board, items ? items->items : QList<BoardItem>(), m_issues.revision(m_org), history != nullptr,
                window.interval(minute).start};
    if (m_shownRows == key)
        return;
    const QList<boardinsights::Row> rows = m_rows(key.board, key.items, history, key.windowStart);
    m_shownRows = std::move(key);
    QList<double> medians;
    for (const boardinsights::Row &row : rows)
        if (row.time.median)
            medians.append(*row.time.median);
    const BarScale scale = BarScale::of(medians);
    using Row = boardinsights::Row;
    const QList<StatsColumn<Row>> columns{
        {{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("The board's statuses"), std::nullopt, 160, std::nullopt},
         [](const Row &row) { return StatsSortKey::text(row.status); },
         [](const Row &row) { return StatsCell{TextCell{row.status, ThemeColor::TextPrimary, false, boardlayout::optionColor(row.color)}, QString()}; }},
        {{QStringLiteral("now"), QStringLiteral("Now"), QStringLiteral("Items of this view in the status now"), 50, 0, std::nullopt},
         [](const Row &row) { return StatsSortKey::number(double(row.now)); },
         [](const Row &row) { return StatsCell{NumberCell{QString::number(row.now), false}, QString()}; }},
        {{QStringLiteral("median"), QStringLiteral("Median time"), QStringLiteral("Median time in the status"), 220, 0, std::nullopt},
         [](const Row &row) { return stats::durationKey(row.time.median); },
         [scale](const Row &row) { return StatsCell{BarCell{row.time.median, scale}, QString()}; }},
        {{QStringLiteral("p75"), QStringLiteral("p75"), QStringLiteral("75th percentile of the time in the status"), 60, 0, std::nullopt},
         [](const Row &row) { return stats::durationKey(row.time.p75); },
         [](const Row &row) {
             return StatsCell{NumberCell{row.time.p75 ? formatDuration(*row.time.p75) : QStringLiteral("-"), true}, QString()};
         }},
        {{QStringLiteral("spells"), QStringLiteral("Spells"), QStringLiteral("Spells that ended in the period"), 50, 0, std::nullopt},
         [](const Row &row) { return StatsSortKey::number(double(row.time.count)); },
         [](const Row &row) { return StatsCell{NumberCell{QString::number(row.time.count), true}, QString()}; }},
    };
    m_table->setContent(statsTableContent(rows, columns, [](const Row &row) { return row.status; }));
}

namespace boardtoolsviews {

BoardLayoutPanes layoutPanes(IssueStore &issues, Preferences &preferences, AvatarCache &avatars)
{
    return [&issues, &preferences, &avatars](BoardPageModel::Mode mode, const QString &org, const QString &windowId,
                                            std::function<void(const BoardItem &)> open, QWidget *parent) -> BoardLayoutPane * {
        switch (mode) {
        case BoardPageModel::Mode::Table: return new BoardTableView(org, std::move(open), parent, &avatars);
        case BoardPageModel::Mode::Board: return new BoardColumnsView(avatars, std::move(open), parent);
        case BoardPageModel::Mode::Insights: return new BoardInsightsView(issues, preferences, org, windowId, parent);
        }
        return nullptr;
    };
}

void registerLayouts(Shell &shell)
{
    ProjectBoardView::setLayoutPanes(layoutPanes(shell.get<IssueStore>(), shell.get<Preferences>(), shell.get<AvatarCache>()));
}

} // namespace boardtoolsviews
