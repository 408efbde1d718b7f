#include "stats/DrillColumns.h"

#include "foundation/Dates.h"
#include "github/GitHubHosts.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "details/ItemRowList.h"
#include "platform/Symbols.h"
#include "storage/HiddenStore.h"
#include "foundation/Async.h"
#include "foundation/Logging.h"
#include "metrics/DurationFormat.h"
#include "ui/ChartPalette.h"
#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/Pill.h"
#include "ui/RowList.h"
#include "ui/ScrollBars.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

//! Between a section header's title and its count.
constexpr int headerCountGap = 6;

//! Pull requests and snapshot issues can be hidden; an investment drill's issues are set into a
//! category from their menu instead, so they carry neither the hidden mark nor "Hide".
bool hideable(const drills::Row &row)
{
    return row.leads != drills::Row::Leads::IssueReference;
}

class DrillRowDelegate final : public RowDelegate
{
public:
    // Its item rows are drawn on the style's item panel, which shows the hover.
    DrillRowDelegate(QAbstractItemView *view, AvatarCache &avatars)
        : RowDelegate(view, avatars, Hover::Shown)
        , m_items(new ItemRowDelegate(view, avatars))
    {
        m_items->setParent(this);
        // Rows start where their section's heading does.
        setHorizontalInset(8);
    }

    RowContent content(const QModelIndex &index) const override
    {
        RowContent row;
        row.title = index.data(Qt::DisplayRole).toString();
        row.detail = index.data(DrillRowsModel::CaptionRole).toString();
        // The line beneath is drawn by paint(), its name in another weight: here it only takes its room.
        if (!index.data(DrillRowsModel::BelowRole).toStringList().isEmpty())
            row.lines = {QString()};
        // The person's current work is a link to their own column.
        if (index.data(DrillRowsModel::LinkRole).toBool()) {
            // A link: its symbol in the link's colour with its words.
            row.symbol = QStringLiteral("person.crop.rectangle.stack");
            row.symbolColor = theme::color(ThemeColor::Accent);
        }
        return row;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!itemOf(index))
            return RowDelegate::sizeHint(option, index);
        const bool caption = !index.data(DrillRowsModel::CaptionRole).toString().isEmpty();
        // No width of its own: the list gives every row its width, whatever it was when the rows
        // were measured (measured before its scroll bar showed, the list scrolled sideways, the
        // pictures past its edge).
        Q_UNUSED(option);
        return {0, ItemRowDelegate::rowHeight() + (caption ? QFontMetrics(theme::font(TextStyle::Caption)).height() + 4 : 0)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (const ItemRowContent *item = itemOf(index)) {
            // The shared row of the item, then the drill's own line beneath it ("Asked 2 days ago").
            QStyleOptionViewItem plain = option;
            initStyleOption(&plain, index);
            plain.text.clear();
            option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
            const QRect rect = option.rect.adjusted(8, 0, -8, 0);
            const QRect upper(rect.left(), rect.top(), rect.width(), ItemRowDelegate::rowHeight());
            m_items->paintRow(painter, upper, *item, index.data(DrillRowsModel::HiddenRole).toBool());
            const QString caption = index.data(DrillRowsModel::CaptionRole).toString();
            if (!caption.isEmpty()) {
                painter->save();
                // The drill's own line goes faint with the hidden item it belongs to.
                if (index.data(DrillRowsModel::HiddenRole).toBool())
                    painter->setOpacity(hiddenOpacity);
                const QFont font = theme::font(TextStyle::Caption);
                const int line = QFontMetrics(font).height();
                const QRect below(rect.left(), upper.bottom() + 1, rect.width(), line + 2);
                Symbols::icon(u"hourglass", theme::color(ThemeColor::Orange)).paint(painter, QRect(below.left(), below.top() + 1, line, line));
                painter->setFont(font);
                painter->setPen(theme::color(ThemeColor::Orange));
                painter->drawText(below.adjusted(line + 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
                painter->restore();
            }
            return;
        }
        if (index.data(DrillRowsModel::LinkRole).toBool()) {
            QStyleOptionViewItem link = option;
            link.palette.setColor(QPalette::WindowText, theme::color(ThemeColor::Accent));
            link.palette.setColor(QPalette::Text, theme::color(ThemeColor::Accent));
            RowDelegate::paint(painter, link, index);
            return;
        }
        if (index.data(DrillRowsModel::HeaderRole).toBool()) {
            // The title, then its count in the secondary style with figures of one width.
            painter->save();
            const QFont titleFont = theme::font(TextStyle::Headline);
            const QFont countFont = kit::withMonospacedDigits(titleFont);
            const QString count = QString::number(index.data(DrillRowsModel::CountRole).toLongLong());
            const QRect line = option.rect.adjusted(8, 0, -8, 0);
            const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
            const int titleRoom = std::max(0, line.width() - countWidth - headerCountGap);
            const QString title = QFontMetrics(titleFont).elidedText(index.data(DrillRowsModel::TitleRole).toString(),
                                                                     Qt::ElideRight, titleRoom);
            painter->setFont(titleFont);
            painter->setPen(theme::color(ThemeColor::TextPrimary));
            painter->drawText(line, Qt::AlignLeft | Qt::AlignBottom, title);
            const int countLeft = line.left() + QFontMetrics(titleFont).horizontalAdvance(title) + headerCountGap;
            painter->setFont(countFont);
            painter->setPen(theme::color(ThemeColor::TextSecondary));
            painter->drawText(QRect(countLeft, line.top(), countWidth + 1, line.height()), Qt::AlignLeft | Qt::AlignBottom,
                              count);
            painter->restore();
            return;
        }
        // A hidden item stays in its list, dimmed with its duration, under a mark that is not.
        const bool hidden = index.data(DrillRowsModel::HiddenRole).toBool();
        painter->save();
        if (hidden)
            painter->setOpacity(hiddenOpacity);
        RowDelegate::paint(painter, option, index);
        paintBelow(painter, partRect(option.rect, index, Part::FirstLine), index);
        const QRect trailing = option.rect.adjusted(0, 0, -12, 0);
        int markRight = trailing.right();
        const QVariant value = index.data(DrillRowsModel::ValueRole);
        // The duration stands on the title's line, as the title and its caption stand at the top.
        const QRect titleLine = partRect(option.rect, index, Part::Title);
        const QRect valueLine = titleLine.isEmpty() ? trailing : QRect(trailing.left(), titleLine.top(), trailing.width(), titleLine.height());
        if (value.isValid()) {
            const QFont font = valueFont();
            const QString text = formatDuration(value.toDouble());
            painter->setFont(font);
            painter->setPen(theme::color(ThemeColor::TextPrimary));
            painter->drawText(valueLine, Qt::AlignRight | Qt::AlignVCenter, text);
            markRight -= QFontMetrics(font).horizontalAdvance(text) + 6;
        }
        if (hidden) {
            painter->setOpacity(1);
            const int size = theme::textSize(TextStyle::Caption2);
            const QRect mark(markRight - size + 1, valueLine.center().y() - size / 2, size, size);
            Symbols::icon(u"eye.slash", theme::color(ThemeColor::TextSecondary)).paint(painter, mark);
        }
        painter->restore();
    }

    static constexpr double hiddenOpacity = 0.45;

    //! A review request's line: the reviewer in medium weight, then when they were asked, pieces 3
    //! points apart, in the caption size and the secondary colour, cut with "…" at the row's edge.
    static void paintBelow(QPainter *painter, const QRect &line, const QModelIndex &index)
    {
        const QStringList pieces = index.data(DrillRowsModel::BelowRole).toStringList();
        if (pieces.isEmpty() || line.isEmpty())
            return;
        const QString name = index.data(DrillRowsModel::BelowNameRole).toString();
        painter->save();
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        QRect rest = line;
        int first = 0;
        if (!name.isEmpty()) {
            const QFont medium = theme::font(TextStyle::Caption, QFont::Medium);
            painter->setFont(medium);
            keptext::draw(*painter, rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
            rest.setLeft(rest.left() + QFontMetrics(medium).horizontalAdvance(name) + 3);
            first = 1;
        }
        painter->setFont(theme::font(TextStyle::Caption));
        keptext::draw(*painter, rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      pieces.mid(first).join(u' '));
        painter->restore();
    }

    //! The duration at a row's trailing edge: figures of one width, so a column of them lines up.
    static QFont valueFont() { return kit::withMonospacedDigits(theme::font(TextStyle::Callout, QFont::Medium)); }

private:
    static const ItemRowContent *itemOf(const QModelIndex &index)
    {
        const auto *model = qobject_cast<const DrillRowsModel *>(index.model());
        const drills::Row *row = model ? model->rowAt(index.row()) : nullptr;
        return row && row->item ? &*row->item : nullptr;
    }

    ItemRowDelegate *m_items;
};

QColor stageColor(CycleStage stage)
{
    return Palette::color(int(stage));
}

//! A small filled mark of the stage timeline (an event's dot, a stage's swatch), its colour looked
//! up when it paints so that it follows a change of appearance.
class TimelineMark final : public QWidget
{
public:
    TimelineMark(const QString &name, int side, double radius, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
        , m_color(std::move(color))
    {
        setObjectName(name);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color());
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    double m_radius;
    std::function<QColor()> m_color;
};

//! An event's dot: a circle 6 points across in the secondary colour.
TimelineMark *eventDot(QWidget *parent)
{
    return new TimelineMark(QStringLiteral("eventDot"), 6, 3, [] { return theme::color(ThemeColor::TextSecondary); }, parent);
}

//! A stage's colour as a rounded square 8 points across.
TimelineMark *stageSwatch(CycleStage stage, QWidget *parent)
{
    return new TimelineMark(QStringLiteral("stageSwatch"), 8, 2, [stage] { return stageColor(stage); }, parent);
}

} // namespace

void DrillRowsModel::setContent(const drills::Content &content)
{
    beginResetModel();
    m_items.clear();
    for (const drills::Section &section : content.sections) {
        if (section.title)
            m_items.append({section.title, section.rows.size(), {}});
        for (const drills::Row &row : section.rows)
            m_items.append({std::nullopt, 0, row});
    }
    endResetModel();
}

void DrillRowsModel::setHidden(const HiddenStore *hidden)
{
    m_hidden = hidden;
    // The headers' counts change with the rows hidden under them.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {HiddenRole, Qt::DisplayRole, Qt::ToolTipRole});
}

qsizetype DrillRowsModel::shownCount(int headerPosition) const
{
    // A row hidden while the list is open stays listed, but counts no more than in the numbers.
    const Item &header = m_items[headerPosition];
    if (!m_hidden)
        return header.count;
    qsizetype shown = 0;
    for (qsizetype at = headerPosition + 1; at <= headerPosition + header.count && at < m_items.size(); ++at)
        if (!m_hidden->isHidden(m_items[at].row.target))
            ++shown;
    return shown;
}

const drills::Row *DrillRowsModel::rowAt(int position) const
{
    if (position < 0 || position >= m_items.size() || m_items[position].header)
        return nullptr;
    return &m_items[position].row;
}

int DrillRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant DrillRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return item.header ? *item.header + QStringLiteral("  ") + QString::number(shownCount(index.row())) : item.row.title;
    case CaptionRole:
        return item.header ? QString() : item.row.caption.join(QStringLiteral("  "));
    case BelowRole:
        if (item.header)
            return QString();
        return (item.row.belowName.isEmpty() ? QStringList{} : QStringList{item.row.belowName}) + item.row.below;
    case BelowNameRole:
        return item.header ? QString() : item.row.belowName;
    case ValueRole:
        return !item.header && item.row.value ? QVariant(*item.row.value) : QVariant();
    case HeaderRole:
        return item.header.has_value();
    case HiddenRole:
        return !item.header && hideable(item.row) && m_hidden && m_hidden->isHidden(item.row.target);
    case Qt::ToolTipRole:
        return data(index, HiddenRole).toBool() ? QVariant(QStringLiteral("Hidden")) : QVariant();
    case LinkRole:
        return !item.header && item.row.leads == drills::Row::Leads::Person;
    case TitleRole:
        return item.header ? QVariant(*item.header) : QVariant();
    case CountRole:
        return item.header ? QVariant(qint64(shownCount(index.row()))) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags DrillRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_items.size() || m_items[index.row()].header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

MetricColumn::MetricColumn(AvatarCache &avatars, std::function<void(const drills::Row &)> choose, QWidget *parent)
    : QWidget(parent)
    , m_choose(std::move(choose))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    m_title = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, this);
    m_title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    m_help = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_title);
    column->addWidget(m_help);
    m_list = new QListView(this);
    m_list->setModel(&m_model);
    pagescroll::reachEndsByKey(m_list);
    m_list->setItemDelegate(new DrillRowDelegate(m_list, avatars));
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows are as wide as the list and laid out again when it narrows: their texts are cut with
    // "…" rather than scrolled out of sight.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::flatScrollBars(m_list);
    column->addWidget(m_list, 1);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const drills::Row *row = m_model.rowAt(index.row()); row && m_choose)
            m_choose(*row);
    });
}

void MetricColumn::setHiddenStore(HiddenStore *hidden)
{
    m_hiddenStore = hidden;
    m_model.setHidden(hidden);
    if (hidden)
        connect(hidden, &HiddenStore::keysChanged, this, [this] { m_model.setHidden(m_hiddenStore); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        if (std::unique_ptr<QMenu> menu = menuFor(m_list->indexAt(at).row()))
            menu->exec(m_list->viewport()->mapToGlobal(at));
    });
}

std::unique_ptr<QMenu> MetricColumn::menuFor(int position)
{
    const drills::Row *row = m_model.rowAt(position);
    if (!row || row->leads == drills::Row::Leads::Person || !m_hiddenStore)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    if (m_openElsewhere)
        m_openElsewhere(*menu, drills::destination(*row));
    if (hideable(*row)) {
        const QString key = row->target;
        menu->addAction(m_hiddenStore->isHidden(key) ? QStringLiteral("Unhide") : QStringLiteral("Hide"), this,
                        [this, key] { m_hiddenStore->toggle(key); });
    }
    if (m_extendMenu)
        m_extendMenu(*menu, *row);
    if (row->url.isValid()) {
        const QUrl url = row->url;
        menu->addAction(QStringLiteral("Open on GitHub"), this, [url] { github::openOnWebHost(url); });
    }
    return menu;
}

void MetricColumn::setContent(drills::Content content)
{
    if (m_hiddenStore)
        content = drills::keepingHiddenRows(std::move(content), m_content,
                                            [this](const QString &key) { return m_hiddenStore->isHidden(key); });
    m_content = std::move(content);
    m_title->setText(m_content.title);
    m_help->setText(m_content.help.value_or(QString()));
    m_help->setVisible(m_content.help.has_value());
    m_model.setContent(m_content);
}

TimelineSection::TimelineSection(const MetricPullRequest &pr, const std::optional<NameSet> &reposWithoutReview,
                                 QWidget *parent)
    : QWidget(parent)
    , m_rows(timeline::rows(pr, reposWithoutReview))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->addWidget(kit::label(QStringLiteral("Timeline"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    header->addStretch();
    kit::Label *cycle = kit::label(timeline::header(pr), TextStyle::Body, ThemeColor::TextPrimary, this);
    cycle->setObjectName(QStringLiteral("cycleTime"));
    kit::useMonospacedDigits(cycle);
    header->addWidget(cycle);
    column->addLayout(header);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // The dots and events keep their own width at the leading edge; the stage cells take the rest
    // and stand at its trailing end.
    grid->setColumnStretch(2, 1);
    const QLocale locale;
    const int symbolSide = QFontMetrics(theme::font(TextStyle::Body)).height();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const timeline::Row &row = m_rows[i];
        const int r = int(i);
        switch (row.kind) {
        case timeline::Row::Kind::Event: {
            grid->addWidget(eventDot(this), r, 0, Qt::AlignCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(kit::label(row.label, TextStyle::Body, ThemeColor::TextPrimary, this));
            texts->addWidget(kit::label(dates::shortDateTime(row.at->toLocalTime(), locale), TextStyle::Caption,
                                        ThemeColor::TextSecondary, this));
            grid->addLayout(texts, r, 1);
            break;
        }
        case timeline::Row::Kind::NoReviewNeeded:
        case timeline::Row::Kind::NoReview: {
            const bool exempt = row.kind == timeline::Row::Kind::NoReviewNeeded;
            auto *mark = new kit::SymbolView(exempt ? QStringLiteral("minus.circle") : QStringLiteral("exclamationmark.circle"),
                                             theme::color(exempt ? ThemeColor::TextTertiary : ThemeColor::Orange), symbolSide,
                                             this);
            mark->setObjectName(QStringLiteral("noticeSymbol"));
            auto *text = kit::label(row.label, TextStyle::Body, ThemeColor::TextSecondary, this);
            text->setObjectName(QStringLiteral("noticeText"));
            // The help belongs to the whole row: the symbol and its sentence.
            mark->setToolTip(row.help);
            text->setToolTip(row.help);
            grid->addWidget(mark, r, 0, Qt::AlignCenter);
            grid->addWidget(text, r, 1);
            break;
        }
        case timeline::Row::Kind::Stage:
            break;
        }
        if (row.stage && row.length) {
            auto *stage = new QWidget(this);
            stage->setObjectName(QStringLiteral("stageDuration"));
            auto *box = new QHBoxLayout(stage);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(4);
            box->addWidget(stageSwatch(*row.stage, stage));
            kit::Label *length = kit::label(cycleStageTitle(*row.stage) + u' ' + formatDuration(*row.length), TextStyle::Caption,
                                            ThemeColor::TextSecondary, stage);
            kit::useMonospacedDigits(length);
            box->addWidget(length);
            stage->setToolTip(timeline::stageHelp(*row.stage));
            grid->addWidget(stage, r, 2, Qt::AlignRight);
        }
    }
    column->addLayout(grid);
    if (!pr.reviewRequests.isEmpty()) {
        auto *requests = new QVBoxLayout;
        requests->setContentsMargins(0, 0, 0, 4);
        requests->setSpacing(4);
        kit::Label *title = kit::label(QStringLiteral("Review requests"), TextStyle::Caption, ThemeColor::TextSecondary, this);
        title->setObjectName(QStringLiteral("reviewRequestsTitle"));
        title->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
        requests->addWidget(title);
        for (const MetricReviewRequest &request : pr.reviewRequests) {
            const QString status = timeline::requestStatus(pr, request);
            m_requests.append(request.login + QStringLiteral("  ") + status);
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            kit::Label *login = kit::label(request.login, TextStyle::Caption, ThemeColor::TextPrimary, this);
            login->setObjectName(QStringLiteral("requestLogin"));
            login->setFont(theme::font(TextStyle::Caption, QFont::Medium));
            kit::Label *what = kit::label(status, TextStyle::Caption, ThemeColor::TextSecondary, this);
            what->setObjectName(QStringLiteral("requestStatus"));
            line->addWidget(login);
            line->addWidget(what);
            line->addStretch(1);
            requests->addLayout(line);
        }
        column->addLayout(requests);
    }
}

MetricPullRequestColumn::MetricPullRequestColumn(const MetricPullRequest &pr,
                                                 const std::optional<NameSet> &reposWithoutReview, DetailStore &details,
                                                 AvatarCache &avatars, std::function<void(const QString &)> openPerson,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_pr(pr)
    , m_details(details)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new PageScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(scroll);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    auto *header = new ItemHeader(pr.title, pr.repo + u'#' + QString::number(pr.number), pr.url.toUrl(),
                                  new Pill(QStringLiteral("Merged"), theme::color(ThemeColor::Purple)), body);
    header->setUrlOpener([](const QUrl &url) { github::openOnWebHost(url); });
    column->addWidget(header);

    const detailviews::Navigate navigate = [openPerson](const DetailSelection &selection) {
        if (const PersonSelection *person = selection.as<PersonSelection>(); person && openPerson)
            openPerson(person->login);
    };
    m_facts = new FactsGrid(body);
    if (auto *grid = qobject_cast<QGridLayout *>(m_facts->layout())) {
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(8);
    }
    if (pr.author)
        m_facts->addPeopleRow(QStringLiteral("Author"), {*pr.author}, avatars, navigate);
    // The metrics keep only the reviewers' logins: no names, no pictures.
    QList<Person> reviewers;
    for (const QString &login : pr.reviewerLogins())
        reviewers.append(Person{login, std::nullopt, std::nullopt});
    m_facts->addPeopleRow(QStringLiteral("Reviewed by"), reviewers, avatars, navigate);
    auto *size = new QWidget(m_facts);
    auto *sizeLine = new QHBoxLayout(size);
    sizeLine->setContentsMargins(0, 0, 0, 0);
    sizeLine->setSpacing(6);
    for (auto [text, color] : {std::pair{u'+' + QString::number(pr.additions), ThemeColor::Green},
                               std::pair{u'-' + QString::number(pr.deletions), ThemeColor::Red}}) {
        kit::Label *label = kit::label(text, TextStyle::Body, color, size);
        kit::useMonospacedDigits(label);
        sizeLine->addWidget(label);
    }
    sizeLine->addStretch(1);
    m_facts->addRow(QStringLiteral("Size"), size);
    column->addWidget(m_facts);

    m_timeline = new TimelineSection(pr, reposWithoutReview, body);
    column->addWidget(m_timeline);
    column->addWidget(new DescriptionSections(details, pr.id, pr.url.toUrl(), avatars, body));
    column->addStretch();
}

MetricPullRequestColumn::~MetricPullRequestColumn()
{
    m_load.cancel();
}

void MetricPullRequestColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // One load at a time: a load let go by a hide is still ending, and the store takes no second
    // one of the same id meanwhile; that load asks again once it has ended (loadDetail).
    if (m_loading)
        return;
    m_loading = true;
    async::detach(loadDetail(), lcApp(), QStringLiteral("loading the description of a merged pull request"));
}

void MetricPullRequestColumn::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_load.cancel();
    m_load = CancellationToken();
}

QCoro::Task<> MetricPullRequestColumn::loadDetail()
{
    const QPointer<MetricPullRequestColumn> self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_loading = false;
    });
    for (;;) {
        const CancellationToken token = m_load;
        try {
            auto loading = m_details.load(m_pr.id, std::nullopt, false, token);
            co_await std::move(loading);
        } catch (const CancelledError &) {
            // Hidden while it loaded; shown again meanwhile, it asks afresh now that the store
            // has let the first load go.
            if (!self || !self->isVisible())
                throw;
            continue;
        }
        co_return;
    }
}
