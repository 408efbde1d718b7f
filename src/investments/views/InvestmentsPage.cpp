/*
 * Shows how an organisation's issues divide among investment categories over a range, with a share
 * bar, category rows, a chart of completed work, the uncategorised rest and an issue list. The
 * range, scope and period controls store their choice in Preferences and call rebuild(), which
 * reads it back from there; store changes reach rebuild() through a ShownRebuild. rebuild() starts
 * a sync if needed, requests the balance from a worker and compares a Shown value with what is on
 * screen. When they differ, build() makes new widgets if the set of sections changed, and fill()
 * writes the figures into them. m_filled links the two and must be dropped whenever the section
 * layout is cleared.
 */
#include "investments/views/InvestmentsPage.h"

#include "investments/InvestmentConfig.h"
#include "issues/IssueWorkflow.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/RecapCadence.h"
#include "org/RepoProject.h"

#include "investments/views/LayoutClearing.h"
#include "investments/views/CategoriseMenu.h"
#include "investments/views/InvestmentIssueList.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueStore.h"
#include "issues/IssueWindowFacts.h"
#include "issues/ItemSelections.h"
#include "org/OrgConfigStore.h"
#include "overview/OverviewTexts.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "shell/Navigation.h"
#include "platform/Preferences.h"
#include "platform/WindowState.h"
#include "shell/TeamChoice.h"
#include "stats/MetricDrill.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/PinnedHeader.h"
#include "ui/PinnedSections.h"
#include "ui/SegmentedPicker.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"
#include "github/GitHubHosts.h"

#include <QComboBox>
#include <QDateEdit>

#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

//! The shares side by side, each as wide as its part of the whole; hovering a piece names it.
class ShareBar final : public QWidget
{
public:
    explicit ShareBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("investmentShareBar"));
        setFixedHeight(16);
    }

    // Painting and tooltips both work from m_shares, so replacing it and asking for a repaint is
    // enough to bring the two up to date.
    void setShares(QList<InvestmentBalance::Share> shares)
    {
        m_shares = std::move(shares);
        // One element for assistive tools: the drawn shares with their counts.
        QStringList parts;
        // Shares without issues are left out of the spoken text: "Features" with 3 issues and
        // "Bugs" with 0 give "Features 3".
        for (const InvestmentBalance::Share &share : m_shares)
            if (!share.issues.isEmpty())
                parts.append(share.name + u' ' + QString::number(share.issues.size()));
        setAccessibleName(parts.join(QStringLiteral(", ")));
        update();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const QPoint at = static_cast<QHelpEvent *>(event)->pos();
            // The pieces are worked out again with the same arguments as in paintEvent(), so the
            // piece found under the pointer is the one drawn there, also after a resize.
            for (const investmentspage::ShareSegment &segment : investmentspage::shareSegments(m_shares, width(), height()))
                if (segment.rect.contains(at)) {
                    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), investmentspage::segmentHelp(segment), this);
                    return true;
                }
            // Between the pieces there is nothing to name: a tooltip left from a neighbouring
            // piece is taken away, and the event counts as handled so that QWidget does not show
            // one of its own.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const investmentspage::ShareSegment &segment : investmentspage::shareSegments(m_shares, width(), height())) {
            // A segment without a palette slot is drawn in the neutral colour, which keeps it
            // apart from the categories that have one.
            painter.setBrush(segment.slot ? chart::paletteColor(*segment.slot) : chart::neutralColor());
            painter.drawRoundedRect(segment.rect, 4, 4);
        }
    }

private:
    QList<InvestmentBalance::Share> m_shares;
};


//! A count list of the uncategorised issues: its title over its first five rows, each 280 points
//! wide with the name at the leading edge and the count at the trailing one.
void fillTally(QWidget *list, const QString &title, const QList<investmentlists::Tally> &tallies)
{
    // The cast relies on build() having given the widget a QVBoxLayout. The layout itself is kept
    // and just emptied, since this runs again at each fill with new tallies.
    auto *column = static_cast<QVBoxLayout *>(list->layout());
    investmentviews::clearLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = kit::label(title, TextStyle::Caption, ThemeColor::TextSecondary, list);
    heading->setObjectName(QStringLiteral("investmentTallyTitle"));
    heading->setFont(theme::font(TextStyle::Caption, QFont::DemiBold));
    column->addWidget(heading);
    // mid() copes with shorter lists: two tallies give two rows, and none leaves the title alone.
    for (const investmentlists::Tally &tally : tallies.mid(0, 5)) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("investmentTallyRow"));
        row->setFixedWidth(280);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *name = kit::label(tally.name, TextStyle::Body, ThemeColor::TextPrimary, row);
        name->setObjectName(QStringLiteral("investmentTallyName"));
        line->addWidget(name);
        line->addStretch(1);
        line->addSpacing(8);
        auto *count = kit::label(QString::number(tally.count), TextStyle::Body, ThemeColor::TextSecondary, row);
        count->setObjectName(QStringLiteral("investmentTallyCount"));
        // Digits of one width, so the counts line up down the list.
        count->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Body)));
        line->addWidget(count);
        column->addWidget(row);
    }
}

// The names of the stored choices. Those for scope, range, days and period go through key(), which
// makes them the window's own.
const QString scopeKey = QStringLiteral("investmentScope");
const QString rangeKey = QStringLiteral("investmentRange");
const QString fromKey = QStringLiteral("investmentFrom");
const QString toKey = QStringLiteral("investmentTo");
const QString periodKey = QStringLiteral("investmentPeriod");
// Read and written as it stands, without key(), so the choice between counts and shares is common
// to the windows.
const QString chartValuesKey = QStringLiteral("investmentChartValues");

} // namespace

// The order matters: the controls are made, filled from the stored choices and only then
// connected, so that showing a stored choice does not store it again or rebuild. The closing
// rebuild() needs the body, the pinned sections and m_soon to exist.
InvestmentsPage::InvestmentsPage(IssueStore &issues, OrgConfigStore &configs, Preferences &preferences, AvatarCache &avatars,
                                 PageEnvironment environment, std::function<std::optional<Team>()> team, QWidget *parent)
    : QWidget(parent), m_issues(issues), m_configs(configs), m_preferences(preferences), m_environment(std::move(environment)),
      m_team(std::move(team)), m_avatars(avatars), m_computeBalance(&InvestmentBalance::compute),
      m_balance(lcUi(), QStringLiteral("working out the investment balance"))
{
    setObjectName(QStringLiteral("investmentsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(14, 8, 14, 8);
    bar->setSpacing(8);
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("investmentRange"));
    // Its title is not shown beside it; readers of the screen still hear it.
    m_range->setAccessibleName(QStringLiteral("Range"));
    // The entries stand in the order of investmentrange::all, and the handler below turns an index
    // back into a range by position in that same list. The scope labels work the same way.
    for (const InvestmentRange range : investmentrange::all)
        m_range->addItem(investmentrange::text(range));
    m_scope = new SegmentedPicker(QStringLiteral("Show"), this);
    m_scope->setObjectName(QStringLiteral("investmentScope"));
    m_scope->setToolTip(QStringLiteral("Issues completed in the range, in progress or in the backlog at its end, or all of them"));
    QStringList scopes;
    for (const InvestmentBalance::Scope scope : investmentscope::all)
        scopes.append(investmentscope::text(scope));
    m_scope->setLabels(scopes);
    m_period = new SegmentedPicker(QStringLiteral("Per"), this);
    m_period->setObjectName(QStringLiteral("investmentPeriod"));
    // A custom range's days, shown only while the range is Custom; the end is never after today.
    const auto datePicker = [this](const QString &name, const QString &title) {
        auto *picker = new QDateEdit(this);
        picker->setObjectName(name);
        picker->setAccessibleName(title);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return picker;
    };
    m_from = datePicker(QStringLiteral("investmentFrom"), QStringLiteral("From"));
    m_toText = kit::label(QStringLiteral("to"), TextStyle::Body, ThemeColor::TextSecondary, this);
    m_to = datePicker(QStringLiteral("investmentTo"), QStringLiteral("To"));
    // Small controls in the callout font.
    for (QWidget *control : std::initializer_list<QWidget *>{m_scope, m_range, m_period})
        control->setFont(theme::font(TextStyle::Callout));
    bar->addWidget(m_scope);
    bar->addWidget(m_range);
    bar->addWidget(m_from);
    bar->addWidget(m_toText);
    bar->addWidget(m_to);
    bar->addWidget(m_period);
    bar->addStretch(1);
    auto *spinner = new Spinner(16, this);
    m_updating = new QWidget(this);
    auto *updating = new QHBoxLayout(m_updating);
    updating->setContentsMargins(0, 0, 0, 0);
    updating->setSpacing(6);
    updating->addWidget(spinner);
    updating->addWidget(kit::label(QStringLiteral("Updating"), TextStyle::Callout, ThemeColor::TextSecondary, m_updating));
    bar->addWidget(m_updating);
    column->addLayout(bar);
    column->addWidget(kit::divider(Qt::Horizontal, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_body = new QWidget(scroll);
    // Sections follow each other without space; each header runs the full width and stays at
    // the top while its section scrolls under it.
    m_sections = new QVBoxLayout(m_body);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);
    scroll->setWidget(m_body);
    m_pinned = new PinnedSections(scroll);
    column->addWidget(scroll, 1);

    // First appearance: the window's stored choices, or completed work of the last 90 days by week.
    if (!WindowState(m_environment.windowId, m_preferences).contains(fromKey)) {
        // The range is kept as seconds since the epoch: 90 days of 86400 seconds are the 7776000
        // taken off here. The stored start is the marker for later appearances, so these lines run
        // once per window state.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        setStored(fromKey, QString::number(now - 7776000));
        setStored(toKey, QString::number(now));
    }
    m_range->setCurrentIndex(int(investmentrange::all.indexOf(rangePreset())));
    m_scope->setCurrentIndex(int(investmentscope::all.indexOf(scope())));
    // Offers the periods the stored range allows and selects the stored one. m_periods has to
    // match the labels, as the picker reports a position in it. If the stored period is not among
    // them, indexOf() gives -1 and the first label is selected.
    const auto fillPeriods = [this] {
        m_periods = investmentspage::allowedPeriods(rangePreset());
        QStringList labels;
        for (const Granularity g : std::as_const(m_periods))
            labels.append(granularity::rawValue(g));
        m_period->setLabels(labels);
        m_period->setCurrentIndex(std::max(0, int(m_periods.indexOf(period()))));
    };
    fillPeriods();
    // The limit is set before the dates, so a stored end later than today is pulled back to today
    // by the date edit.
    m_to->setMaximumDate(QDateTime::currentDateTimeUtc().toTimeZone(IsoCalendar::shared().zone).date());
    m_from->setDate(storedDate(fromKey));
    m_to->setDate(storedDate(toKey));
    // A period picked on the chart stays through a moved custom day, as through another scope: one
    // the new range no longer has simply selects no completed work.
    const auto storeDate = [this](const QString &name, const QDate &date) {
        // A day is stored as the second at which it begins in the calendar's zone, and
        // storedDate() converts back in that zone. With two different zones the day could shift by
        // one on its way through the preferences.
        setStored(name, QString::number(date.startOfDay(IsoCalendar::shared().zone).toSecsSinceEpoch()));
        rebuild();
    };
    connect(m_from, &QDateEdit::dateChanged, this, [storeDate](const QDate &date) { storeDate(fromKey, date); });
    connect(m_to, &QDateEdit::dateChanged, this, [storeDate](const QDate &date) { storeDate(toKey, date); });
    connect(m_range, &QComboBox::currentIndexChanged, this, [this, fillPeriods](int index) {
        // An index outside the list, such as the -1 of a combo box without a selection, falls back
        // to the last 90 days.
        const InvestmentRange chosen = investmentrange::all.value(index, InvestmentRange::Last90);
        setStored(rangeKey, investmentrange::text(chosen));
        // The period is fitted to the new range before fillPeriods() runs, because that function
        // reads both the range and the period back from the preferences.
        setStored(periodKey, granularity::rawValue(investmentspage::fitPeriod(chosen, period())));
        // A bucket is the start of a period in the old range and might match nothing in the new
        // one, so a picked period is let go here.
        m_selectedBucket.reset();
        fillPeriods();
        rebuild();
    });
    connect(m_scope, &SegmentedPicker::chosen, this, [this](int index) {
        // The selected bucket is kept: it plays no part in the Whole Range button while the scope
        // has no completed work, and it is there again on the way back.
        setStored(scopeKey, investmentscope::text(investmentscope::all.value(index, InvestmentBalance::Scope::Completed)));
        rebuild();
    });
    connect(m_period, &SegmentedPicker::chosen, this, [this](int index) {
        if (index < 0 || index >= m_periods.size())
            return;
        setStored(periodKey, granularity::rawValue(m_periods.at(index)));
        // Buckets of another length begin at other moments, so a selected week would not stand for
        // a month, for example.
        m_selectedBucket.reset();
        rebuild();
    });
    // The stores' changes come in bursts and often while another page is in front.
    auto *soon = m_soon = new ShownRebuild(this, [this] { rebuild(); });
    connect(&m_issues, &IssueStore::historyChanged, this, [this, soon](const QString &login) {
        if (login == m_environment.org)
            soon->request();
    });
    // This signal names no organisation, so another one's sync also leads to a rebuild; the
    // comparison of Shown values ends it before a widget is touched.
    connect(&m_issues, &IssueStore::syncingChanged, soon, &ShownRebuild::request);
    connect(&m_issues, &IssueStore::earliestChanged, this, [this, soon](const QString &login) {
        if (login == m_environment.org)
            soon->request();
    });
    m_configs.follow<GoalSettings, RecapSettings, ScorecardSettings, RepoProjectSettings,
        IssueWorkflowSettings, InvestmentSettings>(this, [this, soon](const QString &org) {
        // A change reported without an organisation counts for this page as well.
        if (org.isEmpty() || org == m_environment.org)
            soon->request();
    });
    if (m_environment.team)
        connect(m_environment.team, &TeamChoice::changed, soon, &ShownRebuild::request);
    // The first drawing. Snapshot, prompt and triage opener are set after construction, so nothing
    // on this path may count on them.
    rebuild();
}

// With a window id the name becomes that window's own key, so two windows can show different
// ranges; without one the plain name is used.
QString InvestmentsPage::key(const QString &name) const
{
    return m_environment.windowId.isEmpty() ? name : WindowState::storedKey(m_environment.windowId, name);
}

void InvestmentsPage::setStored(const QString &name, const QString &value)
{
    m_preferences.setValue(key(name), value);
}

InvestmentBalance::Scope InvestmentsPage::scope() const
{
    // A missing text, or one that names no scope, gives completed work, the default of a new
    // window.
    return investmentscope::fromText(m_preferences.value(key(scopeKey)).toString()).value_or(InvestmentBalance::Scope::Completed);
}

InvestmentRange InvestmentsPage::rangePreset() const
{
    return investmentrange::fromText(m_preferences.value(key(rangeKey)).toString()).value_or(InvestmentRange::Last90);
}

Granularity InvestmentsPage::period() const
{
    const Granularity stored = granularity::fromRawValue(m_preferences.value(key(periodKey)).toString()).value_or(Granularity::Week);
    // A stored day is read as a week, as is a missing or unknown value, so callers do not receive
    // Granularity::Day from here. The stored text itself stays as it is.
    return stored == Granularity::Day ? Granularity::Week : stored;
}

QDate InvestmentsPage::storedDate(const QString &name) const
{
    // The seconds were stored as text; a double holds present-day epoch seconds exactly, so
    // nothing is lost on the way. A missing value reads as 0 and gives the day of the epoch in the
    // calendar's zone.
    return QDateTime::fromSecsSinceEpoch(qint64(m_preferences.value(key(name)).toDouble()), IsoCalendar::shared().zone).date();
}

InvestmentBalance::Range InvestmentsPage::range() const
{
    // The stored days and the oldest known issue date are handed over whatever the preset is, and
    // interval() works out the range from them. The result can therefore change when the store
    // learns of an older issue, which is why earliestChanged leads to a rebuild.
    return investmentrange::interval(rangePreset(), storedDate(fromKey), storedDate(toKey),
                                     m_issues.earliestIssueDate(m_environment.org), QDateTime::currentDateTimeUtc());
}

void InvestmentsPage::showControls()
{
    const bool custom = rangePreset() == InvestmentRange::Custom;
    m_from->setVisible(custom);
    m_toText->setVisible(custom);
    m_to->setVisible(custom);
    if (custom) {
        // The day moves on while the page stays open.
        const QSignalBlocker blocker(m_to);
        // If the new limit moved the selected day, dateChanged would store it and call rebuild(),
        // which is what is running now; the blocker prevents that.
        m_to->setMaximumDate(QDateTime::currentDateTimeUtc().toTimeZone(IsoCalendar::shared().zone).date());
    }
    // The period divides completed work on the chart, so the picker goes with scopes that have
    // none.
    m_period->setVisible(investmentscope::includesCompleted(scope()));
}

// Opens the issue list of one share, or closes it when no key is given. The key is just remembered
// here; rebuild() decides whether the share is there to be listed.
void InvestmentsPage::showShare(const std::optional<InvestmentBalance::Key> &key)
{
    m_shown = key;
    rebuild();
}

void InvestmentsPage::setBalanceFunction(investmentspage::BalanceFunction compute)
{
    m_computeBalance = std::move(compute);
    // The function is not part of the key a balance is kept under, so without this the balance of
    // the former function would pass for current.
    m_balance.invalidate();
    rebuild();
}

void InvestmentsPage::startTriage(const InvestmentBalance::Share &share)
{
    // Without an opener the button does nothing. The issues are put in order first, the same order
    // as in the list below the header.
    if (m_openTriage)
        m_openTriage(investmentlists::ordered(share.issues));
}

void InvestmentsPage::syncIssues()
{
    const InvestmentBalance::Range shownRange = range();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // rebuild() calls this each time, and a sync makes the store report changes that lead to
    // another rebuild. The key breaks that circle: the same organisation and range give the same
    // text, and the method returns.
    const QString syncKey = investmentspage::syncKey(m_environment.org, shownRange, now);
    if (m_environment.org.isEmpty() || syncKey == m_syncedKey)
        return;
    // Set before the sync starts, so that a rebuild caused by its very first signal already finds
    // the request noted.
    m_syncedKey = syncKey;
    async::detach(m_issues.sync(m_environment.org, investmentspage::syncDays(shownRange, now), false), lcStorage(),
                  QStringLiteral("syncing issues for the investments page"));
    // The whole history can be measured only once the oldest issue's date is known. Until then it
    // is asked for alongside the sync; its arrival is heard through earliestChanged, and range()
    // then takes the date in.
    if (rangePreset() == InvestmentRange::AllTime && !m_issues.earliestIssueDate(m_environment.org))
        async::detach(m_issues.fetchEarliestIssueDate(m_environment.org), lcStorage(),
                      QStringLiteral("finding the oldest issue for the investments page"));
}

//! The widgets the page's sections were made with, which a new balance with the same sections is
//! filled into.
struct InvestmentsPage::Filled
{
    // The sections these widgets were made for; rebuild() compares them with the ones needed now.
    // The widgets belong to m_body and the pointers do not own them. Those of a section that was
    // not made stay null, and fill() tests one per section, such as chart, reason and list.
    Sections sections;
    kit::Label *summary = nullptr;
    kit::Label *categorised = nullptr;
    ShareBar *bar = nullptr;
    kit::Label *offTarget = nullptr;
    QList<InvestmentsPageShareRow *> rows;
    kit::Label *chartTitle = nullptr;
    SegmentedPicker *chartValues = nullptr;
    ChartView *chart = nullptr;
    kit::Label *caption = nullptr;
    QLabel *reason = nullptr;
    QWidget *byRepository = nullptr;
    QWidget *byLabel = nullptr;
    QPushButton *showUncategorised = nullptr;
    kit::Label *listTitle = nullptr;
    kit::Label *listCount = nullptr;
    QPushButton *assignShown = nullptr;
    InvestmentIssueList *list = nullptr;
    // What the buttons and the chart act on, of the balance filled in last.
    InvestmentBalance::Share uncategorised;
    // Copies, because the shares they come from are a local list of rebuild() and are gone by the
    // time a button is clicked.
    InvestmentBalance::Share listed;
    bool showing = false;
    Granularity period = Granularity::Week;
    bool asShare = false;
};

// Defined here and not in the header because the unique pointer to Filled needs the complete type
// in order to delete it.
InvestmentsPage::~InvestmentsPage() = default;

void InvestmentsPage::showNotice(const QString &text, bool fetching)
{
    m_hoveredBucket.reset();
    m_pinned->clear();
    investmentviews::clearLayout(m_sections);
    // Its pointers refer to widgets that were just cleared away. Being null, it also makes the
    // next balance go through build() instead of being filled into a page that is not there.
    m_filled.reset();
    ++m_builds;
    QVBoxLayout *section = addSection(nullptr);
    auto *label = kit::label(text, TextStyle::Body, ThemeColor::TextSecondary, m_body);
    label->setObjectName(QStringLiteral("investmentNotice"));
    if (fetching) {
        // The issues are on their way: a small spinner, 8 points before the line.
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Spinner(16, m_body));
        row->addWidget(label, 1);
        section->addLayout(row);
    } else {
        section->addWidget(label);
    }
    m_sections->addStretch(1);
}

// Brings the page in line with the stored choices and the stores. It ends in one of three states:
// a notice that issues are being fetched, a notice that the balance is being worked out, or the
// balance itself. Since it may be called at any change, each path first compares what it would
// show with m_shownState and leaves the widgets alone when they are equal.
void InvestmentsPage::rebuild()
{
    showControls();
    syncIssues();
    const bool syncing = m_issues.syncing().contains(m_environment.org);
    m_updating->setVisible(syncing);
    const InvestmentBalance::Range shownRange = range();
    const IssueHistory *history = m_issues.history(m_environment.org);
    Shown shown;
    // A history that is too short holds the page back only during a sync. With issues from 1 March
    // and a range from 1 February the notice shows while syncing; once the sync has ended, the
    // balance of what is there is shown.
    if (!history || (history->coveredFrom > shownRange.start && syncing)) {
        shown.notice = QStringLiteral("Fetching issues back to ")
            + issuewindow::abbreviatedDate(shownRange.start, IsoCalendar::shared().zone, QLocale()) + u'.';
        // A store's change of another organisation, or one that leaves this one fetching, shows
        // nothing new.
        if (m_shownState != shown) {
            m_shownState = shown;
            showNotice(shown.notice, true);
        }
        return;
    }
    // What the balance depends on. An input that is missing from this key would leave an old
    // balance in place after that input had changed.
    const investmentspage::BalanceKey asked{m_issues.revision(m_environment.org), m_configs.config(m_environment.org),
                                    m_team ? m_team() : std::nullopt, shownRange, period()};
    // Longer than a frame on a large history: worked out on a worker from copies (the history shares
    // its records), while the last balance, or the line below, stays shown.
    m_balance.request(
        this, asked,
        [compute = m_computeBalance, history = *history, key = asked] {
            // Runs on the worker and uses just the captured copies, not the page. The team pointer
            // refers to the key inside this lambda and so stays valid for the length of the call.
            return compute(history, key.settings, key.team ? &*key.team : nullptr, key.range, key.period,
                           QDateTime::currentDateTimeUtc());
        },
        [this] {
            // The count stands for the identity of the balance in Shown, so a new result is
            // noticed without comparing two balances. It has to grow before rebuild(), or the
            // state would look unchanged and the result would not be drawn.
            ++m_arrivals;
            rebuild();
        });
    // Empty until a first result has arrived. Later on, an earlier balance is found here while the
    // next one is worked out, and the page goes on showing it.
    if (!m_balance.value()) {
        shown.state = Shown::State::Working;
        if (m_shownState != shown) {
            m_shownState = shown;
            showNotice(QStringLiteral("Working out the balance\u2026"));
        }
        return;
    }
    const InvestmentBalance &balance = *m_balance.value();
    shown.state = Shown::State::Balance;
    shown.balance = m_arrivals;
    shown.scope = scope();
    shown.bucket = m_selectedBucket;
    shown.list = m_shown;
    shown.asShare = m_preferences.value(chartValuesKey).toString() == QLatin1String("Share");
    shown.period = period();
    // The summary and the chart caption are written for the current time, so a rebuild on the next
    // day fills them again even when the balance is the same.
    shown.day = QDateTime::currentDateTimeUtc().toTimeZone(IsoCalendar::shared().zone).date();
    // Targets and the note about them come from these settings and not from the balance, so a
    // changed target can show before a new balance has arrived.
    shown.investments = investments::effectiveConfig(m_configs.config(m_environment.org).get<InvestmentSettings>().investments);
    // A change heard that leaves everything shown as it is (a sync of another organisation, a
    // sync that ends with the same issues) costs nothing more.
    if (m_shownState == shown)
        return;
    m_shownState = shown;

    // With a period selected on the chart, the shares, and thus the bar, the rows and the lists,
    // cover that period rather than the whole range.
    const QList<InvestmentBalance::Share> shares = balance.shares(shown.scope, m_selectedBucket);
    qsizetype total = 0;
    for (const InvestmentBalance::Share &share : shares)
        total += share.issues.size();
    // From here the shape of the page is decided: which blocks it has, not what they say. A block
    // whose presence depends on the data needs its part in Sections, or build() would not run when
    // it should come or go.
    Sections sections;
    sections.aim = investmentspage::asksForMore(total, investmentspage::categorisedFraction(shares));
    sections.wholeRange = investmentscope::includesCompleted(shown.scope) && m_selectedBucket;
    sections.offTarget = !investmentspage::offTarget(shares, total, shown.investments).isEmpty();
    // fill() passes over an empty uncategorised share in the same way and hands the rest to the
    // rows by position, so the two conditions must stay alike.
    for (const InvestmentBalance::Share &share : shares)
        if (!share.key.isUncategorised() || !share.issues.isEmpty())
            sections.rows.append(share.key);
    sections.chart = investmentscope::includesCompleted(shown.scope);
    // Here and in fill() the uncategorised share is taken to be the last one of the list.
    sections.uncategorised = !shares.isEmpty() && !shares.last().issues.isEmpty();
    sections.byLabel = sections.uncategorised && !investmentlists::byLabel(shares.last().issues).isEmpty();
    // A category without issues can stay open with an empty list, while the uncategorised list
    // closes when its last issue is gone. m_shown is left as it is, so that list opens again if
    // such issues return.
    if (m_shown)
        for (const InvestmentBalance::Share &share : shares)
            if (share.key == *m_shown && !(share.key.isUncategorised() && share.issues.isEmpty()))
                sections.list = share.key;
    // A new chart starts with the pointer nowhere over it.
    m_hoveredBucket.reset();
    // As long as the blocks are the same, the widgets stay and receive new figures, so a sync that
    // adds an issue does not tear down the page under the reader. After a notice m_filled is null
    // and the page is made anew.
    if (!m_filled || m_filled->sections != sections)
        build(sections);
    else
        ++m_fills;
    fill(balance, shares, shown.investments);
}

// Makes the widgets of the given sections, mostly without text, and notes them in a new m_filled.
// The figures follow in fill(), which must run straight after. Handlers connected here outlive
// later fills, so they read m_filled or m_balance when they are called instead of keeping values
// from now.
void InvestmentsPage::build(const Sections &sections)
{
    ++m_builds;
    // The pinned headers stand in the layout that is emptied next, so they are given up first.
    m_pinned->clear();
    investmentviews::clearLayout(m_sections);
    m_filled = std::make_unique<Filled>();
    Filled &filled = *m_filled;
    filled.sections = sections;

    QVBoxLayout *section = addSection(nullptr);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    filled.summary = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, m_body);
    filled.summary->setFont(theme::font(TextStyle::Callout, QFont::Medium));
    filled.summary->setObjectName(QStringLiteral("investmentSummary"));
    line->addWidget(filled.summary);
    filled.categorised = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, m_body);
    filled.categorised->setObjectName(QStringLiteral("investmentCategorised"));
    line->addWidget(filled.categorised);
    if (sections.aim) {
        auto *aim = kit::label(QStringLiteral("\u00b7 aim for 80% or more"), TextStyle::Callout, ThemeColor::TextSecondary, m_body);
        aim->setObjectName(QStringLiteral("investmentAim"));
        line->addWidget(aim);
    }
    line->addStretch(1);
    if (sections.wholeRange) {
        auto *whole = new QPushButton(QStringLiteral("Whole Range"), m_body);
        whole->setObjectName(QStringLiteral("investmentWholeRange"));
        // A small control, as the bar's pickers are.
        whole->setFont(theme::font(TextStyle::Callout));
        connect(whole, &QPushButton::clicked, this, [this] {
            m_selectedBucket.reset();
            // The rebuild can clear away the very button that was clicked. Queued, it runs after
            // the click has been dealt with; the chart, the picker and the list's close button do
            // the same.
            QMetaObject::invokeMethod(this, &InvestmentsPage::rebuild, Qt::QueuedConnection);
        });
        line->addWidget(whole);
    }
    section->addLayout(line);
    filled.bar = new ShareBar(m_body);
    section->addWidget(filled.bar);

    if (sections.offTarget) {
        auto *note = new QHBoxLayout;
        note->setSpacing(6);
        note->addWidget(new kit::SymbolView(QStringLiteral("scope"), theme::color(ThemeColor::Orange),
                                            theme::textSize(TextStyle::Callout), m_body));
        filled.offTarget = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, m_body);
        filled.offTarget->setObjectName(QStringLiteral("investmentOffTarget"));
        note->addWidget(filled.offTarget);
        note->addStretch(1);
        section->addLayout(note);
    }

    // Every category, with or without issues; the uncategorised share only when it has some.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const InvestmentBalance::Key &rowKey : sections.rows) {
        auto *row = new InvestmentsPageShareRow({}, m_body);
        // A click on the open category closes its list, and one on another category moves the list
        // there. The key is captured by value because `sections` is gone by then.
        connect(row, &QPushButton::clicked, this, [this, rowKey] { showShare(m_shown == rowKey ? std::nullopt : std::optional(rowKey)); });
        rows->addWidget(row);
        rows->addWidget(kit::divider(Qt::Horizontal, m_body));
        filled.rows.append(row);
    }
    section->addLayout(rows);

    if (sections.chart) {
        auto *headerRow = new QWidget(m_body);
        auto *header = new QHBoxLayout(headerRow);
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(12);
        filled.chartTitle = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, m_body);
        filled.chartTitle->setObjectName(QStringLiteral("investmentChartTitle"));
        // A label keeps its own font: set the header's weight on it, not only on the row.
        filled.chartTitle->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
        header->addWidget(filled.chartTitle);
        header->addStretch(1);
        filled.chartValues = new SegmentedPicker(QStringLiteral("Show"), m_body);
        filled.chartValues->setObjectName(QStringLiteral("investmentChartValues"));
        filled.chartValues->setToolTip(QStringLiteral("Issues per category, or each category's share of the period"));
        filled.chartValues->setFont(theme::font(TextStyle::Body));
        filled.chartValues->setLabels({investmentspage::text(investmentspage::ChartValues::Count),
                                       investmentspage::text(investmentspage::ChartValues::Share)});
        connect(filled.chartValues, &SegmentedPicker::chosen, this, [this](int index) {
            // "Share" is the one text rebuild() and fill() look for; anything else, also a missing
            // value, means counts.
            m_preferences.setValue(chartValuesKey, index == 1 ? QStringLiteral("Share") : QStringLiteral("Count"));
            QMetaObject::invokeMethod(this, &InvestmentsPage::rebuild, Qt::QueuedConnection);
        });
        header->addWidget(filled.chartValues);
        section = addSection(headerRow);
        auto *view = filled.chart = new ChartView(m_body);
        view->setObjectName(QStringLiteral("investmentChart"));
        view->setMinimumHeight(220);
        auto *caption = filled.caption = kit::label(QString(), TextStyle::Callout, ThemeColor::TextTertiary, m_body);
        caption->setObjectName(QStringLiteral("investmentChartCaption"));
        // Its figures change in place as the pointer moves: digits of one width keep them still.
        caption->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Callout)));
        // Hovering redraws the chart and its caption only, not the page.
        view->setPointerHandler([this, view, caption](std::optional<double> at) {
            const InvestmentBalance *balance = m_balance.value();
            // The balance can be invalidated and m_filled dropped while the chart is still on
            // screen, so both are checked at each move.
            if (!balance || !m_filled)
                return;
            const std::optional<QDateTime> hovered = investmentspage::periodAt(balance->buckets, at);
            // Moves within one period end here, so the chart is redrawn when the pointer crosses
            // into another period and not for each pixel.
            if (hovered == m_hoveredBucket)
                return;
            m_hoveredBucket = hovered;
            // The period under the pointer goes before the selected one; when the pointer leaves,
            // the selection is highlighted again. The hover changes the chart and caption, while
            // the shares above keep to the selection.
            const std::optional<QDateTime> shown = m_hoveredBucket ? m_hoveredBucket : m_selectedBucket;
            view->setChart(investmentspage::completedChart(*balance, m_filled->period, m_filled->asShare, shown));
            caption->setText(investmentspage::chartCaption(*balance, m_filled->period, m_filled->asShare, shown,
                                                           QDateTime::currentDateTimeUtc()));
            kit::setTextColor(caption, shown ? ThemeColor::TextSecondary : ThemeColor::TextTertiary);
        });
        view->setClickHandler([this](std::optional<double> at) {
            const InvestmentBalance *balance = m_balance.value();
            if (!balance)
                return;
            // Click and selection are combined by afterClick(), and the new selection is part of
            // Shown, so the queued rebuild works out the shares for it.
            m_selectedBucket = investmentspage::afterClick(m_selectedBucket, investmentspage::periodAt(balance->buckets, at));
            QMetaObject::invokeMethod(this, &InvestmentsPage::rebuild, Qt::QueuedConnection);
        });
        // The line stands 8 points under the chart, closer than the section's blocks.
        auto *chartAndLine = new QVBoxLayout;
        chartAndLine->setSpacing(8);
        chartAndLine->addWidget(view);
        chartAndLine->addWidget(caption);
        section->addLayout(chartAndLine);
    }

    // What no category claims: where it comes from, and its list.
    if (sections.uncategorised) {
        section = addSection(kit::label(QStringLiteral("Uncategorised"), TextStyle::Title3, ThemeColor::TextPrimary, m_body));
        section->setSpacing(14);
        filled.reason = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_body);
        filled.reason->setObjectName(QStringLiteral("investmentUncategorisedReason"));
        filled.reason->setWordWrap(true);
        section->addWidget(filled.reason);
        auto *tallies = new QHBoxLayout;
        tallies->setSpacing(40);
        filled.byRepository = new QWidget(m_body);
        filled.byRepository->setObjectName(QStringLiteral("investmentByRepository"));
        // Installed here for fillTally(), which expects to find a vertical layout on the widget.
        new QVBoxLayout(filled.byRepository);
        tallies->addWidget(filled.byRepository, 0, Qt::AlignTop);
        if (sections.byLabel) {
            filled.byLabel = new QWidget(m_body);
            filled.byLabel->setObjectName(QStringLiteral("investmentByLabel"));
            new QVBoxLayout(filled.byLabel);
            tallies->addWidget(filled.byLabel, 0, Qt::AlignTop);
        }
        tallies->addStretch(1);
        section->addLayout(tallies);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *assign = new QPushButton(QStringLiteral("Assign to Categories"), m_body);
        assign->setObjectName(QStringLiteral("investmentAssignUncategorised"));
        assign->setToolTip(QStringLiteral("Go through them one at a time and choose each one's category"));
        kit::prominent(assign);
        connect(assign, &QPushButton::clicked, this, [this] {
            // Takes the share of the latest fill, so the queue has the issues now on the page and
            // not those from when the button was made.
            if (m_filled)
                startTriage(m_filled->uncategorised);
        });
        buttons->addWidget(assign);
        filled.showUncategorised = new QPushButton(m_body);
        filled.showUncategorised->setObjectName(QStringLiteral("investmentShowUncategorised"));
        connect(filled.showUncategorised, &QPushButton::clicked, this, [this] {
            // Whether to open or close is settled at the click, from what the button said then;
            // just the change itself waits in the event queue.
            const std::optional<InvestmentBalance::Key> key
                = m_filled && m_filled->showing ? std::nullopt : std::optional(InvestmentBalance::Key::uncategorised());
            QMetaObject::invokeMethod(this, [this, key] { showShare(key); }, Qt::QueuedConnection);
        });
        buttons->addWidget(filled.showUncategorised);
        buttons->addStretch(1);
        section->addLayout(buttons);
    }

    if (sections.list) {
        auto *headerRow = new QWidget(m_body);
        auto *header = new QHBoxLayout(headerRow);
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(12);
        filled.listTitle = kit::label(QString(), TextStyle::Title3, ThemeColor::TextPrimary, m_body);
        filled.listTitle->setObjectName(QStringLiteral("investmentListTitle"));
        filled.listTitle->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
        header->addWidget(filled.listTitle);
        // The count beside the title, plain and secondary.
        filled.listCount = kit::label(QString(), TextStyle::Title3, ThemeColor::TextSecondary, m_body);
        filled.listCount->setObjectName(QStringLiteral("investmentListCount"));
        filled.listCount->setFont(theme::font(TextStyle::Title3, QFont::Normal));
        header->addWidget(filled.listCount);
        header->addStretch(1);
        filled.assignShown = new QPushButton(QStringLiteral("Assign to Categories"), m_body);
        filled.assignShown->setObjectName(QStringLiteral("investmentAssignShown"));
        filled.assignShown->setFont(theme::font(TextStyle::Body)); // not the header's title font
        connect(filled.assignShown, &QPushButton::clicked, this, [this] {
            if (m_filled)
                startTriage(m_filled->listed);
        });
        header->addWidget(filled.assignShown);
        auto *close = new QToolButton(m_body);
        close->setObjectName(QStringLiteral("investmentCloseList"));
        close->setIcon(Symbols::icon(QStringLiteral("xmark"), theme::color(ThemeColor::TextSecondary)));
        close->setAutoRaise(true);
        close->setAccessibleName(QStringLiteral("Close"));
        close->setToolTip(QStringLiteral("Close the list"));
        connect(close, &QToolButton::clicked, this, [this] {
            QMetaObject::invokeMethod(this, [this] { showShare(std::nullopt); }, Qt::QueuedConnection);
        });
        header->addWidget(close);
        // The list straight under the header. One view over the share's issues, however many:
        // its rows are painted as they come into sight instead of a button made for each.
        section = addSection(headerRow, 0);
        section->setSpacing(0);
        // Activating a row tries the window's own navigation first, then opening elsewhere in a
        // separate window, and does nothing where neither is given.
        filled.list = new InvestmentIssueList(
            m_avatars,
            [this](const IssueReference &reference) {
                // Onto the page stack around the page; without one, in the issue's own window.
                if (m_environment.navigate)
                    m_environment.navigate(IssueReferenceSelection{reference});
                else if (m_environment.openElsewhere && m_environment.openElsewhere->open)
                    m_environment.openElsewhere->open(IssueReferenceSelection{reference}, OpenPlacement::Window);
            },
            [this](QMenu &menu, const IssueReference &reference) {
                if (m_environment.addOpenElsewhere)
                    m_environment.addOpenElsewhere(menu, IssueReferenceSelection{reference});
                // The prompt is read when the menu opens, so one that was set after the list was
                // made is still used.
                categorisemenu::add(menu, m_configs, m_issues, m_prompt, m_environment.org, reference.id);
                if (reference.url.isValid())
                    menu.addAction(QStringLiteral("Open on GitHub"), this, [url = reference.url] { desktop::openUrl(url); });
            },
            m_body);
        section->addWidget(filled.list);
    }
    // Takes up the height that is left, so that a short page keeps its sections together at the
    // top.
    m_sections->addStretch(1);
}

// Writes a balance into the widgets of the last build(). The shares must be the ones the sections
// were derived from, since rows are matched by position and the uncategorised texts use the last
// share.
void InvestmentsPage::fill(const InvestmentBalance &balance, const QList<InvestmentBalance::Share> &shares,
                           const InvestmentConfig &investments)
{
    Filled &filled = *m_filled;
    const InvestmentBalance::Scope shownScope = scope();
    qsizetype total = 0;
    for (const InvestmentBalance::Share &share : shares)
        total += share.issues.size();
    const double categorised = investmentspage::categorisedFraction(shares);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    filled.summary->setText(investmentspage::summaryText(total, balance, shownScope, m_selectedBucket, period(), now));
    filled.categorised->setText(investmentspage::categorisedText(categorised));
    filled.bar->setShares(shares);
    if (filled.offTarget)
        filled.offTarget->setText(investmentspage::offTargetText(investmentspage::offTarget(shares, total, investments)));

    qsizetype next = 0;
    for (const InvestmentBalance::Share &share : shares) {
        // Has no row, so `next` must not move on: with three categories and an empty uncategorised
        // share, rows 0 to 2 are filled.
        if (share.key.isUncategorised() && share.issues.isEmpty())
            continue;
        InvestmentsPageShareRow::Content content;
        content.name = share.name;
        content.slot = share.slot;
        content.count = share.issues.size();
        // Without issues there is no whole to take a part of, so a dash stands in for the
        // division. Otherwise 3 of 12 issues give 0.25, shown as a percentage.
        content.percent = total == 0 ? QStringLiteral("-") : overviewtext::percentText(double(share.issues.size()) / double(total));
        content.expanded = m_shown == share.key;
        const InvestmentCategory *category = share.key.category ? investments.category(*share.key.category) : nullptr;
        std::optional<double> diff;
        if (category && category->target) {
            // The distance from the target as a fraction: 3 of 12 issues against a target of 0.4
            // give 0.25 - 0.4 = -0.15, below it. With no issues at all the distance counts as 0,
            // so an empty period does not look like a missed target.
            diff = total == 0 ? 0 : double(share.issues.size()) / double(total) - *category->target;
            content.target = investmentspage::targetLabel(*category->target);
            content.offTarget = investmentspage::isOffTarget(*diff);
        }
        InvestmentsPageShareRow *row = filled.rows.at(next++);
        row->setContent(std::move(content));
        // Rows are reused between fills, so the tooltip is emptied when the category no longer has
        // a target.
        row->setToolTip(diff ? investmentspage::targetHelp(*diff) : QString());
    }

    if (filled.chart) {
        // Noted for the pointer handler, which redraws the chart between fills and has to use the
        // same period and values as this one.
        filled.period = period();
        filled.asShare = m_preferences.value(chartValuesKey).toString() == QLatin1String("Share");
        filled.chartTitle->setText(QStringLiteral("Completed per ") + granularity::rawValue(filled.period).toLower());
        filled.chartValues->setCurrentIndex(filled.asShare ? 1 : 0);
        // rebuild() has just cleared the hovered period, so after a fill the selection is what
        // stands out until the pointer moves again.
        const std::optional<QDateTime> active = m_hoveredBucket ? m_hoveredBucket : m_selectedBucket;
        filled.chart->setChart(investmentspage::completedChart(balance, filled.period, filled.asShare, active));
        filled.caption->setText(investmentspage::chartCaption(balance, filled.period, filled.asShare, active, now));
        kit::setTextColor(filled.caption, active ? ThemeColor::TextSecondary : ThemeColor::TextTertiary);
    }

    if (filled.reason) {
        const InvestmentBalance::Share &uncategorised = shares.last();
        // Keeps the share for the Assign button before its issues are used for the texts below.
        filled.uncategorised = uncategorised;
        filled.reason->setText(investmentspage::uncategorisedReason(
            uncategorised.issues.size(), investmentspage::bareCount(uncategorised.issues), investments));
        fillTally(filled.byRepository, QStringLiteral("By repository"), investmentlists::byRepository(uncategorised.issues));
        if (filled.byLabel)
            fillTally(filled.byLabel, QStringLiteral("By label"), investmentlists::byLabel(uncategorised.issues));
        // The button's text and what a click on it does both follow from this one flag.
        filled.showing = m_shown == uncategorised.key;
        filled.showUncategorised->setText(filled.showing ? QStringLiteral("Hide Issues") : QStringLiteral("Show Issues"));
    }

    if (filled.list) {
        for (const InvestmentBalance::Share &share : shares) {
            // The key is present whenever filled.list is, because build() makes the list for that
            // key; without it this would read an empty optional.
            if (share.key != *filled.sections.list)
                continue;
            filled.listed = share;
            filled.listTitle->setText(share.name + QStringLiteral(" \u00b7 ") + investmentspage::scopePhrase(shownScope));
            filled.listCount->setText(QString::number(share.issues.size()));
            // An open category may have no issues, and then there is nothing to go through.
            filled.assignShown->setEnabled(!share.issues.isEmpty());
            // The snapshot is asked for at each fill, so names and pictures follow the current
            // one; without a snapshot source a null is passed on.
            filled.list->setIssues(m_environment.org, investmentlists::ordered(share.issues),
                                   itemrows::LoginPictures(m_snapshot ? m_snapshot() : nullptr, github::webUrl(m_preferences)));
            // Called after the issues are set, since the height follows from them; the page's own
            // scroll area does the scrolling.
            filled.list->fitHeight();
        }
    }
}

bool InvestmentsPage::computing() const
{
    // True while the shown balance does not answer the latest request, and also while a requested
    // rebuild is still waiting, since that one may ask for a new balance.
    return !m_balance.isCurrent() || (m_soon && m_soon->isQueued());
}

// Adds a block at the end of the page and returns the layout to fill. The sections layout has no
// spacing of its own, so the distance to the next block is the 28 points of bottom margin here.
QVBoxLayout *InvestmentsPage::addSection(QWidget *header, int top)
{
    // The header goes into the layout before its content, which is what puts it above the block; a
    // block without one, such as a notice or the summary, simply scrolls.
    if (header)
        m_pinned->add(new PinnedHeader(header), m_sections);
    auto *content = new QWidget(m_body);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, top, 20, 28);
    layout->setSpacing(16);
    m_sections->addWidget(content);
    return layout;
}

QWidget *InvestmentsPage::pinnedHeader() const
{
    return m_pinned->pinned();
}
