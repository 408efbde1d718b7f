/*
 * Shows one organisation's issue figures as tiles, charts, a searchable list of issues in progress
 * and a breakdown table. Changes in the stores and preferences ask a ShownRebuild for readInputs,
 * which passes window, team, settings and history to m_report; its metricsChanged signal runs
 * applyMetrics, which fills the sections. Switching granularity, grouping or list order skips the
 * report and applies one section again from the figures at hand. refreshState separately picks the
 * loading, error or sections page, and requestSync asks for new data through a callback.
 */
#include "flow/IssuesStatsView.h"

#include "foundation/Dates.h"
#include "flow/IssueFlowChartViews.h"
#include "github/GitHubHosts.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "metrics/DurationFormat.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "stats/StatsTable.h"
#include "ui/Avatar.h"
#include "ui/AvatarStack.h"
#include "ui/Banner.h"
#include "platform/Symbols.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/RowList.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"
#include "workload/IssueLookup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// These two choices hold for all organisations, while the order of the in-progress list is stored
// under keys that end in the organisation's name.
const QString kGroupingKey = QStringLiteral("issueGrouping");
const QString kGranularityKey = QStringLiteral("issueGranularity");

QString orderKeyOf(const QString &org)
{
    return QStringLiteral("inProgressOrder.") + org;
}

QString descendingKeyOf(const QString &org)
{
    return QStringLiteral("inProgressDescending.") + org;
}

// A section's content: 20 points left and right, 14 above, 28 below.
QVBoxLayout *sectionLayout(QVBoxLayout *page, const QString &title, QWidget *parent, QHBoxLayout **headerRow = nullptr)
{
    // With neither a title nor a request for the header row, the section gets no header and no
    // divider.
    if (!title.isEmpty() || headerRow) {
        auto *header = new QWidget(parent);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(20, 10, 20, 10);
        row->setSpacing(12);
        if (!title.isEmpty())
            row->addWidget(kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, header));
        // A caller that takes the row adds its own controls and its own stretch; otherwise the
        // stretch here keeps the title at the left.
        if (headerRow)
            *headerRow = row;
        else
            row->addStretch();
        page->addWidget(header);
        auto *divider = new QFrame(parent);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        page->addWidget(divider);
    }
    auto *content = new QVBoxLayout;
    content->setContentsMargins(20, 14, 20, 28);
    page->addLayout(content);
    return content;
}

// Makes a row of buttons of which one at a time is checked. A button's id is its position in
// `titles`, and the callers cast that id straight to an enum, so the titles must stand in the
// order of the enum's values, starting at 0.
QButtonGroup *segments(const QStringList &titles, QHBoxLayout *row, QWidget *parent)
{
    auto *group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto *button = new QToolButton(parent);
        button->setText(titles[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        group->addButton(button, int(i));
        box->addWidget(button);
    }
    row->addLayout(box);
    return group;
}

// One number tile: title, value and detail on a rounded card.
class FlowTile final : public QFrame
{
public:
    FlowTile(const issueflow::Tile &tile, QWidget *parent)
        : QFrame(parent)
        , m_title(kit::label(tile.title, TextStyle::Subheadline, ThemeColor::TextSecondary, this))
        , m_value(kit::label(tile.value, TextStyle::Title, ThemeColor::TextPrimary, this))
        , m_detail(kit::label(tile.detail.value_or(QString()), TextStyle::Caption, ThemeColor::TextSecondary, this))
    {
        // The page picks how many columns of at least 170 points fit; a tile asks for no width of
        // its own, so that the grid can narrow with the page and lose a column.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(2);
        column->addWidget(m_title);
        column->addWidget(m_value);
        column->addWidget(m_detail);
        // A tile without a detail hides the label, so that no empty line takes up room in the
        // column. set does this again because a detail can come and go with the figures.
        m_detail->setVisible(tile.detail.has_value());
        column->addStretch();
    }

    //! Shows `tile` in place of what it showed: new figures change the texts, not the widgets.
    void set(const issueflow::Tile &tile)
    {
        m_title->setText(tile.title);
        m_value->setText(tile.value);
        m_detail->setText(tile.detail.value_or(QString()));
        m_detail->setVisible(tile.detail.has_value());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::color(ThemeColor::ControlBackground));
        // Half a point is taken off each side so that the smoothed edge of the card is not cut off
        // at the widget's border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::large, theme::radius::large);
    }

private:
    kit::Label *m_title;
    kit::Label *m_value;
    kit::Label *m_detail;
};

// A row of the in-progress list: the assignees' pictures overlapping in a 44-point column, the
// title over its caption, the placement chip and how long it has been in progress at the trailing
// edge. The pictures are painted here, the rest by RowDelegate beside them.
class InProgressDelegate final : public RowDelegate
{
public:
    static constexpr int kAvatarSize = 22;
    static constexpr int kAvatarColumn = 44;
    static constexpr int kGap = 12;

    InProgressDelegate(QAbstractItemView *view, AvatarCache &avatars)
        : RowDelegate(view, avatars)
        , m_pictures(new RowPictures(view, avatars, this))
    {
    }

    RowContent content(const QModelIndex &index) const override
    {
        RowContent row;
        row.title = index.data(Qt::DisplayRole).toString();
        row.detail = index.data(InProgressModel::CaptionRole).toString();
        // Leaves the vertical placing of the pictures, chip and duration to this class, which
        // centres them in the row itself.
        row.alignTop = true;
        return row;
    }

    //! Where the picture of the assignee at `position` is drawn in the row drawn in `rowRect`.
    static QRectF pictureRect(const QRect &rowRect, int position)
    {
        // Each picture covers a third of the one before it: the step is 22 - 7.33 = 14.67, so the
        // second starts 14.67 points in and ends at 36.67, within the 44-point column.
        const qreal step = kAvatarSize - kAvatarSize / 3.0;
        return {rowRect.left() + step * position, rowRect.top() + (rowRect.height() - kAvatarSize) / 2.0, qreal(kAvatarSize),
                qreal(kAvatarSize)};
    }

    //! The chip's font: caption, italic for an issue not on the board.
    static QFont chipFont(int kind)
    {
        // The kind is the placement's rank from the model: 0 is drawn on a filled pill, 1 as plain
        // secondary text and 2 in italics and fainter still.
        QFont font = theme::font(TextStyle::Caption);
        font.setItalic(kind == 2);
        return font;
    }

    //! Where the chip is drawn in the row drawn in `rowRect`, before the duration at the trailing
    //! edge; empty without a chip.
    static QRect chipRect(const QRect &rowRect, const QModelIndex &index)
    {
        const QString chip = index.data(InProgressModel::ChipRole).toString();
        if (chip.isEmpty())
            return {};
        const int kind = index.data(InProgressModel::ChipKindRole).toInt();
        const QFontMetrics metrics(chipFont(kind));
        // Only the pill needs room around its text: a text 40 wide gives a chip of 54 for kind 0
        // and of 40 for the others.
        const int padding = kind == 0 ? 7 : 0;
        const int width = metrics.horizontalAdvance(chip) + 2 * padding;
        const int height = metrics.height() + 4;
        // Works inwards from the trailing edge: margin, duration, gap. With the row's right at 599
        // and a duration 50 wide the chip ends at 599 - 12 - 50 - 12 = 525. Without a duration its
        // gap goes too, and the chip ends at 587.
        const int right = rowRect.right() - 12 - durationWidth(index) - (durationWidth(index) > 0 ? kGap : 0);
        return {right - width, rowRect.top() + (rowRect.height() - height) / 2, width, height};
    }

    // Must measure with the font that paint uses for the duration, or the chip and the title would
    // be placed for the wrong width and could run into it. An empty duration takes no room.
    static int durationWidth(const QModelIndex &index)
    {
        const QString duration = index.data(InProgressModel::DurationRole).toString();
        return duration.isEmpty() ? 0 : QFontMetrics(IssuesStatsView::durationFont()).horizontalAdvance(duration);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The title and caption give way to the chip and the duration at the trailing edge.
        QStyleOptionViewItem text = besideThePictures(option);
        const QRect chip = chipRect(option.rect, index);
        // The text ends one gap before whatever comes next. A chip starting at 471 leaves the text
        // up to 459; with no chip, a row right of 599 and a duration 50 wide, it ends at 525.
        text.rect.setRight((chip.isEmpty() ? option.rect.right() - 12 - durationWidth(index) : chip.left()) - kGap);
        // The base class draws first, so that the chip, pictures and duration end up on top of
        // whatever it paints.
        RowDelegate::paint(painter, text, index);
        if (!chip.isEmpty()) {
            const int kind = index.data(InProgressModel::ChipKindRole).toInt();
            // The painter is shared with the other rows of the view, so each block that changes
            // its pen, brush or font puts them back.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            if (kind == 0) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(theme::color(ThemeColor::TextQuaternary));
                painter->drawRoundedRect(QRectF(chip), chip.height() / 2.0, chip.height() / 2.0);
            }
            painter->setFont(chipFont(kind));
            painter->setPen(theme::color(kind == 0 ? ThemeColor::TextPrimary : kind == 1 ? ThemeColor::TextSecondary : ThemeColor::TextTertiary));
            painter->drawText(chip, Qt::AlignCenter, index.data(InProgressModel::ChipRole).toString());
            painter->restore();
        }
        // The cast holds only while the list shows an InProgressModel directly. A proxy model in
        // between would break it here and in helpEvent.
        const auto *model = static_cast<const InProgressModel *>(index.model());
        const QList<AvatarStack::Face> faces = model->assignees(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Drawn from first to last, so a later picture lies over the earlier one; helpEvent
        // searches the other way round to find the upper one. Assignees beyond kMaxShown are not
        // drawn.
        for (int i = 0; i < faces.size() && i < AvatarStack::kMaxShown; ++i) {
            const QRectF square = pictureRect(option.rect, i);
            const QUrl url = faces[i].avatarUrl.value_or(QUrl());
            // An assignee without a picture address is passed on as an empty image, and the
            // picture cache is not asked.
            Avatar::paintPicture(*painter, square, url.isEmpty() ? QImage() : m_pictures->picture(url),
                                 painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
            // The ring that parts a picture from the one beneath it, as AvatarStack draws it.
            painter->setPen(QPen(theme::color(ThemeColor::WindowBackground), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(square);
        }
        painter->restore();
        const QString duration = index.data(InProgressModel::DurationRole).toString();
        if (duration.isEmpty())
            return;
        painter->save();
        painter->setFont(IssuesStatsView::durationFont());
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        // The 12 points at the right are the same margin that chipRect and the text's right edge
        // allow for, so the three have to change together.
        painter->drawText(option.rect.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, duration);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize text = RowDelegate::sizeHint(besideThePictures(option), index);
        // The base class measured a row without the picture column, so the column and its gap are
        // added back to the width. The height is at least 22 + 12 = 34, which leaves 6 points
        // above and below a picture.
        return {text.width() + kAvatarColumn + kGap, std::max(text.height(), kAvatarSize + 12)};
    }

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Over a picture: who it is, the later (upper) picture first.
        const auto *model = static_cast<const InProgressModel *>(index.model());
        const QList<AvatarStack::Face> faces = model->assignees(index.row());
        // Starts at the last picture that is drawn. With no assignees it starts at -1 and the loop
        // is skipped.
        for (int i = int(std::min<qsizetype>(faces.size(), AvatarStack::kMaxShown)) - 1; i >= 0; --i)
            if (pictureRect(option.rect, i).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), AvatarStack::helpText(faces[i]), view);
                return true;
            }
        // Away from the pictures the base class answers, given the same left edge it was painted
        // with.
        return RowDelegate::helpEvent(event, view, besideThePictures(option), index);
    }

private:
    static QStyleOptionViewItem besideThePictures(const QStyleOptionViewItem &option)
    {
        QStyleOptionViewItem shifted = option;
        // Only the left edge moves, so the right edge stays that of the row; paint then narrows
        // its own copy further.
        shifted.rect.setLeft(option.rect.left() + kAvatarColumn + kGap);
        return shifted;
    }

    RowPictures *m_pictures;
};

} // namespace

void InProgressModel::setRows(QList<IssueTiming> rows, QString key, std::function<QString(qint64)> boardTitle,
                              QDateTime now)
{
    // The key, the titles and the time affect the chips and durations of all the rows, so the
    // whole model is reset rather than single rows reported as changed. Views lose their selection
    // and current row by this.
    beginResetModel();
    m_rows = std::move(rows);
    m_key = std::move(key);
    m_boardTitle = std::move(boardTitle);
    m_now = std::move(now);
    endResetModel();
}

QList<AvatarStack::Face> InProgressModel::assignees(int row) const
{
    QList<AvatarStack::Face> faces;
    // A row out of range gives no faces, so the delegate simply draws none.
    if (row < 0 || row >= m_rows.size())
        return faces;
    for (const QString &login : m_rows[row].record().assignees) {
        // Until setPersonOf has been called, an assignee is known by login alone, without name or
        // picture.
        const Person person = m_personOf ? m_personOf(login) : Person{login, std::nullopt, std::nullopt};
        faces.append({person.login, person.name, person.avatarUrl ? std::optional(person.avatarUrl->toUrl()) : std::nullopt});
    }
    return faces;
}

int InProgressModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: an index that belongs to a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant InProgressModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const IssueTiming &timing = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return timing.record().title;
    case CaptionRole:
        return issueflow::rowCaption(timing).join(QStringLiteral("  "));
    case ChipRole: {
        const auto placement = issueflow::placement(timing.record(), m_key, m_boardTitle);
        // An issue without a placement gives an empty text, which chipRect reads as no chip.
        return placement ? placement->chipText() : QString();
    }
    case ChipKindRole: {
        const auto placement = issueflow::placement(timing.record(), m_key, m_boardTitle);
        // Without a placement the kind is an invalid value that toInt() would read as 0, the pill.
        // That does no harm because the delegate looks at the chip's text before it asks for the
        // kind.
        return placement ? QVariant(placement->rank()) : QVariant();
    }
    case DurationRole:
        if (timing.intervals().isEmpty())
            return QString();
        // Counted from the start of the first interval to the time given to setRows, not to the
        // moment of painting, so the rows agree with each other and stand still until the next
        // setRows. A span of 5400000 ms is passed on as 5400.0 seconds.
        return formatDuration(double(timing.intervals().first().start.msecsTo(m_now)) / 1000.0);
    case Qt::ToolTipRole:
        // Without an interval there is no start to name, so the tooltip is left out, as the
        // duration is.
        if (timing.intervals().isEmpty())
            return {};
        return QStringLiteral("In progress since ")
               + dates::shortDateTime(timing.intervals().first().start.toLocalTime());
    default:
        return {};
    }
}

// The arrow stands for the direction now in force, not for the one a click would switch to.
QString IssuesStatsView::directionSymbol() const
{
    return m_descending ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up");
}

QFont IssuesStatsView::durationFont()
{
    // The times stand in a column down the list's trailing edge.
    return kit::withMonospacedDigits(theme::font(TextStyle::Callout, QFont::Medium));
}

// The references in `inputs` must outlive the view, while its callbacks may be empty and are
// tested before use. The widgets and connections are made first, and the figures are filled in at
// the end.
IssuesStatsView::IssuesStatsView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    // A missing or unknown stored value falls back to weeks, and on the next line to grouping by
    // type.
    m_granularity = granularity::fromRawValue(m_in.preferences.stringValue(kGranularityKey)).value_or(Granularity::Week);
    m_grouping = issuegrouping::fromRawValue(m_in.preferences.stringValue(kGroupingKey)).value_or(IssueMetrics::Grouping::Type);
    m_orderKey = m_in.preferences.stringValue(orderKeyOf(m_in.org));
    m_descending = m_in.preferences.boolValue(descendingKeyOf(m_in.org));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_updating = new QWidget(this);
    auto *updatingRow = new QHBoxLayout(m_updating);
    updatingRow->setContentsMargins(20, 6, 20, 0);
    updatingRow->setSpacing(6);
    updatingRow->addStretch();
    updatingRow->addWidget(new Spinner(16, m_updating));
    updatingRow->addWidget(kit::label(QStringLiteral("Updating"), TextStyle::Callout, ThemeColor::TextSecondary, m_updating));
    outer->addWidget(m_updating);
    // Holds the loading and error page at index 0 and the sections at index 1. refreshState
    // selects them by these numbers, so the order in which they are added matters.
    m_stack = new QStackedLayout;
    outer->addLayout(m_stack);

    // No history yet: the progress row, or the failure with a retry.
    m_loadingRow = new QWidget(this);
    auto *loadingLayout = new QHBoxLayout(m_loadingRow);
    loadingLayout->setContentsMargins(20, 14, 20, 28);
    loadingLayout->setSpacing(8);
    loadingLayout->addWidget(new Spinner(16, m_loadingRow));
    m_loading = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_loadingRow);
    loadingLayout->addWidget(m_loading);
    loadingLayout->addStretch();
    auto *loadingPage = new QWidget(this);
    auto *loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->addWidget(m_loadingRow);
    m_errorHolder = new QWidget(loadingPage);
    // Left empty here; refreshState puts a new banner in it at each failure.
    new QVBoxLayout(m_errorHolder);
    m_errorHolder->layout()->setContentsMargins(20, 14, 20, 28);
    loadingColumn->addWidget(m_errorHolder);
    loadingColumn->addStretch();
    m_stack->addWidget(loadingPage);

    auto *scroll = new PageScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(scroll);
    m_sections = new QWidget(scroll);
    scroll->setWidget(m_sections);
    m_stack->addWidget(scroll);
    auto *page = new QVBoxLayout(m_sections);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // 1. The notice and the tiles.
    m_first = new QWidget(m_sections);
    auto *first = new QVBoxLayout(m_first);
    first->setContentsMargins(20, 14, 20, 28);
    first->setSpacing(16);
    m_notice = kit::label(QStringLiteral("No project board status changes found, so cycle time falls back to linked PRs. If "
                                         "your issues live on a GitHub project, sign out and back in to grant project "
                                         "access, then check the workflow in Settings."),
                          TextStyle::Callout, ThemeColor::TextSecondary, m_first)
                   ->wrapping();
    first->addWidget(m_notice);
    m_tileGrid = new QWidget(m_first);
    m_tileGrid->setObjectName(QStringLiteral("tileGrid"));
    new QGridLayout(m_tileGrid);
    static_cast<QGridLayout *>(m_tileGrid->layout())->setSpacing(12);
    m_tileGrid->layout()->setContentsMargins(0, 0, 0, 0);
    first->addWidget(m_tileGrid);
    // The number of columns depends on the grid's own width, so its resize events are watched
    // rather than those of the whole view.
    m_tileGrid->installEventFilter(this);
    page->addWidget(m_first);

    // 2. Opened and closed, per day, week, month or quarter.
    QHBoxLayout *openedHeader = nullptr;
    QVBoxLayout *opened = sectionLayout(page, QStringLiteral("Opened and closed"), m_sections, &openedHeader);
    openedHeader->addStretch();
    m_granularityGroup = segments({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Quarter")},
                                  openedHeader, m_sections);
    // Checking a button in code does not emit idClicked, so showing the stored choice writes
    // nothing back. The test covers a value that has no button.
    if (QAbstractButton *button = m_granularityGroup->button(int(m_granularity)))
        button->setChecked(true);
    connect(m_granularityGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_granularity = Granularity(id);
        // The raw value is stored instead of the button's id, and that is the form the constructor
        // reads back.
        m_in.preferences.setValue(kGranularityKey, granularity::rawValue(m_granularity));
        // The report's figures already hold buckets for each granularity, so the charts can be
        // switched without new metrics.
        applyBuckets();
    });
    m_openClosed = new OpenClosedCharts(m_sections);
    opened->addWidget(m_openClosed);

    // 3. In progress per day; 4. cycle time.
    sectionLayout(page, QStringLiteral("In progress"), m_sections)->addWidget(m_wip = new WipChart(m_sections));
    sectionLayout(page, QStringLiteral("Cycle time"), m_sections)->addWidget(m_scatter = new CycleScatter(m_sections));
    m_scatter->setOnOpen([this](const IssueRecord &record) {
        // Tested at the time of the click, since the page may have been given no way to open
        // issues.
        if (m_in.openIssue)
            m_in.openIssue(record);
    });

    // 5. In progress now.
    QHBoxLayout *listHeader = nullptr;
    // No title is passed because the heading is added by hand below, so that the count and the
    // search box can follow it in the same row.
    QVBoxLayout *list = sectionLayout(page, QString(), m_sections, &listHeader);
    listHeader->addWidget(kit::label(QStringLiteral("In progress now"), TextStyle::Title3, ThemeColor::TextPrimary, m_sections));
    m_inProgressCount = kit::label(QStringLiteral("0"), TextStyle::Title3, ThemeColor::TextSecondary, m_sections);
    listHeader->addWidget(m_inProgressCount);
    m_search = new QLineEdit(m_sections);
    m_search->setPlaceholderText(QStringLiteral("Search in progress"));
    m_search->setMaximumWidth(220);
    m_search->setClearButtonEnabled(true);
    listHeader->addWidget(m_search);
    listHeader->addStretch();
    m_order = new QComboBox(m_sections);
    m_order->setToolTip(QStringLiteral("Order by"));
    m_order->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    listHeader->addWidget(m_order);
    m_direction = new QToolButton(m_sections);
    listHeader->addWidget(m_direction);
    // The key's turn draws the letter alone; the list is filtered and drawn again in a turn of its
    // own once a run of keys has settled (a burst is filtered once), as the long lists' searches do.
    m_searchSettle = new QTimer(this);
    m_searchSettle->setSingleShot(true);
    m_searchSettle->setInterval(searchSettle);
    connect(m_searchSettle, &QTimer::timeout, this, &IssuesStatsView::applyInProgress);
    // Starting a timer that is already running starts its wait afresh, so the list is filtered
    // once, after the last key of a run.
    connect(m_search, &QLineEdit::textChanged, m_searchSettle, qOverload<>(&QTimer::start));
    // Emitted for the user's choice only, so the setCurrentIndex call in applyInProgress does not
    // lead back here.
    connect(m_order, &QComboBox::activated, this, [this](int index) {
        m_orderKey = m_order->itemData(index).toString();
        storeOrder();
        applyInProgress();
    });
    connect(m_direction, &QToolButton::clicked, this, [this] {
        m_descending = !m_descending;
        storeOrder();
        applyInProgress();
    });
    m_listEmpty = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_sections);
    list->addWidget(m_listEmpty);
    m_list = new QListView(m_sections);
    // The model is a member of this view; a list view does not take ownership of the model it is
    // given.
    m_list->setModel(&m_inProgressModel);
    pagescroll::reachEndsByKey(m_list);
    // An assignee as the organisation knows them, else the login with its picture at the GitHub
    // web host the settings name.
    m_inProgressModel.setPersonOf([member = m_in.member, &preferences = m_in.preferences](const QString &login) {
        if (member)
            if (std::optional<Person> known = member(login))
                return *known;
        // The preferences are captured by reference, so a changed web host is used from the next
        // lookup on. When no address can be made, the person has no picture.
        const std::optional<QUrl> url = workload::defaultAvatarUrl(github::webUrl(preferences), login);
        return Person{login, std::nullopt, url ? std::optional(LazyUrl(*url)) : std::nullopt};
    });
    m_list->setItemDelegate(new InProgressDelegate(m_list, m_in.avatars));
    m_list->setFrameShape(QFrame::NoFrame);
    // The list measures one row and uses its size for the rest, so the delegate's height must not
    // differ from row to row.
    m_list->setUniformItemSizes(true);
    m_list->setMinimumHeight(240);
    kit::flatScrollBars(m_list);
    list->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The row is checked against the present rows, since it is used to index into them.
        if (index.row() < m_inProgressModel.rows().size() && m_in.openIssue)
            m_in.openIssue(m_inProgressModel.rows()[index.row()].record());
    });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_list->indexAt(at);
        // A click below the last row finds no index and opens no menu.
        if (!index.isValid())
            return;
        // exec blocks until the menu closes, and the unique_ptr deletes it after that.
        if (std::unique_ptr<QMenu> menu = inProgressMenu(index.row()))
            menu->exec(m_list->viewport()->mapToGlobal(at));
    });

    // 6. Breakdown.
    QHBoxLayout *breakdownHeader = nullptr;
    QVBoxLayout *breakdown = sectionLayout(page, QStringLiteral("Breakdown"), m_sections, &breakdownHeader);
    breakdownHeader->addStretch();
    m_groupingGroup = segments({QStringLiteral("Type"), QStringLiteral("Label"), QStringLiteral("Repository")},
                               breakdownHeader, m_sections);
    if (QAbstractButton *button = m_groupingGroup->button(int(m_grouping)))
        button->setChecked(true);
    connect(m_groupingGroup, &QButtonGroup::idClicked, this, [this](int id) {
        m_grouping = IssueMetrics::Grouping(id);
        m_in.preferences.setValue(kGroupingKey, issuegrouping::rawValue(m_grouping));
        // As with the granularity, the figures hold the groups for each grouping, so only the
        // table is filled again.
        applyBreakdown();
    });
    m_breakdown = new StatsTable(m_sections);
    breakdown->addWidget(m_breakdown);
    page->addStretch();

    connect(&m_report, &IssueFlowReport::metricsChanged, this, &IssuesStatsView::applyMetrics);
    // The stores change in bursts and mostly while another page is in front: the figures are
    // asked for again when the page is shown.
    auto *soon = new ShownRebuild(this, [this] { readInputs(); });
    // `soon` is the context object of these connections, so they end when it is deleted with the
    // view.
    connect(&m_in.issues, &IssueStore::historyChanged, soon, [this, soon](const QString &login) {
        if (login == m_in.org)
            soon->request();
    });
    // These two are not filtered by organisation. An extra request only costs another reading of
    // the inputs, and refreshState looks up its own organisation.
    connect(&m_in.issues, &IssueStore::syncingChanged, soon, &ShownRebuild::request);
    connect(&m_in.issues, &IssueStore::errorsChanged, soon, &ShownRebuild::request);
    m_in.configs.follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
        IssueWorkflowSettings, InvestmentSettings>(soon, [this, soon](const QString &login) {
        if (login == m_in.org)
            soon->request();
    });
    connect(&m_in.preferences, &Preferences::changed, soon, [this, soon](const QString &key) {
        // The window of time may be stored under the shared name or under this window's own key,
        // and a change to either can change what window() returns.
        if (key == metricsWindowSetting.name() || key == WindowState::storedKey(m_in.windowId, metricsWindowSetting.name())) {
            soon->request();
            // A hidden page leaves the sync to showEvent, which asks for one whenever the page is
            // shown.
            if (isVisible())
                requestSync();
        }
    });
    readInputs();
    refreshState();
    // Fills the sections from whatever the report holds now, even if that is nothing, instead of
    // leaving them unset until the first metricsChanged.
    applyMetrics();
}

IssuesStatsView::~IssuesStatsView() = default;

MetricsWindow IssuesStatsView::window() const
{
    return chosenMetricsWindow(m_in.preferences, m_in.windowId);
}

// Hands the report all it works from, then brings the page's state up to date. The sections are
// not filled here: that waits for the report's metricsChanged.
void IssuesStatsView::readInputs()
{
    m_report.setWindow(window());
    m_report.setTeam(m_in.team ? m_in.team() : std::nullopt);
    m_report.setConfig(m_in.configs.config(m_in.org));
    // The history may be null before the first sync; the revision goes along with it.
    m_report.setHistory(m_in.issues.history(m_in.org), m_in.issues.revision(m_in.org));
    refreshState();
}

int IssuesStatsView::tileColumns(int width)
{
    constexpr int least = 170;
    constexpr int gap = 12;
    // n tiles need n * 170 + (n - 1) * 12 points, which gives n = (width + 12) / 182, rounded
    // down. A width of 716 holds 728 / 182 = 4 tiles, while 715 holds 3. A grid with no width yet
    // still gets one column, so the division in layoutTiles never meets a zero.
    return std::max(1, (width + gap) / (least + gap));
}

int IssuesStatsView::tileColumns() const
{
    return tileColumns(m_tileGrid->width());
}

void IssuesStatsView::layoutTiles()
{
    // Adaptive columns: as many tiles of at least 170 points as the width holds, in reading order.
    auto *grid = static_cast<QGridLayout *>(m_tileGrid->layout());
    QList<QWidget *> tiles;
    // The widgets are gathered before any is removed, since removing one shifts the positions of
    // those after it. Items come in the order they were added, so adding them again keeps the
    // reading order.
    for (int i = 0; i < grid->count(); ++i)
        if (QWidget *tile = grid->itemAt(i)->widget())
            tiles.append(tile);
    const int columns = tileColumns();
    for (QWidget *tile : std::as_const(tiles))
        grid->removeWidget(tile);
    // A QGridLayout does not give up columns once it has had them. Going from four columns to
    // three, the fourth would keep its stretch and leave an empty strip at the right.
    for (int column = 0; column < grid->columnCount(); ++column)
        grid->setColumnStretch(column, 0);
    // With five tiles and three columns, the tile at index 4 goes to row 1, column 1.
    for (qsizetype i = 0; i < tiles.size(); ++i)
        grid->addWidget(tiles[i], int(i / columns), int(i % columns));
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 1);
    m_laidOutColumns = columns;
}

bool IssuesStatsView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a resize that changes the number of columns moves the tiles; in between, the equal
    // stretches let them grow and shrink where they are. m_laidOutColumns holds the number last
    // used.
    if (watched == m_tileGrid && event->type() == QEvent::Resize && tileColumns() != m_laidOutColumns)
        layoutTiles();
    return QWidget::eventFilter(watched, event);
}

// The team is read through a callback, which cannot tell when its answer changes, so this has to
// be called after a change.
void IssuesStatsView::teamChanged()
{
    readInputs();
}

// Asks for as many days as the chosen window needs, counted from now. Without a sync callback it
// does nothing. The error banner's retry passes `force`; being shown and a changed window do not.
void IssuesStatsView::requestSync(bool force)
{
    if (m_in.sync)
        m_in.sync(m_in.org, int(window().fetchDays(QDateTime::currentDateTimeUtc())), force);
}

void IssuesStatsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The stored order is read again each time the page comes on screen; the list is ordered
    // again only when that order or the figures differ from what it shows.
    const QString orderKey = m_in.preferences.stringValue(orderKeyOf(m_in.org));
    const bool descending = m_in.preferences.boolValue(descendingKeyOf(m_in.org));
    // The metrics are compared by pointer: a new object counts as new figures even if its numbers
    // are the same. The flag covers a list that has not been filled yet.
    if (!m_inProgressApplied || orderKey != m_orderKey || descending != m_descending
        || m_inProgressFor != m_report.metrics()) {
        m_orderKey = orderKey;
        m_descending = descending;
        applyInProgress();
    }
    requestSync();
}

void IssuesStatsView::storeOrder()
{
    // Both keys are written together, because showEvent compares each of them with what the view
    // holds.
    m_in.preferences.setValue(orderKeyOf(m_in.org), m_orderKey);
    m_in.preferences.setValue(descendingKeyOf(m_in.org), m_descending);
}

// Gives a menu that the caller owns, or null when there is no callback to fill it, the row is out
// of range or the callback added nothing. An empty menu is therefore never opened.
std::unique_ptr<QMenu> IssuesStatsView::inProgressMenu(int row) const
{
    if (!m_in.addOpenElsewhere || row < 0 || row >= m_inProgressModel.rows().size())
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    m_in.addOpenElsewhere(*menu, m_inProgressModel.rows()[row].record());
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

QString IssuesStatsView::state() const
{
    // A history comes before an error: when a later sync fails, the figures already there stay on
    // screen and no banner replaces them.
    if (m_in.issues.history(m_in.org))
        return QStringLiteral("sections");
    return m_in.issues.error(m_in.org) ? QStringLiteral("error") : QStringLiteral("loading");
}

QString IssuesStatsView::loadingText() const
{
    return QStringLiteral("Fetching issues for ") + issueflow::windowPhrase(window())
           + QStringLiteral(", with their board history.");
}

bool IssuesStatsView::showsFallbackNotice() const
{
    // The hidden flag is asked rather than isVisible(), so the answer does not depend on the page
    // being on screen.
    return !m_notice->isHidden();
}

bool IssuesStatsView::showsUpdating() const
{
    return !m_updating->isHidden();
}

// Brings the page in line with the issue store: the updating row, the page of the stack, the
// loading text and the error banner. It uses no metrics, so it can run before the report has any.
void IssuesStatsView::refreshState()
{
    const bool syncing = m_in.issues.syncing().contains(m_in.org);
    m_updating->setVisible(syncing);
    const QString now = state();
    // Set in each state, because the text names the window of time, which may have changed since
    // it was last seen.
    m_loading->setText(loadingText());
    if (now == QStringLiteral("sections")) {
        m_stack->setCurrentIndex(1);
    } else {
        m_stack->setCurrentIndex(0);
        const bool failed = now == QStringLiteral("error");
        m_loadingRow->setVisible(!failed);
        m_errorHolder->setVisible(failed);
        QLayoutItem *item;
        // The banner's own retry may lead here: it goes once its click is done.
        while ((item = m_errorHolder->layout()->takeAt(0))) {
            if (QWidget *widget = item->widget()) {
                // Hidden at once because deleteLater acts only later, and the old banner would
                // otherwise stand beside a new one.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        if (failed) {
            m_errorHolder->layout()->addWidget(new Banner(
                QStringLiteral("Couldn't load issues: ") + m_in.issues.error(m_in.org).value_or(QString()),
                QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                [this] { requestSync(true); }, m_errorHolder));
        }
    }
    // A sync under way fades the numbers it is about to replace.
    kit::fadeWhile(m_first, syncing);
}

// Fills all the sections from the report's present metrics. Without metrics each of them is given
// empty values, so old figures do not stay on screen.
void IssuesStatsView::applyMetrics()
{
    const std::shared_ptr<const IssueMetrics> metrics = m_report.metrics();
    const IssueHistory *history = m_in.issues.history(m_in.org);
    // The notice needs metrics that saw no status change and a history that does hold issues. With
    // no issues at all, the lack of status changes says nothing about the board.
    m_notice->setVisible(metrics && metrics->statusesSeen.isEmpty() && history && !history->issues.isEmpty());
    m_tiles = metrics ? issueflow::tiles(*metrics) : QList<issueflow::Tile>{};
    auto *grid = static_cast<QGridLayout *>(m_tileGrid->layout());
    // The tiles are the same few at every change of the figures: they take the new texts where
    // they stand, and only a change of their number makes them anew.
    if (grid->count() == m_tiles.size()) {
        // Item i is tile i, because layoutTiles adds the tiles in the order it found them. The
        // cast holds because nothing but FlowTile is put into this grid.
        for (qsizetype i = 0; i < m_tiles.size(); ++i)
            static_cast<FlowTile *>(grid->itemAt(int(i))->widget())->set(m_tiles[i]);
    } else {
        QLayoutItem *item;
        // takeAt hands over the layout item, and deleting that does not delete its widget, so both
        // are deleted.
        while ((item = grid->takeAt(0))) {
            delete item->widget();
            delete item;
        }
        // The cells chosen here are only provisional; layoutTiles gathers the new tiles and
        // spreads them over the columns that fit.
        for (qsizetype i = 0; i < m_tiles.size(); ++i)
            grid->addWidget(new FlowTile(m_tiles[i], m_tileGrid));
        layoutTiles();
    }
    m_wip->setDays(metrics ? metrics->wip : QList<IssueMetrics::DayCount>{});
    m_scatter->setIssues(metrics ? &metrics->completed : nullptr, metrics ? metrics->cycleTime.median : std::nullopt);
    applyBuckets();
    applyBreakdown();
    applyInProgress();
}

void IssuesStatsView::applyBuckets()
{
    // Worked out with the numbers, to their time, rather than here at every landing and switch.
    const std::shared_ptr<const IssueFlowFigures> figures = m_report.figures();
    // The buckets are indexed by the enum's value, so there has to be a list for every granularity
    // offered.
    m_openClosed->setBuckets(figures ? figures->buckets[size_t(m_granularity)] : QList<IssueMetrics::Bucket>{},
                             m_granularity);
}

void IssuesStatsView::applyBreakdown()
{
    const std::shared_ptr<const IssueFlowFigures> figures = m_report.figures();
    const QList<IssueMetrics::Group> rows = figures ? figures->groups[size_t(m_grouping)] : QList<IssueMetrics::Group>{};
    QList<double> medians;
    // A group without a median is left out of the scale, so it cannot stand in it as a false zero.
    for (const IssueMetrics::Group &row : rows) {
        if (row.cycleTime.median)
            medians.append(*row.cycleTime.median);
    }
    // One scale serves the whole column, which lets the bars be compared from row to row.
    const BarScale scale = BarScale::of(medians);
    // The raw value also heads the first column and, in small letters, ends its tooltip: "Label"
    // would give "Issues grouped by label".
    const QString raw = issuegrouping::rawValue(m_grouping);
    const auto count = [](qint64 n) { return StatsCell{NumberCell{QString::number(n), n == 0}, {}}; };
    // Each column has one function for its sort key and one for its cell. Counts are sorted as
    // numbers, so 10 comes after 9, and names in small letters, so that case does not split them.
    // The lambdas copy `count` and `scale` and so do not depend on this call's local variables.
    QList<StatsColumn<IssueMetrics::Group>> columns{
        {{QStringLiteral("name"), raw, QStringLiteral("Issues grouped by ") + raw.toLower(), std::nullopt, 200, std::nullopt},
         [](const IssueMetrics::Group &g) { return StatsSortKey::text(g.name.toLower()); },
         [](const IssueMetrics::Group &g) { return StatsCell{TextCell{g.name}, {}}; }},
        {{QStringLiteral("completed"), QStringLiteral("Completed"), QStringLiteral("Closed as completed in the window"), 90, 0,
          std::nullopt},
         [](const IssueMetrics::Group &g) { return StatsSortKey::number(double(g.completed)); },
         [count](const IssueMetrics::Group &g) { return count(g.completed); }},
        {{QStringLiteral("cycle"), QStringLiteral("Cycle"), QStringLiteral("Median time in progress"), 160, 0, std::nullopt},
         [](const IssueMetrics::Group &g) { return stats::durationKey(g.cycleTime.median); },
         [scale](const IssueMetrics::Group &g) { return StatsCell{BarCell{g.cycleTime.median, scale}, {}}; }},
        {{QStringLiteral("wip"), QStringLiteral("In progress"), QStringLiteral("In progress right now"), 100, 0, std::nullopt},
         [](const IssueMetrics::Group &g) { return StatsSortKey::number(double(g.inProgress)); },
         [count](const IssueMetrics::Group &g) { return count(g.inProgress); }},
        {{QStringLiteral("notPlanned"), QStringLiteral("Not planned"), QStringLiteral("Closed as not planned in the window"),
          100, 0, std::nullopt},
         [](const IssueMetrics::Group &g) { return StatsSortKey::number(double(g.notPlanned)); },
         [count](const IssueMetrics::Group &g) { return count(g.notPlanned); }},
    };
    m_breakdown->setContent(statsTableContent(rows, columns, [](const IssueMetrics::Group &g) { return g.name; }));
}

QString IssuesStatsView::inProgressEmptyText() const
{
    // The label keeps its last text while hidden, so the text counts only when the label is shown.
    return m_listEmpty->isHidden() ? QString() : m_listEmpty->text();
}

bool IssuesStatsView::searchPending() const
{
    return m_searchSettle->isActive();
}

// Brings the list up to date in three stages: all issues in progress from the metrics, those in
// the chosen order in m_ordered, and from these the rows that match the search. Typing repeats
// only the last stage.
void IssuesStatsView::applyInProgress()
{
    // Whatever asks for the list now (the order, new figures) takes the search as it stands.
    m_searchSettle->stop();
    const std::shared_ptr<const IssueMetrics> metrics = m_report.metrics();
    const QList<IssueTiming> all = metrics ? metrics->inProgress : QList<IssueTiming>{};
    // Counts all the issues in progress, not just those the search leaves.
    m_inProgressCount->setText(QString::number(all.size()));

    // The order picker's choices come from the figures: made again only when they change, not at
    // every key typed in the search.
    const bool newFigures = !m_inProgressApplied || m_inProgressFor != metrics;
    // The flag matters for the first call: with no metrics yet both pointers are null and equal,
    // and the picker would be left without entries.
    if (newFigures) {
        m_order->clear();
        m_order->addItem(QStringLiteral("Time in progress"), QString());
        const std::shared_ptr<const IssueFlowFigures> figures = m_report.figures();
        const QList<issueflow::OrderOption> options = figures ? figures->orderOptions : QList<issueflow::OrderOption>{};
        // The line is drawn only when options follow it; otherwise it would stand alone under
        // "Time in progress".
        if (!options.isEmpty())
            m_order->insertSeparator(1);
        for (const issueflow::OrderOption &option : options)
            m_order->addItem(option.label, option.key);
    }
    m_inProgressFor = metrics;
    m_inProgressApplied = true;
    // A stored key that the present figures do not offer gives -1 and so shows the first entry.
    // m_orderKey itself is left as it is, and is selected again once its option returns.
    m_order->setCurrentIndex(std::max(0, m_order->findData(m_orderKey)));
    m_direction->setIcon(Symbols::icon(directionSymbol()));
    m_direction->setToolTip(m_descending ? QStringLiteral("Descending") : QStringLiteral("Ascending"));

    // A shallow copy: the list asks for titles while painting, after the store may have moved on.
    QMap<QString, IssueRecord> issues;
    if (const IssueHistory *history = m_in.issues.history(m_in.org))
        issues = history->issues;
    // The lambda holds its own copy of the map, because the model keeps the lambda long after this
    // call has ended.
    const auto boardTitle = [issues](qint64 number) { return issueflow::boardTitle(&issues, number); };
    // The same moment is used for ordering and for the durations shown, so the two cannot
    // disagree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A key typed in the search filters the list as last ordered; it is ordered again only when the
    // figures or the order change.
    const std::pair<QString, bool> order{m_orderKey, m_descending};
    if (newFigures || m_orderedAs != order) {
        m_ordered = issueflow::orderedInProgress(all, m_orderKey, m_descending, now, boardTitle);
        m_orderedAs = order;
    }
    // Filters without changing m_ordered, so clearing the search brings back the full list in its
    // order.
    QList<IssueTiming> rows = issueflow::matchingInProgress(m_ordered, m_search->text());
    // Asked before the rows are moved into the model at the end.
    const bool empty = rows.isEmpty();
    // Tells an empty list from a search without matches. The label and the list are never shown
    // together: one takes the other's place.
    m_listEmpty->setText(all.isEmpty() ? QStringLiteral("Nothing in progress.") : QStringLiteral("Nothing in progress matches."));
    m_listEmpty->setVisible(empty);
    m_list->setVisible(!empty);
    // Called even when only the search has changed, so the durations are then counted to the new
    // time as well.
    m_inProgressModel.setRows(std::move(rows), m_orderKey, boardTitle, now);
}
