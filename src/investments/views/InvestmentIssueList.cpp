/*
 * Shows issues as one tall list without selection, where a click opens an issue and a secondary
 * click offers its menu. Filling it derives two things from the same issues: the row contents the
 * model holds, and a hash from issue id to the reference to open. A click therefore goes from
 * index to row content, to its id, to the reference. Painting and tooltips share one rectangle
 * calculation, so they stay aligned. The height does not follow the rows by itself: fitHeight()
 * has to be called once they are set.
 */
#include "investments/views/InvestmentIssueList.h"

#include "details/ItemRowList.h"
#include "issues/IssueRecords.h"
#include "workload/ItemRows.h"
#include "ui/PageScrollArea.h"

#include "platform/Theme.h"

#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The shared row stands 2 points in; these make it 6 above and below, with a hairline under it.
constexpr int extraInset = 4;
constexpr int dividerHeight = 1;

QRect rowPart(const QRect &rect)
{
    return InvestmentIssueList::sharedRowRect(rect);
}

//! The shared issue row, set apart from the next by a divider.
class DividedRowDelegate final : public QStyledItemDelegate
{
public:
    DividedRowDelegate(ItemRowDelegate *shared, const ItemRowsModel &model, QObject *parent)
        : QStyledItemDelegate(parent), m_shared(shared), m_model(model)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An index without content paints nothing, not even its divider.
        const ItemRowContent *content = m_model.contentAt(index);
        if (!content)
            return;
        // The hover colour goes down first and covers the whole row, insets included; the row's
        // content and the divider are drawn over it.
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, theme::color(ThemeColor::SelectionBackgroundInactive));
        m_shared->paintRow(painter, rowPart(option.rect), *content, false);
        // bottom() is the last pixel line inside a QRect, so the divider lies within the row: with
        // top 0 and height 49, bottom() is 48 and the line covers y 48 alone.
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom() + 1 - dividerHeight, option.rect.width(), dividerHeight),
                          theme::color(ThemeColor::Separator));
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The height has to stay the same for every index, because the list sets uniform item
        // sizes and measures one row for all of them.
        return {0, InvestmentIssueList::rowHeight()};
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Uses the rectangle paint() draws in, so help matches what is under the pointer; where
        // the shared row has none to show, the base class answers.
        if (const ItemRowContent *content = m_model.contentAt(index);
            content && m_shared->showHelp(event, view, rowPart(option.rect), *content))
            return true;
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    ItemRowDelegate *m_shared;
    const ItemRowsModel &m_model;
};

} // namespace

InvestmentIssueList::InvestmentIssueList(AvatarCache &avatars, std::function<void(const IssueReference &)> open,
                                         std::function<void(QMenu &, const IssueReference &)> fillMenu, QWidget *parent)
    : QListView(parent)
    , m_delegate(new ItemRowDelegate(this, avatars))
    , m_open(std::move(open))
    , m_fillMenu(std::move(fillMenu))
{
    pagescroll::reachEndsByKey(this);
    setObjectName(QStringLiteral("investmentIssueList"));
    setModel(&m_model);
    setItemDelegate(new DividedRowDelegate(m_delegate, m_model, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as all its rows: the page scrolls them, and paints only those in sight.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    const auto choose = [this](const QModelIndex &index) {
        if (const IssueReference *reference = referenceAt(index); reference && m_open)
            m_open(*reference);
    };
    connect(this, &QListView::clicked, this, choose);
    connect(this, &QListView::activated, this, choose);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A scroll area reports this position in viewport coordinates, which is what indexAt()
        // takes and why the viewport maps it to the screen below.
        const IssueReference *row = referenceAt(indexAt(at));
        if (!row || !m_fillMenu)
            return;
        // Copied because exec() runs an event loop: a setIssues() call during it clears the hash
        // and would leave `row` dangling.
        const IssueReference reference = *row;
        QMenu menu(this);
        m_fillMenu(menu, reference);
        menu.exec(viewport()->mapToGlobal(at));
    });
}

void InvestmentIssueList::setIssues(const QString &org, const QList<IssueRecord> &ordered, const itemrows::LoginPictures &pictures)
{
    QList<ItemRowContent> rows;
    rows.reserve(ordered.size());
    m_references.clear();
    for (const IssueRecord &issue : ordered) {
        ItemRowContent row = itemrows::issueRecord(issue, pictures);
        // The labels written out after the state: "· bug, p1, ui".
        if (!issue.labels.isEmpty())
            row.tail = QStringLiteral("\u00b7 ") + issue.labels.mid(0, itemrows::shownLabels).join(QStringLiteral(", "));
        rows.append(std::move(row));
        // Keyed by the id that referenceAt() looks up from the row's content. If an id occurs
        // twice, both rows stay but the later issue's reference replaces the earlier one.
        m_references.insert(issue.id, IssueReference{org, issue.id, issue.number, issue.title, issue.repo, issue.url.toUrl()});
    }
    m_model.setItems(std::move(rows));
}

// The pointer leads into the hash, so it holds only until the next setIssues(); copy the reference
// to keep it longer.
const IssueReference *InvestmentIssueList::referenceAt(const QModelIndex &index) const
{
    const ItemRowContent *content = m_model.contentAt(index);
    if (!content)
        return nullptr;
    const auto found = m_references.constFind(content->id);
    return found == m_references.cend() ? nullptr : &*found;
}

void InvestmentIssueList::resizeEvent(QResizeEvent *event)
{
    // A change of height alone needs no new layout, so fitHeight() does not cause one here.
    QListView::resizeEvent(event);
    // The rows run to the viewport's edge, pictures last: a list flowing top to bottom keeps its
    // rows' width when the scroll bar (or the page) takes some, and a picture would end under it.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

QRect InvestmentIssueList::sharedRowRect(const QRect &rect)
{
    // If the shared row were 40 high, a row at y 100 would be 49 high, with the shared part from
    // 104 to 143, 4 points of space under it and the divider at 148.
    return QRect(rect.left(), rect.top() + extraInset, rect.width(), ItemRowDelegate::rowHeight());
}

int InvestmentIssueList::rowHeight()
{
    return ItemRowDelegate::rowHeight() + 2 * extraInset + dividerHeight;
}

void InvestmentIssueList::fitHeight()
{
    const int rows = m_model.rowCount();
    // An empty list keeps the height of one row instead of collapsing to nothing.
    setFixedHeight(std::max(1, rows) * rowHeight() + 2 * frameWidth());
}
