#include "fieldnotes/views/PrioritisationPage.h"

#include "foundation/Dates.h"
#include "fieldnotes/views/PrioritisationParts.h"
#include "dates/WorkWeek.h"
#include "harness/HarnessConfig.h"
#include "investments/InvestmentConfig.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"
#include "org/RepoProject.h"
#include "platform/Symbols.h"

#include "fieldnotes/PrioritisationFigures.h"
#include "fieldnotes/views/WriteIssueSheet.h"
#include "boards/BoardWrites.h"
#include "boards/ProjectStore.h"
#include "claude/ClaudeRunner.h"
#include "github/AuthStore.h"
#include "github/IssueWrites.h"
#include "foundation/AsyncGuard.h"
#include "foundation/CalendarDays.h"
#include "foundation/Errors.h"
#include "foundation/Logging.h"
#include "foundation/Memory.h"
#include "issues/IssueStore.h"
#include "issues/IssueTextSync.h"
#include "issues/IssueViews.h"
#include "issues/IssueWorkflow.h"
#include "issuetext/IssueTextIndex.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "shell/TeamChoice.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "shell/Shell.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "github/GitHubHosts.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/PageScrollArea.h"
#include "workload/IssueLookup.h"
#include "ui/Kit.h"
#include "ui/ShownRebuild.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace fieldnotes {

namespace {

//! One line of text cut with "…" to the width it is given, the whole text in its help while cut;
//! its text() stays whole. It asks for its whole width but makes do with none.
class CutLine final : public QLabel
{
public:
    CutLine() { setTextFormat(Qt::PlainText); }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        setToolTip(shown == text() ? QString() : text());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(room, int(alignment()) | Qt::TextSingleLine, shown);
    }
};

//! Calls `then` each time the watched widget is resized.
class OnResize final : public QObject
{
public:
    OnResize(QWidget *watched, std::function<void()> then)
        : QObject(watched)
        , m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_then();
        return false;
    }

private:
    std::function<void()> m_then;
};

//! A tile's count: 30 pixels, semibold (44 when presenting).
QFont tileValueFont(bool present)
{
    QFont font = kit::withMonospacedDigits(theme::font(TextStyle::Title, QFont::DemiBold));
    font.setPixelSize(present ? 44 : 30);
    return font;
}

//! Gives a tile's count its colour. The shared colours are the application's own, not the theme's
//! system ones; the alert red is the same in both appearances, so it is given as it is.
void showTileColour(QLabel *value, TileColour colour)
{
    const auto role = [](TileColour shared) {
        switch (shared) {
        case TileColour::DoneGreen:
            return ThemeColor::Approved;
        case TileColour::ActiveBlue:
            return ThemeColor::Working;
        case TileColour::Orange:
            return ThemeColor::Orange;
        case TileColour::Primary:
        case TileColour::AlertRed:
            break;
        }
        return ThemeColor::TextPrimary;
    };
    kit::setTextColor(value, role(colour));
    if (colour == TileColour::AlertRed) {
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, chart::red());
        value->setPalette(palette);
    }
}

inline const PageId prioritisationPage{QStringLiteral("Prioritisation")};
//! The list rows made anew in one turn of the event loop: a few milliseconds' worth. A rebuild,
//! which works the figures out as well, makes fewer: the rows of a few screens.
constexpr qsizetype rowsMadePerTurn = 1000;
constexpr qsizetype rowsMadeByRebuild = 200;

} // namespace

// --- The page ------------------------------------------------------------------------------------

PrioritisationPage::PrioritisationPage(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_aside(lcApp(), QStringLiteral("working out the prioritisation page"))
{
    if (!m_in.now)
        m_in.now = [] { return QDateTime::currentDateTimeUtc(); };
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(14, 8, 14, 8);
    top->setSpacing(8);
    m_headerBar = new QWidget;
    auto *bar = new QHBoxLayout(m_headerBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    m_pickerLabel = kit::label(QStringLiteral("Committed date"), TextStyle::Callout);
    bar->addWidget(m_pickerLabel);
    m_datePicker = new QComboBox;
    // The header bar's controls are the small ones, in the callout font like their label.
    m_datePicker->setFont(theme::font(TextStyle::Callout));
    m_datePicker->setToolTip(QStringLiteral("The board's date field that says when an issue is committed to"));
    m_datePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_datePicker, &QComboBox::activated, this, [this](int index) {
        m_in.preferences.setValue(dateFieldKey(m_in.environment.org), m_datePicker->itemText(index));
        rebuild();
    });
    bar->addWidget(m_datePicker);
    top->addWidget(m_headerBar, 1);
    // Takes the header bar's room while present mode hides it, so that Present stays at the end.
    top->addStretch(0);
    m_present = new QToolButton;
    m_present->setText(QStringLiteral("Present"));
    m_present->setIcon(Symbols::icon(QStringLiteral("rectangle.on.rectangle")));
    m_present->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_present->setCheckable(true);
    m_present->setChecked(presenting());
    m_present->setToolTip(presentHelp(presenting()));
    connect(m_present, &QToolButton::toggled, this, &PrioritisationPage::setPresenting);
    // Beside Present rather than in the header bar, so that present mode shows it too.
    m_working = kit::label(QStringLiteral("Working out\u2026"), TextStyle::Caption, ThemeColor::TextSecondary);
    m_working->setObjectName(QStringLiteral("prioritisationWorking"));
    m_working->hide();
    top->addWidget(m_working);
    top->addWidget(m_present);
    outer->addLayout(top);
    // The same hairline as under every other page's bar, not the style's dark frame line.
    QWidget *divider = kit::divider(Qt::Horizontal);
    divider->setObjectName(QStringLiteral("headerDivider"));
    outer->addWidget(divider);
    m_divider = divider;

    m_stack = new QStackedWidget;
    auto *notice = new QWidget;
    auto *noticeColumn = new QVBoxLayout(notice);
    noticeColumn->addStretch(1);
    // The notice's picture, as the other pages that want the workflow board show it.
    m_noticeSymbol = new kit::SymbolView(QStringLiteral("rectangle.split.3x1"), theme::color(ThemeColor::TextSecondary), 40);
    m_noticeSymbol->setObjectName(QStringLiteral("noBoardSymbol"));
    noticeColumn->addWidget(m_noticeSymbol, 0, Qt::AlignHCenter);
    QLabel *noticeTitle = kit::label(QStringLiteral("No board"), TextStyle::Title2);
    noticeTitle->setAlignment(Qt::AlignCenter);
    noticeColumn->addWidget(noticeTitle);
    QLabel *noticeText = kit::label(
        QStringLiteral("Pick the board issues move across in the org's Settings, under Issues, for triage and committed dates."),
        TextStyle::Body, ThemeColor::TextSecondary);
    noticeText->setAlignment(Qt::AlignCenter);
    noticeText->setWordWrap(true);
    noticeColumn->addWidget(noticeText);
    noticeColumn->addStretch(1);
    m_stack->addWidget(notice);

    m_split = new QSplitter(Qt::Horizontal);
    auto *scroll = new PageScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(420);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(14, 8, 14, 14);
    makeContent();
    scroll->setWidget(content);
    m_split->addWidget(scroll);
    m_panel = new FieldCapturePanel({m_in.notes, m_in.issues, m_in.preferences, m_in.textIndex, m_in.environment.org,
                                     m_in.environment.navigate, m_in.raise});
    m_panel->setMinimumWidth(340);
    m_panel->setMaximumWidth(640);
    m_split->addWidget(m_panel);
    m_split->setStretchFactor(0, 1);
    // Once the user drags the divider, the panel keeps the width they gave it.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { m_splitMoved = true; });
    m_stack->addWidget(m_split);
    outer->addWidget(m_stack, 1);

    const QString org = m_in.environment.org;
    // The stores' changes come in bursts and often while another page is in front.
    auto *soon = new ShownRebuild(this, [this] { rebuild(); });
    const auto follow = [soon, org](const QString &changed) {
        if (changed == org)
            soon->request();
    };
    connect(&m_in.issues, &IssueStore::historyChanged, this, [this, follow](const QString &changed) {
        // The lists point into the history that changed; the rows still to be made wait for the rebuild.
        if (changed == m_in.environment.org || changed.isEmpty())
            m_listsStale = true;
        follow(changed.isEmpty() ? m_in.environment.org : changed);
    });
    // Only the settings the page's figures read: a field view's layout passes by.
    m_in.configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings, ScorecardSettings,
        RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings, WorkWeekSettings>(this, follow);
    connect(&m_in.notes, &FieldNotesStore::changed, this, follow);
    connect(&m_in.hidden, &HiddenStore::keysChanged, soon, &ShownRebuild::request);
    if (m_in.orgs)
        connect(m_in.orgs, &OrgStore::snapshotChanged, this, [this, org](const QString &changed) {
            if (changed != org)
                return;
            m_pictures.clear();
            for (PrioritisationIssueList *list : {m_triageRows, m_committedRows})
                list->viewport()->update();
        });
    if (m_in.environment.team)
        connect(m_in.environment.team, &TeamChoice::changed, soon, &ShownRebuild::request);
    rebuild();
}

PrioritisationPage::~PrioritisationPage()
{
    m_wanted->store(0, std::memory_order_relaxed);
}

std::optional<qint64> PrioritisationPage::board() const
{
    const auto &workflow = m_in.configs.config(m_in.environment.org).get<IssueWorkflowSettings>().issueWorkflow;
    if (!workflow || !workflow->projectNumber)
        return std::nullopt;
    return *workflow->projectNumber;
}

QString PrioritisationPage::dateField() const
{
    return m_in.preferences.stringValue(dateFieldKey(m_in.environment.org), QStringLiteral("Committed"));
}

bool PrioritisationPage::presenting() const
{
    return m_in.preferences.boolValue(presentingKey, false);
}

QString PrioritisationPage::presentHelp(bool presenting)
{
    return presenting ? QStringLiteral("Back to working: capture and search")
                      : QStringLiteral("For sharing on screen: the summary larger, capture and search put away");
}

void PrioritisationPage::setPresenting(bool on)
{
    m_in.preferences.setValue(presentingKey, on);
    if (m_present->isChecked() != on)
        m_present->setChecked(on);
    m_present->setToolTip(presentHelp(on));
    // Only sizes change: the figures and lists stay as they were worked out.
    const bool hasBoard = board().has_value();
    showMode(on, hasBoard);
    if (hasBoard && !m_rebuilding && m_shownWork)
        showSummary(on);
}

QString PrioritisationPage::state() const
{
    return m_stack->currentIndex() == 0 ? QStringLiteral("No board") : QStringLiteral("page");
}

void PrioritisationPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSplit();
}

void PrioritisationPage::placeSplit()
{
    if (m_splitMoved || !m_split)
        return;
    // The panel is 440 wide where the list keeps room for its six tiles and two cards side by
    // side; in a narrower window it gives way, down to 340, before the list has to.
    constexpr int listRoom = 700;
    const int total = m_split->width() - m_split->handleWidth();
    if (total <= 0)
        return;
    const int panel = std::clamp(total - listRoom, 340, 440);
    m_split->setSizes({total - panel, panel});
}

void PrioritisationPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeSplit();
    if (!m_synced) {
        m_synced = true;
        syncOnAppearance();
    }
}

void PrioritisationPage::syncOnAppearance()
{
    const qint64 days = chosenMetricsWindow(m_in.preferences, m_in.environment.windowId).fetchDays(QDateTime::currentDateTimeUtc());
    async::detach(
        [](IssueStore *issues, IssueTextSync *text, QString org, int span) -> QCoro::Task<> {
            co_await issues->sync(org, span, false);
            if (text)
                co_await text->sync(org);
        }(&m_in.issues, m_in.textSync, m_in.environment.org, int(days)),
        lcApp(), QStringLiteral("syncing the issues for the prioritisation page"));
}

void PrioritisationPage::startTriage()
{
    if (!m_in.triage || m_triage.isEmpty())
        return;
    QStringList ids;
    for (const IssueRecord *record : m_triage.mid(0, triageBatch))
        ids.append(record->id);
    m_in.triage(m_in.environment.org, ids, this);
}

PrioritisationIssueRow PrioritisationPage::issueRow(const QString &org, const IssueRecord &record, const QString &status,
                                                   const std::optional<QDateTime> &due, const std::optional<QDateTime> &opened,
                                                   RowFormat &format)
{
    // Made for every triage and committed issue at each rebuild (thousands on a large
    // organisation): the address is read once, and the dates go through the formats and zone read
    // once per rebuild rather than the system's locale and time zone asked again per row.
    PrioritisationIssueRow row;
    row.id = record.id;
    row.title = record.title;
    row.titleColor = ThemeColor::TextPrimary;
    row.url = record.url.toUrl();
    row.destination = selectionOf(org, record.id, record.number, record.title, record.repo, row.url);
    row.caption = record.repo.section(u'/', -1) + u'#' + QString::number(record.number) + QStringLiteral(" · ") + status;
    if (!record.labels.isEmpty())
        row.caption += QStringLiteral(" · ") + record.labels.mid(0, 3).join(QStringLiteral(", "));
    if (due) {
        const DueLabel label = dueLabel(*due, format.now, format.zone, format.locale);
        row.trailing = label.text;
        row.trailingStyle = TextStyle::Callout;
        row.trailingDigitsAligned = true;
        row.trailingColor = label.tone == DueLabel::Tone::Overdue ? ThemeColor::Red
                          : label.tone == DueLabel::Tone::Soon    ? ThemeColor::Orange
                                                                  : ThemeColor::TextSecondary;
        row.trailingHelp = format.locale.toString(dates::calendarDayOf(*due), QLocale::LongFormat);
    } else if (opened) {
        // Written in relative words as it is painted, so that it stays current while shown.
        row.opened = *opened;
    }
    row.people = record.assignees;
    return row;
}

QList<PrioritisationIssueRow> PrioritisationPage::listRows(const QString &org, QHash<QString, MadeRow> &made,
                                                         const QList<ListedIssue> &issues, RowFormat &format, qsizetype &budget)
{
    QList<PrioritisationIssueRow> rows;
    rows.reserve(issues.size());
    for (const ListedIssue &issue : issues) {
        const IssueRecord &record = *issue.record;
        const qint64 moment = issue.due ? issue.due->toMSecsSinceEpoch() : issue.opened ? issue.opened->toMSecsSinceEpoch() : 0;
        auto found = made.find(record.id);
        if (found == made.end()) {
            if (budget <= 0)
                break;
            found = made.emplace(record.id, MadeRow{});
        }
        else if (found->title == record.title && found->repo == record.repo && found->number == record.number
                 && found->url == record.url && found->labels == record.labels && found->assignees == record.assignees
                 && found->status == issue.status && found->moment == moment) {
            rows.append(found->row);
            continue;
        }
        if (budget <= 0)
            break;
        --budget;
        *found = MadeRow{record.title,  record.repo, record.number, record.url, record.labels, record.assignees,
                         issue.status, moment,        issueRow(org, record, issue.status, issue.due, issue.opened, format)};
        rows.append(found->row);
    }
    return rows;
}

PrioritisationPage::MadeLists PrioritisationPage::listIssues(const PrioritisationWork &work, MadeLists previous,
                                                             const QDateTime &now)
{
    MadeLists out;
    RowFormat format;
    out.day = now.toTimeZone(format.zone).date();
    out.zone = format.zone;
    // The rows' dates are written for today in this zone: another day or zone writes them anew.
    if (out.day == previous.day && out.zone == previous.zone) {
        out.triage.made = std::move(previous.triage.made);
        out.committed.made = std::move(previous.committed.made);
    }
    // Into the work's records, which stay as they are while the work is kept.
    QList<ListedIssue> &triage = out.triage.listed;
    triage.reserve(work.triage.size());
    for (qsizetype i = 0; i < work.triage.size(); ++i) {
        const IssueRecord &record = work.triage.at(i);
        triage.append({&record, work.triageOnBoard.at(i) ? QStringLiteral("No status") : QStringLiteral("Not on the board"),
                       std::nullopt, record.createdAt});
    }
    QList<ListedIssue> &committed = out.committed.listed;
    committed.reserve(work.committed.size());
    for (const auto &[record, date] : work.committed)
        committed.append({&record, boardStatus(record, work.board).value_or(QStringLiteral("No status")), date, std::nullopt});
    // The rows of issues that left a list are let go once they outnumber those in it, rather than
    // the kept rows being sorted out at every rebuild.
    for (ListSide *side : {&out.triage, &out.committed})
        if (side->made.size() > 2 * side->listed.size() + 64)
            side->made.clear();
    return out;
}

void PrioritisationPage::makeAllRows(MadeLists &lists, const QString &org, const QDateTime &now)
{
    RowFormat format;
    format.now = now;
    for (ListSide *side : {&lists.triage, &lists.committed}) {
        qsizetype unlimited = side->listed.size();
        side->all = listRows(org, side->made, side->listed, format, unlimited);
        side->allMade = true;
    }
}

QList<PrioritisationIssueRow> PrioritisationPage::rowsOf(ListSide &side, const QString &org, qsizetype from, qsizetype count,
                                                       RowFormat &format, qsizetype budget)
{
    if (side.allMade)
        return from == 0 && count >= side.all.size() ? side.all : side.all.mid(from, count);
    return listRows(org, side.made, side.listed.mid(from, count), format, budget);
}

PrioritisationIssueRow PrioritisationPage::shippedRow(const Shipped &shipped, bool present) const
{
    const IssueRecord &record = shipped.record;
    PrioritisationIssueRow row;
    row.id = record.id;
    row.title = record.title;
    row.titleColor = ThemeColor::TextPrimary;
    row.titleStyle = present ? TextStyle::Title3 : TextStyle::Body;
    row.captionStyle = present ? TextStyle::Callout : TextStyle::Caption;
    row.titleLines = 2;
    row.destination = selectionOf(m_in.environment.org, record.id, record.number, record.title, record.repo, record.url.toUrl());
    row.url = record.url.toUrl();
    if (!shipped.category) {
        QColor none = theme::color(ThemeColor::TextSecondary);
        none.setAlphaF(none.alphaF() * 0.4f);
        row.bar = none;
    } else {
        const int slot = shipped.category->slot;
        row.bar = slot >= 0 && slot <= 7 ? chart::paletteColor(slot) : chart::neutralColor();
    }
    row.caption = issueText(record.repo, record.number);
    if (shipped.category)
        row.caption += QStringLiteral(" \u00b7 ") + shipped.category->name;
    if (record.closedAt)
        row.caption += QStringLiteral(" \u00b7 ") + dates::shortTime(record.closedAt->toLocalTime().time());
    for (const QString &login : record.assignees) {
        row.people.append(login);
        row.pictures.append(pictureOf(login).value_or(QUrl()));
    }
    row.avatarSize = present ? 24 : 18;
    return row;
}

std::optional<QUrl> PrioritisationPage::pictureOf(const QString &login) const
{
    if (const auto found = m_pictures.constFind(login); found != m_pictures.cend())
        return *found;
    const QUrl webRoot = github::webUrl(m_in.preferences);
    const OrgSnapshot *snapshot = m_in.orgs ? m_in.orgs->snapshot(m_in.environment.org) : nullptr;
    const Person person = snapshot ? workload::personFor(*snapshot, login, webRoot)
                                   : Person{login, std::nullopt, workload::defaultAvatarUrl(webRoot, login)};
    const std::optional<QUrl> picture = person.avatarUrl ? std::optional(person.avatarUrl->toUrl()) : std::nullopt;
    m_pictures.insert(login, picture);
    return picture;
}

PrioritisationIssueList *PrioritisationPage::issueList()
{
    PrioritisationIssueList::MenuItems elsewhere;
    if (m_in.environment.addOpenElsewhere)
        elsewhere = [add = m_in.environment.addOpenElsewhere](QMenu &menu, const DetailSelection &destination) {
            add(menu, destination);
        };
    auto *list = new PrioritisationIssueList(
        m_in.hidden,
        [this](const DetailSelection &destination) {
            if (m_in.environment.navigate)
                m_in.environment.navigate(destination);
        },
        std::move(elsewhere), nullptr, PrioritisationIssueList::Kind::Hideable, m_in.avatars);
    // The rows carry the assignees' logins; their pictures are looked up only for the rows painted.
    list->setPictureOf([this](const QString &login) { return pictureOf(login); });
    return list;
}

void PrioritisationPage::makeContent()
{
    const auto onRowOpen = [this](const DetailSelection &destination) {
        if (m_in.environment.navigate)
            m_in.environment.navigate(destination);
    };

    // The six tiles share the row equally whatever their texts: a title too long for its share
    // wraps, and where a caption would be cut they stand in two rows of three (arrangeTiles), so
    // that the row never makes the page wider than its window.
    m_tileRow = new QGridLayout;
    m_tileRow->setHorizontalSpacing(12);
    m_tileRow->setVerticalSpacing(12);
    for (const OverviewTile &tile : overviewTiles(PrioritisationFigures{})) {
        Tile made;
        made.box = new RoundedFill(10, 0.08);
        made.box->setObjectName(QStringLiteral("tile"));
        made.box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(made.box);
        column->setSpacing(4);
        made.title = kit::label(tile.title, TextStyle::Callout, ThemeColor::TextSecondary)->wrapping();
        column->addWidget(made.title);
        made.value = kit::label(QString(), TextStyle::Title);
        made.value->setObjectName(QStringLiteral("tileValue"));
        made.value->setFont(tileValueFont(false));
        showTileColour(made.value, tile.color);
        column->addWidget(made.value);
        made.caption = new CutLine;
        kit::setTextStyle(made.caption, TextStyle::Caption, ThemeColor::TextSecondary);
        column->addWidget(made.caption);
        column->addStretch(1);
        m_tiles.append(made);
        m_tileValues.append(made.value);
        m_tileCaptions.append(made.caption);
    }
    m_list->addLayout(m_tileRow);
    arrangeTiles();
    new OnResize(m_list->parentWidget(), [this] { arrangeTiles(); });

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    for (ShippedCard *card : {&m_earlierCard, &m_todayCard}) {
        card->box = new RoundedFill(12, 0.06);
        card->box->setObjectName(QStringLiteral("shippedCard"));
        card->column = new QVBoxLayout(card->box);
        card->column->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *seal = new kit::SymbolView(QStringLiteral("checkmark.seal.fill"), chart::green(), theme::textSize(TextStyle::Headline));
        seal->setObjectName(QStringLiteral("seal"));
        head->addWidget(seal);
        card->title = kit::label(QString(), TextStyle::Headline);
        head->addWidget(card->title);
        card->count = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary);
        head->addWidget(card->count);
        head->addStretch(1);
        // Cut rather than widen the card: two cards side by side must fit the narrowest list.
        card->subtitle = new CutLine;
        card->subtitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        kit::setTextStyle(card->subtitle, TextStyle::Caption, ThemeColor::TextSecondary);
        head->addWidget(card->subtitle);
        card->column->addLayout(head);
        card->empty = kit::label(QStringLiteral("Nothing completed yet."), TextStyle::Body, ThemeColor::TextSecondary);
        card->empty->setContentsMargins(0, 6, 0, 6);
        card->column->addWidget(card->empty);
        // One view over the card's rows, painted as they come into sight, however many shipped.
        card->list = new PrioritisationIssueList(m_in.hidden, onRowOpen, {}, card->box, PrioritisationIssueList::Kind::Shipped,
                                                 m_in.avatars);
        card->list->hide();
        card->column->addWidget(card->list);
        card->column->addStretch(1);
        // Each card as tall as its own rows: a day with few shipped is no tall empty box.
        cards->addWidget(card->box, 1, Qt::AlignTop);
    }
    m_earlierCard.list->setObjectName(QStringLiteral("prioritisationShippedEarlier"));
    m_todayCard.list->setObjectName(QStringLiteral("prioritisationShippedToday"));
    m_list->addLayout(cards);

    m_triageAction = new QPushButton(Symbols::icon(u"sparkle"), QStringLiteral("Triage"));
    m_triageAction->setProperty("symbol", QStringLiteral("sparkle"));
    // A small control beside the section's title.
    m_triageAction->setFont(theme::font(TextStyle::Subheadline));
    m_triageAction->setIconSize(QSize(12, 12));
    m_triageAction->hide();
    connect(m_triageAction, &QPushButton::clicked, this, &PrioritisationPage::startTriage);
    const SectionHeading triage = sectionHeading(QStringLiteral("Triage"), 0, m_triageAction);
    m_triageHeader = triage.widget;
    m_triageCount = triage.count;
    m_list->addWidget(m_triageHeader);
    m_triageNothing = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary);
    m_list->addWidget(m_triageNothing);
    // One view per list however long it is, kept from one rebuild to the next and given only the
    // rows that changed: a row of widgets per issue made thousands of widgets on a large
    // organisation and took seconds to build and lay out at every change.
    m_triageRows = issueList();
    m_triageRows->setObjectName(QStringLiteral("prioritisationTriage"));
    m_triageRows->hide();
    m_list->addWidget(m_triageRows);

    const SectionHeading committed = sectionHeading(dateField(), 0);
    m_committedTitle = committed.title;
    m_committedTitle->setTextFormat(Qt::PlainText);
    m_committedCount = committed.count;
    m_list->addWidget(committed.widget);
    m_committedNothing = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary);
    m_committedNothing->setTextFormat(Qt::PlainText);
    m_list->addWidget(m_committedNothing);
    m_committedRows = issueList();
    m_committedRows->setObjectName(QStringLiteral("prioritisationCommitted"));
    m_committedRows->hide();
    m_list->addWidget(m_committedRows);
    m_list->addStretch(1);
}

void PrioritisationPage::showMode(bool present, bool hasBoard)
{
    m_headerBar->setVisible(!present);
    m_divider->setVisible(!present);
    m_stack->setCurrentIndex(hasBoard ? 1 : 0);
    m_datePicker->setVisible(hasBoard);
    m_pickerLabel->setVisible(hasBoard);
    m_panel->setVisible(!present);
}

void PrioritisationPage::showSummary(bool present)
{
    m_list->setSpacing(present ? 28 : 18);
    const QList<OverviewTile> tiles = overviewTiles(m_work.figures);
    for (qsizetype i = 0; i < tiles.size() && i < m_tiles.size(); ++i) {
        const OverviewTile &tile = tiles.at(i);
        const Tile &shown = m_tiles.at(i);
        shown.title->setText(tile.title);
        kit::setTextStyle(shown.title, present ? TextStyle::Headline : TextStyle::Callout, ThemeColor::TextSecondary);
        shown.value->setText(QString::number(tile.value));
        shown.value->setFont(tileValueFont(present));
        showTileColour(shown.value, tile.color);
        shown.caption->setText(tile.caption);
        kit::setTextStyle(shown.caption, present ? TextStyle::Callout : TextStyle::Caption, ThemeColor::TextSecondary);
        const int inset = present ? 16 : 12;
        shown.box->layout()->setContentsMargins(inset, inset, inset, inset);
    }
    arrangeTiles();

    const auto fill = [this, present](ShippedCard &card, const QString &title, const QList<Shipped> &shipped,
                                      const QString &subtitle) -> PrioritisationIssueList * {
        const int inset = present ? 18 : 14;
        card.column->setContentsMargins(inset, inset, inset, inset);
        card.title->setText(title);
        kit::setTextStyle(card.title, present ? TextStyle::Title2 : TextStyle::Headline, ThemeColor::TextPrimary);
        if (present)
            card.title->setFont(theme::font(TextStyle::Title2, QFont::DemiBold));
        card.count->setText(QString::number(shipped.size()) + QStringLiteral(" shipped"));
        card.subtitle->setText(subtitle);
        card.empty->setText(QStringLiteral("Nothing completed yet."));
        card.empty->setVisible(shipped.isEmpty());
        QList<PrioritisationIssueRow> rows;
        rows.reserve(shipped.size());
        for (const Shipped &one : shipped)
            rows.append(shippedRow(one, present));
        card.list->setRows(std::move(rows));
        card.list->setVisible(!shipped.isEmpty());
        return shipped.isEmpty() ? nullptr : card.list;
    };
    const PrioritisationFigures &figures = m_work.figures;
    m_earlierShippedView = fill(m_earlierCard, figures.dayLabel, figures.earlierShipped, figures.earlierDateText);
    m_todayShippedView = fill(m_todayCard, figures.todayTitle, figures.todayShipped, QStringLiteral("Since midnight"));
}

void PrioritisationPage::showLists(const QString &field, bool hasHistory)
{
    m_triageCount->setText(QString::number(m_triage.size()));
    m_triageButton = !m_triage.isEmpty() && m_in.triage ? m_triageAction : nullptr;
    if (m_triageButton)
        m_triageButton->setToolTip(
            QStringLiteral("Claude suggests the board fields, investment category and whether it suits an agent, for the newest ")
            + QString::number(std::min<qsizetype>(m_triage.size(), triageBatch)) + QStringLiteral("; you pick what to apply"));
    m_triageAction->setVisible(m_triageButton != nullptr);
    m_triageEmpty = m_triage.isEmpty() ? m_triageNothing : nullptr;
    m_triageNothing->setVisible(m_triage.isEmpty());
    if (m_triage.isEmpty())
        m_triageNothing->setText(hasHistory ? QStringLiteral("Nothing to triage: every open issue has a Status.")
                                            : QStringLiteral("Loading issues."));

    RowFormat format;
    format.now = m_in.now();
    // Thousands of rows are given to the views over a few turns of the event loop, those in sight
    // first, so that neither the first showing nor a large change holds the window; a view already
    // showing rows keeps as many, and later rebuilds keep the rows made and remake only those of
    // changed issues.
    const auto rowsFor = [this, &format](ListSide &side, PrioritisationIssueList *view) {
        const qsizetype count = std::max<qsizetype>(view->model()->rowCount(), rowsMadeByRebuild);
        return rowsOf(side, m_in.environment.org, 0, count, format, rowsMadeByRebuild);
    };
    QList<PrioritisationIssueRow> triageRows = rowsFor(m_made.triage, m_triageRows);
    bool more = triageRows.size() < m_made.triage.listed.size();
    m_triageRows->setRows(std::move(triageRows));
    m_triageRows->setVisible(!m_triage.isEmpty());
    m_triageView = m_triage.isEmpty() ? nullptr : m_triageRows;

    m_committedTitle->setText(field);
    m_committedCount->setText(QString::number(m_committed.size()));
    m_committedEmpty = m_committed.isEmpty() ? m_committedNothing : nullptr;
    m_committedNothing->setVisible(m_committed.isEmpty());
    if (m_committed.isEmpty())
        m_committedNothing->setText(QStringLiteral("No open issue has ") + field + QStringLiteral(" set on the board."));
    QList<PrioritisationIssueRow> committedRows = rowsFor(m_made.committed, m_committedRows);
    more = more || committedRows.size() < m_made.committed.listed.size();
    m_committedRows->setRows(std::move(committedRows));
    m_committedRows->setVisible(!m_committed.isEmpty());
    m_committedView = m_committed.isEmpty() ? nullptr : m_committedRows;
    if (more && !m_rowsPending) {
        m_rowsPending = true;
        QTimer::singleShot(0, this, &PrioritisationPage::continueLists);
    }
}

void PrioritisationPage::continueLists()
{
    m_rowsPending = false;
    // A history that changed meanwhile is read again by the rebuild it asked for.
    if (m_listsStale || !board())
        return;
    RowFormat format;
    format.now = m_in.now();
    bool more = false;
    for (auto [view, side] : {std::pair{m_triageRows, &m_made.triage}, std::pair{m_committedRows, &m_made.committed}}) {
        const qsizetype shown = view->model()->rowCount();
        if (shown >= side->listed.size())
            continue;
        QList<PrioritisationIssueRow> rows = rowsOf(*side, m_in.environment.org, shown, rowsMadePerTurn, format, rowsMadePerTurn);
        more = more || shown + rows.size() < side->listed.size();
        view->appendRows(std::move(rows));
    }
    if (more) {
        m_rowsPending = true;
        QTimer::singleShot(0, this, &PrioritisationPage::continueLists);
    }
}

void PrioritisationPage::rebuild()
{
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    const QString org = m_in.environment.org;
    const bool present = presenting();
    const std::optional<qint64> number = board();
    showMode(present, bool(number));
    if (!number) {
        m_rebuilding = false;
        return;
    }

    const OrgConfig &config = m_in.configs.config(org);
    const IssueHistory *history = m_in.issues.history(org);
    PrioritisationInputs inputs;
    inputs.hiddenKeys = m_in.hidden.keys();
    inputs.notes = m_in.notes.notes(org);
    inputs.board = *number;
    inputs.dateField = dateField();
    inputs.now = m_in.now();
    std::optional<QSet<QString>> team = m_in.teamMembers ? m_in.teamMembers() : std::nullopt;
    if (!history || history->issues.size() < workedOutAsideFrom) {
        // A result still to come from a worker is older than this one.
        m_aside.invalidate();
        m_wanted->store(++m_requests, std::memory_order_relaxed);
        m_workingOut = false;
        m_working->hide();
        showWork(prioritisationWork(history, config, std::move(inputs), team), std::nullopt);
    } else {
        // The worker reads copies: the history's records are shared, never copied, until the
        // store changes them.
        m_workingOut = true;
        m_working->show();
        if (!m_shownWork)
            showFirstWorking();
        const quint64 request = ++m_requests;
        m_wanted->store(request, std::memory_order_relaxed);
        m_aside.request(
            this, request,
            [records = *history, settings = OrgConfig(config), asked = std::move(inputs), members = std::move(team),
             made = m_made, org, wanted = m_wanted, request] {
                const auto superseded = [&wanted, request] { return wanted->load(std::memory_order_relaxed) != request; };
                PageWork out;
                if (superseded())
                    return out;
                out.work = prioritisationWork(&records, settings, asked, members);
                if (superseded())
                    return out;
                out.lists = listIssues(out.work, made, asked.now);
                makeAllRows(out.lists, org, asked.now);
                return out;
            },
            [this] {
                m_workingOut = false;
                m_working->hide();
                if (const PageWork *landed = m_aside.value())
                    showWork(landed->work, landed->lists);
            });
    }
    m_rebuilding = false;
}

void PrioritisationPage::showWork(PrioritisationWork work, std::optional<MadeLists> lists)
{
    // Work that lands after the board was unset has nothing to show on.
    if (!board())
        return;
    // Thousands of records and rows: freeing them would hold the window longer than a frame.
    PrioritisationWork previous = std::exchange(m_work, std::move(work));
    m_shownWork = true;
    m_listsStale = false;
    if (m_work.dateChoices != m_dateChoices) {
        m_datePicker->clear();
        m_datePicker->addItems(m_work.dateChoices);
        m_dateChoices = m_work.dateChoices;
    }
    m_datePicker->setCurrentText(m_work.dateField);
    // Into the work's own records, which stay as they are until the next work is shown.
    const PrioritisationWork &shown = m_work;
    m_triage.clear();
    m_triage.reserve(shown.triage.size());
    for (const IssueRecord &record : shown.triage)
        m_triage.append(&record);
    m_triageOnBoard = shown.triageOnBoard;
    m_committed.clear();
    m_committed.reserve(shown.committed.size());
    for (const auto &[record, date] : shown.committed)
        m_committed.append({&record, date});

    // The lists' issues point into the records of the work they were made from, which a worker's
    // lists share with the copy kept here.
    MadeLists previousLists = lists ? std::exchange(m_made, std::move(*lists))
                                    : std::exchange(m_made, listIssues(shown, std::move(m_made), m_in.now()));
    memory::letGoOnWorker(std::move(previous), std::move(previousLists));

    showSummary(presenting());
    showLists(m_work.dateField, m_work.hasHistory);
}

int PrioritisationPage::tilesPerRow(int width, const QList<int> &needed, int spacing)
{
    const int most = needed.isEmpty() ? 0 : *std::max_element(needed.cbegin(), needed.cend());
    const int count = int(needed.size());
    for (const int perRow : {count, (count + 1) / 2, 2}) {
        if (perRow < 1)
            continue;
        if ((width - (perRow - 1) * spacing) / perRow >= most)
            return perRow;
    }
    return std::min(count, 2);
}

void PrioritisationPage::arrangeTiles()
{
    QWidget *content = m_list->parentWidget();
    if (!content || m_tiles.isEmpty())
        return;
    const QMargins margins = m_list->contentsMargins();
    const int width = content->contentsRect().width() - margins.left() - margins.right();
    // What each tile needs for its caption and count on one line, inside its inset and frame.
    QList<int> needed;
    for (const Tile &tile : std::as_const(m_tiles)) {
        const QMargins inset = tile.box->layout()->contentsMargins();
        const int text = std::max(tile.caption->fontMetrics().horizontalAdvance(tile.caption->text()),
                                  tile.value->fontMetrics().horizontalAdvance(tile.value->text()));
        needed.append(text + inset.left() + inset.right() + 2 * tile.box->frameWidth());
    }
    const int perRow = tilesPerRow(width, needed, m_tileRow->horizontalSpacing());
    if (perRow == m_tilesPerRow)
        return;
    m_tilesPerRow = perRow;
    for (const Tile &tile : std::as_const(m_tiles))
        m_tileRow->removeWidget(tile.box);
    for (int column = 0; column < m_tileRow->columnCount(); ++column)
        m_tileRow->setColumnStretch(column, 0);
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tileRow->addWidget(m_tiles.at(i).box, int(i) / perRow, int(i) % perRow);
    for (int column = 0; column < perRow; ++column)
        m_tileRow->setColumnStretch(column, 1);
}

void PrioritisationPage::showFirstWorking()
{
    const QString working = QStringLiteral("Working out\u2026");
    for (const Tile &tile : std::as_const(m_tiles))
        tile.value->setText(QStringLiteral("\u2026"));
    for (ShippedCard *card : {&m_earlierCard, &m_todayCard}) {
        card->count->clear();
        card->list->hide();
        card->empty->setText(working);
        card->empty->show();
    }
    m_earlierShippedView = m_todayShippedView = nullptr;
    m_triageCount->clear();
    m_triageAction->hide();
    m_triageButton = nullptr;
    m_triageRows->hide();
    m_triageView = nullptr;
    m_triageNothing->setText(working);
    m_triageNothing->show();
    m_triageEmpty = m_triageNothing;
    m_committedTitle->setText(dateField());
    m_committedCount->clear();
    m_committedRows->hide();
    m_committedView = nullptr;
    m_committedNothing->setText(working);
    m_committedNothing->show();
    m_committedEmpty = m_committedNothing;
}

// --- Registration -------------------------------------------------------------------------------

namespace {

//! The members of the team the window chose, as the organisation's snapshot knows them.
std::function<std::optional<QSet<QString>>()> teamOf(Shell &shell, const QString &org, QPointer<const TeamChoice> choice)
{
    return [&shell, org, choice]() -> std::optional<QSet<QString>> {
        if (!choice || !choice->id())
            return std::nullopt;
        if (const OrgSnapshot *snapshot = shell.get<OrgStore>().snapshot(org))
            for (const Team &team : snapshot->teams)
                if (team.id == *choice->id())
                    return QSet<QString>(team.members.begin(), team.members.end());
        return std::nullopt;
    };
}

//! Writes a note up in the write-issue sheet: Claude drafts through the runner, the board add
//! goes through the boards' writes. Creating waits for the GitHub write of new issues; until it is
//! given, the sheet drafts but "Create Issue" stays disabled.
RaiseIssue raiseThroughSheet(Shell &shell, const QString &org)
{
    return [&shell, org](const FieldNote &note, QWidget *over, std::function<void(const FieldNote::LinkedIssue &)> created) {
        std::function<QCoro::Task<QString>(QString)> ask;
        if (claude::ClaudeRunner *runner = shell.find<claude::ClaudeRunner>())
            ask = [runner](QString prompt) -> QCoro::Task<QString> {
                claude::RunRequest request;
                request.prompt = std::move(prompt);
                co_return co_await runner->run(std::move(request));
            };
        auto addToBoard = [&shell, org](qint64 board, QString issueId) -> QCoro::Task<> {
            const std::optional<GitHubAPI> api = shell.get<AuthStore>().api();
            if (!api)
                throw AppError(QStringLiteral("not signed in"));
            auto adding = boardwrites::addToOpenBoard(*api, shell.get<ProjectStore>(), org, board, std::move(issueId));
            co_await std::move(adding);
        };
        // Creating needs an account; without one the sheet offers no Create.
        std::function<QCoro::Task<WriteIssueSheet::Made>(QString, QString, QString, QStringList)> create;
        if (shell.get<AuthStore>().api()) {
            create = [&shell](QString repo, QString title, QString body, QStringList labels) -> QCoro::Task<WriteIssueSheet::Made> {
                const std::optional<GitHubAPI> api = shell.get<AuthStore>().api();
                if (!api)
                    throw AppError(QStringLiteral("not signed in"));
                auto creating = github::createIssue(*api, std::move(repo), std::move(title), std::move(body), std::move(labels));
                const github::CreatedIssue made = co_await std::move(creating);
                co_return WriteIssueSheet::Made{made.id, made.number, made.url, made.unknownLabels};
            };
        }
        auto *sheet = new WriteIssueSheet({shell.get<IssueStore>(), shell.get<OrgConfigStore>(), org, note, std::move(created),
                                           std::move(ask), std::move(create), std::move(addToBoard)},
                                          over);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    };
}

} // namespace

void registerFeature(Shell &shell)
{
    FieldNotesStore &store = shell.adopt(std::make_unique<FieldNotesStore>(shell.get<Preferences>()));
    // The footer's "Not saved" names the notes too, wherever the window is.
    if (SyncActivity *activity = shell.find<SyncActivity>())
        QObject::connect(&store, &FieldNotesStore::storageChanged, activity, [activity, &store] {
            activity->setUnsaved(QStringLiteral("Field notes"), store.saveError());
        });
    shell.pages().add({prioritisationPage, [&shell, &store](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           IssueViews *views = shell.find<IssueViews>();
                           std::function<void(const QString &, const QStringList &, QWidget *)> triage;
                           if (views && views->triage)
                               triage = views->triage;
                           return new PrioritisationPage({store, shell.get<IssueStore>(), shell.get<OrgConfigStore>(),
                                                          shell.get<HiddenStore>(), shell.get<Preferences>(),
                                                          shell.find<IssueTextIndex>(), shell.find<IssueTextSync>(),
                                                          environment, triage, raiseThroughSheet(shell, environment.org),
                                                          teamOf(shell, environment.org, environment.team), {},
                                                          shell.find<OrgStore>(), shell.find<AvatarCache>()},
                                                         parent);
                       }});
}

} // namespace fieldnotes
