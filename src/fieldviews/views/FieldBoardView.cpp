#include "fieldviews/views/FieldLayoutViews.h"

#include "fieldviews/FieldViewPageRules.h"
#include "fieldviews/views/FieldOutline.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using fieldlayoutviews::noValueText;
using fieldlayoutviews::styled;
using fieldlayoutviews::withAlpha;

namespace {

FieldCardData cardData(const IssueRecord &issue, const QList<FieldKey> &shownFields, FieldContext &context, const Board *board)
{
    FieldCardData card;
    card.issue = issue;
    card.signals = context.signals(issue);
    card.reference = fieldcard::shortRepoName(issue.repo) + u'#' + QString::number(issue.number);
    card.flagsHelp = fieldviewpage::flagHelpText(card.signals.flags);
    for (const ShownField &shown : fieldviewpage::shownFieldValues(issue, shownFields, context)) {
        const bool plan = shown.key.kind == FieldKey::Case::plan;
        const bool requirement = shown.key.kind == FieldKey::Case::requirement;
        for (const FieldValue &value : shown.values) {
            card.chips.append(plan || requirement ? QString() : kit::outsideName(value.name.value_or(noValueText)));
            card.chipHelp.append(kit::outsideName(shown.key.label()) + QStringLiteral(": ")
                                 + kit::outsideName(value.name.value_or(noValueText)));
            card.chipColors.append(fieldValueColor(shown.key, value, board));
            card.chipSymbols.append(plan ? QStringLiteral("list.bullet.clipboard")
                                         : requirement ? QStringLiteral("doc.text") : QString());
        }
    }
    return card;
}

} // namespace

// --- The board -----------------------------------------------------------------------------------

FieldBoardCell::FieldBoardCell(QString key, QWidget *parent)
    : EstimatedCardList(parent)
    , m_key(std::move(key))
    , m_cards(new FieldCardModel(this))
{
    setModel(m_cards);
    setFixedWidth(kWidth);
    setSpacing(4); // 8 points between cards: half on each side
    setViewportMargins(4, 4, 4, 4);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // A transparent base rather than a style sheet: a style sheet per cell made each cell's
    // polishing a good part of the board's first drawing.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

void FieldBoardCell::setHighlighted(bool on)
{
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    update();
    viewport()->update();
}

int FieldBoardCell::fittedHeight()
{
    int height = 8;
    const QStyleOptionViewItem option = [this] {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        o.rect = QRect(0, 0, kCardWidth, 10);
        return o;
    }();
    // Only a sample of the cards is measured here; the others are measured as they come into sight.
    const bool estimating = m_cards->isEstimating();
    m_cards->setEstimating(true);
    for (int row = 0; row < m_cards->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, m_cards->index(row, 0)).height() + 8;
    m_cards->setEstimating(estimating);
    return std::max(40, height + 8);
}

void FieldBoardCell::fitToCards()
{
    setFixedHeight(fittedHeight());
}

void FieldBoardCell::startDrag(Qt::DropActions supportedActions)
{
    const std::function<void(bool)> report = onDrag;
    if (report)
        report(true);
    QListView::startDrag(supportedActions);
    if (report)
        report(false);
}

void FieldBoardCell::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onHover)
        onHover(m_key, true);
}

void FieldBoardCell::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FieldBoardCell::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    if (onHover)
        onHover(m_key, false);
}

void FieldBoardCell::dropEvent(QDropEvent *event)
{
    // The cards are not moved here: the page confirms the changes, and the next drawing places them.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QStringList texts = event->mimeData()->text().split(u'\n', Qt::SkipEmptyParts);
    if (onHover)
        onHover(m_key, false);
    if (onDrop)
        onDrop(texts);
}

void FieldBoardCell::paintEvent(QPaintEvent *event)
{
    measureBeforePaint(event->rect());
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(theme::color(ThemeColor::TextSecondary), m_highlighted ? 0.22 : 0.08));
        // A cell of thousands of cards is far taller than what is drawn of it: its shape is cut a
        // little beyond the part drawn, so its corners stay where they are and only that part is
        // filled.
        constexpr qreal radius = 10;
        QRectF shape = QRectF(viewport()->rect()).adjusted(-4, -4, 4, 4);
        const QRectF drawn = QRectF(event->rect()).adjusted(0, -12, 0, 12);
        shape.setTop(std::max(shape.top(), drawn.top()));
        shape.setBottom(std::min(shape.bottom(), drawn.bottom()));
        // Only the bands with the corners are filled as a rounded shape; the straight part between
        // them is a plain rectangle, which fills many times faster.
        if (shape.height() <= 4 * radius) {
            painter.drawRoundedRect(shape, radius, radius);
        } else {
            const QRectF top(shape.left(), shape.top(), shape.width(), radius);
            const QRectF bottom(shape.left(), shape.bottom() - radius, shape.width(), radius);
            painter.fillRect(QRectF(shape.left(), top.bottom(), shape.width(), bottom.top() - top.bottom()), painter.brush());
            for (const QRectF &band : {top, bottom}) {
                painter.save();
                painter.setClipRect(band, Qt::IntersectClip);
                painter.drawRoundedRect(band == top ? QRectF(shape.left(), shape.top(), shape.width(), 4 * radius)
                                                    : QRectF(shape.left(), shape.bottom() - 4 * radius, shape.width(), 4 * radius),
                                        radius, radius);
                painter.restore();
            }
        }
        if (m_cards->rowCount() == 0) {
            painter.setPen(theme::color(ThemeColor::TextTertiary));
            painter.setFont(styled(TextStyle::Caption));
            painter.drawText(viewport()->rect(), Qt::AlignCenter, QStringLiteral("None"));
        }
    }
    QListView::paintEvent(event);
}

FieldBoardView::FieldBoardView(QWidget *parent)
    : PageScrollArea(parent)
    , m_cardLayouts(std::make_shared<FieldCardLayouts>())
{
    // The page's scroll area, for a reader's keys; it keeps the board's tab stop.
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A redraw's lanes, left for the next turn, are not made by the bar it moves meanwhile.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_makeSoon.isActive())
            makeLanesInSight();
    });
    m_makeSoon.setSingleShot(true);
    m_makeSoon.setInterval(0);
    connect(&m_makeSoon, &QTimer::timeout, this, [this] { makeLanesInSight(); });
}

namespace {

// The spacing of the board's rows (the header and the lanes) and of a lane's header over its cells.
constexpr int kRowSpacing = 14;
constexpr int kLaneSpacing = 8;
// How much of the board counts as in sight before the board has been given a window's size.
constexpr int kSightFloor = 900;

QLabel *dot(const QColor &colour, int size)
{
    auto *label = new QLabel;
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.end();
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

// The lane headers' texts of the whole board: name, key label and count, for each lane of a value.
QList<QStringList> laneHeaderTexts(const fieldboard::Layout &layout)
{
    QList<QStringList> texts;
    if (!layout.laneKey)
        return texts;
    for (qsizetype l = 0; l < layout.lanes.size(); ++l) {
        if (const std::optional<FieldValue> &lane = layout.lanes.at(l))
            texts.append({lane->name.value_or(noValueText), layout.laneKey->label(), QString::number(layout.laneCounts.at(l))});
    }
    return texts;
}

} // namespace

void FieldBoardView::setInputs(Inputs inputs, FieldContext &context)
{
    // The same issues (the very list), view and board in the same context: the board drawn is
    // already theirs. A switch back to the board, or a save of another view, keeps it as it is.
    if (widget() && m_drags == 0 && m_context == &context && inputs.issues.constData() == m_in.issues.constData()
        && inputs.issues.size() == m_in.issues.size() && inputs.view == m_in.view
        && inputs.definition == m_in.definition) {
        m_in.actions = std::move(inputs.actions);
        m_in.avatars = std::move(inputs.avatars);
        m_in.context = std::move(inputs.context);
        return;
    }
    Inputs previous = std::exchange(m_in, std::move(inputs));
    m_context = &context;
    m_drawnBoard.reset();
    m_target.reset();
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    fieldboard::Layout before = std::exchange(m_layout, layoutOf(context));
    m_laneHeaders = laneHeaderTexts(m_layout);
    // The cards worked out stay while they would be worked out alike.
    if (!m_keptCards || !m_in.context || m_keptCards->context != m_in.context
        || m_keptCards->shownFields != m_in.view.shownFields || m_keptCards->definition != m_in.definition)
        m_keptCards = m_in.context ? std::make_shared<KeptCards>(KeptCards{m_in.context, m_in.view.shownFields, m_in.definition, {}})
                                   : nullptr;
    // A search or a change of the issues that keeps the columns and lanes refills the cells drawn:
    // a new board of widgets at every keystroke is what made typing slow.
    if (refill(before, previous, context))
        return;
    m_columnHeaders.clear();
    m_lanes.clear();
    m_columnMeasures.clear();
    m_columnCounts.clear();

    const int hScroll = horizontalScrollBar()->value();
    const int vScroll = verticalScrollBar()->value();
    auto *content = new QWidget;
    content->installEventFilter(this);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(kRowSpacing);
    rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_estimate = sampleHeight(context);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
        const FieldValue &value = m_layout.columns.at(c).value;
        auto *box = new QWidget(content);
        box->setFixedWidth(FieldBoardCell::kWidth);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(dot(fieldValueColor(m_layout.columnKey, value, board), 9));
        const QString name = value.name.value_or(noValueText);
        // Cut with "…" to the column's fixed width, whole on hover: a long value was clipped there.
        kit::Label *title = kit::label(QString(), TextStyle::Body);
        title->setFont(styled(TextStyle::Body, QFont::DemiBold));
        title->setName(name);
        line->addWidget(title, 1);
        QStringList texts{name};
        QLabel *measureLabel = nullptr;
        if (m_in.view.measure != FieldMeasure::count) {
            const QString measure = m_layout.columnMeasures.value(c);
            measureLabel = kit::label(measure, TextStyle::Caption, ThemeColor::TextSecondary);
            line->addWidget(measureLabel);
            texts.append(measure);
        }
        m_columnMeasures.append(measureLabel);
        const QString count = QString::number(m_layout.columnCounts.at(c));
        m_columnCounts.append(kit::label(count, TextStyle::Body, ThemeColor::TextSecondary));
        line->addWidget(m_columnCounts.last());
        texts.append(count);
        m_columnHeaders.append(texts);
        header->addWidget(box);
    }
    rows->addLayout(header);
    m_lanesTop = 16 + header->sizeHint().height() + kRowSpacing;

    // Each lane holds its place at its estimated height; it is made as it comes near sight.
    for (qsizetype l = 0; l < m_layout.lanes.size(); ++l) {
        Lane lane;
        lane.slot = new QWidget(content);
        lane.estimate = estimatedLaneHeight(l);
        lane.slot->setFixedHeight(lane.estimate);
        rows->addWidget(lane.slot);
        m_lanes.append(lane);
    }
    rows->addStretch();
    // A board drawn anew in sight answers a key or a click on it (a chip's pick that changes the
    // columns): its lanes are made in the next turn, as a refill's are. Drawn out of sight, or for
    // the first time, it is made whole before it is painted.
    const bool redrawnInSight = widget() && isVisible();
    if (QWidget *old = takeWidget()) {
        if (m_drags > 0) {
            old->setParent(this); // still gone with the board
            old->hide();
            m_retired.append(old);
        } else {
            delete old;
        }
    }
    setWidget(content);
    horizontalScrollBar()->setValue(hScroll);
    verticalScrollBar()->setValue(vScroll);
    if (redrawnInSight)
        makeLanesSoon();
    else
        makeLanesInSight();
}

int FieldBoardView::estimatedLaneHeight(qsizetype lane) const
{
    // As FieldBoardCell::fittedHeight() gives it for cards not yet measured.
    qsizetype tallest = 0;
    for (const QList<qsizetype> &cards : m_layout.cells.at(lane))
        tallest = std::max(tallest, cards.size());
    const int cells = std::max<int>(40, 16 + int(tallest) * (m_estimate + 8));
    if (!m_layout.laneKey || !m_layout.lanes.at(lane))
        return cells;
    return QFontMetrics(styled(TextStyle::Headline)).height() + kLaneSpacing + cells;
}

void FieldBoardView::makeLanesInSight()
{
    if (!widget() || !m_context || m_lanes.isEmpty())
        return;
    // A quarter of a window above and below the one in sight, so that a wheel's few steps find
    // their lanes made; a page scrolled makes the page's own.
    const int seen = std::max(viewport()->height(), kSightFloor);
    const int top = verticalScrollBar()->value() - seen / 4;
    const int bottom = verticalScrollBar()->value() + seen + seen / 4;
    int y = m_lanesTop;
    for (qsizetype l = 0; l < m_lanes.size() && y <= bottom; ++l) {
        Lane &lane = m_lanes[l];
        const int height = lane.made ? lane.slot->sizeHint().height() : lane.estimate;
        if (!lane.made && y + height >= top)
            makeLane(l);
        y += (lane.made ? lane.slot->sizeHint().height() : height) + kRowSpacing;
    }
}

void FieldBoardView::makeLanesSoon()
{
    // A timer rather than a queued call: a call posted now may still run in this turn of the
    // loop, a timer started now fires in a later one.
    if (!m_makeSoon.isActive())
        m_makeSoon.start();
}

void FieldBoardView::resizeEvent(QResizeEvent *event)
{
    PageScrollArea::resizeEvent(event);
    makeLanesInSight();
}

bool FieldBoardView::eventFilter(QObject *watched, QEvent *event)
{
    // The content grows or shrinks as made lanes measure their cards: lanes below may come into sight.
    if (watched == widget() && event->type() == QEvent::Resize)
        makeLanesSoon();
    return PageScrollArea::eventFilter(watched, event);
}

void FieldBoardView::makeLane(qsizetype l)
{
    Lane &lane = m_lanes[l];
    FieldContext &context = *m_context;
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    QWidget *slot = lane.slot;
    // Its children show with it: made while it is hidden, they need no showing one by one.
    const bool shown = slot->isVisible();
    if (shown)
        slot->hide();
    slot->setMinimumHeight(0);
    slot->setMaximumHeight(QWIDGETSIZE_MAX);
    const std::optional<FieldValue> &value = m_layout.lanes.at(l);
    auto *laneColumn = new QVBoxLayout(slot);
    laneColumn->setContentsMargins(0, 0, 0, 0);
    laneColumn->setSpacing(kLaneSpacing);
    laneColumn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (m_layout.laneKey && value) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->setAlignment(Qt::AlignLeft);
        line->addWidget(dot(fieldValueColor(*m_layout.laneKey, *value, board), 8));
        const QString name = value->name.value_or(noValueText);
        line->addWidget(kit::label(kit::outsideName(name), TextStyle::Headline));
        line->addWidget(kit::label(kit::outsideName(m_layout.laneKey->label()), TextStyle::Caption, ThemeColor::TextTertiary));
        lane.count = kit::label(QString::number(m_layout.laneCounts.at(l)), TextStyle::Body, ThemeColor::TextSecondary);
        line->addWidget(lane.count);
        line->addStretch();
        laneColumn->addLayout(line);
    }
    auto *cells = new QHBoxLayout;
    cells->setSpacing(12);
    cells->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
        auto *cell = new FieldBoardCell(fieldboard::cellKey(m_layout.columns.at(c).value, value), slot);
        cell->setItemDelegate(new FieldCardDelegate(m_in.avatars, cell, m_cardLayouts));
        fill(cell, m_layout.cells.at(l).at(c), m_estimate, context);
        cell->setHighlighted(m_target == cell->key());
        cell->onHover = [this](const QString &key, bool entered) { hover(key, entered); };
        place(cell, l, c);
        cell->onDrag = [guard = QPointer<FieldBoardView>(this)](bool started) {
            if (guard)
                guard->dragging(started);
        };
        connect(cell, &QListView::clicked, this, [this, cell](const QModelIndex &index) {
            if (m_in.actions.open && index.isValid())
                m_in.actions.open(cell->cards().card(index.row()).issue);
        });
        connect(cell, &QWidget::customContextMenuRequested, this, [this, cell](const QPoint &at) {
            const QModelIndex index = cell->indexAt(at);
            if (!index.isValid() || !m_in.actions.setMenu)
                return;
            if (QMenu *menu = m_in.actions.setMenu({cell->cards().card(index.row()).issue})) {
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(cell->viewport()->mapToGlobal(at));
            }
        });
        if (m_in.avatars.cache)
            connect(m_in.avatars.cache, &AvatarCache::loaded, cell->viewport(), qOverload<>(&QWidget::update));
        cells->addWidget(cell, 0, Qt::AlignTop);
        lane.cells.append(cell);
    }
    laneColumn->addLayout(cells);
    lane.made = true;
    if (shown)
        slot->show();
}

namespace {

// Whether two views draw a board alike but for its issues: the filters and the sort only pick and
// order the issues, which a refill takes in; a chip ticked need not make the board's widgets anew.
bool sameDrawing(FieldView a, const FieldView &b)
{
    a.filters = b.filters;
    a.sort = b.sort;
    return a == b;
}

} // namespace

bool FieldBoardView::refill(const fieldboard::Layout &before, const Inputs &previous, FieldContext &context)
{
    // During a drag the drawn cells are the drag's own: they are replaced, never refilled.
    if (!widget() || m_drags > 0 || m_lanes.size() != before.lanes.size())
        return false;
    if (before.columnKey != m_layout.columnKey || before.laneKey != m_layout.laneKey
        || before.columns != m_layout.columns || !sameDrawing(previous.view, m_in.view)
        || previous.definition != m_in.definition)
        return false;
    if (before.lanes != m_layout.lanes) {
        if (!m_layout.laneKey)
            return false;
        relane(before);
    }
    for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
        QStringList &texts = m_columnHeaders[c];
        const QString count = QString::number(m_layout.columnCounts.at(c));
        m_columnCounts.at(c)->setText(count);
        texts.last() = count;
        if (QLabel *measure = m_columnMeasures.at(c)) {
            measure->setText(m_layout.columnMeasures.value(c));
            texts[1] = measure->text();
        }
    }
    m_estimate = sampleHeight(context);
    for (qsizetype l = 0; l < m_layout.lanes.size(); ++l) {
        Lane &lane = m_lanes[l];
        if (!lane.made) {
            // Made later from the layout as it is then; only its place follows now.
            lane.estimate = estimatedLaneHeight(l);
            lane.slot->setFixedHeight(lane.estimate);
            continue;
        }
        if (lane.count)
            lane.count->setText(QString::number(m_layout.laneCounts.at(l)));
        for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
            FieldBoardCell *cell = lane.cells.at(c);
            fill(cell, m_layout.cells.at(l).at(c), m_estimate, context);
            cell->setHighlighted(false);
            place(cell, l, c);
        }
    }
    // A refill answers a key (a pick in a chip's menu, a letter of the search): the lanes that
    // came into sight are made in the next turn, so that the key's own turn paints in a frame.
    makeLanesSoon();
    return true;
}

void FieldBoardView::relane(const fieldboard::Layout &before)
{
    QHash<FieldValue, qsizetype> was;
    for (qsizetype l = 0; l < before.lanes.size(); ++l) {
        if (before.lanes.at(l))
            was.insert(*before.lanes.at(l), l);
    }
    auto *rows = static_cast<QVBoxLayout *>(widget()->layout());
    QList<Lane> old = std::exchange(m_lanes, {});
    QList<bool> taken(old.size(), false);
    for (const Lane &lane : std::as_const(old))
        rows->removeWidget(lane.slot);
    for (qsizetype l = 0; l < m_layout.lanes.size(); ++l) {
        const auto found = m_layout.lanes.at(l) ? was.constFind(*m_layout.lanes.at(l)) : was.cend();
        if (found != was.cend() && !taken.at(*found)) {
            taken[*found] = true;
            m_lanes.append(old.at(*found));
        } else {
            // Held at its estimate (set by the refill) until it comes near sight.
            Lane lane;
            lane.slot = new QWidget(widget());
            m_lanes.append(lane);
        }
        // After the header row.
        rows->insertWidget(int(l) + 1, m_lanes.last().slot);
    }
    for (qsizetype l = 0; l < old.size(); ++l) {
        if (!taken.at(l)) {
            old.at(l).slot->hide();
            old.at(l).slot->deleteLater();
        }
    }
}

fieldboard::Layout FieldBoardView::layoutOf(FieldContext &context)
{
    const auto drawnAlike = [this](const KeptLayout &kept) {
        return kept.issues.constData() == m_in.issues.constData() && kept.issues.size() == m_in.issues.size()
            && kept.context == m_in.context && sameDrawing(kept.view, m_in.view) && kept.definition == m_in.definition;
    };
    if (m_in.context) {
        for (qsizetype at = 0; at < m_keptLayouts.size(); ++at) {
            if (drawnAlike(m_keptLayouts.at(at))) {
                m_keptLayouts.move(at, m_keptLayouts.size() - 1);
                return m_keptLayouts.last().layout;
            }
        }
    }
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    fieldboard::Layout made = fieldboard::layout(m_in.issues, m_in.view, context, board);
    if (!m_in.context)
        return made;
    // A pick and its undo: the board of each.
    constexpr qsizetype kept = 3;
    if (m_keptLayouts.size() >= kept)
        m_keptLayouts.removeFirst();
    m_keptLayouts.append({m_in.issues, m_in.view, m_in.definition, m_in.context, made});
    return made;
}

void FieldBoardView::place(FieldBoardCell *cell, qsizetype lane, qsizetype column)
{
    cell->onDrop = [this, lane, column](const QStringList &texts) { dropped(int(lane), int(column), texts); };
}

QStringList FieldBoardView::columnHeader(int column) const
{
    return m_columnHeaders.value(column);
}

QStringList FieldBoardView::laneHeader(int lane) const
{
    return m_laneHeaders.value(lane);
}

FieldBoardCell *FieldBoardView::cell(int lane, int column) const
{
    return m_lanes.value(lane).cells.value(column);
}

bool FieldBoardView::isLaneMade(int lane) const
{
    return m_lanes.value(lane).made;
}

int FieldBoardView::sampleHeight(FieldContext &context)
{
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    const qsizetype count = m_in.issues.size();
    const qsizetype sample = std::min(count, CardHeights::kSample);
    qint64 total = 0;
    for (qsizetype i = 0; i < sample; ++i) {
        const FieldCardData card = cardData(m_in.issues.at(i * count / sample), m_in.view.shownFields, context, board);
        total += qint64(std::ceil(m_cardLayouts->height(card, FieldBoardCell::kCardWidth)));
    }
    return sample > 0 ? int((total + sample / 2) / sample) : 0;
}

void FieldBoardView::fill(FieldBoardCell *cell, const QList<qsizetype> &issues, int estimate, FieldContext &context)
{
    // A card is worked out as it is drawn, measured or clicked: a cell of thousands made or
    // refilled works out the few in sight. What it is made from is kept with it: the context may be
    // the caller's only until the next setInputs().
    if (!m_drawnBoard && m_in.definition)
        m_drawnBoard = std::make_shared<const Board>(*m_in.definition);
    cell->cards().setCards(issues.size(),
                           [issues, all = m_in.issues, shown = m_in.view.shownFields, board = m_drawnBoard,
                            kept = m_in.context, context = &context, cards = m_keptCards](qsizetype row) {
                               const IssueRecord &issue = all.at(issues.at(row));
                               if (cards) {
                                   if (const auto found = cards->cards.constFind(issue.id); found != cards->cards.cend())
                                       return *found;
                               }
                               FieldCardData card = cardData(issue, shown, kept ? *kept : *context, board.get());
                               if (cards)
                                   cards->cards.insert(issue.id, card);
                               return card;
                           });
    // One sample over the board rather than one a cell: a board of many cells measures a handful.
    cell->cards().setEstimate(FieldBoardCell::kCardWidth, estimate);
    cell->fitToCards();
}

void FieldBoardView::hover(const QString &key, bool entered)
{
    if (entered)
        m_target = key;
    else if (m_target == key)
        m_target.reset();
    for (const Lane &lane : std::as_const(m_lanes)) {
        for (FieldBoardCell *cell : lane.cells)
            cell->setHighlighted(m_target == cell->key());
    }
}

void FieldBoardView::dragging(bool started)
{
    m_drags += started ? 1 : -1;
    if (m_drags > 0)
        return;
    m_drags = 0;
    for (const QPointer<QWidget> &old : std::as_const(m_retired)) {
        if (old)
            old->deleteLater();
    }
    m_retired.clear();
}

void FieldBoardView::dropped(int lane, int column, const QStringList &texts)
{
    const QList<FieldChange> changes = fieldboard::drop(texts, m_in.issues, m_in.view, m_layout.columns.at(column).value,
                                                        m_layout.lanes.at(lane));
    if (!changes.isEmpty() && m_in.actions.propose)
        m_in.actions.propose(changes);
}
