#include "fieldnotes/views/PrioritisationIssueList.h"

#include "storage/HideableRow.h"
#include "storage/HiddenStore.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace fieldnotes {

QVariant PrioritisationIssueModel::data(const QModelIndex &index, int role) const
{
    const PrioritisationIssueRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->title;
    if (role == Qt::ToolTipRole)
        return row->trailingHelp.isEmpty() ? QVariant() : QVariant(row->trailingHelp);
    return {};
}

PrioritisationIssueDelegate::PrioritisationIssueDelegate(const HiddenStore &hidden, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_hidden(hidden)
{
}

void PrioritisationIssueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const PrioritisationIssueModel *>(index.model());
    const PrioritisationIssueRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return;
    painter->save();
    if (m_hidden.isHidden(row->id))
        painter->setOpacity(HideableRow::hiddenOpacity);
    const QRect area = option.rect.adjusted(0, 2, 0, -2);
    const QFont trailingFont = theme::font(row->trailingStyle);
    const int trailingWidth = row->trailing.isEmpty() ? 0 : QFontMetrics(trailingFont).horizontalAdvance(row->trailing);
    const int textWidth = std::max(0, area.width() - (trailingWidth ? trailingWidth + 10 : 0));

    const QFont titleFont = theme::font(TextStyle::Body);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(theme::color(ThemeColor::Link));
    const QRect titleRect(area.left(), area.top(), textWidth, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(row->title, Qt::ElideRight, textWidth));

    const QFont captionFont = theme::font(TextStyle::Caption);
    const QFontMetrics captionMetrics(captionFont);
    painter->setFont(captionFont);
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    const QRect captionRect(area.left(), titleRect.bottom() + 3, textWidth, captionMetrics.height());
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(row->caption, Qt::ElideRight, textWidth));

    if (trailingWidth) {
        painter->setFont(trailingFont);
        painter->setPen(theme::color(row->trailingColor));
        painter->drawText(QRect(area.right() - trailingWidth + 1, area.top(), trailingWidth, QFontMetrics(trailingFont).height()),
                          Qt::AlignRight | Qt::AlignTop, row->trailing);
    }
    painter->restore();
}

QSize PrioritisationIssueDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {0, rowHeight};
}

PrioritisationIssueList::PrioritisationIssueList(HiddenStore &hidden, std::function<void(const DetailSelection &)> open,
                                                 MenuItems openElsewhere, QWidget *parent)
    : QListView(parent)
    , m_hidden(hidden)
    , m_open(std::move(open))
    , m_openElsewhere(std::move(openElsewhere))
{
    setModel(&m_model);
    setItemDelegate(new PrioritisationIssueDelegate(hidden, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setMouseTracking(true);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const PrioritisationIssueRow *row = m_model.rowAt(index); row && m_open)
            m_open(row->destination);
    });
    connect(this, &QListView::activated, this, [this](const QModelIndex &index) {
        if (const PrioritisationIssueRow *row = m_model.rowAt(index); row && m_open)
            m_open(row->destination);
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const PrioritisationIssueRow *row = m_model.rowAt(indexAt(at));
        if (!row)
            return;
        const PrioritisationIssueRow shown = *row;
        QMenu menu(this);
        HideableRow::MenuItems elsewhere;
        if (m_openElsewhere)
            elsewhere = [this, destination = shown.destination](QMenu &into) { m_openElsewhere(into, destination); };
        HideableRow::addMenuItems(menu, m_hidden, shown.id, elsewhere, {},
                                  shown.url.isValid() ? std::optional(shown.url) : std::nullopt, {});
        menu.exec(viewport()->mapToGlobal(at));
    });
    // The hidden rows dim and brighten as they are hidden and shown.
    connect(&hidden, &HiddenStore::keysChanged, viewport(), qOverload<>(&QWidget::update));
}

void PrioritisationIssueList::setRows(QList<PrioritisationIssueRow> rows)
{
    m_model.setRows(std::move(rows));
    const int shown = std::clamp(m_model.rowCount(), 1, visibleRows);
    setFixedHeight(shown * PrioritisationIssueDelegate::rowHeight + 2 * frameWidth());
}

} // namespace fieldnotes
