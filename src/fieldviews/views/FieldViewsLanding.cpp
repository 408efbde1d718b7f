/*
 * Builds the landing page of saved field views for one organisation, and registers it together
 * with the page of a single view. Settings changes lead to render(), which copies the views into
 * m_views, picks one of three stacked pages and brings the row buttons into line with the copy;
 * clicks and rows() read that same copy, so a row's position is its index there. A new view starts
 * from draft(), is edited in a window, stored in the organisation's settings and then opened by
 * its id. registerFeature() connects all this to the shell, whose page factory chooses between
 * landing and view by the sidebar item.
 */
#include "fieldviews/views/FieldViewsLanding.h"

#include "fieldviews/views/FieldViewPage.h"

#include "investments/InvestmentConfig.h"

#include "boards/BoardModel.h"
#include "boards/ProjectStore.h"
#include "fieldviews/FieldValues.h"
#include "fieldviews/FieldViewSettings.h"
#include "fieldviews/views/FieldViewEditor.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "harness/HarnessConfig.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "issues/ItemSelections.h"
#include "issues/IssueViews.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/UnreadableTeamFilesNotice.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/CentredColumn.h"
#include "ui/AvatarCache.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

// --- The landing ---------------------------------------------------------------------------------

namespace {

// With the row's left margin of 8 and spacing of 10, this width makes the texts start at 8 + 20 +
// 10 = 38.
constexpr int symbolFrame = 20;

} // namespace

// The order in which pages join m_stack is a contract: 0 is the empty state, 1 the list, 2 the
// unreadable state. state() and render() use these numbers directly, so a page inserted between
// them changes what both mean.
FieldViewsLanding::FieldViewsLanding(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 8, 14, 8);
    toolbar->addStretch();
    auto *newButton = new QPushButton(Symbols::icon(u"plus"), QStringLiteral("New View"), this);
    connect(newButton, &QPushButton::clicked, this, [this] { newView(); });
    toolbar->addWidget(newButton);
    layout->addLayout(toolbar);
    // What the team keeps may be more than shows: a views file that did not read shows as none.
    m_teamFile = new UnreadableTeamFilesNotice(m_in.configs, m_in.org, fieldviews::teamFile, this);
    layout->addWidget(m_teamFile);
    // Starts without text; render() fills and hides it, so it takes up no room while there is no
    // failure to tell.
    m_readFailure = kit::label({}, TextStyle::Body, ThemeColor::Red, this)->wrapping();
    m_readFailure->setObjectName(QStringLiteral("unreadableSettings"));
    m_readFailure->setContentsMargins(14, 8, 14, 8);
    layout->addWidget(m_readFailure);
    layout->addWidget(m_stack, 1);

    // The empty state, and the same in the words of a views file that did not read: a new view can
    // still be drafted from the defaults.
    const auto emptyState = [this](const QString &title) {
        auto *emptyTitle = kit::label(title, TextStyle::Title3);
        auto *emptyText = kit::label(QStringLiteral("Group issues by any board fields and attributes, as an outline, a "
                                                    "board, a table, a grid or by age, and set fields on many at once."),
                                     TextStyle::Body, ThemeColor::TextSecondary);
        emptyText->setWordWrap(true);
        emptyText->setAlignment(Qt::AlignHCenter);
        auto *emptyNew = new QPushButton(QStringLiteral("New View"));
        connect(emptyNew, &QPushButton::clicked, this, [this] { newView(); });
        return kit::emptyState(m_stack, QStringLiteral("square.grid.3x3"), {emptyTitle, emptyText, emptyNew});
    };
    m_stack->addWidget(emptyState(QStringLiteral("No views yet")));

    m_list = new QWidget(m_stack);
    // No pointer to this layout is kept: render() gets it back through m_list->layout() and casts
    // it to QVBoxLayout, so the type here must stay the same.
    new QVBoxLayout(m_list);
    m_stack->addWidget(m_list);
    // Not "No views yet" while the notice above says the views did not read: what the team keeps
    // may hold views this computer cannot show.
    QWidget *unreadable = emptyState(QStringLiteral("No views to show"));
    unreadable->setObjectName(QStringLiteral("unreadableViews"));
    m_stack->addWidget(unreadable);

    // The views are heard by following them: a view's own change is not told to the whole window.
    // Whether they read is told to every reader of the settings.
    m_in.configs.follow<FieldViewSettings>(this, [this](const QString &org) {
        // The store serves several organisations, and a change in another one leaves this page
        // alone.
        if (org == m_in.org)
            render();
    });
    connect(&m_in.configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org == m_in.org)
            render();
    });
    // Comes last, as it uses the failure label, the list's layout and all three stack pages.
    render();
}

QString FieldViewsLanding::state() const
{
    switch (m_stack->currentIndex()) {
    case 0:
        return QStringLiteral("empty");
    case 1:
        return QStringLiteral("list");
    default:
        return QStringLiteral("unreadable");
    }
}

// Can run any number of times: it works from the difference between m_rows and m_views, so a call
// with nothing changed only sets the same texts again.
void FieldViewsLanding::render()
{
    // Kept as a copy so that the rows on screen, openRow() and rows() agree until the next
    // render().
    m_views = m_in.configs.config(m_in.org).get<FieldViewSettings>().fieldViews;
    const QString failure = m_in.configs.readFailure(m_in.org);
    m_readFailure->setText(failure);
    m_readFailure->setHidden(failure.isEmpty());
    const bool unreadable = fieldviews::readProblem(m_in.configs, m_in.org).has_value();
    // Views that can be shown win over a read problem: two views and a problem still give the list
    // (1). With no views, a problem gives 2 and its absence 0.
    m_stack->setCurrentIndex(!m_views.isEmpty() ? 1 : unreadable ? 2 : 0);
    auto *rows = static_cast<QVBoxLayout *>(m_list->layout());
    // A handful of saved views: a button per view is fine here. The rows stay; a change of the
    // views sets their texts, and only views added or removed add or take rows at the end.
    while (m_rows.size() > m_views.size())
        delete m_rows.takeLast().button;
    // True on the first run only, as the stretch then stays for good as the last item and holds
    // the rows at the top. A deleted button leaves the layout by itself, so the count is the
    // number of rows plus one.
    if (rows->count() == 0)
        rows->addStretch();
    // Each new row goes in just before the stretch: with two rows the count is 3, and the third
    // row is inserted at 2.
    while (m_rows.size() < m_views.size()) {
        // The index is fixed into the row's click. That holds because rows are added and taken at
        // the end only, so the position of a remaining row never shifts.
        m_rows.append(makeRow(int(m_rows.size())));
        rows->insertWidget(rows->count() - 1, m_rows.last().button);
    }
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        const FieldView &view = m_views.at(i);
        const Row &row = m_rows.at(i);
        // The cast relies on makeRow() having put a kit::SymbolView there.
        static_cast<kit::SymbolView *>(row.symbol)->setSymbol(fieldview::systemImage(view.layout),
                                                              theme::color(ThemeColor::TextSecondary));
        row.name->setText(kit::outsideName(view.name));
        QStringList labels;
        for (const FieldKey &key : view.dimensions)
            labels.append(kit::outsideName(key.label()));
        // The grouping keys in their order, as in "Status › Repository"; a view without dimensions
        // gets an empty line.
        row.keys->setText(labels.join(QStringLiteral(" \u203A ")));
    }
}

// Makes a row without content; render() gives it symbol, name and keys. The button ends up as
// parent of everything in the row, so deleting it is enough to remove the row.
FieldViewsLanding::Row FieldViewsLanding::makeRow(int index)
{
    Row row;
    row.button = new QPushButton(m_list);
    row.button->setFlat(true);
    row.button->setObjectName(QStringLiteral("fieldViewRow"));
    auto *line = new QHBoxLayout(row.button);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(10);
    row.symbol = new kit::SymbolView(QString(), theme::color(ThemeColor::TextSecondary), 16);
    // A frame of one width for every layout's symbol, so the names line up.
    row.symbol->setFixedWidth(symbolFrame);
    line->addWidget(row.symbol);
    // The labels put in this layout have no parent until addLayout() below joins it to the
    // button's layout, which hands them to the button.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.name = kit::label({});
    texts->addWidget(row.name);
    row.keys = kit::label({}, TextStyle::Caption, ThemeColor::TextSecondary);
    texts->addWidget(row.keys);
    line->addLayout(texts);
    line->addStretch();
    // A push button takes its size from its own text and icon, and this one has neither, so
    // without a minimum the two lines of text would not be given their height.
    row.button->setMinimumHeight(44);
    connect(row.button, &QPushButton::clicked, this, [this, index] { openRow(index); });
    return row;
}

// Read from m_views and not from the labels, so names and keys come without the kit::outsideName()
// treatment the screen gives them.
QList<std::pair<QString, QString>> FieldViewsLanding::rows() const
{
    QList<std::pair<QString, QString>> out;
    for (const FieldView &view : m_views) {
        QStringList labels;
        for (const FieldKey &key : view.dimensions)
            labels.append(key.label());
        out.append({view.name, labels.join(QStringLiteral(" \u203A "))});
    }
    return out;
}

// Opens whichever view is at that position now. With three views, 0 to 2 open one, while -1 and 3
// do nothing, as does an empty open callback.
void FieldViewsLanding::openRow(int row)
{
    if (row >= 0 && row < m_views.size() && m_in.open)
        m_in.open(m_views.at(row).id);
}

// Makes a proposal and stores nothing; every call gives the view a new id.
FieldView FieldViewsLanding::draft() const
{
    FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("New View"));
    // The board the investments are tracked on comes first, then the organisation's first board.
    std::optional<qint64> board;
    const std::optional<InvestmentConfig> &investments = m_in.configs.config(m_in.org).get<InvestmentSettings>().investments;
    // Each step may be absent, and a project number of 0 counts as no board.
    if (investments && investments->tracking && investments->tracking->kind == InvestmentTracking::Kind::ProjectField
        && investments->tracking->projectNumber != 0)
        board = investments->tracking->projectNumber;
    // Null is allowed for here. The list is asked for when the page is first shown, so a draft
    // made before it has arrived can fall through to the outline by repository.
    const QList<OrgProject> *boards = m_in.projects.boardList(m_in.org);
    // An investment board is never replaced: if tracking names board 7 and the list starts with 3,
    // the draft uses 7.
    if (!board && boards && !boards->isEmpty())
        board = boards->first().number;
    if (board) {
        view.projectNumber = *board;
        view.dimensions = {FieldKey::boardField(QStringLiteral("Status"))};
        view.layout = FieldViewLayout::board;
    } else {
        view.dimensions = {FieldKey::of(FieldKey::Case::repository)};
        view.layout = FieldViewLayout::outline;
    }
    view.sort = FieldSort{FieldSortBy::of(FieldSortBy::Case::created), true};
    return view;
}

// One editor at a time: while m_editor is set, another press of either button does nothing.
void FieldViewsLanding::newView()
{
    if (m_editor)
        return;
    m_editor = new FieldViewEditor(
        {m_in.issues, m_in.projects, m_in.configs, m_in.harness}, m_in.org, draft(),
        [this](const FieldView &view) {
            // Stored before the view is opened below, because open is handed only the id and the
            // page has to find the view in the settings by it.
            m_in.configs.updateSlice<FieldViewSettings>(m_in.org,
                                                        [&view](FieldViewSettings &settings) { settings.saveFieldView(view); });
            // Deleted later and not at once, since this callback is called by the editor, which
            // must still exist when the call returns to it.
            if (m_editor)
                m_editor->deleteLater();
            if (m_in.open)
                m_in.open(view.id);
        },
        [this] {
            if (m_editor)
                m_editor->deleteLater();
        },
        this);
    m_editor->setWindowTitle(QStringLiteral("New View"));
    // Blocks this window but not the application's other windows. Qt applies a modality change
    // only to a hidden window, so it is set before show().
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->show();
}

void FieldViewsLanding::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page comes back into view; the boards are loaded for the
    // first one only.
    if (m_started)
        return;
    m_started = true;
    auto loading = m_in.projects.loadBoardList(m_in.org);
    // Nothing here waits for the result; draft() looks in the store for whatever has arrived by
    // then.
    async::detach(std::move(loading), lcApp(), QStringLiteral("the boards for a new view"));
}

// --- Registration --------------------------------------------------------------------------------

namespace fieldviewsviews {

namespace {

// The landing builds a sidebar item from this page and kind, and the factory below recognises the
// item by the same kind, so both sides must use these constants.
inline const PageId viewsPage{QStringLiteral("Views")};
inline const SidebarItemKind fieldViewKind{QStringLiteral("Field view")};

} // namespace

// Takes the actions by value and returns them with the page's own ways of opening an issue put in;
// the other actions pass through as they came, and so does openWindow when the environment offers
// no other place to open.
IssueViews::SheetActions sheetActions(IssueViews::SheetActions actions, const PageEnvironment &environment)
{
    actions.navigate = environment.navigate;
    // Navigate would put the issue in a drawer beside the page; "Open as Page" means a page.
    actions.openAsPage = environment.openAsPage;
    if (environment.openElsewhere && environment.openElsewhere->open)
        actions.openWindow = [open = environment.openElsewhere->open](const IssueReference &issue) {
            open(IssueReferenceSelection{issue}, OpenPlacement::Window);
        };
    return actions;
}

// The functions stored here keep a reference to the shell and look up its stores when called, so
// the shell must outlive them.
void registerFeature(Shell &shell)
{
    // An issue beside any page shows what its workflow says of it, as it does beside a field view.
    shell.get<IssueViews>().signalsOf = [&shell](const QString &org, const QString &id) -> std::optional<IssueSignals> {
        const IssueHistory *history = shell.get<IssueStore>().history(org);
        // Without a history there is no map to search, and the default iterator only gives the
        // expression a value. The test below must ask for the history first, as there would be no
        // end to compare with.
        const auto found = history ? history->issues.constFind(id) : QMap<QString, IssueRecord>::const_iterator();
        if (!history || found == history->issues.cend())
            return std::nullopt;
        // An organisation that has set no workflow is judged by a default one.
        const IssueWorkflow workflow = shell.get<OrgConfigStore>()
                                           .config(org)
                                           .get<IssueWorkflowSettings>()
                                           .issueWorkflow.value_or(IssueWorkflow{});
        const std::optional<qint64> board = workflow.projectNumber ? std::optional<qint64>(*workflow.projectNumber)
                                                                   : std::nullopt;
        FieldContext context(board, workflow, QDateTime::currentDateTimeUtc(), history);
        return context.signals(*found);
    };
    shell.pages().add({viewsPage,
                       [&shell](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           // Copied out, as the callbacks made below outlive this call and the
                           // environment reference with it.
                           const QString org = environment.org;
                           if (environment.item.is(fieldViewKind)) {
                               const auto navigate = environment.navigate;
                               std::function<void(const IssueRecord &)> openIssue;
                               // Left empty when the environment cannot navigate, so the page can
                               // tell that there is no such action.
                               if (navigate)
                                   openIssue = [navigate, org](const IssueRecord &record) {
                                       navigate(IssueReferenceSelection{IssueReference{
                                           org, record.id, record.number, record.title, record.repo, record.url.toUrl()}});
                                   };
                               // The inspector is the issues feature's sheet; without it an issue opens as a page.
                               std::function<QWidget *(const IssueReference &, const IssueViews::SheetActions &, QWidget *)>
                                   makeInspector;
                               // Asked when the page is made, so the sheet maker has to be set by
                               // then; the call inside looks it up again each time.
                               if (shell.get<IssueViews>().makeSheet)
                                   makeInspector = [&shell, environment](const IssueReference &reference,
                                                                         IssueViews::SheetActions actions, QWidget *panelParent) {
                                       return shell.get<IssueViews>().makeSheet(reference, sheetActions(std::move(actions), environment),
                                                                                panelParent);
                                   };
                               std::function<void(const IssueRecord &)> openWindow;
                               if (environment.openElsewhere && environment.openElsewhere->open)
                                   openWindow = [open = environment.openElsewhere->open, org](const IssueRecord &record) {
                                       open(IssueReferenceSelection{IssueReference{org, record.id, record.number, record.title,
                                                                                   record.repo, record.url.toUrl()}},
                                            OpenPlacement::Window);
                                   };
                               // The id comes from the sidebar item, written without braces by the
                               // landing below. QUuid reads that form too, and gives a null id for
                               // text that is not a UUID.
                               return new FieldViewPage({shell.get<IssueStore>(), shell.get<OrgConfigStore>(),
                                                         shell.get<ProjectStore>(), shell.get<HarnessStore>(),
                                                         shell.get<AuthStore>(), shell.get<OrgStore>(),
                                                         shell.get<Preferences>(), org,
                                                         QUuid::fromString(environment.item.value), environment.windowId,
                                                         std::move(openIssue), std::move(makeInspector),
                                                         shell.find<AvatarCache>(), shell.find<FieldViewServices>(),
                                                         shell.find<DetailStore>(), std::move(openWindow)},
                                                        parent);
                           }
                           const auto show = environment.showSidebarItem;
                           // Any item that is not a field view, or none, leads to the landing.
                           return new FieldViewsLanding(
                               {shell.get<IssueStore>(), shell.get<OrgConfigStore>(), shell.get<ProjectStore>(),
                                shell.get<HarnessStore>(), org,
                                [show](const QUuid &id) {
                                    if (show)
                                        show(SidebarItem::of(viewsPage, fieldViewKind, id.toString(QUuid::WithoutBraces)));
                                }},
                               parent);
                       },
                       {fieldViewKind}});
}

} // namespace fieldviewsviews
