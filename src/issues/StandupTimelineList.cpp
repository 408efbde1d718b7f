/*
 * Shows timeline entries as painted rows and turns writes to the model into navigation. The widget
 * creates the model, the view and the delegate; the delegate reads rows straight from the model by
 * row number, fills a RowContent from each and leaves the drawing of it to RowDelegate. What the
 * reader opens comes back as the model's signals, which the widget answers through callbacks that
 * may be unset. Row numbers and commit positions in those signals index the model's own items.
 */
#include "issues/StandupTimelineList.h"

#include "github/GitHubHosts.h"
#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "ui/ChartPalette.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/RowList.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int avatarSize = 20;
constexpr int avatarColumn = 30;
constexpr int symbolSize = 12;
constexpr int symbolColumn = 26;
constexpr int timeWidth = 46;
//! How far the timeline's line stops short of the list's top and bottom.
constexpr int lineInset = 10;
// Wider than the symbol by 4 on each side, (20 - 12) / 2, which is the gap the line leaves around
// it, and still within the 26 of the symbol's column.
constexpr int discSize = 20;
//! Above and below a row's line.
constexpr int rowPadding = 4;
//! Commit lines stand under the row's text: past the time and symbol columns and their gap.
constexpr int commitIndent = timeWidth + symbolColumn + 8;

// Sums over the whole entry: commits of +10 -2 and +5 -1 add 15 and 3. An empty list gives the
// default counts.
RowLineCounts countsOf(const QList<WorkLogCommit> &commits)
{
    RowLineCounts counts;
    for (const WorkLogCommit &commit : commits) {
        counts.added += commit.additions;
        counts.removed += commit.deletions;
    }
    return counts;
}

// Looks rows up in the model by index.row(), so the view has to show this very model, with no
// proxy that sorts or filters in between. The model is held by reference and must outlive any use
// of the delegate.
class TimelineRowDelegate final : public RowDelegate
{
public:
    TimelineRowDelegate(QAbstractItemView *view, AvatarCache &avatars, const TimelineListModel &model)
        : RowDelegate(view, avatars)
        , m_model(model)
    {
        setVerticalPadding(rowPadding);
        // Made before the view hears the model, so a row that grew is measured afresh when the
        // view asks whether it did.
        const auto forget = [this] { m_sizes.clear(); };
        // Sizes are kept by row number, and an insertion, removal or move shifts the numbers of
        // other rows, so each of these signals drops them all and not just those of the rows it
        // names.
        connect(&model, &QAbstractItemModel::modelReset, this, forget);
        connect(&model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(&model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(&model, &QAbstractItemModel::rowsMoved, this, forget);
        connect(&model, &QAbstractItemModel::layoutChanged, this, forget);
        connect(&model, &QAbstractItemModel::dataChanged, this, forget);
    }

    // A team's day is hundreds of rows, and the list measures every one at each of its layouts
    // (made, shown, given its height): a row's size is kept until the rows change.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row();
        // An invalid index has row -1 and so no place in the cache.
        if (row < 0)
            return RowDelegate::sizeHint(option, index);
        // Grows to the full row count at once. A default QSize is invalid, which marks a row as
        // not measured yet.
        if (m_sizes.size() <= row)
            m_sizes.resize(m_model.rowCount(), QSize());
        // The bound is tested again because a row past the model's count has no place even after
        // the resize; such a row is measured each time and not kept.
        if (row < m_sizes.size() && m_sizes.at(row).isValid())
            return m_sizes.at(row);
        const QSize size = RowDelegate::sizeHint(option, index);
        if (row < m_sizes.size())
            m_sizes[row] = size;
        return size;
    }

    // The timeline's line runs down through the symbols, stopping short of the list's ends; each
    // symbol sits on a disc of the window's colour so that the line does not show through it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect symbol = partRect(option.rect, index, Part::Symbol);
        if (!symbol.isEmpty()) {
            // Rows in the middle draw their full height so that the pieces join into one line. A
            // lone row from 0 to 27 is both first and last: its line runs from 10 to 17.
            const int top = index.row() == 0 ? option.rect.top() + lineInset : option.rect.top();
            const int bottom = index.row() == m_model.rowCount() - 1 ? option.rect.bottom() - lineInset : option.rect.bottom();
            painter->save();
            // A lone row too short for both insets would end above its start: from 0 to 15 it
            // gives 10 to 5, and no line is drawn.
            if (bottom >= top)
                painter->fillRect(QRect(symbol.center().x(), top, 1, bottom - top + 1), theme::color(ThemeColor::Separator));
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme::color(ThemeColor::WindowBackground));
            // Goes through QRectF because QRect's centre is rounded to whole pixels, which would
            // set the disc off the symbol by half a pixel at even sizes.
            painter->drawEllipse(QRectF(symbol).center(), discSize / 2.0, discSize / 2.0);
            painter->restore();
        }
        // Comes last: the line is covered by the disc, and the row's content then lands on top of
        // both.
        RowDelegate::paint(painter, option, index);
    }

    // Copies what the model has prepared into the form RowDelegate draws. An index without a row
    // gives an empty RowContent.
    RowContent content(const QModelIndex &index) const override
    {
        RowContent content;
        const TimelineRow *row = m_model.rowAt(index);
        if (!row)
            return content;
        const StandupItem &item = row->item;
        const bool avatars = m_model.options().showAvatars;
        content.oneLine = true;
        if (avatars) {
            // Without a picture address the avatar column is still reserved, so the texts of all
            // rows stay aligned.
            content.avatar = item.person.avatarUrl ? QUrl(*item.person.avatarUrl) : QUrl();
            content.avatarSize = avatarSize;
            content.avatarColumn = avatarColumn;
            content.avatarRole = timelineroles::Person;
            content.avatarToolTip = row->personName();
            // Matches the model's setData(), which refuses to open a person without a login.
            content.avatarEnabled = !item.person.login.isEmpty();
        }
        content.time = row->time;
        content.timeWidth = timeWidth;
        content.symbol = item.kindSymbol();
        content.symbolSize = symbolSize;
        content.symbolColumn = symbolColumn;
        content.symbolDisc = discSize;
        // Kinds without a colour slot of their own take the neutral colour.
        const std::optional<int> slot = item.kindColorSlot();
        content.symbolColor = slot ? chart::paletteColor(*slot) : chart::neutralColor();
        content.symbolToolTip = item.kindToolTip();
        content.label = row->label;
        content.title = kit::outsideName(row->title, kit::wholeName);
        content.titleRole = timelineroles::Link;
        content.titleToolTip = row->title;
        content.detail = row->detail;
        if (item.kind == StandupItem::Kind::Commits)
            content.counts = countsOf(item.commits);
        if (const std::optional<StandupItem::ReviewBadge> badge = item.reviewBadge()) {
            content.pill = badge->text;
            content.pillSymbol = badge->symbol;
            content.pillColor = badge->changesRequested ? theme::color(ThemeColor::Orange) : chart::green();
            content.pillToolTip = badge->toolTip;
        }
        if (row->listsCommits) {
            // 46 + 26 + 8 = 80 without avatars, 80 + 30 = 110 with them.
            content.subLineIndent = commitIndent + (avatars ? avatarColumn : 0);
            for (qsizetype i = 0; i < item.commits.size(); ++i) {
                const WorkLogCommit &commit = item.commits.at(i);
                // The same tests as in the commitOpened handler, so a commit is enabled only where
                // opening it would do something. An unlinked one shows its message as the tooltip
                // instead.
                const bool linked = commit.url && commit.url->isValid() && !commit.url->isEmpty();
                // setTo carries the commit's position in item.commits, which the model's setData()
                // expects as the value of the Commit role.
                content.subLines.append(RowSubLine{
                    .time = timelineTimeText(commit.authoredAt),
                    .text = commit.message.value_or(QStringLiteral("Commit")),
                    .role = timelineroles::Commit,
                    .setTo = int(i),
                    .enabled = linked,
                    .toolTip = linked ? QStringLiteral("Open the commit on GitHub") : commit.message.value_or(QString()),
                    .counts = RowLineCounts{commit.additions, commit.deletions},
                });
            }
        }
        if (row->foldable) {
            // Carries the opposite of the present state, since setData() refuses an Unfolded value
            // the row already has.
            content.trailing = {RowControl::symbolButton(
                timelineroles::Unfolded, !row->listsCommits,
                // The chevron points on while folded and turns down once the commits are listed.
                row->listsCommits ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                row->listsCommits ? QStringLiteral("Fold the commits") : QStringLiteral("List the commits"))};
        }
        return content;
    }

private:
    const TimelineListModel &m_model;
    // By row number; an invalid size means not measured. Mutable because sizeHint() is const.
    mutable QList<QSize> m_sizes;
};

} // namespace

// The pull request wins when the subject has both. Without one the issue is read unchecked, so the
// item must carry one of the two.
DetailSelection StandupTimelineList::destination(const QString &org, const StandupItem &item)
{
    if (const auto &pull = item.subject.pullRequest)
        return PullRequestReferenceSelection{PullRequestReference{org, pull->id, pull->number, pull->title, pull->repo, pull->url}};
    const auto &issue = item.subject.issue;
    return IssueReferenceSelection{IssueReference{org, issue->id, issue->number, issue->title, issue->repo, issue->url.toUrl()}};
}

// Members are initialised in the order the header declares them, and the delegate needs both the
// model and the list, so those two have to stay declared before it. Links open on the web host
// until setUrlOpener() replaces that.
StandupTimelineList::StandupTimelineList(QString org, QList<StandupItem> items, Options options, AvatarCache &avatars,
                                         QWidget *parent)
    : QWidget(parent)
    , m_org(std::move(org))
    , m_model(new TimelineListModel(std::move(items), options, this))
    , m_list(new RowListView(RowListView::Sizing::FitsContent, this))
    , m_delegate(new TimelineRowDelegate(m_list, avatars, *m_model))
    , m_open([](const QUrl &url) { github::openOnWebHost(url); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Slots run in the order they were connected: the delegate, already made, clears its sizes
    // before the view reacts to the same change.
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    layout->addWidget(m_list);
    // The picture's menu opens the person, the subject's its page; the rest of the row has none.
    m_list->setRowMenuAt([this](QMenu &menu, const QModelIndex &index, const QPoint &pos) {
        const TimelineRow *row = m_model->rowAt(index);
        if (!m_openElsewhere || !row)
            return;
        // The view's visualRect() is in viewport coordinates, so pos has to be as well for the hit
        // tests below.
        const QRect rect = m_list->visualRect(index);
        if (!row->item.person.login.isEmpty() && m_delegate->controlRect(rect, index, timelineroles::Person).contains(pos))
            m_openElsewhere(menu, PersonSelection{row->item.person.login});
        else if (m_delegate->controlRect(rect, index, timelineroles::Link).contains(pos))
            m_openElsewhere(menu, destination(m_org, row->item));
    });
    // The callbacks are looked up when a signal arrives, so they may be set or replaced after
    // construction.
    connect(m_model, &TimelineListModel::personOpened, this, [this](const QString &login) {
        if (m_navigate && !login.isEmpty())
            m_navigate(PersonSelection{login});
    });
    // A subject opens inside the application; without a page stack it opens nothing.
    connect(m_model, &TimelineListModel::subjectOpened, this, [this](int row) {
        // The row number fits items() because the model makes one row per item, in the same order.
        if (m_navigate)
            m_navigate(destination(m_org, m_model->items().at(row)));
    });
    connect(m_model, &TimelineListModel::commitOpened, this, [this](int row, int position) {
        // The model has checked the position against this row's commits before emitting.
        const std::optional<QUrl> &url = m_model->items().at(row).commits.at(position).url;
        if (m_open && url && url->isValid() && !url->isEmpty())
            m_open(*url);
    });
}
