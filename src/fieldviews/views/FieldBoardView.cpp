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
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using fieldlayoutviews::noValueText;
using fieldlayoutviews::styled;
using fieldlayoutviews::withAlpha;

namespace {

FieldCardData cardData(const IssueRecord &issue, const FieldView &view, FieldContext &context, const Board *board)
{
    FieldCardData card;
    card.issue = issue;
    card.signals = context.signals(issue);
    card.reference = fieldcard::shortRepoName(issue.repo) + u'#' + QString::number(issue.number);
    card.flagsHelp = fieldviewpage::flagHelpText(card.signals.flags);
    for (const ShownField &shown : fieldviewpage::shownFieldValues(issue, view.shownFields, context)) {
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
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(-4, -4, 4, 4), 10, 10);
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
}

void FieldBoardView::setInputs(Inputs inputs, FieldContext &context)
{
    Inputs previous = std::exchange(m_in, std::move(inputs));
    m_target.reset();
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    fieldboard::Layout before = std::exchange(m_layout, fieldboard::layout(m_in.issues, m_in.view, context, board));
    // A search or a change of the issues that keeps the columns and lanes refills the cells drawn:
    // a new board of widgets at every keystroke is what made typing slow.
    if (refill(before, previous, context))
        return;
    m_columnHeaders.clear();
    m_laneHeaders.clear();
    m_cells.clear();
    m_columnMeasures.clear();
    m_columnCounts.clear();
    m_laneCounts.clear();

    const int hScroll = horizontalScrollBar()->value();
    const int vScroll = verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(14);
    rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const auto dot = [](const QColor &colour, int size) {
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
    };

    const int estimate = sampleHeight(context);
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
        auto *title = kit::label(kit::outsideName(name), TextStyle::Body);
        title->setFont(styled(TextStyle::Body, QFont::DemiBold));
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

    for (qsizetype l = 0; l < m_layout.lanes.size(); ++l) {
        const std::optional<FieldValue> &lane = m_layout.lanes.at(l);
        auto *laneColumn = new QVBoxLayout;
        laneColumn->setSpacing(8);
        laneColumn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (m_layout.laneKey && lane) {
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            line->setAlignment(Qt::AlignLeft);
            line->addWidget(dot(fieldValueColor(*m_layout.laneKey, *lane, board), 8));
            const QString name = lane->name.value_or(noValueText);
            line->addWidget(kit::label(kit::outsideName(name), TextStyle::Headline));
            line->addWidget(kit::label(kit::outsideName(m_layout.laneKey->label()), TextStyle::Caption, ThemeColor::TextTertiary));
            const QString count = QString::number(m_layout.laneCounts.at(l));
            m_laneCounts.append(kit::label(count, TextStyle::Body, ThemeColor::TextSecondary));
            line->addWidget(m_laneCounts.last());
            line->addStretch();
            m_laneHeaders.append({name, m_layout.laneKey->label(), count});
            laneColumn->addLayout(line);
        }
        auto *cells = new QHBoxLayout;
        cells->setSpacing(12);
        cells->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QList<FieldBoardCell *> laneCells;
        for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
            auto *cell = new FieldBoardCell(fieldboard::cellKey(m_layout.columns.at(c).value, lane), content);
            cell->setItemDelegate(new FieldCardDelegate(m_in.avatars, cell, m_cardLayouts));
            fill(cell, m_layout.cells.at(l).at(c), estimate, context);
            cell->onHover = [this](const QString &key, bool entered) { hover(key, entered); };
            cell->onDrop = [this, l, c](const QStringList &texts) { dropped(int(l), int(c), texts); };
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
            laneCells.append(cell);
        }
        m_cells.append(laneCells);
        laneColumn->addLayout(cells);
        rows->addLayout(laneColumn);
    }
    rows->addStretch();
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
    if (!widget() || m_drags > 0 || m_cells.size() != m_layout.lanes.size())
        return false;
    if (before.columnKey != m_layout.columnKey || before.laneKey != m_layout.laneKey
        || before.columns != m_layout.columns || before.lanes != m_layout.lanes
        || !sameDrawing(previous.view, m_in.view) || previous.definition != m_in.definition)
        return false;
    // With lanes but no lane key (a single lane of all) there are no lane headers to set.
    const bool laneHeaders = m_layout.laneKey.has_value();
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
    const int estimate = sampleHeight(context);
    qsizetype header = 0;
    for (qsizetype l = 0; l < m_layout.lanes.size(); ++l) {
        if (laneHeaders && m_layout.lanes.at(l)) {
            const QString count = QString::number(m_layout.laneCounts.at(l));
            m_laneCounts.at(header)->setText(count);
            m_laneHeaders[header].last() = count;
            ++header;
        }
        for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
            FieldBoardCell *cell = m_cells.at(l).at(c);
            fill(cell, m_layout.cells.at(l).at(c), estimate, context);
            cell->setHighlighted(false);
        }
    }
    return true;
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
    return m_cells.value(lane).value(column);
}

int FieldBoardView::sampleHeight(FieldContext &context)
{
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    const qsizetype count = m_in.issues.size();
    const qsizetype sample = std::min(count, CardHeights::kSample);
    qint64 total = 0;
    for (qsizetype i = 0; i < sample; ++i) {
        const FieldCardData card = cardData(m_in.issues.at(i * count / sample), m_in.view, context, board);
        total += qint64(std::ceil(m_cardLayouts->height(card, FieldBoardCell::kCardWidth)));
    }
    return sample > 0 ? int((total + sample / 2) / sample) : 0;
}

void FieldBoardView::fill(FieldBoardCell *cell, const QList<qsizetype> &issues, int estimate, FieldContext &context)
{
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
    QList<FieldCardData> cards;
    cards.reserve(issues.size());
    for (qsizetype i : issues)
        cards.append(cardData(m_in.issues.at(i), m_in.view, context, board));
    cell->cards().setCards(std::move(cards));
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
    for (const auto &lane : std::as_const(m_cells)) {
        for (FieldBoardCell *cell : lane)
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
