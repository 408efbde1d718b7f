#include "fieldviews/views/FieldLayoutViews.h"

#include "fieldviews/FieldViewModels.h"
#include "fieldviews/FieldViewPageRules.h"
#include "fieldviews/views/FieldOutline.h"
#include "metrics/DurationFormat.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

const QString noValueText = QStringLiteral("No value");

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QFont styled(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt)
{
    return weight ? theme::font(style, *weight) : theme::font(style);
}

//! The first `lines` lines of `text` wrapped to `width`, the last cut with "…" when more follow.
QStringList wrapped(const QString &text, const QFont &font, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
        if (out.size() == lines && line.textStart() + line.textLength() < text.size()) {
            const QFontMetrics fm(font);
            out.last() = fm.elidedText(out.last() + QStringLiteral("\u2026"), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return out;
}

} // namespace

namespace fieldlayoutviews {

void paintAvatars(QPainter *painter, const QRectF &area, const QStringList &logins, double size, const FieldAvatars &avatars)
{
    QList<AvatarStack::Face> faces;
    for (const QString &login : logins)
        faces.append({login, std::nullopt, avatars.address ? std::optional(avatars.address(login)) : std::nullopt});
    AvatarStack::paintFaces(painter, area, faces, size, avatars.cache);
}

QColor titleColor(QStyle::State state)
{
    // The accent's white only on the focused list's selection: an unfocused selection is grey.
    return state.testFlag(QStyle::State_Selected) && state.testFlag(QStyle::State_Active) ? theme::color(ThemeColor::TextOnAccent)
                                                                                          : theme::color(ThemeColor::TextPrimary);
}

double avatarsWidth(qsizetype people, double size)
{
    const qsizetype shown = std::min<qsizetype>(people, AvatarStack::kMaxShown);
    return shown == 0 ? 0 : size + size * 2.0 / 3.0 * double(shown - 1);
}

} // namespace fieldlayoutviews

namespace {

using fieldlayoutviews::avatarsWidth;
using fieldlayoutviews::paintAvatars;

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

QColor statusColor(StatusTone tone)
{
    switch (tone) {
    case StatusTone::green:
        return chart::green();
    case StatusTone::amber:
        return chart::amber();
    case StatusTone::red:
        return chart::red();
    }
    return chart::red();
}

// --- Cards ---------------------------------------------------------------------------------------

FieldCardModel::FieldCardModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void FieldCardModel::setCards(QList<FieldCardData> cards)
{
    beginResetModel();
    m_cards = std::move(cards);
    m_heights.assign(size_t(m_cards.size()), {0, 0});
    endResetModel();
}

int FieldCardModel::cardHeight(int row, int width, const std::function<int()> &measure) const
{
    if (row < 0 || size_t(row) >= m_heights.size())
        return measure();
    std::pair<int, int> &kept = m_heights[size_t(row)];
    if (kept.first != width)
        kept = {width, measure()};
    return kept.second;
}

int FieldCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant FieldCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const FieldCardData &card = m_cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return kit::outsideName(card.issue.title, outside::wholeName);
    case IssueIdRole:
        return card.issue.id;
    default:
        return {};
    }
}

Qt::ItemFlags FieldCardModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList FieldCardModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData *FieldCardModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList ids;
    for (const QModelIndex &index : indexes) {
        const QString id = index.data(IssueIdRole).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    auto *data = new QMimeData;
    data->setText(ids.join(u'\n'));
    return data;
}

struct FieldCardDelegate::Parts
{
    QRectF card;
    QStringList titleLines;
    QRectF title;
    QRectF reference;
    std::optional<QRectF> badge;
    //! Chip rectangles, wrapping like a flowing row.
    QList<QRectF> chips;
    std::optional<QRectF> status;
    QString statusText;
    std::optional<QRectF> progress;
    QString progressText;
    QRectF avatars;
    double height = 0;
};

FieldCardDelegate::FieldCardDelegate(FieldAvatars avatars, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_avatars(std::move(avatars))
{
}

FieldCardDelegate::Parts FieldCardDelegate::layOut(const FieldCardData &card, const QRect &rect)
{
    Parts parts;
    const double inner = 10;
    const double left = rect.left() + inner;
    const double width = std::max(40.0, double(rect.width()) - 2 * inner);
    double y = rect.top() + inner;
    const QFont body = styled(TextStyle::Body);
    const QFontMetricsF bodyMetrics(body);
    parts.titleLines = wrapped(kit::outsideName(card.issue.title, outside::wholeName), body, int(width), 3);
    parts.title = QRectF(left, y, width, bodyMetrics.height() * double(std::max<qsizetype>(1, parts.titleLines.size())));
    y = parts.title.bottom() + 6;

    const QFontMetricsF caption(styled(TextStyle::Caption));
    const double line = caption.height();
    parts.reference = QRectF(left, y, caption.horizontalAdvance(kit::outsideName(card.reference)) + 1, line);
    if (!card.signals.flags.isEmpty())
        parts.badge = QRectF(left + width - 14, y + (line - 14) / 2, 14, 14);
    y += line + 6;

    if (!card.chips.isEmpty()) {
        const QFontMetricsF small(styled(TextStyle::Caption2));
        const double chipHeight = small.height() + 4;
        double x = left;
        double rowTop = y;
        for (qsizetype i = 0; i < card.chips.size(); ++i) {
            const double w = 12 + (card.chipSymbols.at(i).isEmpty() ? 6 + 4 + small.horizontalAdvance(card.chips.at(i))
                                                                    : small.height());
            if (x > left && x + w > left + width) {
                x = left;
                rowTop += chipHeight + 4;
            }
            parts.chips.append(QRectF(x, rowTop, std::min(w, width), chipHeight));
            x += w + 4;
        }
        y = rowTop + chipHeight + 6;
    }

    const QFontMetricsF small(styled(TextStyle::Caption2, QFont::DemiBold));
    const double rowHeight = std::max(18.0, small.height() + 2);
    double x = left;
    if (card.signals.timeInStatus) {
        parts.statusText = formatDuration(*card.signals.timeInStatus);
        parts.status = QRectF(x, y + (rowHeight - small.height() - 2) / 2, small.horizontalAdvance(parts.statusText) + 10,
                              small.height() + 2);
        x = parts.status->right() + 6;
    }
    if (card.signals.inProgress) {
        parts.progressText = formatDuration(*card.signals.inProgress);
        parts.progress = QRectF(x, y, 14 + 3 + small.horizontalAdvance(parts.progressText), rowHeight);
        x = parts.progress->right() + 6;
    }
    const double faces = avatarsWidth(card.issue.assignees.size(), 18);
    parts.avatars = QRectF(left + width - faces, y, faces, rowHeight);
    const bool timeRow = parts.status || parts.progress || faces > 0;
    if (timeRow)
        y += rowHeight;
    else
        y -= 6; // no time row: no gap before it either
    parts.height = y + inner - rect.top();
    parts.card = QRectF(rect.left(), rect.top(), rect.width(), parts.height);
    return parts;
}

QSize FieldCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FieldCardModel *>(index.model());
    if (!model)
        return {254, 60};
    const int width = option.rect.width() > 0 ? option.rect.width() : 254;
    const int row = index.row();
    return {width, model->cardHeight(row, width, [model, row, width] {
                return int(std::ceil(layOut(model->card(row), QRect(0, 0, width, 1000)).height));
            })};
}

void FieldCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FieldCardModel *>(index.model());
    if (!model)
        return;
    const FieldCardData &card = model->card(index.row());
    const Parts parts = layOut(card, option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme::color(ThemeColor::Separator), 1));
    painter->setBrush(theme::color(ThemeColor::WindowBackground));
    painter->drawRoundedRect(parts.card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(theme::color(ThemeColor::Accent), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(parts.card.adjusted(1, 1, -1, -1), 8, 8);
    }

    const QFont body = styled(TextStyle::Body);
    const double bodyLine = QFontMetricsF(body).height();
    painter->setFont(body);
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    for (qsizetype i = 0; i < parts.titleLines.size(); ++i)
        painter->drawText(QRectF(parts.title.left(), parts.title.top() + bodyLine * double(i), parts.title.width(), bodyLine),
                          Qt::AlignLeft | Qt::AlignVCenter, parts.titleLines.at(i));

    painter->setFont(styled(TextStyle::Caption));
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    painter->drawText(parts.reference, Qt::AlignLeft | Qt::AlignVCenter, kit::outsideName(card.reference));
    if (parts.badge)
        Symbols::icon(u"exclamationmark.triangle.fill", chart::amber()).paint(painter, parts.badge->toRect());

    const QFont chipFont = styled(TextStyle::Caption2);
    for (qsizetype i = 0; i < parts.chips.size(); ++i) {
        const QRectF chip = parts.chips.at(i);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(theme::color(ThemeColor::TextQuaternary), 0.6));
        painter->drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        if (!card.chipSymbols.at(i).isEmpty()) {
            const double s = chip.height() - 4;
            Symbols::icon(card.chipSymbols.at(i), theme::color(ThemeColor::TextSecondary))
                .paint(painter, QRectF(chip.left() + 6, chip.top() + 2, s, s).toRect());
            continue;
        }
        painter->setBrush(card.chipColors.at(i));
        painter->drawEllipse(QRectF(chip.left() + 6, chip.center().y() - 3, 6, 6));
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        painter->setFont(chipFont);
        painter->drawText(chip.adjusted(16, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(chipFont).elidedText(card.chips.at(i), Qt::ElideRight, chip.width() - 22));
    }

    if (parts.status) {
        const QColor tone = statusColor(fieldcard::durationTone(*card.signals.timeInStatus));
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(tone, 0.25));
        painter->drawRoundedRect(*parts.status, parts.status->height() / 2, parts.status->height() / 2);
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        painter->setFont(styled(TextStyle::Caption2, QFont::DemiBold));
        painter->drawText(*parts.status, Qt::AlignCenter, parts.statusText);
    }
    if (parts.progress) {
        const QRectF clock(parts.progress->left(), parts.progress->center().y() - 7, 14, 14);
        Symbols::icon(u"clock", theme::color(ThemeColor::TextSecondary)).paint(painter, clock.toRect());
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        painter->setFont(styled(TextStyle::Caption2));
        painter->drawText(parts.progress->adjusted(17, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, parts.progressText);
    }
    paintAvatars(painter, parts.avatars, card.issue.assignees, 18, m_avatars);
    painter->restore();
}

bool FieldCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const auto *model = qobject_cast<const FieldCardModel *>(index.model());
    if (!model || !event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const FieldCardData &card = model->card(index.row());
    const Parts parts = layOut(card, option.rect);
    const QPointF at = event->pos();
    QString text;
    if (parts.badge && parts.badge->contains(at))
        text = card.flagsHelp;
    else if (parts.status && parts.status->contains(at))
        text = kit::outsideName(fieldcard::statusHelp(card.signals.status, parts.statusText), outside::wholeName);
    else if (parts.progress && parts.progress->contains(at))
        text = parts.progressText + QStringLiteral(" in progress so far");
    for (qsizetype i = 0; text.isEmpty() && i < parts.chips.size(); ++i) {
        if (parts.chips.at(i).contains(at))
            text = card.chipHelp.at(i);
    }
    if (text.isEmpty() && parts.avatars.contains(at))
        text = card.issue.assignees.mid(0, AvatarStack::kMaxShown).join(QStringLiteral(", "));
    if (text.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}

// --- The board -----------------------------------------------------------------------------------

FieldBoardCell::FieldBoardCell(QString key, QWidget *parent)
    : QListView(parent)
    , m_key(std::move(key))
    , m_cards(new FieldCardModel(this))
{
    setModel(m_cards);
    setFixedWidth(270);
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
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void FieldBoardCell::setHighlighted(bool on)
{
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    update();
    viewport()->update();
}

void FieldBoardCell::fitToCards()
{
    int height = 8;
    const QStyleOptionViewItem option = [this] {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        o.rect = QRect(0, 0, 270 - 16, 10);
        return o;
    }();
    for (int row = 0; row < m_cards->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, m_cards->index(row, 0)).height() + 8;
    setFixedHeight(std::max(40, height + 8));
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
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (qsizetype c = 0; c < m_layout.columns.size(); ++c) {
        const FieldValue &value = m_layout.columns.at(c).value;
        auto *box = new QWidget(content);
        box->setFixedWidth(270);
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
            cell->setItemDelegate(new FieldCardDelegate(m_in.avatars, cell));
            QList<FieldCardData> cards;
            for (qsizetype i : m_layout.cells.at(l).at(c))
                cards.append(cardData(m_in.issues.at(i), m_in.view, context, board));
            cell->cards().setCards(std::move(cards));
            cell->fitToCards();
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
    const Board *board = m_in.definition ? &*m_in.definition : nullptr;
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
            QList<FieldCardData> cards;
            for (qsizetype i : m_layout.cells.at(l).at(c))
                cards.append(cardData(m_in.issues.at(i), m_in.view, context, board));
            cell->cards().setCards(std::move(cards));
            cell->fitToCards();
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

// --- The table -----------------------------------------------------------------------------------

FieldTableModel::FieldTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FieldTableModel::setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context)
{
    beginResetModel();
    m_columns = fieldtable::columns(view);
    m_rows.clear();
    m_rows.reserve(issues.size());
    for (const IssueRecord &issue : issues) {
        Row row{issue, context.signals(issue), {}, {}};
        for (const fieldtable::Column &column : std::as_const(m_columns)) {
            if (!column.key)
                continue;
            const QList<FieldValue> values = fieldvalues::fieldValues(issue, context, *column.key);
            row.keyTexts.append(fieldtable::keyCellText(values));
            row.noValue.append(values.size() == 1 && values.first().isNoValue());
        }
        m_rows.append(std::move(row));
    }
    endResetModel();
}

int FieldTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FieldTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FieldTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const fieldtable::Column &column = m_columns.at(index.column());
    if (role == IssueIdRole)
        return row.issue.id;
    const qsizetype keyIndex = index.column() - 1;
    if (column.key) {
        switch (role) {
        case Qt::DisplayRole:
            return kit::outsideName(row.keyTexts.at(keyIndex), outside::wholeName);
        case Qt::ForegroundRole:
            return theme::color(row.noValue.at(keyIndex) ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
        case NoValueRole:
            return row.noValue.at(keyIndex);
        default:
            return {};
        }
    }
    const QString &id = column.id;
    if (id == u"issue") {
        if (role == Qt::DisplayRole)
            return kit::outsideName(row.issue.title, outside::wholeName) + u'\n' + row.issue.repo + u'#'
                   + QString::number(row.issue.number);
        if (role == Qt::ToolTipRole)
            return kit::outsideName(row.issue.title, outside::wholeName);
        return {};
    }
    if (id == u"inStatus" || id == u"inProgress") {
        const std::optional<double> &seconds = id == u"inStatus" ? row.signals.timeInStatus : row.signals.inProgress;
        if (role == Qt::DisplayRole)
            return seconds ? formatDuration(*seconds) : QString();
        if (role == Qt::FontRole)
            return theme::font(TextStyle::Monospaced);
        return {};
    }
    if (id == u"attention") {
        if (role == Qt::DisplayRole)
            return fieldtable::attentionText(row.signals.flags);
        if (role == Qt::DecorationRole && !row.signals.flags.isEmpty())
            return Symbols::icon(u"exclamationmark.triangle.fill", chart::amber());
        if (role == Qt::ToolTipRole && !row.signals.flags.isEmpty())
            return fieldviewpage::flagHelpText(row.signals.flags);
        if (role == Qt::ForegroundRole)
            return theme::color(ThemeColor::TextSecondary);
        if (role == FlagsRole)
            return int(row.signals.flags.size());
        return {};
    }
    if (id == u"assignees") {
        if (role == Qt::UserRole)
            return row.issue.assignees;
        if (role == Qt::ToolTipRole && !row.issue.assignees.isEmpty())
            return row.issue.assignees.mid(0, AvatarStack::kMaxShown).join(QStringLiteral(", "));
    }
    return {};
}

QVariant FieldTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).key ? kit::outsideName(m_columns.at(section).header) : m_columns.at(section).header;
    return {};
}

namespace {

//! The issue column's two lines and the assignees' faces.
class FieldTableDelegate final : public QStyledItemDelegate
{
public:
    FieldTableDelegate(FieldAvatars avatars, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_avatars(std::move(avatars))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const FieldTableModel *>(index.model());
        const QString id = model ? model->columns().at(index.column()).id : QString();
        if (id != u"issue" && id != u"assignees") {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(6, 2, -6, -2);
        if (id == u"assignees") {
            const QStringList logins = index.data(Qt::UserRole).toStringList();
            paintAvatars(painter, QRectF(r.left(), r.top(), avatarsWidth(logins.size(), 18), r.height()), logins, 18, m_avatars);
        } else {
            const IssueRecord &issue = model->issue(index.row());
            const QFontMetrics body(opt.font);
            const bool selected = opt.state & QStyle::State_Selected;
            painter->setPen(theme::color(selected ? ThemeColor::TextOnAccent : ThemeColor::TextPrimary));
            painter->setFont(opt.font);
            const int top = r.center().y() - (body.height() + 1 + QFontMetrics(styled(TextStyle::Caption)).height()) / 2;
            painter->drawText(QRect(r.left(), top, r.width(), body.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              body.elidedText(kit::outsideName(issue.title, outside::wholeName), Qt::ElideRight, r.width()));
            painter->setFont(styled(TextStyle::Caption));
            painter->setPen(theme::color(selected ? ThemeColor::TextOnAccent : ThemeColor::TextSecondary));
            painter->drawText(QRect(r.left(), top + body.height() + 1, r.width(), r.height()), Qt::AlignLeft | Qt::AlignTop,
                              kit::outsideName(issue.repo) + u'#' + QString::number(issue.number));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + QFontMetrics(styled(TextStyle::Caption)).height() + 7));
        return size;
    }

private:
    FieldAvatars m_avatars;
};

} // namespace

FieldTableView::FieldTableView(Preferences &preferences, FieldActions actions, FieldAvatars avatars, QWidget *parent)
    : QTableView(parent)
    , m_preferences(preferences)
    , m_actions(std::move(actions))
    , m_model(new FieldTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new FieldTableDelegate(avatars, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    if (avatars.cache)
        connect(avatars.cache, &AvatarCache::loaded, viewport(), qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { storeArrangement(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // No column narrower than its own minimum.
        if (!m_applying && section >= 0 && section < m_model->columns().size()
            && size > 0 && size < m_model->columns().at(section).minimumWidth) {
            horizontalHeader()->resizeSection(section, m_model->columns().at(section).minimumWidth);
            return;
        }
        storeArrangement();
    });
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int section = 0; section < m_model->columnCount(); ++section) {
            const fieldtable::Column &column = m_model->columns().at(section);
            QAction *action = menu->addAction(m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
            action->setCheckable(true);
            action->setChecked(!horizontalHeader()->isSectionHidden(section));
            const QString id = column.id;
            connect(action, &QAction::toggled, this, [this, id](bool on) { setColumnHidden(id, !on); });
        }
        menu->popup(horizontalHeader()->mapToGlobal(at));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_applying || !onSelectionChanged)
            return;
        QSet<QString> ids;
        for (const QModelIndex &index : selectionModel()->selectedRows())
            ids.insert(index.data(FieldTableModel::IssueIdRole).toString());
        onSelectionChanged(std::move(ids));
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString id = index.data(FieldTableModel::IssueIdRole).toString();
        QSet<QString> ids;
        for (const QModelIndex &row : selectionModel()->selectedRows())
            ids.insert(row.data(FieldTableModel::IssueIdRole).toString());
        activate(ids.contains(id) ? ids : QSet<QString>{id});
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = indexAt(at);
        if (!index.isValid() || !m_actions.setMenu)
            return;
        if (QMenu *menu = m_actions.setMenu(menuIssues(index.row()))) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(at));
        }
    });
}

void FieldTableView::setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context)
{
    m_applying = true;
    m_model->setInputs(issues, view, context);
    m_key = fieldtable::storedColumnsKey(view.id);
    m_columnIds.clear();
    for (const fieldtable::Column &column : m_model->columns())
        m_columnIds.append(column.id);
    m_applying = false;
    applyArrangement();
}

void FieldTableView::applyArrangement()
{
    m_applying = true;
    const fieldtable::ColumnArrangement arrangement = fieldtable::decodeArrangement(m_preferences.bytesValue(m_key));
    const QList<fieldtable::Column> &columns = m_model->columns();
    QHeaderView *header = horizontalHeader();
    const QList<qsizetype> order = fieldtable::arrangedOrder(columns, arrangement);
    for (qsizetype visual = 0; visual < order.size(); ++visual) {
        const int logical = int(order.at(visual));
        header->moveSection(header->visualIndex(logical), int(visual));
        const fieldtable::Column &column = columns.at(logical);
        header->setSectionHidden(logical, false);
        int width = column.idealWidth;
        for (const fieldtable::StoredColumn &stored : arrangement.columns) {
            if (stored.id == column.id) {
                header->setSectionHidden(logical, stored.hidden);
                if (stored.width)
                    width = std::max(*stored.width, column.minimumWidth);
            }
        }
        header->resizeSection(logical, width);
    }
    header->setMinimumSectionSize(60);
    m_applying = false;
}

void FieldTableView::storeArrangement()
{
    if (m_applying || m_key.isEmpty())
        return;
    QHeaderView *header = horizontalHeader();
    fieldtable::ColumnArrangement arrangement;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= m_columnIds.size())
            continue;
        fieldtable::StoredColumn stored{m_columnIds.at(logical), header->isSectionHidden(logical), std::nullopt};
        if (!stored.hidden)
            stored.width = header->sectionSize(logical);
        arrangement.columns.append(stored);
    }
    m_preferences.setValue(m_key, fieldtable::encodeArrangement(arrangement));
}

void FieldTableView::setColumnHidden(const QString &id, bool hidden)
{
    const qsizetype logical = m_columnIds.indexOf(id);
    if (logical < 0)
        return;
    horizontalHeader()->setSectionHidden(int(logical), hidden);
    storeArrangement();
}

QStringList FieldTableView::shownHeaders() const
{
    QStringList out;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            out.append(m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return out;
}

void FieldTableView::setSelectedIds(const QSet<QString> &ids)
{
    m_applying = true;
    QItemSelection selection;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (ids.contains(m_model->issue(row).id))
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

QList<IssueRecord> FieldTableView::issuesOf(const QSet<QString> &ids) const
{
    QList<IssueRecord> out;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (ids.contains(m_model->issue(row).id))
            out.append(m_model->issue(row));
    }
    return out;
}

void FieldTableView::activate(const QSet<QString> &ids)
{
    const QList<IssueRecord> issues = issuesOf(ids);
    if (!issues.isEmpty() && m_actions.open)
        m_actions.open(issues.first());
}

QList<IssueRecord> FieldTableView::menuIssues(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    QSet<QString> ids;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        ids.insert(index.data(FieldTableModel::IssueIdRole).toString());
    const QString id = m_model->issue(row).id;
    return issuesOf(ids.contains(id) ? ids : QSet<QString>{id});
}

// --- The grid ------------------------------------------------------------------------------------

FieldGridModel::FieldGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FieldGridModel::setInputs(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context,
                               const std::optional<std::pair<FieldValue, FieldValue>> &picked)
{
    beginResetModel();
    m_grid = fieldgrid::build(issues, view, context);
    m_corner = fieldgrid::cornerText(view);
    m_measures = view.measure != FieldMeasure::count;
    m_measureTexts.clear();
    m_picked.reset();
    for (qsizetype r = 0; r < m_grid.rows.size(); ++r) {
        QStringList texts;
        for (qsizetype c = 0; c < m_grid.columns.size(); ++c) {
            if (!m_measures) {
                texts.append(QString());
                continue;
            }
            QList<IssueRecord> cellIssues;
            for (qsizetype i : m_grid.cells.at(r).at(c))
                cellIssues.append(issues.at(i));
            texts.append(fieldviewmodels::measureText(fieldviewmodels::measureValue(view.measure, cellIssues, context),
                                                      view.measure));
            if (picked && picked->first == m_grid.rows.at(r) && picked->second == m_grid.columns.at(c))
                m_picked = std::pair{r, c};
        }
        m_measureTexts.append(texts);
        if (!m_measures) {
            for (qsizetype c = 0; c < m_grid.columns.size(); ++c) {
                if (picked && picked->first == m_grid.rows.at(r) && picked->second == m_grid.columns.at(c))
                    m_picked = std::pair{r, c};
            }
        }
    }
    endResetModel();
}

int FieldGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_grid.rows.size()) + 1;
}

int FieldGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_grid.columns.size()) + 2;
}

QVariant FieldGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const qsizetype r = index.row();
    const qsizetype c = index.column() - 1;
    const bool totalRow = r == m_grid.rows.size();
    const bool totalColumn = c == m_grid.columns.size();
    if (index.column() == 0) {
        if (role == Qt::DisplayRole)
            return totalRow ? QStringLiteral("Total") : kit::outsideName(m_grid.rows.at(r).name.value_or(noValueText));
        if (role == SecondaryRole)
            return !totalRow && m_grid.rows.at(r).isNoValue();
        if (role == TotalRole)
            return totalRow;
        return {};
    }
    if (totalRow || totalColumn) {
        const qsizetype n = totalRow && totalColumn ? m_grid.total : totalRow ? m_grid.columnTotals.at(c) : m_grid.rowTotals.at(r);
        if (role == Qt::DisplayRole)
            return QString::number(n);
        if (role == CountRole)
            return int(n);
        if (role == TotalRole)
            return true;
        if (role == SecondaryRole)
            return !(totalRow && totalColumn);
        return {};
    }
    const qsizetype count = m_grid.cells.at(r).at(c).size();
    switch (role) {
    case Qt::DisplayRole:
        return count ? QString::number(count) : QString();
    case CountRole:
        return int(count);
    case ShadeRole:
        return fieldgrid::shade(count, m_grid.maxCount);
    case MeasureRole:
        return count ? m_measureTexts.at(r).at(c) : QString();
    case PickedRole:
        return m_picked == std::pair{r, c};
    case Qt::ToolTipRole:
        return kit::outsideName(fieldgrid::cellHelp(m_grid.rows.at(r), m_grid.columns.at(c), count), outside::wholeName);
    default:
        return {};
    }
}

QVariant FieldGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const bool last = section == columnCount() - 1;
    if (role == Qt::FontRole)
        return section == 0 || last ? styled(TextStyle::Caption, QFont::DemiBold) : styled(TextStyle::Caption);
    if (role == Qt::ForegroundRole) {
        const bool noValue = section > 0 && !last && m_grid.columns.value(section - 1).isNoValue();
        return theme::color(section == 0 || noValue ? ThemeColor::TextSecondary : ThemeColor::TextPrimary);
    }
    if (role == Qt::TextAlignmentRole)
        return section == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return kit::outsideName(m_corner, outside::wholeName);
    if (section == columnCount() - 1)
        return QStringLiteral("Total");
    // A column is 84 wide: a long value wraps onto a second line, and is cut there.
    const QString name = kit::outsideName(m_grid.columns.value(section - 1).name.value_or(noValueText));
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_HeaderMargin);
    return wrapped(name, styled(TextStyle::Caption), 84 - 2 * margin, 2).join(QLatin1Char('\n'));
}

Qt::ItemFlags FieldGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const qsizetype r = index.row();
    const qsizetype c = index.column() - 1;
    if (index.column() == 0 || r == m_grid.rows.size() || c == m_grid.columns.size())
        return Qt::ItemIsEnabled;
    // Empty cells cannot be picked.
    return m_grid.cells.at(r).at(c).isEmpty() ? Qt::NoItemFlags : Qt::ItemIsEnabled;
}

QSize FieldGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FieldGridModel *>(index.model());
    const int height = model && model->measures() ? 40 : 30;
    if (index.column() == 0)
        return {std::min(220, option.fontMetrics.horizontalAdvance(index.data().toString()) + 12), height};
    const bool total = index.data(FieldGridModel::TotalRole).toBool() && index.column() == index.model()->columnCount() - 1;
    return {total ? 60 : 84, height};
}

void FieldGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(option.rect).adjusted(1, 1, -1, -1);
    const bool total = index.data(FieldGridModel::TotalRole).toBool();
    const bool secondary = index.data(FieldGridModel::SecondaryRole).toBool();
    if (index.column() == 0) {
        painter->setFont(total ? styled(TextStyle::Caption, QFont::DemiBold) : option.font);
        painter->setPen(theme::color(secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        painter->drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, int(r.width()) - 4));
        painter->restore();
        return;
    }
    if (total) {
        QFont font = theme::font(TextStyle::Monospaced);
        if (!secondary)
            font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(theme::color(secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        painter->drawText(r, Qt::AlignCenter, index.data().toString());
        painter->restore();
        return;
    }
    const QRectF cell(r.center().x() - 41, r.top(), 82, r.height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(theme::color(ThemeColor::Accent), index.data(FieldGridModel::ShadeRole).toDouble()));
    painter->drawRoundedRect(cell, 4, 4);
    if (index.data(FieldGridModel::PickedRole).toBool()) {
        painter->setPen(QPen(theme::color(ThemeColor::TextPrimary), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(cell.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    const QString count = index.data().toString();
    const QString measure = index.data(FieldGridModel::MeasureRole).toString();
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    painter->setFont(theme::font(TextStyle::Monospaced));
    const auto *model = qobject_cast<const FieldGridModel *>(index.model());
    if (model && model->measures() && !count.isEmpty()) {
        const double half = cell.height() / 2;
        painter->drawText(QRectF(cell.left(), cell.top() + 2, cell.width(), half - 2), Qt::AlignHCenter | Qt::AlignBottom, count);
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        painter->setFont(styled(TextStyle::Caption2));
        painter->drawText(QRectF(cell.left(), cell.top() + half, cell.width(), half - 2), Qt::AlignHCenter | Qt::AlignTop, measure);
    } else {
        painter->drawText(cell, Qt::AlignCenter, count);
    }
    painter->restore();
}

// --- Aging ---------------------------------------------------------------------------------------

FieldAgingView::FieldAgingView(QWidget *parent)
    : QWidget(parent)
    , m_axis(kit::label({}, TextStyle::Caption, ThemeColor::TextSecondary))
    , m_chart(new ChartView(this))
    , m_header(kit::label({}, TextStyle::Headline, ThemeColor::TextSecondary))
    , m_list(new QTreeView(this))
    , m_model(new FieldOutlineModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_chart->setMinimumHeight(280);
    m_chart->setContentsMargins(16, 16, 16, 16);
    m_axis->setContentsMargins(16, 8, 16, 0);
    column->addWidget(m_axis);
    column->addWidget(m_chart, 2);
    column->addWidget(kit::divider());
    m_header->setContentsMargins(14, 6, 14, 6);
    column->addWidget(m_header);
    m_list->setModel(m_model);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(false);
    m_list->setItemDelegate(makeFieldRowDelegate(m_list));
    m_list->setMinimumHeight(160);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_list, 1);
    m_chart->setPositionClickHandler([this](QPointF at) { clickAt(at); });
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (const IssueRecord *issue = m_model->issueAt(index); issue && m_in.actions.open)
            m_in.actions.open(*issue);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const IssueRecord *issue = m_model->issueAt(m_list->indexAt(at));
        if (!issue || !m_in.actions.setMenu)
            return;
        if (QMenu *menu = m_in.actions.setMenu({*issue})) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
}

void FieldAgingView::setInputs(Inputs inputs, FieldContext &context)
{
    m_in = std::move(inputs);
    const FieldKey key = m_in.view.dimensions.at(0);
    const QList<FieldValue> columns = fieldviewmodels::orderedFieldValues(key, m_in.issues, context);
    m_points = fieldaging::agingPoints(m_in.issues, key, columns, context);
    const auto [p50, p85] = fieldaging::agingPercentiles(m_in.history, m_in.workflow, context.now());
    m_past = fieldaging::pastPoints(m_points, p85);

    chart::Chart chart;
    chart.x = {-0.5, double(std::max<qsizetype>(columns.size(), 1)) - 0.5};
    double top = 1;
    for (const fieldaging::Point &point : std::as_const(m_points)) {
        chart.points.append({fieldaging::agingX(point), point.days, 44,
                             statusColor(fieldaging::agingPointTone(p50, p85, point.days)), 1, chart::PointShape::Circle});
        top = std::max(top, point.days);
    }
    if (p85)
        top = std::max(top, *p85);
    // The chart's own scale: from nothing to a little over the oldest, on whole steps.
    const double step = top <= 5 ? 1 : top <= 20 ? 5 : top <= 60 ? 10 : std::pow(10, std::floor(std::log10(top)));
    chart.y = {0, std::ceil(top * 1.1 / step) * step};
    for (double at = 0; at <= chart.y.upper + 1e-9; at += step)
        chart.valueTicks.append({at, QString::number(at)});
    for (qsizetype c = 0; c < columns.size(); ++c)
        chart.timeLabels.append({double(c), kit::outsideName(columns.at(c).name.value_or(noValueText))});
    if (p50)
        chart.valueRules.append({*p50, theme::color(ThemeColor::TextSecondary), 1, {4, 3},
                                 QStringLiteral("Half of completed issues took ") + fieldaging::agingDaysText(*p50)
                                     + QStringLiteral(" in progress"),
                                 true, std::nullopt});
    if (p85)
        chart.valueRules.append({*p85, chart::red(), 1, {4, 3}, QStringLiteral("85% took up to ") + fieldaging::agingDaysText(*p85),
                                 true, chart::red()});
    m_chart->setChart(std::move(chart));
    m_axis->setText(kit::outsideName(fieldaging::yAxisTitle(key), outside::wholeName));

    m_header->setText(listHeader());
    QList<IssueRecord> past;
    for (const fieldaging::Point &point : std::as_const(m_past))
        past.append(point.issue);
    m_model->setInputs({past, {}, {}, {}, FieldMeasure::count, nullptr}, context);
}

QString FieldAgingView::listHeader() const
{
    return m_past.isEmpty() ? QStringLiteral("Nothing past the 85th percentile")
                            : QStringLiteral("Past the 85th percentile, oldest first");
}

QString FieldAgingView::axisTitle() const
{
    return m_axis->text();
}

void FieldAgingView::clickAt(const QPointF &at)
{
    const chart::ChartLayout layout = m_chart->chartLayout();
    if (layout.plot().isEmpty())
        return;
    QList<std::optional<QPointF>> positions;
    for (const fieldaging::Point &point : std::as_const(m_points))
        positions.append(layout.position(fieldaging::agingX(point), point.days));
    if (const std::optional<qsizetype> kept = fieldaging::nearestPoint(positions, at); kept && m_in.actions.open)
        m_in.actions.open(m_points.at(*kept).issue);
}
