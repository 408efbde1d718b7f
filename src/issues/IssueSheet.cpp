#include "issues/IssueSheet.h"
#include "issues/ItemSelections.h"

#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "github/GitHubHosts.h"
#include "issues/IssueLogging.h"
#include "issues/IssueStore.h"
#include "issues/IssueTimelineSection.h"
#include "org/OrgStore.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "ui/RelativeDate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int margin = 20;
constexpr int cellMinimumWidth = 130;
constexpr int sideColumnWidth = 360;
constexpr int mainColumnMinimumWidth = 480;

QHBoxLayout *row(QWidget *parent, int spacing)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QToolButton *chevron(QStringView symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    // The keys belong to the sheet: its buttons never take focus from it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

} // namespace

IssueSheet::IssueSheet(IssueWindow::Stores stores, IssueReference reference, std::optional<IssueSignals> signals,
                       bool isWide, QWidget *parent)
    : IssueSheet(Unbuilt{}, std::move(stores), std::move(reference), std::move(signals), isWide, parent)
{
    rebuild();
}

IssueSheet::IssueSheet(Unbuilt, IssueWindow::Stores stores, IssueReference reference,
                       std::optional<IssueSignals> signals, bool isWide, QWidget *parent)
    : QWidget(parent)
    , m_stores(std::move(stores))
    , m_reference(std::move(reference))
    , m_signals(std::move(signals))
    , m_wide(isWide)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_open = [](const QUrl &url) { desktop::openUrl(url); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Everything is read again from the stores when they change, so a sync or a new snapshot shows
    // in place.
    connect(&m_stores.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_reference.org)
            rebuild();
    });
    connect(&m_stores.orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_reference.org)
            rebuild();
    });
}

IssueSheet *IssueSheet::fromActions(IssueWindow::Stores stores, const IssueReference &reference,
                                    const IssueViews::SheetActions &actions, QWidget *parent)
{
    // Drawn once with everything given: each setter would draw the whole sheet again.
    auto *sheet = new IssueSheet(Unbuilt{}, std::move(stores), reference, actions.signals, actions.isWide, parent);
    sheet->m_positionValue = actions.position;
    sheet->m_navigate = actions.navigate;
    sheet->m_openAsPageAction = actions.openAsPage;
    sheet->m_openWindow = actions.openWindow;
    sheet->m_onClose = actions.close;
    sheet->m_onPrevious = actions.previous;
    sheet->m_onNext = actions.next;
    sheet->rebuild();
    return sheet;
}

IssueSheet::~IssueSheet()
{
    m_load.cancel();
}

void IssueSheet::setReference(IssueReference reference, std::optional<IssueSignals> signals)
{
    const bool otherIssue = reference.id != m_reference.id;
    m_reference = std::move(reference);
    m_signals = std::move(signals);
    if (otherIssue)
        delete m_boardFields;
    rebuild();
    if (otherIssue && isVisible()) {
        loadDetail();
        setFocus(Qt::OtherFocusReason);
    }
}

void IssueSheet::setPosition(std::optional<Position> position)
{
    m_positionValue = position;
    rebuild();
}

void IssueSheet::setOnPrevious(Action action)
{
    m_onPrevious = std::move(action);
    updateChevrons();
}

void IssueSheet::setOnNext(Action action)
{
    m_onNext = std::move(action);
    updateChevrons();
}

void IssueSheet::setOnClose(Action action)
{
    m_onClose = std::move(action);
}

void IssueSheet::setNavigate(Navigate navigate)
{
    m_navigate = std::move(navigate);
    rebuild();
}

void IssueSheet::setOpenAsPage(Navigate openAsPage)
{
    m_openAsPageAction = std::move(openAsPage);
    rebuild();
}

void IssueSheet::setOpenWindow(std::function<void(const IssueReference &)> openWindow)
{
    m_openWindow = std::move(openWindow);
}

void IssueSheet::setUrlOpener(std::function<void(const QUrl &)> open)
{
    m_open = std::move(open);
    rebuild();
}

void IssueSheet::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    rebuild();
}

QStringList IssueSheet::peopleNames() const
{
    QStringList names;
    for (const kit::Label *label : m_peopleNames)
        names.append(label->text());
    return names;
}

void IssueSheet::updateChevrons()
{
    if (m_previous)
        m_previous->setEnabled(bool(m_onPrevious));
    if (m_next)
        m_next->setEnabled(bool(m_onNext));
}

void IssueSheet::close()
{
    if (m_onClose)
        m_onClose();
}

void IssueSheet::rebuild()
{
    const IssueHistory *history = m_stores.issues.history(m_reference.org);
    const auto found = history ? history->issues.constFind(m_reference.id) : QMap<QString, IssueRecord>::const_iterator();
    const IssueRecord *record = history && found != history->issues.cend() ? &*found : nullptr;

    // The board fields hold the user's edits: they outlive the redraw.
    if (m_boardFields) {
        m_boardFields->hide();
        m_boardFields->setParent(this);
    }
    delete m_content;
    m_pill = nullptr;
    m_position = nullptr;
    m_openAsPage = nullptr;
    m_cells.clear();
    m_cellGrid = nullptr;
    m_cellBoxes.clear();
    m_placedColumns = 0;
    m_peopleNames.clear();
    m_pullRows.clear();

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(record));
    column->addWidget(kit::divider(Qt::Horizontal, m_content));

    // The body: the main column's sections beside the side column, or one column when narrow.
    auto *scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *body = new QWidget(scroll);
    auto *mainColumn = new QWidget(body);
    auto *main = new QVBoxLayout(mainColumn);
    main->setContentsMargins(margin, 12, margin, 12);
    main->setSpacing(16);
    const auto navigate = [this](const DetailSelection &selection) {
        if (m_navigate)
            m_navigate(selection);
    };
    if (QWidget *harness = m_stores.harnessSection ? m_stores.harnessSection(m_reference, navigate, mainColumn) : nullptr)
        main->addWidget(harness);
    // Given all it draws with at once: each setter would draw its days again.
    IssueTimelineSection::Setup setup;
    setup.zone = m_zone;
    setup.navigate = m_navigate;
    setup.open = m_open;
    setup.cachedPullRequest = m_stores.cachedPullRequest;
    setup.loadPullRequests = m_stores.loadPullRequests;
    setup.watchPullRequests = m_stores.watchPullRequests;
    m_timeline = new IssueTimelineSection(m_stores.issues, m_stores.details, m_stores.orgs, m_stores.avatars,
                                          m_reference, std::move(setup), mainColumn);
    main->addWidget(m_timeline);
    if (record && !record->linkedPullRequests.isEmpty())
        main->addWidget(buildPullRequests(*record, mainColumn));
    m_description = new DescriptionSections(m_stores.details, m_reference.id, m_reference.url, m_stores.avatars,
                                            mainColumn);
    m_description->setUrlOpener(m_open);
    main->addWidget(m_description);
    main->addStretch(1);
    // The side column's sections (the investment category, the board fields) come with the
    // features that edit them.
    auto *sideColumn = new QWidget(body);
    sideColumn->setObjectName(QStringLiteral("issueSheetSide"));
    if (!m_boardFields && m_stores.boardFields)
        m_boardFields = m_stores.boardFields(m_reference.org, m_reference.id, sideColumn);
    // Beside a page the sheet goes on with the investment prompt around it.
    m_investment = m_stores.investmentSection ? m_stores.investmentSection(m_reference, false, sideColumn) : nullptr;
    if (m_boardFields || m_investment) {
        auto *side = new QVBoxLayout(sideColumn);
        side->setContentsMargins(margin, 12, margin, 12);
        side->setSpacing(16);
        if (m_investment)
            side->addWidget(m_investment);
        if (m_boardFields) {
            side->addWidget(m_boardFields);
            m_boardFields->show();
        }
        side->addStretch(1);
    }
    if (m_wide) {
        auto *across = row(body, 0);
        mainColumn->setMinimumWidth(mainColumnMinimumWidth);
        across->addWidget(mainColumn, 1);
        across->addWidget(kit::divider(Qt::Vertical, body));
        sideColumn->setFixedWidth(sideColumnWidth);
        across->addWidget(sideColumn);
    } else {
        auto *down = new QVBoxLayout(body);
        down->setContentsMargins(0, 0, 0, 0);
        down->setSpacing(0);
        down->addWidget(sideColumn);
        down->addWidget(mainColumn, 1);
    }
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    layout()->addWidget(m_content);
    updateChevrons();
}

QWidget *IssueSheet::buildHeader(const IssueRecord *record)
{
    auto *header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("issueSheetHeader"));
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(12);

    // The title row.
    auto *titleRow = new QWidget(header);
    auto *titles = row(titleRow, 8);
    auto *title = kit::label(m_reference.title, TextStyle::Title2, ThemeColor::TextPrimary, titleRow)->wrapping()->selectable();
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    titles->addWidget(title, 1, Qt::AlignTop);
    titles->addSpacing(12);
    m_previous = nullptr;
    m_next = nullptr;
    if (m_positionValue) {
        m_previous = chevron(u"chevron.left", QStringLiteral("Previous issue (Left Arrow)"), titleRow);
        connect(m_previous, &QToolButton::clicked, this, [this] {
            if (m_onPrevious)
                m_onPrevious();
        });
        titles->addWidget(m_previous, 0, Qt::AlignTop);
        m_position = kit::label(QStringLiteral("%1 of %2").arg(m_positionValue->index).arg(m_positionValue->count),
                                TextStyle::Body, ThemeColor::TextSecondary, titleRow);
        // The sheet's own face with figures of one width: stepping through the list does not
        // shift the chevrons.
        kit::useMonospacedDigits(m_position);
        titles->addWidget(m_position, 0, Qt::AlignTop);
        m_next = chevron(u"chevron.right", QStringLiteral("Next issue (Right Arrow)"), titleRow);
        connect(m_next, &QToolButton::clicked, this, [this] {
            if (m_onNext)
                m_onNext();
        });
        titles->addWidget(m_next, 0, Qt::AlignTop);
    }
    m_done = button(QStringLiteral("Done"), titleRow);
    m_done->setToolTip(QStringLiteral("Close (Esc)"));
    connect(m_done, &QPushButton::clicked, this, &IssueSheet::close);
    titles->addWidget(m_done, 0, Qt::AlignTop);
    stack->addWidget(titleRow);

    // The meta row.
    auto *metaRow = new QWidget(header);
    auto *meta = row(metaRow, 8);
    if (record) {
        const issuewindow::StatePill state = issuewindow::statePill(record);
        m_pill = new Pill(state.text, issuewindow::toneColor(state.tone), metaRow);
        meta->addWidget(m_pill, 0, Qt::AlignVCenter);
    }
    m_link = new kit::LinkButton(m_reference.displayText().mid(m_reference.repo.lastIndexOf(u'/') + 1), metaRow);
    m_link->setFocusPolicy(Qt::NoFocus);
    connect(m_link, &QPushButton::clicked, this, [this] {
        if (m_open)
            m_open(m_reference.url);
    });
    meta->addWidget(m_link, 0, Qt::AlignVCenter);
    meta->addStretch(1);
    if (m_openAsPageAction || m_navigate) {
        m_openAsPage = button(QStringLiteral("Open as Page"), metaRow);
        connect(m_openAsPage, &QPushButton::clicked, this, [this] {
            // Closing may replace the sheet's caller: keep what is needed first.
            const Navigate action = m_openAsPageAction ? m_openAsPageAction : m_navigate;
            const IssueReference reference = m_reference;
            close();
            action(IssueReferenceSelection{reference});
        });
        meta->addWidget(m_openAsPage);
    }
    m_openInWindow = button(QStringLiteral("Open in Window"), metaRow);
    connect(m_openInWindow, &QPushButton::clicked, this, [this] {
        const auto openWindow = m_openWindow;
        const IssueReference reference = m_reference;
        close();
        if (openWindow)
            openWindow(reference);
    });
    meta->addWidget(m_openInWindow);
    // What another feature offers for the issue ("Work on This") comes last, after the ways to open it.
    if (m_stores.headerAccessory)
        if (QWidget *accessory = m_stores.headerAccessory(m_reference, metaRow))
            meta->addWidget(accessory, 0, Qt::AlignVCenter);
    stack->addWidget(metaRow);

    // The field grid.
    if (record) {
        m_cells = issuesheet::cells(*record, m_signals, QLocale(), m_zone, m_stores.formatDuration);
        auto *grid = new QWidget(header);
        grid->setObjectName(QStringLiteral("issueSheetFields"));
        auto *cellsLayout = new QGridLayout(grid);
        cellsLayout->setContentsMargins(0, 0, 0, 0);
        cellsLayout->setHorizontalSpacing(16);
        cellsLayout->setVerticalSpacing(10);
        m_cellGrid = cellsLayout;
        m_cellBoxes.clear();
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            const issuesheet::Cell &cell = m_cells.at(i);
            auto *box = new QWidget(grid);
            // The columns share the width; a cell's text fits its column, not the other way round.
            box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(cell.isPeople ? 4 : 2);
            lines->addWidget(kit::label(cell.title, TextStyle::Caption, ThemeColor::TextSecondary, box));
            if (cell.isPeople) {
                for (const QString &login : cell.people)
                    lines->addWidget(personRow(login, box));
            } else {
                // Two lines at most, the second cut with "…" and the whole text on hover.
                auto *value = new ClampedText(cell.text, 2, box);
                kit::setTextStyle(value, TextStyle::Body, ThemeColor::TextPrimary);
                lines->addWidget(value);
            }
            m_cellBoxes.append(box);
        }
        placeCells();
        stack->addWidget(grid);
    }
    return header;
}

int IssueSheet::cellColumns() const
{
    const int available = std::max(width() - 2 * margin, cellMinimumWidth);
    return std::max(1, (available + 16) / (cellMinimumWidth + 16));
}

void IssueSheet::placeCells()
{
    // Made before the sheet is given its width, and again whenever that changes: the columns
    // follow the width.
    if (!m_cellGrid)
        return;
    const int columns = cellColumns();
    if (columns == m_placedColumns)
        return;
    m_placedColumns = columns;
    for (QWidget *box : std::as_const(m_cellBoxes))
        m_cellGrid->removeWidget(box);
    // Equal shares of the width; the count of columns keeps each at least the cell's minimum.
    for (int column = 0; column < std::max(columns, m_cellGrid->columnCount()); ++column)
        m_cellGrid->setColumnStretch(column, column < columns ? 1 : 0);
    for (qsizetype i = 0; i < m_cellBoxes.size(); ++i)
        m_cellGrid->addWidget(m_cellBoxes.at(i), int(i / columns), int(i % columns), Qt::AlignTop);
}

void IssueSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

bool IssueSheet::event(QEvent *event)
{
    // The window's Escape (the page stack's: close a drawer, go back) is a shortcut, which would
    // take the key before the sheet saw it: while the sheet has focus, Escape closes the sheet.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

QWidget *IssueSheet::personRow(const QString &login, QWidget *parent)
{
    std::optional<QString> name;
    std::optional<QUrl> avatar;
    bool member = false;
    if (const OrgSnapshot *snapshot = m_stores.orgs.snapshot(m_reference.org)) {
        const auto it = std::find_if(snapshot->members.cbegin(), snapshot->members.cend(),
                                     [&login](const Person &person) { return person.login == login; });
        if (it != snapshot->members.cend()) {
            member = true;
            name = it->name;
            avatar = it->avatarUrl;
        }
    }
    if (!member) {
        avatar = github::loginAvatarUrl(m_stores.orgs.preferences(), login);
    }
    auto *person = new QWidget(parent);
    person->setToolTip(login);
    auto *line = row(person, 6);
    line->addWidget(new Avatar(avatar, 20, m_stores.avatars, person));
    auto *shown = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, person);
    // One line: a long name is cut to its cell rather than widening the grid.
    shown->setName(name && !name->isEmpty() ? *name : login);
    line->addWidget(shown, 1);
    m_peopleNames.append(shown);
    return person;
}

QWidget *IssueSheet::buildPullRequests(const IssueRecord &record, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("issueSheetPullRequests"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new SectionHeader(QStringLiteral("Linked pull requests"), record.linkedPullRequests.size(), section));
    for (const IssueLinkedPullRequest &pull : record.linkedPullRequests) {
        auto *line = new QWidget(section);
        line->setObjectName(pull.url.toString());
        auto *items = row(line, 8);
        auto *link = new kit::LinkButton(u'#' + QString::number(pull.number), line);
        link->setFocusPolicy(Qt::NoFocus);
        const QUrl url = pull.url.toUrl();
        connect(link, &QPushButton::clicked, this, [this, url] {
            if (m_open)
                m_open(url);
        });
        items->addWidget(link);
        items->addWidget(kit::label(pull.mergedAt ? QStringLiteral("merged") : pull.state.toLower(), TextStyle::Body,
                                    ThemeColor::TextSecondary, line));
        items->addStretch(1);
        if (!pull.activityAt.isEmpty()) {
            items->addWidget(kit::label(QStringLiteral("active"), TextStyle::Caption, ThemeColor::TextSecondary, line));
            auto *when = new RelativeDate(*std::max_element(pull.activityAt.cbegin(), pull.activityAt.cend()), line);
            kit::setTextStyle(when, TextStyle::Caption, ThemeColor::TextSecondary);
            items->addWidget(when);
        }
        column->addWidget(line);
        m_pullRows.append(line);
    }
    return section;
}

void IssueSheet::loadDetail()
{
    // The detail of the issue shown now; a load for the one shown before is let go.
    m_load.cancel();
    m_load = CancellationToken();
    async::detach(m_stores.details.load(m_reference.id, std::nullopt, false, m_load), lcIssues(),
                  QStringLiteral("loading an issue's detail"));
}

void IssueSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    loadDetail();
    setFocus(Qt::OtherFocusReason);
}

void IssueSheet::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_onPrevious) {
            m_onPrevious();
            return event->accept();
        }
        break;
    case Qt::Key_Right:
        if (m_onNext) {
            m_onNext();
            return event->accept();
        }
        break;
    case Qt::Key_Escape:
        close();
        return event->accept();
    default:
        break;
    }
    event->ignore();
}
