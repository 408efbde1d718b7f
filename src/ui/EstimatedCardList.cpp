/*
 * Lays cards out from cheap heights and corrects them just before painting. The layout and
 * rectangle overrides raise the estimating flag around Qt's own work, while measureIn asks the
 * delegate with the flag as the caller left it. measureBeforePaint alternates measuring and
 * layout, then queues the change of the list's own height.
 */
#include "ui/EstimatedCardList.h"

#include <QAbstractItemModel>

#include <algorithm>

void EstimatedCardList::doItemsLayout()
{
    // The earlier value is put back rather than false, so a call nested in another leaves the flag
    // raised for the outer one.
    const bool estimating = isEstimating();
    setEstimating(true);
    QListView::doItemsLayout();
    setEstimating(estimating);
}

QRect EstimatedCardList::visualRect(const QModelIndex &index) const
{
    // The list's own rectangles take each card's size from the delegate again: at the height it
    // was laid out at, not a measure of every card asked about.
    const bool estimating = isEstimating();
    setEstimating(true);
    const QRect rect = QListView::visualRect(index);
    setEstimating(estimating);
    return rect;
}

bool EstimatedCardList::measureIn(const QRect &rect)
{
    if (!model())
        return false;
    bool moved = false;
    QModelIndex index = indexAt(QPoint(rect.center().x(), std::max(rect.top(), 0)));
    if (!index.isValid())
        index = indexAt(QPoint(rect.center().x(), 0));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int rows = model()->rowCount(rootIndex());
    for (int row = index.isValid() ? index.row() : 0; row < rows; ++row) {
        const QModelIndex at = model()->index(row, 0, rootIndex());
        const QRect laid = visualRect(at);
        if (laid.bottom() < rect.top())
            continue;
        if (laid.top() > rect.bottom())
            break;
        // Continues past cards already measured, and past the first mismatch below, so one round
        // covers the whole rectangle.
        if (isMeasured(row))
            continue;
        if (itemDelegate()->sizeHint(option, at).height() != laid.height())
            moved = true;
    }
    return moved;
}

void EstimatedCardList::measureBeforePaint(const QRect &rect)
{
    bool moved = false;
    // A card laid out at 100 but measured at 60 pulls 40 pixels of later cards into sight, which
    // the next round measures.
    for (int round = 0; round < 4 && measureIn(rect); ++round) {
        moved = true;
        doItemsLayout();
    }
    if (moved && !m_refitting) {
        // Several paints before the queued call runs share one refit.
        m_refitting = true;
        QMetaObject::invokeMethod(this, [this] {
            m_refitting = false;
            if (const int height = fittedHeight(); height != this->height())
                setFixedHeight(height);
        }, Qt::QueuedConnection);
    }
}
