/*
 * Draws and lays out the rows of an organisation's epics list and runs the page around that list.
 * For a row, partsOf decides what stands beside the title and parts gives each piece its
 * rectangle; painting, measuring and tooltips build on these two, so they have to agree on order
 * and widths. The delegate keeps texts and sizes in mutable caches, tied to the minute of the
 * clock and the list's font. The page passes its search and toggle to the model and, at the
 * model's summaryChanged, reads count, error and content back into its widgets. Changes of the
 * stores go through one ShownRebuild, which updates the model and then the plan counts.
 */
#include "workload/EpicsPage.h"

#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "issues/ItemSelections.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsWindow.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/CentredColumn.h"
#include "ui/ChartPalette.h"
#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/RelativeDateText.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// The values are the stacked widget's indexes, so the constructor has to insert the pages in this
// order: the spinner at 0, the failure at 1, the empty state at 2, the list at 3. shownContent()
// maps an index back to the model's content.
enum Page
{
    LoadingPage,
    FailedPage,
    EmptyPage,
    ListPage,
};

} // namespace

// Builds what the base delegate draws: symbol, title, detail and fold button. An index of another
// model, or one without a row, gives empty content instead of failing.
RowContent EpicRowDelegate::content(const QModelIndex &index) const
{
    RowContent row;
    const auto *model = qobject_cast<const EpicsModel *>(index.model());
    const EpicRow *epic = model ? model->rowAt(index) : nullptr;
    if (!epic)
        return row;
    if (epic->kind == EpicRow::Kind::SubIssue) {
        // The board status and number stand at the row's end (partsOf).
        row.symbol = epic->closed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
        row.symbolColor = theme::color(epic->closed ? ThemeColor::Purple : ThemeColor::Green);
        row.title = epic->reference.title;
        return row;
    }
    // The value given to the button is the opposite of the present state, true for a folded epic,
    // because writing ExpandedRole is what folds or unfolds it in the model.
    row.leading = RowControl::symbolButton(EpicsModel::ExpandedRole, !epic->expanded,
                                           epic->expanded ? QStringLiteral("chevron.down")
                                                          : QStringLiteral("chevron.right"),
                                           {});
    // "Closed" follows the title as a word of its own (partsOf), not as a capsule too.
    row.title = epic->reference.title;
    row.titleWeight = QFont::Medium;
    // An epic without a valid date shows the prefix alone, as movedText() is then empty.
    row.detail = epic->detailPrefix + movedText(epic->lastMoved);
    return row;
}

// Looks the text up by the date's milliseconds and makes it only on a miss, so epics last moved at
// the same instant share one entry.
QString EpicRowDelegate::movedText(const QDateTime &lastMoved) const
{
    if (!lastMoved.isValid())
        return {};
    // A row's content is asked for several times at each paint of it (its parts, its texts), and
    // working out a calendar distance in the system's zone is most of what painting a screenful
    // of epics costs: each date's text is kept for the minute.
    const QDateTime now = relative::now();
    // Whole minutes since the epoch: 125 seconds fall in minute 2, as do 179, and 180 starts
    // minute 3 and empties the cache. m_movedMinute starts at -1, so the first call also fills in
    // the zone.
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    if (minute != m_movedMinute) {
        m_movedTexts.clear();
        m_movedMinute = minute;
        // The zone is read again with each new minute, so a change of the system's zone shows
        // within a minute without asking for it at every row.
        m_zone = QTimeZone::systemTimeZone();
    }
    const qint64 key = lastMoved.toMSecsSinceEpoch();
    if (const auto kept = m_movedTexts.constFind(key); kept != m_movedTexts.cend())
        return *kept;
    return *m_movedTexts.insert(key, relative::dateText(lastMoved, now, m_zone));
}

namespace {

constexpr int rowInset = 14;
constexpr int partSpacing = 10;
constexpr int titleSpacing = 6;
constexpr int symbolGap = 3;
constexpr int barWidth = 120;
constexpr int barHeight = 4;
constexpr int stackSpacing = 3;
constexpr int subIssueIndent = 30;
constexpr int subIssueSpacing = 8;

// The one place that ties a part to its font. partWidth(), parts() and paint() all ask here; a
// font chosen elsewhere would draw text in a rectangle measured for another.
QFont partFont(EpicRowDelegate::Part::Kind kind)
{
    using Kind = EpicRowDelegate::Part::Kind;
    switch (kind) {
    case Kind::Closed:
    case Kind::Quiet:
        return theme::font(TextStyle::Caption);
    case Kind::Plans:
    case Kind::Status:
        return theme::font(TextStyle::Body);
    case Kind::Number: {
        QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Body));
        return digits;
    }
    case Kind::Count: {
        QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Callout));
        return digits;
    }
    // The pull request line and "in progress" land here. Progress has no text, so its font is not
    // used.
    default:
        return theme::font(TextStyle::Callout);
    }
}

// The width of the part itself, without the spacing to its neighbour, which the callers add.
int partWidth(const EpicRowDelegate::Part &part)
{
    if (part.kind == EpicRowDelegate::Part::Kind::Progress)
        return barWidth;
    const QFont font = partFont(part.kind);
    // A symbol is a square as high as the font's line. With a line height of 16 it takes 16 + 3 =
    // 19 pixels before the text; paint() moves the text by the same amount.
    const int symbol = part.symbol.isEmpty() ? 0 : QFontMetrics(font).height() + symbolGap;
    // Measured from kept lines: each row is laid out again at every paint of it.
    return symbol + keptext::advance(font, part.text);
}

} // namespace

// The order of the list is a contract with parts(): an epic's badges come first, and the count and
// the bar are its last two entries whatever else is there. A new trailing part belongs between
// them, a new badge before the plans.
QList<EpicRowDelegate::Part> EpicRowDelegate::partsOf(const EpicRow &row)
{
    QList<Part> parts;
    using Kind = Part::Kind;
    const QColor secondary = theme::color(ThemeColor::TextSecondary);
    // A sub-issue has its number as a part in every case, so its list is never empty and its first
    // entry is a status or a number. paint() recognises a sub-issue by that.
    if (row.kind == EpicRow::Kind::SubIssue) {
        // A closed sub-issue keeps the status it was left in.
        if (!row.status.isEmpty())
            parts.push_back({Kind::Status, row.status, {}, secondary, {}, {}, 0});
        // Last in the list means rightmost, as the parts are placed from the right edge inwards;
        // the status stands to the number's left.
        parts.push_back({Kind::Number, u'#' + QString::number(row.reference.number), {}, secondary, {}, {}, 0});
        return parts;
    }
    // After the title.
    if (row.closed)
        parts.push_back({Kind::Closed, QStringLiteral("Closed"), {}, theme::color(ThemeColor::Purple), {}, {}, 0});
    // Quiet is judged when the row is drawn: nothing caches the clock.
    if (!row.closed && row.lastMoved.msecsTo(relative::now()) > epics::quietSeconds * 1000)
        parts.push_back({Kind::Quiet, QStringLiteral("Quiet"), QStringLiteral("moon.zzz"), theme::color(ThemeColor::Orange),
                         QStringLiteral("Nothing has moved for two weeks"), {}, 0});
    // At the row's end.
    if (row.plans > 0)
        parts.push_back({Kind::Plans, QString::number(row.plans), QStringLiteral("list.bullet.clipboard"), secondary,
                         QStringLiteral("Plans and requirements about it"), {}, 0});
    if (!row.pullRequestLine.isEmpty())
        parts.push_back({Kind::PullRequests, row.pullRequestLine, {}, secondary, {}, {}, 0});
    if (row.inProgress > 0)
        parts.push_back({Kind::InProgress, QStringLiteral("%1 in progress").arg(row.inProgress), {}, Palette::blue(), {}, {}, 0});
    // No children counts as 0 rather than dividing by zero. With 3 of 12 closed it is 0.25, which
    // fills 30 of the bar's 120 pixels.
    const double done = row.childCount > 0 ? double(row.closedCount) / row.childCount : 0;
    parts.push_back({Kind::Count, QStringLiteral("%1 of %2").arg(row.closedCount).arg(row.childCount), {},
                     theme::color(ThemeColor::TextPrimary), {}, {}, 0});
    // The bar turns green only once all the children are closed. Both it and the count are added
    // even at zero, because parts() takes them by their place from the end.
    parts.push_back({Kind::Progress, {}, {}, done >= 1 ? Palette::green() : theme::color(ThemeColor::Accent), {}, {}, done});
    return parts;
}

// Works out the rectangles afresh from the row's rectangle, in the same coordinates, so painting
// and tooltips find each part in the same spot.
QList<EpicRowDelegate::Part> EpicRowDelegate::parts(const QRect &rowRect, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const EpicsModel *>(index.model());
    const EpicRow *epic = model ? model->rowAt(index) : nullptr;
    if (!epic)
        return {};
    QList<Part> parts = partsOf(*epic);
    using Kind = Part::Kind;
    if (epic->kind == EpicRow::Kind::SubIssue) {
        const QRect inner = rowRect.adjusted(rowInset, 0, -rowInset, 0);
        // QRect::right() is the last pixel inside the rectangle, so one more gives the edge to
        // measure back from. With that edge at 400, a 40 pixel number starts at 360 and the status
        // before it ends at 352.
        int right = inner.right() + 1;
        for (qsizetype i = parts.size() - 1; i >= 0; --i) {
            const int width = partWidth(parts.at(i));
            const int height = QFontMetrics(partFont(parts.at(i).kind)).height();
            parts[i].rect = QRect(right - width, inner.center().y() - height / 2, width, height);
            right -= width + subIssueSpacing;
        }
        return parts;
    }
    // The number of badges, and so the index of the first trailing part. This holds only because
    // partsOf() puts the badges first. Closed and Quiet exclude each other, so it is 0 or 1.
    const qsizetype trailingFrom
        = std::count_if(parts.cbegin(), parts.cend(), [](const Part &part) { return part.kind == Kind::Closed || part.kind == Kind::Quiet; });

    // The count stands over its bar at the trailing edge; the others lie side by side before them.
    const QRect inner = rowRect.adjusted(rowInset, 0, -rowInset, 0);
    const int countHeight = QFontMetrics(partFont(Kind::Count)).height();
    // Centres count, gap and bar as one block. With a count 16 high the block is 23, so it starts
    // 11 above the centre and the bar begins 19 below the block's top.
    const int stackTop = inner.center().y() - (countHeight + stackSpacing + barHeight) / 2;
    Part &bar = parts.last();
    bar.rect = QRect(inner.right() + 1 - barWidth, stackTop + countHeight + stackSpacing, barWidth, barHeight);
    Part &count = parts[parts.size() - 2];
    const int countWidth = partWidth(count);
    count.rect = QRect(inner.right() + 1 - countWidth, stackTop, countWidth, countHeight);
    int right = inner.right() + 1 - barWidth - partSpacing;
    // Starts before the count and the bar, which are already placed, and stops at the badges. For
    // Quiet, Plans, Count and Progress that leaves index 1 alone, the plans.
    for (qsizetype i = parts.size() - 3; i >= trailingFrom; --i) {
        const int width = partWidth(parts.at(i));
        const int height = QFontMetrics(partFont(parts.at(i).kind)).height();
        parts[i].rect = QRect(right - width, inner.center().y() - height / 2, width, height);
        right -= width + partSpacing;
    }

    // The badges follow the title's text, in the room the trailing parts leave.
    QRect titleRow = rowRect;
    // The width taken off includes the badges themselves, so a long title is cut early enough to
    // leave them room before the trailing parts.
    titleRow.setRight(rowRect.right() - trailingWidth(parts));
    // The base delegate is asked where it puts the title in the narrowed row. This rectangle must
    // match the one paint() hands it, or the badges would drift from the drawn title.
    const QRect title = partRect(titleRow, index, RowDelegate::Part::Title);
    int left = title.right() + 1 + titleSpacing;
    for (qsizetype i = 0; i < trailingFrom; ++i) {
        const int width = partWidth(parts.at(i));
        const int height = QFontMetrics(partFont(parts.at(i).kind)).height();
        parts[i].rect = QRect(left, title.center().y() - height / 2, width, height);
        left += width + titleSpacing;
    }
    return parts;
}

// Adds up the parts with the same spacing parts() lays them out with, badges included. The count
// is left out as it stands above the bar. A badge of 50, plans of 30 and the bar of 120 make 56 +
// 40 + 130 = 226.
int EpicRowDelegate::trailingWidth(const QList<Part> &parts) const
{
    int width = 0;
    for (const Part &part : parts) {
        if (part.kind == Part::Kind::Status || part.kind == Part::Kind::Number)
            width += partWidth(part) + subIssueSpacing;
        else if (part.kind == Part::Kind::Closed || part.kind == Part::Kind::Quiet)
            width += partWidth(part) + titleSpacing;
        else if (part.kind != Part::Kind::Count)
            width += partWidth(part) + partSpacing;
    }
    return width;
}

// The base delegate draws title, detail and button in a narrowed rectangle first, then the parts
// are drawn over the room left free. The parts are placed from the full rectangle, not the
// narrowed one.
void EpicRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<Part> shown = parts(option.rect, index);
    if (shown.isEmpty())
        return RowDelegate::paint(painter, option, index);
    // The title and detail give way to what the row shows after them; a sub-issue stands indented
    // under its epic.
    QStyleOptionViewItem narrowed = option;
    narrowed.rect.setRight(option.rect.right() - trailingWidth(shown));
    if (shown.constFirst().kind == Part::Kind::Status || shown.constFirst().kind == Part::Kind::Number)
        narrowed.rect.setLeft(option.rect.left() + subIssueIndent);
    RowDelegate::paint(painter, narrowed, index);

    // The view uses the same painter for the rows that follow, so pen, brush, font and render hint
    // are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Symbols are asked for at the device's pixel ratio so that they stay sharp on a high density
    // screen.
    const qreal ratio = painter->device()->devicePixelRatioF();
    for (const Part &part : shown) {
        if (part.kind == Part::Kind::Progress) {
            QColor track = theme::color(ThemeColor::TextQuaternary);
            painter->setPen(Qt::NoPen);
            painter->setBrush(track);
            painter->drawRoundedRect(QRectF(part.rect), barHeight / 2.0, barHeight / 2.0);
            painter->setBrush(part.color);
            QRectF filled(part.rect);
            // Keeps the filled part within the track whatever the value; at 0 nothing is drawn
            // over it.
            filled.setWidth(filled.width() * std::clamp(part.value, 0.0, 1.0));
            if (filled.width() > 0)
                painter->drawRoundedRect(filled, barHeight / 2.0, barHeight / 2.0);
            continue;
        }
        const QFont font = partFont(part.kind);
        QRect text = part.rect;
        if (!part.symbol.isEmpty()) {
            const int size = QFontMetrics(font).height();
            painter->drawPixmap(QPoint(text.left(), text.top()),
                                Symbols::pixmap(part.symbol, part.color, QSize(size, size), ratio));
            text.setLeft(text.left() + size + symbolGap);
        }
        painter->setFont(font);
        painter->setPen(part.color);
        // Sized for the text already: never cut.
        keptext::draw(*painter, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part.text, Qt::ElideNone);
    }
    painter->restore();
}

// Two caches stand behind this: one size per row key, good while the row's shape is the same, and
// one base size per combination of kind, fold and closed state. Anything new that changes a row's
// width or height has to join Shape, or the list keeps using the old size.
QSize EpicRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const EpicsModel *>(index.model());
    const EpicRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return RowDelegate::sizeHint(option, index);
    // Both caches hold sizes measured in one font, so another font empties them together.
    if (option.font != m_sizesFont) {
        m_sizes.clear();
        m_baseSizes.clear();
        m_sizesFont = option.font;
    }
    // Whether an epic is quiet moves with the clock, not with the row.
    const Shape shape{row->kind,
                      row->closed,
                      row->expanded,
                      row->kind == EpicRow::Kind::Epic && !row->closed
                          && row->lastMoved.msecsTo(relative::now()) > epics::quietSeconds * 1000,
                      row->plans,
                      row->pullRequestLine,
                      row->inProgress,
                      row->closedCount,
                      row->childCount,
                      row->status};
    // A row whose shape changed is measured again and its entry overwritten below. The quiet test
    // in the shape has to stay the same as the one in partsOf(), or a row turning quiet would keep
    // a width without its badge.
    if (const auto kept = m_sizes.constFind(row->rowKey); kept != m_sizes.cend() && kept->shape == shape)
        return kept->size;
    ++m_measured;
    // The row's title and detail are cut to the row, so what they ask for depends only on which
    // parts the row has (its fold button, its "Closed" capsule): measured once for each, as
    // measuring means making the row's texts (its relative time among them).
    const int baseKey = int(row->kind) * 4 + (row->expanded ? 2 : 0) + (row->closed ? 1 : 0);
    auto base = m_baseSizes.constFind(baseKey);
    if (base == m_baseSizes.cend())
        base = m_baseSizes.insert(baseKey, RowDelegate::sizeHint(option, index));
    QSize size = *base;
    if (row->kind == EpicRow::Kind::Epic) {
        // The height the count and its bar need, with one gap above and one below: 16 + 3 + 4 + 6
        // = 29 for a count 16 high. The row takes the greater of this and its text's height.
        const int stack = QFontMetrics(partFont(Part::Kind::Count)).height() + stackSpacing + barHeight + 2 * stackSpacing;
        size = {size.width() + trailingWidth(partsOf(*row)), std::max(size.height(), stack)};
    } else {
        // paint() takes the indent off the left of the row, so it is asked for here on top of the
        // parts.
        size.setWidth(size.width() + subIssueIndent + trailingWidth(partsOf(*row)));
    }
    m_sizes.insert(row->rowKey, {shape, size});
    return size;
}

// The parts are not widgets, so their tooltips are found by laying the row out again and testing
// the mouse position. The part's rectangle goes along so that the tooltip closes when the mouse
// leaves it.
bool EpicRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        for (const Part &part : parts(option.rect, index)) {
            if (!part.toolTip.isEmpty() && part.rect.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), part.toolTip, view, part.rect);
                return true;
            }
        }
    }
    return RowDelegate::helpEvent(event, view, option, index);
}

// The order matters in places: the plan lookups are fetched before the model is made, the model
// exists before the widgets connect to it, and the closing summaryChanged() needs all the widgets.
EpicsPage::EpicsPage(IssueStore &issues, OrgConfigStore &configs, HarnessStore *harnesses, Preferences &preferences,
                     AvatarCache &avatars, const QString &org, QString windowId, Navigate navigate,
                     StartSync startSync, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_harnesses(harnesses)
    , m_preferences(preferences)
    , m_windowId(std::move(windowId))
    , m_org(org)
    , m_navigate(std::move(navigate))
    , m_startSync(std::move(startSync))
{
    // Given its plans from the start: set afterwards, they would work the whole history out twice.
    if (m_harnesses)
        m_lookups = currentLookups();
    // The function given to the model holds the lookups itself, so replacing m_lookups later does
    // not take them from a computation still running on the worker.
    m_model = new EpicsModel(issues, configs, org, plansFrom(m_lookups), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 8);
    toolbar->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search epics"));
    m_search->setMaximumWidth(280);
    m_search->setClearButtonEnabled(true);
    // As wide as it may be (280) while the toolbar has room, narrower only when it has not.
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolbar->addWidget(m_search, 1);
    m_closed = new QCheckBox(QStringLiteral("Closed too"), this);
    toolbar->addWidget(m_closed);
    toolbar->addStretch(1);
    m_count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    toolbar->addWidget(m_count);
    column->addLayout(toolbar);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    m_content = new QStackedWidget(this);
    m_content->insertWidget(LoadingPage, kit::centredColumn(m_content, {new Spinner(24)}));
    m_error = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"));
    m_content->insertWidget(FailedPage,
                            kit::centredColumn(m_content, {kit::label(QStringLiteral("Couldn't load issues"), TextStyle::Headline),
                                                m_error, m_tryAgain}));
    m_content->insertWidget(
        EmptyPage, kit::emptyState(m_content, QStringLiteral("square.stack.3d.up"),
                                   {kit::label(QStringLiteral("No epics"), TextStyle::Headline),
                                       kit::label(QStringLiteral("Issues with sub-issues show here."), TextStyle::Body,
                                                  ThemeColor::TextSecondary)}));
    m_list = new QListView(m_content);
    kit::flatScrollBars(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    // Thousands of epics are laid out a hundred at a time, a turn of the event loop each, so the
    // first rows show at once and the window never waits for the last.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(100);
    m_list->setModel(m_model);
    pagescroll::reachEndsByKey(m_list);
    m_delegate = new EpicRowDelegate(m_list, avatars);
    m_delegate->setHorizontalInset(rowInset);
    m_list->setItemDelegate(m_delegate);
    // The list's clicked signal carries an index but no position. The filter sees the release
    // before the list handles it, so open() already finds the new position.
    m_list->viewport()->installEventFilter(this);
    m_content->insertWidget(ListPage, m_list);
    column->addWidget(m_content, 1);

    connect(m_search, &QLineEdit::textChanged, m_model, &EpicsModel::setSearch);
    connect(m_closed, &QCheckBox::toggled, m_model, &EpicsModel::setShowsClosed);
    connect(m_tryAgain, &QPushButton::clicked, this, &EpicsPage::startSync);
    connect(m_model, &EpicsModel::summaryChanged, this, &EpicsPage::summaryChanged);
    connect(m_list, &QListView::clicked, this, &EpicsPage::open);
    connect(m_list, &QListView::activated, this, &EpicsPage::open);
    // The stores change mostly while another page is in front: hidden, the epics and their plans
    // are brought up to date when the page is shown; shown, at each change.
    m_model->leaveFollowingToOwner();
    auto *soon = new ShownRebuild(
        this,
        [this] {
            m_model->update();
            if (m_harnesses)
                followHarnesses();
        },
        ShownRebuild::WhileShown::atOnce);
    // An empty login is taken as a change that may concern this organisation; another
    // organisation's login is ignored.
    connect(&issues, &IssueStore::historyChanged, soon, [this, soon](const QString &login) {
        if (login.isEmpty() || login == m_org)
            soon->request();
    });
    connect(&issues, &IssueStore::errorsChanged, soon, &ShownRebuild::request);
    if (m_harnesses)
        connect(m_harnesses, &HarnessStore::indexChanged, soon, [this, soon](const QString &changed) {
            if (changed.isEmpty() || changed == m_org)
                soon->request();
        });
    m_configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings, ScorecardSettings,
        RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings>(
        soon, [this, soon](const QString &changed) {
            if (changed == m_org)
                soon->request();
        });
    // The model signals only changes, so its first state is read once by hand.
    summaryChanged();
}

// Called only with a harness store. The lookups are compared by pointer, not by content, so a
// different object makes the model work the epics out again, even one that counts the same plans.
void EpicsPage::followHarnesses()
{
    std::shared_ptr<const HarnessLookups> lookups = currentLookups();
    if (lookups == m_lookups)
        return;
    m_lookups = lookups;
    m_model->setPlans(plansFrom(std::move(lookups)));
}

// Uses m_harnesses unchecked: each caller tests it first.
std::shared_ptr<const HarnessLookups> EpicsPage::currentLookups() const
{
    return m_harnesses->combinedLookups(m_org, harness::configured(m_configs, m_org));
}

// Without lookups the result is a default PlanCount, the same as the model's own default argument,
// and no plans are counted.
epics::PlanCount EpicsPage::plansFrom(std::shared_ptr<const HarnessLookups> lookups)
{
    epics::PlanCount plans;
    // Captured by value, as the function runs on a worker and may outlive the page's own pointer
    // to the lookups.
    if (lookups)
        // Only documents with a summary that make the epic their subject: a mention is no plan.
        plans = [lookups](const IssueRecord &issue) {
            int count = 0;
            // An unknown front matter state counts as none. Of three matches, one a mere mention
            // and one a subject without a summary, only the third, with subject, front matter and
            // summary, adds to the count.
            for (const HarnessMatch &match : lookups->matches(issue.repo, issue.number))
                if (match.isSubject && match.document.hasFrontMatter.value_or(false) && match.document.summary)
                    ++count;
            return count;
        };
    return plans;
}

EpicsPage::~EpicsPage()
{
    // The same token goes with each sync the page starts, retries included, so one call covers
    // them.
    m_sync.cancel();
}

// Reads what the stack really shows rather than asking the model, so it tells the page's state as
// last applied by summaryChanged().
EpicsModel::Content EpicsPage::shownContent() const
{
    switch (m_content->currentIndex()) {
    case LoadingPage:
        return EpicsModel::Content::Loading;
    case FailedPage:
        return EpicsModel::Content::Failed;
    case EmptyPage:
        return EpicsModel::Content::Empty;
    default:
        return EpicsModel::Content::List;
    }
}

QString EpicsPage::countText() const
{
    return m_count->text();
}

QString EpicsPage::errorText() const
{
    return m_error->text();
}

void EpicsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per page: a page is made again for another organisation.
    if (m_syncStarted)
        return;
    // Set before the call, so later shows start nothing, even if the first sync fails; from then
    // on only "Try Again" does.
    m_syncStarted = true;
    startSync();
}

// Reads everything from the model anew, so it can be called at any time and repeating it changes
// nothing.
void EpicsPage::summaryChanged()
{
    m_count->setText(m_model->countText());
    m_error->setText(m_model->errorText());
    switch (m_model->content()) {
    case EpicsModel::Content::Loading:
        m_content->setCurrentIndex(LoadingPage);
        break;
    case EpicsModel::Content::Failed:
        m_content->setCurrentIndex(FailedPage);
        break;
    case EpicsModel::Content::Empty:
        m_content->setCurrentIndex(EmptyPage);
        break;
    case EpicsModel::Content::List:
        m_content->setCurrentIndex(ListPage);
        break;
    }
}

bool EpicsPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only notes the position and lets the event go on; taking it here would keep the list from
    // reporting the click.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_lastRelease = static_cast<QMouseEvent *>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

// Serves epics and sub-issues alike, as both rows carry an issue reference. Without a row or a
// navigate function it does nothing.
void EpicsPage::open(const QModelIndex &index)
{
    const EpicRow *row = m_model->rowAt(index);
    if (!row || !m_navigate)
        return;
    // The fold button is the row's own control: its click folds and opens nothing.
    if (m_delegate->controlRect(m_list->visualRect(index), index, EpicsModel::ExpandedRole).contains(m_lastRelease))
        return;
    m_navigate(IssueReferenceSelection{row->reference});
}

void EpicsPage::startSync()
{
    if (!m_startSync)
        return;
    // A retry comes after the failed sync has ended; the store ignores a sync already under way.
    // The window is read now: a later change of it does not start another.
    const MetricsWindow window = chosenMetricsWindow(m_preferences, m_windowId);
    // The number of days is counted back from the present moment in UTC, so a retry after midnight
    // may ask for a different span than the first sync.
    m_startSync(m_org, int(window.fetchDays(QDateTime::currentDateTimeUtc())), m_sync);
}
