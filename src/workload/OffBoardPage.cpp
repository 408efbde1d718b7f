/*
 * Builds the page's widgets, paints its rows and carries changes between them and the model, which
 * holds the filters, the board and the selection. Input goes from the bar, picker and list to the
 * model; its signals come back through summaryChanged, selectionChanged and rowsChanged, which
 * write the texts and the view's selection again. Two flags steer that loop: m_syncingSelection
 * stops the page's own selection changes from echoing back, and m_keyOnList puts off a relayout
 * during a key press. Adding goes from a menu through startAdding to a sheet, whose writes patch
 * the issue store, and ends in finishAdding.
 */
#include "workload/OffBoardPage.h"

#include "issues/ItemSelections.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsWindow.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/RelativeDateText.h"
#include "boards/BoardWrites.h"
#include "boards/BulkWriteSheet.h"
#include "ui/ScrollBars.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

// --- OffBoardRowDelegate --------------------------------------------------------------------------

OffBoardRowDelegate::OffBoardRowDelegate(QAbstractItemView *view, AvatarCache &avatars,
                                         std::function<std::optional<QUrl>(const QString &)> avatarOf)
    : IssueListDelegate(view, avatars)
    , m_avatarOf(std::move(avatarOf))
{
}

RowContent OffBoardRowDelegate::content(const QModelIndex &index) const
{
    RowContent row;
    const auto *model = qobject_cast<const OffBoardModel *>(index.model());
    // The record itself rather than the model's whole row, whose reference parses the address.
    const IssueRecord *issue = model ? model->recordAt(index) : nullptr;
    // An index of another model fails the cast and gives an empty row instead of a crash.
    if (!issue)
        return row;
    row.title = issue->title;
    // A closed issue shows its closing date and an open one its creation date. The words come from
    // m_dateTexts, so repainting does not work them out again.
    row.detail = offboard::detailPrefix(*issue) + u' '
        + m_dateTexts.text(issue->closedAt ? *issue->closedAt : issue->createdAt, relative::now())
        + offboard::detailSuffix(*issue);
    // The pictures stand beside the title, not in the middle of its two lines.
    row.alignTop = true;
    for (const QString &login : issue->assignees) {
        auto url = m_avatarUrls.constFind(login);
        // A login without a picture is kept too, as an empty optional, so m_avatarOf is asked once
        // per login and not at each paint.
        if (url == m_avatarUrls.cend())
            url = m_avatarUrls.insert(login, m_avatarOf ? m_avatarOf(login) : std::nullopt);
        row.faces.append({login, std::nullopt, *url});
    }
    return row;
}

// --- OffBoardPage ---------------------------------------------------------------------------------

OffBoardPage::OffBoardPage(IssueStore &issues, HiddenStore &hidden, AuthStore &auth, Preferences &preferences,
                           AvatarCache &avatars, const QString &org, std::optional<WindowState> window,
                           OffBoardModel::BoardList boards, Navigate navigate, StartSync startSync, QWidget *parent)
    : QWidget(parent)
    , m_issues(issues)
    , m_auth(auth)
    , m_preferences(preferences)
    , m_windowId(window ? window->windowId() : QString())
    , m_org(org)
    , m_navigate(std::move(navigate))
    , m_startSync(std::move(startSync))
    , m_openUrl([](const QUrl &url) { desktop::openUrl(url); })
{
    // Every issue until the window's team, if any, is handed to the model.
    m_model = new OffBoardModel(issues, hidden, preferences, org, std::nullopt, std::move(window), std::move(boards), this);
    // The assignee menu leads with "Me", as on the list of all issues.
    const auto followViewer = [this] {
        const std::optional<Viewer> &viewer = m_auth.viewer();
        m_model->setMe(viewer ? std::optional<QString>(viewer->login) : std::nullopt);
    };
    // The signal reports later changes only, so the viewer already signed in is read once by hand.
    followViewer();
    connect(&m_auth, &AuthStore::viewerChanged, this, followViewer);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_picker = new QComboBox(this);
    m_picker->setToolTip(QStringLiteral("Issues on no board, or not on one board"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The picker is made first because the bar takes it in; the page keeps the pointer to fill it
    // in summaryChanged.
    m_bar = new IssueFilterBar(true, m_picker, this);
    // A letter changes most of the thousands of rows: the list follows in a turn after the key's.
    m_bar->searchField()->followKeysSoon();
    column->addWidget(m_bar);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 8, 14, 8);
    body->setSpacing(6);
    m_header = kit::label(QString(), TextStyle::Headline, ThemeColor::TextSecondary, this);
    body->addWidget(m_header);
    auto *emptyRow = new QHBoxLayout;
    m_empty = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_empty->setWordWrap(true);
    emptyRow->addWidget(m_empty, 1);
    m_tryAgain = new QPushButton(QStringLiteral("Try Again"), this);
    emptyRow->addWidget(m_tryAgain);
    body->addLayout(emptyRow);
    column->addLayout(body);

    m_list = new QListView(this);
    kit::flatScrollBars(m_list);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->installEventFilter(this);
    // The view measures one row and takes that height for the rest, which keeps thousands of rows
    // cheap. Rows must therefore stay equally high.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    // Setting the model gives the view a new selection model, so this has to come before the
    // connection to selectionModel() below. A later setModel would leave that connection on the
    // old one.
    m_list->setModel(m_model);
    pagescroll::reachEndsByKey(m_list);
    m_delegate = new OffBoardRowDelegate(m_list, avatars, [&preferences](const QString &login) {
        return github::loginAvatarUrl(preferences, login);
    });
    m_delegate->setHorizontalInset(14);
    m_list->setItemDelegate(m_delegate);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click opens the menu for its row without making that row the selection, so a
    // selection of several survives a look at another row's menu.
    kit::keepSelectionOnRightClick(m_list);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // exec returns once the menu is closed, and the unique_ptr then deletes it, so each right
        // click builds a fresh menu.
        if (std::unique_ptr<QMenu> menu = menuFor(m_list->indexAt(at)))
            menu->exec(m_list->viewport()->mapToGlobal(at));
    });
    column->addWidget(m_list, 1);

    m_footer = kit::label(QString(), TextStyle::Footnote, ThemeColor::TextSecondary, this);
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(14, 6, 14, 8);
    column->addWidget(m_footer);

    // The bar brings its own divider, so nothing rules off the list while nothing is selected.
    m_selectionBar = new QWidget(this);
    auto *barColumn = new QVBoxLayout(m_selectionBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    barColumn->addWidget(kit::divider(Qt::Horizontal, m_selectionBar));
    auto *bar = new QHBoxLayout;
    barColumn->addLayout(bar);
    bar->setContentsMargins(16, 10, 16, 10);
    bar->setSpacing(12);
    m_selected = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, m_selectionBar);
    kit::useMonospacedDigits(m_selected);
    bar->addWidget(m_selected);
    m_selectAll = new QPushButton(m_selectionBar);
    bar->addWidget(m_selectAll);
    auto *clear = new QPushButton(QStringLiteral("Clear"), m_selectionBar);
    bar->addWidget(clear);
    bar->addStretch(1);
    m_add = new QToolButton(m_selectionBar);
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setIcon(Symbols::icon(u"plus.rectangle.on.rectangle"));
    // The stretch gives way first: the board menu's label is never cut.
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One menu stays on the button and is filled again on aboutToShow, so it offers the boards and
    // issues of the moment it opens.
    m_add->setMenu(new QMenu(m_add));
    bar->addWidget(m_add);
    column->addWidget(m_selectionBar);

    connect(m_bar, &IssueFilterBar::filtersEdited, m_model, &OffBoardModel::setFilters);
    // activated comes from the user's choice and not from setCurrentIndex, so summaryChanged can
    // move the picker without setting the board again.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant number = m_picker->itemData(index);
        // "Not on any board" was added without data, so its QVariant is invalid and becomes no
        // board; the other entries carry their board's number.
        m_model->setBoard(number.isValid() ? std::optional<qint64>(number.toLongLong()) : std::nullopt);
    });
    connect(m_selectAll, &QPushButton::clicked, m_model, &OffBoardModel::selectAll);
    connect(clear, &QPushButton::clicked, m_model, &OffBoardModel::clearSelection);
    connect(m_add->menu(), &QMenu::aboutToShow, this,
            [this] { fillBoardMenu(m_add->menu(), m_model->selectedIssues()); });
    connect(m_tryAgain, &QPushButton::clicked, this, &OffBoardPage::startSync);
    connect(m_model, &OffBoardModel::summaryChanged, this, &OffBoardPage::summaryChanged);
    connect(m_model, &OffBoardModel::selectionChanged, this, &OffBoardPage::selectionChanged);
    // A reset empties the view's selection without a selectionChanged signal, so rowsChanged has
    // to put the model's selection back. Connected after setModel, it runs after the view's own
    // handling of the reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &OffBoardPage::rowsChanged);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OffBoardPage::viewSelectionChanged);
    connect(m_list, &QListView::activated, this, [this] {
        const QList<const IssueRecord *> chosen = m_model->selectedIssues();
        // Return opens an issue only when exactly one shown issue is selected; with three selected
        // it does nothing.
        if (chosen.size() == 1 && m_navigate) {
            const IssueRecord &issue = *chosen.first();
            // Return's turn draws the chosen row; the detail it opens is made in the next.
            kit::later(this, [this, reference = IssueReference{m_org, issue.id, issue.number, issue.title, issue.repo,
                                                               issue.url.toUrl()}] {
                if (m_navigate)
                    m_navigate(IssueReferenceSelection{reference});
            });
        }
    });
    // Nothing has been signalled yet, so both handlers run once to fill the texts and the picker
    // and to hide the empty parts.
    summaryChanged();
    selectionChanged();
}

OffBoardPage::~OffBoardPage()
{
    // startSync hands out this same token, so a sync still running learns here that the page is
    // gone.
    m_sync.cancel();
}

QString OffBoardPage::headerText() const
{
    return m_header->text();
}

QString OffBoardPage::emptyText() const
{
    // isHidden tells whether the label itself was hidden, so the answer is right even while the
    // page is not on screen; isVisible would be false then.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

QString OffBoardPage::selectedText() const
{
    return m_selectionBar->isHidden() ? QString() : m_selected->text();
}

std::unique_ptr<QMenu> OffBoardPage::menuFor(const QModelIndex &index)
{
    const IssueRecord *record = m_model->recordAt(index);
    const QList<const IssueRecord *> issues = m_model->menuIssues(record ? std::optional(record->id) : std::nullopt);
    auto menu = std::make_unique<QMenu>();
    QMenu *boards = menu->addMenu(Symbols::icon(u"plus.rectangle.on.rectangle"), offboard::addMenuLabel(issues.size()));
    fillBoardMenu(boards, issues);
    // The entry stays in the menu but greyed out when there is no issue to add or no board is
    // known.
    boards->setEnabled(!issues.isEmpty() && !m_model->boards().isEmpty());
    if (issues.size() == 1) {
        const QUrl url = issues.first()->url.toUrl();
        // The address is copied into the action, which therefore does not depend on the record
        // still existing when it is clicked.
        menu->addAction(QStringLiteral("Open on GitHub"), this, [this, url] { m_openUrl(url); });
    }
    return menu;
}

void OffBoardPage::fillBoardMenu(QMenu *menu, const QList<const IssueRecord *> &issues)
{
    // The add button's menu is reused, so the actions of its last opening have to go first.
    menu->clear();
    // The ids, not the records: the history may change before a board is chosen.
    QSet<QString> ids;
    for (const IssueRecord *issue : issues)
        ids.insert(issue->id);
    for (const OrgBoard &board : m_model->boards())
        menu->addAction(kit::buttonText(board.title), this, [this, board, ids] { startAdding(board, offboard::affected(m_model->shown(), ids)); });
}

void OffBoardPage::startAdding(const OrgBoard &board, const QList<const IssueRecord *> &issues)
{
    // m_sheet is a QPointer that turns null when the sheet is deleted, so one sheet is open at a
    // time and a second request is ignored.
    if (m_sheet)
        return;
    const offboard::AddRequest request = offboard::startAdding(board, issues);
    QList<BulkWrite::Row> rows;
    // Each row copies its texts, such as "acme/api#12" for number 12 of acme/api, so the sheet
    // holds no record pointers while the history changes under it.
    for (const IssueRecord &issue : request.issues)
        rows.append({issue.id, issue.title, issue.repo + u'#' + QString::number(issue.number)});
    // The board, organisation and stores as they are now, whatever the page does meanwhile.
    AuthStore *auth = &m_auth;
    IssueStore *store = &m_issues;
    const QString org = m_org;
    // The coroutine reads its captures again after the write, through this function object. The
    // object must therefore outlive each write, as must the two stores it points to.
    BulkWrite::Perform perform = [auth, store, org, board](const BulkWrite::Row &row) -> QCoro::Task<> {
        // The API is fetched anew for each row, so signing out midway makes the next row fail with
        // the not-signed-in error.
        const std::optional<GitHubAPI> api = auth->api();
        if (!api)
            throw BoardWriteError(boardwrites::notSignedIn());
        auto adding = boardwrites::addToBoard(*api, board.id, row.id);
        co_await std::move(adding);
        // Only what GitHub confirmed is patched in.
        store->addToProject(org, row.id, board.number, board.title);
    };
    m_sheet = new BulkWriteSheet(request.title(), offboard::AddRequest::explanation(), request.action(), std::move(rows),
                                 std::move(perform), [this] { finishAdding(); }, this);
    // Deletion on close is what makes m_sheet null again and lets startAdding open the next sheet.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->show();
}

void OffBoardPage::finishAdding()
{
    // The sheet calls this itself. close() defers the deletion to the event loop, so the sheet is
    // still alive when the call returns to it.
    if (m_sheet)
        m_sheet->close();
    m_model->clearSelection();
}

void OffBoardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_syncStarted)
        return;
    // Only the first show starts a sync; coming back to the page does not. "Try Again" calls
    // startSync directly and passes by this flag.
    m_syncStarted = true;
    startSync();
}

void OffBoardPage::startSync()
{
    if (!m_startSync)
        return;
    // The window is read now: a later change of it does not start another.
    const MetricsWindow window = chosenMetricsWindow(m_preferences, m_windowId);
    // The number of days is counted back from now in UTC. A retry gets the same token, so the
    // destructor's one cancel covers it as well.
    m_startSync(m_org, int(window.fetchDays(QDateTime::currentDateTimeUtc())), m_sync);
}

void OffBoardPage::summaryChanged()
{
    m_bar->showFilters(m_model->filters(), m_model->filterResult());

    // The picker: "Not on any board", a divider, then each known board.
    const QList<OrgBoard> boards = m_model->boards();
    // The separator counts as an entry: three boards make 3 + 2 = 5 entries, and no boards leave
    // the single first one.
    if (m_picker->count() != (boards.isEmpty() ? 1 : boards.size() + 2)) {
        m_picker->clear();
        m_picker->addItem(QStringLiteral("Not on any board"));
        if (!boards.isEmpty())
            m_picker->insertSeparator(1);
        for (const OrgBoard &board : boards)
            m_picker->addItem(QStringLiteral("Not on ") + board.title, board.number);
    }
    // findData gives -1 for a board that is not among the entries, which the next line turns into
    // the first entry.
    const int current = m_model->board() ? m_picker->findData(*m_model->board()) : 0;
    m_picker->setCurrentIndex(std::max(current, 0));

    m_header->setText(m_model->headerText());
    const QString empty = m_model->emptyText();
    m_empty->setText(empty);
    m_empty->setHidden(empty.isEmpty());
    m_tryAgain->setVisible(m_model->failed());
    const QString footer = m_model->footerText();
    m_footer->setText(footer);
    m_footer->setHidden(footer.isEmpty());
    // The bar shows the number of shown issues and depends on the board list, so it is refreshed
    // here even if the selection stayed the same.
    selectionBarChanged();
}

// The bar waits only when a key is about to make it appear or vanish. The first arrow key takes
// the selection from none to one row and delays it; the next moves from row to row, the bar stays
// up and its texts change at once.
void OffBoardPage::selectionChanged()
{
    // The selection bar coming or going lays the page out again and draws the whole list: an
    // arrow key's turn draws the moved selection, the bar follows in the next.
    if (m_keyOnList && m_selectionBar->isHidden() == !m_model->selection().isEmpty())
        kit::later(this, [this] { selectionBarChanged(); });
    else
        selectionBarChanged();
    rowsChanged();
}

bool OffBoardPage::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the list moves its selection; over once the key's turn is.
    if (watched == m_list && event->type() == QEvent::KeyPress && !m_keyOnList) {
        m_keyOnList = true;
        // The flag is cleared in a later turn, so it still stands while the list handles this key
        // and its selection signals arrive.
        kit::later(this, [this] { m_keyOnList = false; });
    }
    return QWidget::eventFilter(watched, event);
}

void OffBoardPage::selectionBarChanged()
{
    // The texts count shown issues, while the bar's visibility follows the whole selection. With
    // five ids selected and two of them filtered out, the bar stays up and counts three.
    const qsizetype selected = m_model->selectedIssues().size();
    m_selectionBar->setVisible(!m_model->selection().isEmpty());
    m_selected->setText(offboard::selectedText(selected));
    m_selectAll->setText(QStringLiteral("Select All %1").arg(m_model->shown().size()));
    m_selectAll->setEnabled(m_model->canSelectAll());
    m_add->setText(offboard::addMenuLabel(selected));
    m_add->setEnabled(!m_model->boards().isEmpty());
}

// Turns the model's ids into row ranges and makes them the view's whole selection. With rows a b c
// d e and a, b, c, e selected, the ranges are 0 to 2 and 4 to 4.
void OffBoardPage::rowsChanged()
{
    // The view shows the model's selection; ids the filters hide stay selected in the model alone.
    QItemSelection selection;
    if (const QSet<QString> &ids = m_model->selection(); !ids.isEmpty()) {
        const QList<const IssueRecord *> &shown = m_model->shown();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (!ids.contains(shown.at(i)->id))
                continue;
            // Neighbours as one range: a Select All of thousands of rows is one.
            qsizetype last = i;
            while (last + 1 < shown.size() && ids.contains(shown.at(last + 1)->id))
                ++last;
            selection.select(m_model->index(int(i)), m_model->index(int(last)));
            // The loop's own step then goes on with the row after the range.
            i = last;
        }
    }
    // select() signals at once, inside the call. Without the flag viewSelectionChanged would take
    // this for the user's doing and write it back to the model.
    m_syncingSelection = true;
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncingSelection = false;
}

// Merges the view's selection into the model's without losing ids the filters hide. With x hidden,
// a and b selected and the user clicking c, removing the shown ids leaves x, and adding the view's
// rows gives x and c.
void OffBoardPage::viewSelectionChanged()
{
    if (m_syncingSelection)
        return;
    QSet<QString> ids = m_model->selection();
    for (const IssueRecord *record : m_model->shown())
        ids.remove(record->id);
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        if (const IssueRecord *record = m_model->recordAt(index))
            ids.insert(record->id);
    m_model->setSelection(std::move(ids));
}
