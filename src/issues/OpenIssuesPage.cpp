/*
 * Lays out and paints the "All issues" page and ties it to its model. Edits in the filter bar go
 * to the model, and its resultChanged comes back to refresh the bar, header, empty line and
 * footer, while the list follows the model directly. The delegate gathers a row's roles into one
 * ItemRowContent that painting, tooltips and texts() share. Opened rows leave through m_navigate,
 * and the first showing asks for a sync that is cancelled with the page. registerPages() supplies
 * the factory that makes such pages.
 */
#include "issues/OpenIssuesPage.h"
#include "details/ItemRowList.h"
#include "issues/ItemSelections.h"

#include "issues/IssueLists.h"
#include "issues/IssueSync.h"
#include "storage/SyncRefresh.h"
#include "issues/IssueWorkflowSettings.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "shell/Shell.h"
#include "github/GitHubHosts.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueLogging.h"
#include "issues/IssueStore.h"
#include "org/OrgStore.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/RelativeDateText.h"
#include "ui/ScrollBars.h"

#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

class AuthStore;
class AvatarCache;
class HiddenStore;
class IssueStore;
class OrgConfigStore;
class OrgStore;
class Preferences;

// --- IssueRowDelegate -------------------------------------------------------------------------

namespace {

// The list's rows stand this far in from its edges.
constexpr int rowInset = 14;

// Only the sides move in: a rectangle 400 wide becomes 372, its height unchanged.
QRect insetRect(const QRect &rect)
{
    return rect.adjusted(rowInset, 0, -rowInset, 0);
}

} // namespace

IssueRowDelegate::IssueRowDelegate(QAbstractItemView *view, AvatarCache &avatars,
                                   std::function<std::optional<QUrl>(const QString &)> avatarOf)
    : QStyledItemDelegate(view)
    , m_shared(new ItemRowDelegate(view, avatars))
    , m_avatarOf(std::move(avatarOf))
{
    // From here the shared delegate belongs to this one, so it lives as long as the calls
    // forwarded to it.
    m_shared->setParent(this);
}

// Collects everything a row shows from the model's roles, afresh at each call, so nothing here can
// go stale when the model changes.
ItemRowContent IssueRowDelegate::content(const QModelIndex &index) const
{
    ItemRowContent row;
    row.id = index.data(OpenIssuesModel::IdRole).toString();
    row.opens = IssueSelection{row.id};
    row.title = index.data(Qt::DisplayRole).toString();
    const QString state = index.data(OpenIssuesModel::StateRole).toString();
    if (!state.isEmpty()) {
        row.pill = state;
        // The colour hangs on the exact word StateRole returns: "Closed" is purple and "Not
        // planned" grey-toned secondary text. Rewording the role means changing this comparison
        // too.
        row.pillColor = state == u"Closed" ? ThemeColor::Purple : ThemeColor::TextSecondary;
    }
    row.reference = index.data(OpenIssuesModel::ReferenceRole).toString();
    row.byline = index.data(OpenIssuesModel::BylineRole).toString();
    row.state = index.data(OpenIssuesModel::StateWordRole).toString();
    row.date = index.data(OpenIssuesModel::DateRole).toDateTime();
    // With no linked pull requests the mark stays unset, so no "0" is passed on.
    if (const int linked = index.data(OpenIssuesModel::LinkedCountRole).toInt(); linked > 0)
        row.linked = ItemRowMark{QStringLiteral("arrow.triangle.pull"), QString::number(linked),
                                 QStringLiteral("Linked pull requests")};
    row.tail = index.data(OpenIssuesModel::DetailSuffixRole).toString();
    row.people = index.data(OpenIssuesModel::AssigneesRole).toStringList();
    // `pictures` runs parallel to `people`: a login without an address still adds an empty QUrl,
    // or later pictures would stand beside the wrong person.
    for (const QString &login : std::as_const(row.people))
        row.pictures.append(m_avatarOf ? m_avatarOf(login).value_or(QUrl()) : QUrl());
    return row;
}

// Uses the same inset, content and hidden flag as paint(), so the texts are worked out for the row
// as it is drawn.
QStringList IssueRowDelegate::texts(const QRect &rowRect, const QModelIndex &index) const
{
    return m_shared->texts(insetRect(rowRect), content(index), index.data(OpenIssuesModel::HiddenRole).toBool());
}

void IssueRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool onAccent = paintSelection(*painter, option);
    // Filled after the selection, so a selected row is left out; the hover colour would otherwise
    // cover its highlight.
    if (!(option.state & QStyle::State_Selected) && option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, theme::color(ThemeColor::SelectionBackgroundInactive));
    // Only the content is inset. The hover fill above takes the whole rectangle and so reaches the
    // list's edges.
    m_shared->paintRow(painter, insetRect(option.rect), content(index), index.data(OpenIssuesModel::HiddenRole).toBool(),
                       onAccent);
}

QSize IssueRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: the list gives every row its width, whatever it was when the rows were
    // measured (measured before its scroll bar showed, the list scrolled sideways, the pictures
    // past its edge).
    return {0, ItemRowDelegate::rowHeight()};
}

bool IssueRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // The shared delegate gets the first say about the parts of the row; if it shows nothing, the
    // base class shows the ToolTipRole text, here the full title.
    if (m_shared->showHelp(event, view, insetRect(option.rect), content(index),
                           index.data(OpenIssuesModel::HiddenRole).toBool()))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- OpenIssuesPage ---------------------------------------------------------------------------

OpenIssuesPage::OpenIssuesPage(Shell &context, const QString &org, std::optional<WindowState> window,
                               Navigate navigate, StartSync startSync, QWidget *parent)
    : OpenIssuesPage(context.get<IssueStore>(), context.get<OrgConfigStore>(), context.get<HiddenStore>(), context.get<OrgStore>(), context.get<AuthStore>(),
                     context.get<Preferences>(), context.get<AvatarCache>(), org, std::move(window), std::move(navigate),
                     std::move(startSync), parent)
{
}

OpenIssuesPage::OpenIssuesPage(IssueStore &issues, OrgConfigStore &configs, HiddenStore &hidden, OrgStore &orgs,
                               AuthStore &auth, Preferences &preferences, AvatarCache &avatars, const QString &org,
                               std::optional<WindowState> window, Navigate navigate, StartSync startSync,
                               QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_windowId(window ? window->windowId() : QString())
    , m_orgs(orgs)
    , m_hidden(hidden)
    , m_openUrl([](const QUrl &url) { desktop::openUrl(url); })
    , m_org(org)
    , m_navigate(std::move(navigate))
    , m_startSync(std::move(startSync))
{
    // `window` is given away here. m_windowId has already been read from it in the initialiser
    // list, which runs before this body.
    m_model = new OpenIssuesModel(issues, configs, hidden, orgs, auth, preferences, org, std::move(window), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new IssueFilterBar(true, nullptr, this);
    // A letter changes most of the thousands of rows: the list follows in a turn after the key's.
    m_bar->searchField()->followKeysSoon();
    column->addWidget(m_bar);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 8);
    body->setSpacing(6);
    m_header = kit::label(QString(), TextStyle::Headline, ThemeColor::TextSecondary, this);
    body->addWidget(m_header);
    m_empty = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    body->addWidget(m_empty);
    column->addLayout(body);

    m_list = new QListView(this);
    kit::flatScrollBars(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view may measure one row and use its height for all, which holds because sizeHint() is
    // the same for every index. Rows of differing heights would need this off.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setModel(m_model);
    pagescroll::reachEndsByKey(m_list);
    m_delegate = new IssueRowDelegate(m_list, avatars, [this](const QString &login) -> std::optional<QUrl> {
        // Asked for at every paint of every row: the addresses are looked up once per snapshot.
        if (const quint64 revision = m_orgs.snapshotRevision(m_org); revision != m_avatarsRevision) {
            // A new snapshot may bring other pictures, so every address kept from the earlier one
            // goes, fallbacks included.
            m_avatarUrls.clear();
            m_avatarsRevision = revision;
        }
        if (const auto kept = m_avatarUrls.constFind(login); kept != m_avatarUrls.cend())
            return *kept;
        std::optional<QUrl> url;
        if (const OrgSnapshot *snapshot = m_orgs.snapshot(m_org)) {
            for (const Person &person : snapshot->members)
                if (person.login == login && person.avatarUrl) {
                    url = person.avatarUrl;
                    break;
                }
        }
        // Reached for a login that is not among the members, or whose member entry has no picture.
        if (!url)
            url = github::loginAvatarUrl(m_preferences, login);
        // Whatever came out is kept, so the walk over the members happens once per login and
        // snapshot rather than at every paint.
        m_avatarUrls.insert(login, url);
        return url;
    });
        m_list->setItemDelegate(m_delegate);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in the viewport's coordinates, hence indexAt() as it is and the viewport for
    // the global position. Beside the rows the index is invalid, menuFor() returns null and no
    // menu opens.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (std::unique_ptr<QMenu> menu = menuFor(m_list->indexAt(at)))
            menu->exec(m_list->viewport()->mapToGlobal(at));
    });
    column->addWidget(m_list, 1);

    m_footer = kit::label(QString(), TextStyle::Footnote, ThemeColor::TextSecondary, this);
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(14, 6, 14, 8);
    column->addWidget(m_footer);

    connect(m_bar, &IssueFilterBar::filtersEdited, m_model, &OpenIssuesModel::setFilters);
    connect(m_model, &OpenIssuesModel::resultChanged, this, &OpenIssuesPage::resultChanged);
    // A click or Return opens; the current row moving (as focus puts it on the first) does not.
    // Return's turn draws the chosen row; the detail it opens is made in the next.
    connect(m_list, &QListView::clicked, this, &OpenIssuesPage::open);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // The reference is taken now and not in the later turn: a reset of the model in between
        // would leave the index pointing at nothing or at another row.
        kit::later(this, [this, reference = m_model->referenceAt(index)] {
            if (m_navigate)
                m_navigate(IssueReferenceSelection{reference});
        });
    });
    // The model may have worked out its first result in its own constructor, before the connection
    // above existed, so the labels and the bar are filled here by hand.
    resultChanged();
}

OpenIssuesPage::~OpenIssuesPage()
{
    // The sync asked for lives as long as the page.
    m_sync.cancel();
}

QString OpenIssuesPage::headerText() const
{
    return m_header->text();
}

QString OpenIssuesPage::emptyText() const
{
    // isHidden() tells of the label's own hiding and not of its parents', so the text can be read
    // while the page is off screen.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

QString OpenIssuesPage::footerText() const
{
    return m_footer->isHidden() ? QString() : m_footer->text();
}

void OpenIssuesPage::resultChanged()
{
    m_bar->showFilters(m_model->filters(), m_model->filterResult());
    m_header->setText(m_model->headerText());
    const QString empty = m_model->emptyText();
    m_empty->setText(empty);
    // A hidden label takes no room in the layout, so an empty text leaves no gap; the footer does
    // the same below.
    m_empty->setHidden(empty.isEmpty());
    const QString footer = m_model->footerText();
    m_footer->setText(footer);
    m_footer->setHidden(footer.isEmpty());
}

// Returns null for an index without a record; otherwise the caller owns the menu and must keep it
// until an item has been chosen.
std::unique_ptr<QMenu> OpenIssuesPage::menuFor(const QModelIndex &index)
{
    const IssueRecord *record = m_model->recordAt(index);
    if (!record)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    // Copies: the record may be gone by the time an item is chosen.
    const QString id = record->id;
    const QUrl url = record->url.toUrl();
    // These entries come first, above Hide; without the function the menu starts at Hide.
    if (m_openElsewhere)
        m_openElsewhere(*menu, IssueReferenceSelection{m_model->referenceAt(index)});
    // The wording is settled as the menu is made, while the toggle acts when the item is chosen.
    // The store's keysChanged then has the model work out its pool again, so a newly hidden issue
    // leaves the list unless hidden ones are shown.
    menu->addAction(m_hidden.isHidden(id) ? QStringLiteral("Unhide") : QStringLiteral("Hide"), this,
                    [this, id] { m_hidden.toggle(id); });
    menu->addAction(QStringLiteral("Open on GitHub"), this, [this, url] { m_openUrl(url); });
    return menu;
}

void OpenIssuesPage::open(const QModelIndex &index)
{
    // Without a navigator a click does nothing.
    if (!index.isValid() || !m_navigate)
        return;
    m_navigate(IssueReferenceSelection{m_model->referenceAt(index)});
}

void OpenIssuesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once per page: a page is made again for another organisation.
    if (m_syncStarted || !m_startSync)
        return;
    // Set before the call, so another show event arriving while the sync is being started does not
    // start a second one.
    m_syncStarted = true;
    // The window is read now: a later change of it does not start another.
    const MetricsWindow window = chosenMetricsWindow(m_preferences, m_windowId);
    // The token goes along with the request, which is how the cancel in the destructor reaches the
    // running sync.
    m_startSync(m_org, int(window.fetchDays(QDateTime::currentDateTimeUtc())), m_sync);
}

namespace issueviews {

// Runs once per shell at setup. The lambdas below hold `context` by reference, so the shell must
// outlive the page factory and every page made by it.
void registerPages(Shell &context)
{
    context.get<OrgConfigStore>().addSlices(issueworkflow::registerSlices);
    issuesync::registerRefresh(context.get<ManualRefresh>(), context.get<IssueStore>());
    const OpenIssuesPage::StartSync startSync = [&context](const QString &org, int days, CancellationToken token) {
        // Detached: nobody waits for the result here, and the token is the page's one hold on the
        // task. The text names the task for the log category beside it.
        async::detach(context.get<IssueStore>().sync(org, days, false, std::move(token)), lcIssues(),
                      QStringLiteral("the issue sync of the All issues page"));
    };
    context.pages().add({issuelists::page, [&context, startSync](const PageEnvironment &environment, QWidget *parent) {
                   std::optional<WindowState> window;
                   // Without a window id no WindowState is made, so the model's filters get no
                   // window to be stored with and the page's own window id stays empty.
                   if (!environment.windowId.isEmpty())
                       window.emplace(environment.windowId, context.get<Preferences>());
                   auto *page = new OpenIssuesPage(context, environment.org, std::move(window), environment.navigate,
                                                   startSync, parent);
                   // Set before the page is handed out, so its first context menu already has
                   // these entries.
                   page->setOpenElsewhere(environment.addOpenElsewhere);
                   return page;
               }});
}

} // namespace issueviews
