/*
 * Builds the detail pages of an issue, a pull request and a repository, and the lists of linked
 * items inside them. A page is made at once from the snapshot's data; the issue and pull request
 * pages also note what to load, and the load starts when the page is shown and is cancelled when
 * it is hidden. The pull request page listens for the store's itemChanged and fills its branch and
 * checks rows from the loaded detail. In the lists, a row is painted in the shared item look if
 * the snapshot holds its item and in a plain two-line look otherwise, and a click ends in
 * navigation or an opened address.
 */
#include "details/DetailColumns.h"

#include "details/DetailLogging.h"
#include "details/DetailStore.h"
#include "details/DetailTexts.h"
#include "details/ItemRowList.h"
#include "details/SnapshotItems.h"
#include "foundation/AsyncGuard.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/KeptText.h"
#include "ui/LabelChip.h"
#include "ui/PathLabel.h"
#include "ui/Pill.h"
#include "ui/RelativeDate.h"
#include "ui/RelativeDateText.h"
#include "ui/RowList.h"
#include "workload/Workload.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int rowSymbolSize = 16;
// Used by paint for the inset and by sizeHint for the height; the two have to agree or the second
// line is cut.
constexpr int rowPadding = theme::spacing::compact;

// Turns a row's tag into the selection to navigate to. Both callers test isExternal() first, so
// the monostate branch exists to give the visitor a result for that alternative too.
DetailSelection selectionOf(const RowTag &tag)
{
    return std::visit(
        [](const auto &value) -> DetailSelection {
            // Decided at compile time: `return value` would not have to compile for monostate,
            // which is no selection.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>)
                return RepositorySelection{}; // never asked: outside rows open GitHub
            else
                return value;
        },
        tag);
}

// The pill has no parent yet; whoever receives it has to take it into a layout or under a parent.
Pill *pillOf(const detailtexts::PillLook &look)
{
    return new Pill(look.text, theme::color(look.color));
}

QWidget *labelRow(const QList<IssueLabel> &labels, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("labels"));
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::spacing::small);
    for (const IssueLabel &label : labels)
        line->addWidget(new LabelChip(label, holder));
    // The stretch takes the spare width, so the chips keep their own size at the leading edge.
    line->addStretch(1);
    return holder;
}

//! The size row's value: additions in green, deletions in red, in figures of one width.
QWidget *sizeValue(const PullRequest &pull, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::spacing::standard);
    auto *added = kit::label(QStringLiteral("+") + QString::number(pull.additions), TextStyle::Monospaced,
                             ThemeColor::Green, holder);
    added->setObjectName(QStringLiteral("additions"));
    auto *removed = kit::label(QStringLiteral("-") + QString::number(pull.deletions), TextStyle::Monospaced,
                               ThemeColor::Red, holder);
    removed->setObjectName(QStringLiteral("deletions"));
    line->addWidget(added);
    line->addWidget(removed);
    line->addStretch(1);
    return holder;
}

// Turns an optional author into a list of one or none, the form addPeopleRow takes.
QList<Person> authorOnly(const std::optional<Person> &author)
{
    return author ? QList<Person>{*author} : QList<Person>{};
}

//! The shared rows of the rows the snapshot holds, by node id.
QHash<QString, ItemRowContent> sharedRows(const QList<DetailRow> &rows, const SnapshotItems &items)
{
    QHash<QString, ItemRowContent> shared;
    // A row whose item the snapshot lacks gets no entry, and a row of another kind gets none
    // either. The missing entry is what later makes the delegate choose the plain look and height.
    for (const DetailRow &row : rows) {
        if (std::holds_alternative<PullRequestSelection>(row.tag)) {
            if (const PullRequest *pull = items.pullRequest(row.id))
                shared.insert(row.id, itemrows::pullRequest(*pull, relative::now()));
        } else if (std::holds_alternative<IssueSelection>(row.tag)) {
            if (const Issue *issue = items.issue(row.id))
                shared.insert(row.id, itemrows::issue(*issue, items.linkedPullRequests(*issue).size()));
        }
    }
    return shared;
}

DetailSection *linkedSection(const QString &title, QList<DetailRow> rows, const SnapshotItems &items,
                             const ColumnEnvironment &environment)
{
    // Has to be done before the next line, which moves the rows away.
    QHash<QString, ItemRowContent> shared = sharedRows(rows, items);
    return new DetailSection(title, std::move(rows), std::move(shared), environment);
}

} // namespace

// --- Rows ----------------------------------------------------------------------------------------

DetailRowDelegate::DetailRowDelegate(QAbstractItemView *view, AvatarCache &avatars,
                                     std::function<const ItemRowContent *(const QModelIndex &)> shared)
    : QStyledItemDelegate(view)
    , m_shared(new ItemRowDelegate(view, avatars))
    , m_content(std::move(shared))
{
    // The shared delegate becomes a child of this one, whatever parent it was made with, so the
    // two are destroyed together.
    m_shared->setParent(this);
}

// Gives the texts of a row in the shared look and an empty list for a plain one. The callback is
// tested before it is called, here and in the methods below, because calling an empty
// std::function throws.
QList<QString> DetailRowDelegate::sharedTexts(const QRect &rowRect, const QModelIndex &index) const
{
    const ItemRowContent *content = m_content ? m_content(index) : nullptr;
    return content ? m_shared->texts(rowRect, *content) : QList<QString>();
}

bool DetailRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // The shared look gets the first try at the help; if it has none for this spot, the base class
    // handles the event as for a plain row.
    if (const ItemRowContent *content = m_content ? m_content(index) : nullptr;
        content && m_shared->showHelp(event, view, option.rect, *content))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Paints one of two looks, chosen by whether the callback gives content for the index. sizeHint
// makes the same choice, so both must change together.
void DetailRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (const ItemRowContent *content = m_content ? m_content(index) : nullptr) {
        // The hover fill comes first because it would otherwise cover the row's content.
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, theme::color(ThemeColor::SelectionBackgroundInactive));
        m_shared->paintRow(painter, option.rect, *content, false);
        return;
    }
    // The view hands the same painter to one row after another, so the font and pen set below must
    // not leak out. The shared look has returned before this point, which keeps save and restore
    // paired.
    painter->save();
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = theme::color(ThemeColor::SelectionBackgroundInactive);
        painter->fillRect(option.rect, hover);
    }
    const QRect inner = option.rect.adjusted(rowPadding, rowPadding, -rowPadding, -rowPadding);
    // The model carries the colour as an int, so it is cast back to the theme's enum before use.
    const auto symbolColor = ThemeColor(index.data(detailrows::SymbolColor).toInt());
    const QRect symbolRect(inner.left(), inner.top() + 1, rowSymbolSize, rowSymbolSize);
    Symbols::icon(index.data(detailrows::Symbol).toString(), theme::color(symbolColor)).paint(painter, symbolRect);

    const bool external = index.data(detailrows::External).toBool();
    // An external row gives up the arrow's width and a gap on the right, so a long title is cut
    // before it reaches the arrow. Other rows use the full width.
    const int arrowSpace = external ? rowSymbolSize + theme::spacing::standard : 0;
    const int textLeft = symbolRect.right() + theme::spacing::standard;
    const QRect textRect(textLeft, inner.top(), inner.right() - textLeft - arrowSpace, inner.height());

    const QFont titleFont = theme::font(TextStyle::Body);
    const QFont lineFont = theme::font(TextStyle::Caption);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    painter->setFont(titleFont);
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    // Cut and shaped once per text and width, not at every paint.
    keptext::draw(*painter, QRect(textRect.left(), textRect.top(), textRect.width(), titleMetrics.height()),
                  Qt::AlignLeading | Qt::AlignVCenter, kit::outsideName(index.data(Qt::DisplayRole).toString(), kit::wholeName));
    painter->setFont(lineFont);
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    // The second line begins one title height below the first. sizeHint adds up the same two font
    // heights, so a change of fonts here has to be made there as well.
    keptext::draw(*painter, QRect(textRect.left(), textRect.top() + titleMetrics.height(), textRect.width(), lineMetrics.height()),
                  Qt::AlignLeading | Qt::AlignVCenter, index.data(detailrows::Line).toString());
    if (external) {
        // Centred on the row's height: half of the symbol's 16 pixels lies above the middle.
        const QRect arrow(inner.right() - rowSymbolSize, inner.center().y() - rowSymbolSize / 2, rowSymbolSize,
                          rowSymbolSize);
        Symbols::icon(QStringLiteral("arrow.up.right.square"), theme::color(ThemeColor::TextSecondary))
            .paint(painter, arrow);
    }
    painter->restore();
}

// The width is the one offered by the view; the height depends on the look. A plain row needs a
// body line, a caption line and the padding twice.
QSize DetailRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_content && m_content(index))
        return {option.rect.width(), ItemRowDelegate::rowHeight()};
    const int height = QFontMetrics(theme::font(TextStyle::Body)).height()
                     + QFontMetrics(theme::font(TextStyle::Caption)).height() + 2 * rowPadding;
    return {option.rect.width(), height};
}

// --- Sections ------------------------------------------------------------------------------------

DetailSection::DetailSection(const QString &title, QList<DetailRow> rows, QHash<QString, ItemRowContent> shared,
                             const ColumnEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_header(new SectionHeader(title, rows.size(), this))
    , m_model(new DetailRowsModel(std::move(rows), this))
    , m_view(new RowListView(RowListView::Sizing::FitsContent, this))
    , m_shared(std::make_unique<QHash<QString, ItemRowContent>>(std::move(shared)))
    , m_navigate(environment.navigate)
    , m_openUrl(environment.openUrl)
{
    // The header reads its count from the rows before the model takes them by move, which holds
    // only while m_header is declared ahead of m_model, as members are initialised in the order of
    // their declaration.
    m_view->setModel(m_model);
    // The delegate asks back for each index it handles, so the section stays the one place that
    // decides which rows have the shared look.
    m_delegate = new DetailRowDelegate(m_view, environment.avatars,
                                       [this](const QModelIndex &index) { return sharedRow(index); });
    m_view->setItemDelegate(m_delegate);
    m_view->setMouseTracking(true);
    m_view->setCursor(Qt::PointingHandCursor);
    // The menu of the shared rows: open it in a new tab or window (where the window offers them),
    // then on GitHub.
    m_view->setRowMenu([this, openElsewhere = environment.openElsewhere](QMenu &menu, const QModelIndex &index) {
        // No row under the index means no entries are added to the menu.
        const DetailRow *row = m_model->rowAt(index);
        if (!row)
            return;
        // A row that leads outside has no page of its own to open in a tab or window, so it gets
        // the address entry alone.
        if (!row->isExternal() && openElsewhere)
            openElsewhere(menu, selectionOf(row->tag));
        // Copied out of the row, because the action runs later, when the model's row may be gone.
        const QUrl url = row->url;
        if (url.isValid() && m_openUrl)
            menu.addAction(QStringLiteral("Open on GitHub"), this, [this, url] { m_openUrl(url); });
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_view);
    connect(m_view, &QAbstractItemView::clicked, this, &DetailSection::activate);
    connect(m_view, &QAbstractItemView::activated, this, &DetailSection::activate);
    // The count is the rows' own.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { m_header->setCount(m_model->rowCount()); });
    // modelReset carries no row numbers, so its pointer has another type and can't stand in the
    // list of the loop above.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_header->setCount(m_model->rowCount()); });
}

// Defaulted here, where ItemRowContent is complete, as unique_ptr needs when it deletes the hash.
DetailSection::~DetailSection() = default;

// Null means the plain look: no row, an external row, or an item the snapshot didn't hold.
// Otherwise the pointer leads into m_shared and is valid as long as the hash isn't changed, so
// callers use it at once and don't keep it.
const ItemRowContent *DetailSection::sharedRow(const QModelIndex &index) const
{
    const DetailRow *row = m_model->rowAt(index);
    if (!row || row->isExternal())
        return nullptr;
    const auto found = m_shared->constFind(row->id);
    return found == m_shared->cend() ? nullptr : &*found;
}

// Sends a chosen row to one of two places: an external one to the address opener, any other to
// navigation. Both callbacks may be unset, and then nothing happens. The deferred call holds
// copies of the callback and the selection, so it needs neither the row nor the model by the time
// it runs.
void DetailSection::activate(const QModelIndex &index)
{
    const DetailRow *row = m_model->rowAt(index);
    if (!row)
        return;
    if (row->isExternal()) {
        if (m_openUrl)
            m_openUrl(row->url);
        return;
    }
    // After the click has returned: the page this opens may take the place of this column.
    if (m_navigate)
        kit::later(this, [navigate = m_navigate, selection = selectionOf(row->tag)] { navigate(selection); });
}

// --- The column ----------------------------------------------------------------------------------

DetailColumn::DetailColumn(const QString &title, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("detailPage"));
    // Kept as a dynamic property, so the title can be read from a plain QWidget pointer without
    // knowing the column's type.
    setProperty("selectionTitle", title);
    // Lets the body follow the width of the view. With the horizontal bar switched off below,
    // content wider than the column could not be reached, so the rows have to wrap or cut their
    // text.
    setWidgetResizable(true);
    kit::flatScrollBars(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(this);
    m_content = new QVBoxLayout(body);
    m_content->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                  theme::spacing::large);
    m_content->setSpacing(theme::spacing::standard);
    // Comes after the layout is set on the body, as QScrollArea requires, and gives the area
    // ownership of the body.
    setWidget(body);
}

// A column can be destroyed while its load is still running, and hideEvent of this class no longer
// runs from a base class destructor, so the cancel is repeated here.
DetailColumn::~DetailColumn()
{
    if (m_loading)
        m_loading->cancel();
}

// The stretch takes the height left over and holds the sections at the top. Call it after the last
// section is added: one added later would land below the stretch.
void DetailColumn::finish()
{
    m_content->addStretch(1);
}

// Notes what to load and sends nothing; showEvent does the rest. The store is kept as a pointer
// and must outlive the column. A column that doesn't call this, such as the repository's, loads
// nothing.
void DetailColumn::loadWhenShown(DetailStore &store, QString id, std::optional<QDateTime> knownUpdate)
{
    m_store = &store;
    m_loadID = std::move(id);
    m_knownUpdate = std::move(knownUpdate);
}

void DetailColumn::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // A token in m_loading means this showing has already asked, so a second show event starts no
    // second load. The token stays after the load is done and is dropped when the column is
    // hidden.
    if (!m_store || m_loading)
        return;
    // The store decides whether it fetches: a fresh detail sends nothing.
    m_loading = CancellationToken();
    async::detach(m_store->load(m_loadID, m_knownUpdate, false, *m_loading), lcDetails(),
                  QStringLiteral("loading an item's detail"));
}

// The page's reading keys are tried first; a key they don't take goes on to the scroll area.
void DetailColumn::keyPressEvent(QKeyEvent *event)
{
    if (!pagescroll::takeReaderKey(*this, event))
        QScrollArea::keyPressEvent(event);
}

// Cancels the load and then drops the token, in that order, since without the token the load could
// no longer be reached. The empty m_loading lets the next showing ask the store again.
void DetailColumn::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    if (m_loading) {
        m_loading->cancel();
        m_loading.reset();
    }
}

// --- Issue ---------------------------------------------------------------------------------------

IssueColumn::IssueColumn(const Issue &issue, const SnapshotItems &items, const ColumnEnvironment &environment,
                         QWidget *parent)
    : DetailColumn(issue.title, parent)
    , m_header(new ItemHeader(issue.title, detailtexts::shortReference(issue.repo, issue.number), issue.url,
                              pillOf(detailtexts::issuePill(issue))))
    , m_facts(new FactsGrid)
    , m_linked(linkedSection(QStringLiteral("Linked pull requests"), detailrows::linkedPullRequestRows(issue, items), items,
                             environment))
    , m_description(new DescriptionSections(environment.details, issue.id, issue.url, environment.avatars))
{
    // Set before the page is shown, so that a click on an address already goes through the
    // window's opener.
    m_header->setUrlOpener(environment.openUrl);
    m_description->setUrlOpener(environment.openUrl);
    content()->addWidget(m_header);
    // Without labels the row is left out altogether; an empty one would still cost the layout's
    // spacing.
    if (!issue.labels.isEmpty()) {
        m_labels = labelRow(issue.labels, this);
        content()->addWidget(m_labels);
    }
    m_facts->addPeopleRow(QStringLiteral("Assignees"), issue.assignees, environment.avatars, environment.navigate);
    // The author is optional, so the row is there only when one is known.
    if (issue.author)
        m_facts->addPeopleRow(QStringLiteral("Opened by"), {*issue.author}, environment.avatars, environment.navigate);
    m_facts->addDateRow(QStringLiteral("Opened"), issue.createdAt);
    m_facts->addDateRow(QStringLiteral("Last activity"), issue.updatedAt);
    content()->addWidget(m_facts);
    content()->addWidget(m_linked);
    content()->addWidget(m_description);
    finish();
    // The rows above come from the issue itself and are there at once. The issue's last update
    // goes along with the request, for the store to weigh in its choice whether to fetch.
    loadWhenShown(environment.details, issue.id, issue.updatedAt);
}

// --- Pull request --------------------------------------------------------------------------------

PullRequestColumn::PullRequestColumn(const PullRequest &pull, const SnapshotItems &items,
                                     const ColumnEnvironment &environment, QWidget *parent)
    : DetailColumn(pull.title, parent)
    , m_pull(pull)
    , m_environment(environment)
    , m_header(new ItemHeader(pull.title, detailtexts::shortReference(pull.repo, pull.number), pull.url,
                              pillOf(detailtexts::pullRequestPill(pull))))
    , m_factsHolder(new QVBoxLayout)
    , m_linked(linkedSection(QStringLiteral("Linked issues"), detailrows::linkedIssueRows(pull, items), items, environment))
    , m_description(new DescriptionSections(environment.details, pull.id, pull.url, environment.avatars))
{
    m_header->setUrlOpener(environment.openUrl);
    m_description->setUrlOpener(environment.openUrl);
    // This empty layout reserves the place of the facts between the header and the linked issues,
    // so buildFacts can add the grid after the page is otherwise complete.
    m_factsHolder->setContentsMargins(0, 0, 0, 0);
    content()->addWidget(m_header);
    content()->addLayout(m_factsHolder);
    content()->addWidget(m_linked);
    // Asked for only when the window provides timelines and the pull request is merged. The maker
    // may still return null, and then nothing is added.
    if (environment.deliveryTimeline && pull.mergedAt) {
        m_timeline = environment.deliveryTimeline(pull.id, widget());
        if (m_timeline)
            content()->addWidget(m_timeline);
    }
    content()->addWidget(m_description);
    finish();
    buildFacts();
    // An empty id is taken as a change that may concern any item, so the facts are looked at again
    // then too. With `this` as the context, the connection ends with the column.
    connect(&environment.details, &DetailStore::itemChanged, this, [this](const QString &id) {
        if (id.isEmpty() || id == m_pull.id)
            showDetailFacts();
    });
    loadWhenShown(environment.details, pull.id, pull.updatedAt);
}

// Called once, at the end of construction, when m_factsHolder already has its place in the page.
// The order of the calls is the order of the rows.
void PullRequestColumn::buildFacts()
{
    m_facts = new FactsGrid(widget());
    const ColumnEnvironment &env = m_environment;
    if (m_pull.author)
        m_facts->addPeopleRow(QStringLiteral("Author"), authorOnly(m_pull.author), env.avatars, env.navigate);
    m_facts->addPeopleRow(QStringLiteral("Assignees"), m_pull.assignees, env.avatars, env.navigate);
    m_facts->addPeopleRow(QStringLiteral("Review requested"), m_pull.requestedReviewers, env.avatars, env.navigate);
    m_facts->addPeopleRow(QStringLiteral("Reviewed by"), m_pull.reviewers, env.avatars, env.navigate);
    // Filled from the detail as it comes and changes, without making the other rows again.
    m_branchSlot = m_facts->addSlot();
    // The two slots fix where branch and checks stand, between the reviewers and the size, before
    // their values are known.
    m_checksSlot = m_facts->addSlot();
    // The store may already hold the detail from an earlier visit, and then the rows are filled at
    // once. It needs both slots, so it can't move above them.
    showDetailFacts();
    m_facts->addRow(QStringLiteral("Size"), sizeValue(m_pull, m_facts));
    m_facts->addDateRow(QStringLiteral("Opened"), m_pull.createdAt);
    auto *last = new QWidget;
    auto *line = new QHBoxLayout(last);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::spacing::standard);
    // Shows the merge date if there is one, else the last update; the row's title further down
    // makes the same distinction.
    line->addWidget(new RelativeDate(m_pull.mergedAt.value_or(m_pull.updatedAt), last));
    if (isStale(m_pull, relative::now())) {
        auto *stale = new Pill(QStringLiteral("Stale"), theme::color(ThemeColor::Orange), last);
        stale->setObjectName(QStringLiteral("stale"));
        line->addWidget(stale);
    }
    line->addStretch(1);
    m_facts->addRow(m_pull.isMerged() ? QStringLiteral("Merged") : QStringLiteral("Last activity"), last);
    m_factsHolder->addWidget(m_facts);
}

// Runs at construction and after each change that may concern this pull request, and touches a
// slot only if its value differs from the one shown. Without a detail both values are empty; a
// branch that arrives later differs from the empty m_shownBranch and gets a label, and a repeat of
// the same detail changes nothing.
void PullRequestColumn::showDetailFacts()
{
    const ItemDetail *detail = m_environment.details.detail(m_pull.id);
    const std::optional<QString> branch = detail ? detailtexts::branchText(*detail) : std::nullopt;
    const std::optional<ItemDetail::CheckState> checks = detail ? detail->checks : std::nullopt;
    // The null set in the slot when the branch has gone takes the old label's place. The shown
    // value is recorded first, so the next call compares with what the slot now holds.
    if (branch != m_shownBranch) {
        m_shownBranch = branch;
        PathLabel *value = nullptr;
        if (branch) {
            // Branch names run long; their ends say the most, so a name too wide for the column is
            // cut in the middle rather than widening the page.
            value = new PathLabel;
            QFont mono = theme::font(TextStyle::Monospaced);
            // Takes the typeface from the monospaced style and the size from the callout style.
            mono.setPixelSize(theme::textSize(TextStyle::Callout));
            value->setFont(mono);
            value->setObjectName(QStringLiteral("branch"));
            value->setText(*branch);
        }
        m_facts->setSlot(m_branchSlot, QStringLiteral("Branch"), value);
    }
    // Compared apart from the branch, so checks that move on replace their own label and leave the
    // branch label alone.
    if (checks != m_shownChecks) {
        m_shownChecks = checks;
        m_facts->setSlot(m_checksSlot, QStringLiteral("Checks"), checks ? new ChecksLabel(*checks) : nullptr);
    }
}

// --- Repository ----------------------------------------------------------------------------------

RepositoryColumn::RepositoryColumn(const RepositoryItems &repository, const Workload &workload,
                                   const ColumnEnvironment &environment, QWidget *parent)
    : DetailColumn(detailtexts::repositoryShortName(repository.name), parent)
    , m_shortName(kit::label(detailtexts::repositoryShortName(repository.name), TextStyle::Title3, ThemeColor::TextPrimary))
    , m_fullName(kit::label(repository.name, TextStyle::Body, ThemeColor::TextSecondary))
    , m_openPulls(new ItemSection(QStringLiteral("Open pull requests"),
                                  itemrows::pullRequests(repository.openPullRequests, relative::now()), environment))
    , m_issues(new ItemSection(QStringLiteral("Issues"), itemrows::issues(repository.issues, workload), environment))
    , m_merged(new ItemSection(QStringLiteral("Merged in the last ") + QString::number(workload.source().lookbackDays)
                                   + QStringLiteral(" days"),
                               itemrows::pullRequests(repository.mergedPullRequests, relative::now()), environment))
{
    // font() gives no way to change the label's font in place, so a copy is altered and set back.
    QFont heading = m_shortName->font();
    heading.setWeight(QFont::DemiBold);
    m_shortName->setFont(heading);
    // Names come from GitHub and may run long: cut to the room beside the link, whole on hover,
    // rather than widening the column past its link.
    m_shortName->setName(detailtexts::repositoryShortName(repository.name));
    m_fullName->setName(repository.name);
    auto *header = new QWidget;
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, theme::spacing::small, 0, theme::spacing::small);
    line->setSpacing(theme::spacing::medium);
    auto *names = new QVBoxLayout;
    names->setSpacing(theme::spacing::tiny);
    names->addWidget(m_shortName);
    names->addWidget(m_fullName);
    // The names take the room up to the link; their text stays at the leading edge.
    line->addLayout(names, 1);
    // The link is there only if an address can be made from the preferences and the repository's
    // name; otherwise the names have the whole line.
    if (const std::optional<QUrl> url = detailtexts::repositoryUrl(environment.details.preferences(), repository.name)) {
        m_open = detailviews::openOnGitHubLink(header);
        // The opener and the address are copied into the handler, because the environment is a
        // parameter and `url` a local, and the click comes after both are out of reach.
        connect(m_open, &QPushButton::clicked, this, [opener = environment.openUrl, address = *url] {
            if (opener)
                opener(address);
        });
        line->addWidget(m_open);
    }
    content()->addWidget(header);
    content()->addWidget(m_openPulls);
    content()->addWidget(m_issues);
    content()->addWidget(m_merged);
    // No load is noted after this: the whole page comes from the repository's items and the
    // workload passed in.
    finish();
}
