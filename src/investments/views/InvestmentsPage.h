#pragma once

#include "foundation/LatestResult.h"
#include "investments/InvestmentBalance.h"
#include "investments/InvestmentConfig.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"
#include "shell/Registries.h"
#include "ui/ChartModel.h"

#include "platform/Theme.h"

#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class QDateEdit;
class ShownRebuild;
class InvestmentPrompt;
class IssueStore;
class OrgConfigStore;
class Preferences;
class QComboBox;
class QLabel;
class QVBoxLayout;
class ChartView;

namespace investmentspage {

//! What the chart plots: issues per category, or each category's share of its period.
enum class ChartValues : quint8 { Count, Share };
QString text(ChartValues values);

//! The periods offered for a preset: week, month and quarter, and year too for all time.
QList<Granularity> allowedPeriods(InvestmentRange range);
//! The period kept after a change of preset: the same when offered, else quarter for all time and
//! week otherwise.
Granularity fitPeriod(InvestmentRange range, Granularity period);
//! The days of history a range needs: from its start to now, whole days plus one, at least one.
int syncDays(const InvestmentBalance::Range &range, const QDateTime &now);
//! What one sync of the page's history is known by: the organisation and the days it reaches back,
//! so that a range that moves with the clock ("Last 30 days") asks again only when a day is added.
QString syncKey(const QString &org, const InvestmentBalance::Range &range, const QDateTime &now);
//! "completed", "in progress", "in the backlog", "everything".
QString scopePhrase(InvestmentBalance::Scope scope);
//! The completed work per period, stacked by category in the balance's order.
chart::Chart completedChart(const InvestmentBalance &balance, Granularity period, bool asShare,
                            const std::optional<QDateTime> &selected, const QLocale &locale = QLocale(),
                            const IsoCalendar &calendar = IsoCalendar::shared());
//! The period under the pointer: the start of the last bucket starting on or before `at`; none
//! without a time or left of the first bucket.
std::optional<QDateTime> periodAt(const QList<InvestmentBalance::Bucket> &buckets, const std::optional<double> &at);
//! The selection after a click on `clicked`: cleared when it was already selected or no period
//! was hit, else that period.
std::optional<QDateTime> afterClick(const std::optional<QDateTime> &selected, const std::optional<QDateTime> &clicked);
//! The line under the chart: the active period's label and its categories ("The week of 3 Mar so
//! far: New things 4, Keeping the lights on 2"), or the hint while no period is active.
QString chartCaption(const InvestmentBalance &balance, Granularity period, bool asShare, const std::optional<QDateTime> &active,
                     const QDateTime &now, const QLocale &locale = QLocale(), const QTimeZone &zone = IsoCalendar::shared().zone);

//! One drawn piece of the share bar.
struct ShareSegment
{
    QRectF rect;
    QString name;
    qsizetype count = 0;
    std::optional<int> slot;
};
//! The shares with issues side by side, 2 points apart, each as wide as its part of the width
//! left by the gaps and never under 2 points.
QList<ShareSegment> shareSegments(const QList<InvestmentBalance::Share> &shares, double width, double height);
//! "Keeping the lights on: 3": a segment's hover text.
QString segmentHelp(const ShareSegment &segment);

//! "target 30%", and what hovering it says: "+15 points from its target" when the share is more
//! than ten points off, "Within 10 points of its target" otherwise. `diff`: the share's fraction
//! of the total minus the target (0 without issues).
QString targetLabel(double target, const QLocale &locale = QLocale());
QString targetHelp(double diff);

//! Whether a share this far from its target (its fraction of the total minus the target) is off
//! it: more than ten points either way.
bool isOffTarget(double diff);
//! The points a share is off its target, rounded halves away from zero: "+15", "-12", "0".
QString signedPoints(double diff);

//! The part of the shown issues that some category claims: all but the last share (the
//! uncategorised one) over the total; 0 without shares or issues.
double categorisedFraction(const QList<InvestmentBalance::Share> &shares);
//! "· 75% categorised".
QString categorisedText(double fraction, const QLocale &locale = QLocale());
//! Whether the summary asks for more: some issues, and less than 80% of them categorised.
bool asksForMore(qsizetype total, double fraction);
//! What the summary sentence says: "12 issues completed, Mar 3, 2025 to Jun 1, 2025", "3 issues in
//! progress now", "1 issue completed in the week of 3 Mar", or for all of them "20 issues: 12
//! completed Mar 3, 2025 to Jun 1, 2025, 5 in progress and 3 in the backlog now". `total`: the issues
//! of the shares shown; `bucket` the period picked on the chart. The end date is the range's last
//! day: a range that ends at midnight shows the day before.
QString summaryText(qsizetype total, const InvestmentBalance &balance, InvestmentBalance::Scope scope,
                    const std::optional<QDateTime> &bucket, Granularity period, const QDateTime &now,
                    const QLocale &locale = QLocale(), const QTimeZone &zone = IsoCalendar::shared().zone);

//! One category more than ten points off its target, with the points (signed, whole).
struct OffTarget
{
    QString name;
    qint64 points = 0;
    friend bool operator==(const OffTarget &, const OffTarget &) = default;
};
//! The categories of `shares` more than ten points off their targets in `config`, in order; none
//! without issues. Categories the configuration no longer has, or without a target, do not count.
QList<OffTarget> offTarget(const QList<InvestmentBalance::Share> &shares, qsizetype total, const InvestmentConfig &config);
//! "Off target: New things +15 points, Keeping the lights on -12 points".
QString offTargetText(const QList<OffTarget> &entries);

//! The uncategorised issues with nothing a rule could match on: no labels, no type, no board fields.
qsizetype bareCount(const QList<IssueRecord> &issues);
//! Why `count` issues have no category, under the configuration's tracking; `bare` of them have
//! nothing a rule could match on.
QString uncategorisedReason(qsizetype count, qsizetype bare, const InvestmentConfig &config);

//! What the balance is made of: it is worked out again only when one of these changes.
struct BalanceKey
{
    quint64 revision = 0;
    OrgConfig settings;
    std::optional<Team> team;
    InvestmentBalance::Range range;
    Granularity period = Granularity::Week;

    friend bool operator==(const BalanceKey &, const BalanceKey &) = default;
};

//! How the page works out a balance; InvestmentBalance::compute unless a test counts its calls.
//! Runs on a worker.
using BalanceFunction = std::function<InvestmentBalance(const IssueHistory &, const OrgConfig &, const Team *,
                                                        const InvestmentBalance::Range &, Granularity, const QDateTime &)>;

} // namespace investmentspage

//! A share's row of the investments page: its colour, name, count, part of the total, target and
//! the chevron of its list, painted; its text says the same, for assistive tools.
class InvestmentsPageShareRow final : public QPushButton
{
    Q_OBJECT
public:
    struct Content
    {
        QString name;
        std::optional<int> slot;
        qsizetype count = 0;
        //! "43%", or "-" without issues.
        QString percent;
        //! "target 30%"; empty without a target.
        QString target;
        //! More than ten points off its target: the target is drawn in orange.
        bool offTarget = false;
        //! Its list is shown.
        bool expanded = false;

        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit InvestmentsPageShareRow(Content content, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    //! Shows new figures in place.
    void setContent(Content content);
    //! The colour the target is drawn in.
    ThemeColor targetColor() const { return m_content.offTarget ? ThemeColor::Orange : ThemeColor::TextSecondary; }
    //! "1 issue", "3 issues".
    static QString countText(qsizetype count);

    QSize sizeHint() const override;
    //! Whether the name is cut with "…" at the row's width; it then shows whole under the pointer.
    bool nameIsCut() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    //! Where the row's parts stand at its width.
    struct Places
    {
        QRect chevron;
        QRect target;
        QRect percent;
        QRect count;
        QRectF swatch;
        QRect name;
    };
    Places places() const;
    static QFont figuresFont();

    Content m_content;
};

//! The Investments page: how an organisation's issues split across its investment categories over
//! a chosen range. Its range, scope and period are the window's; what the chart plots is the user's.
//! The balance is worked out on a worker once per change of the history, the settings, the team,
//! the range or the period, and kept for the redraws that change none of them.
class InvestmentsPage final : public QWidget
{
    Q_OBJECT

public:
    //! `team`: the team the window narrows to now, none for the whole organisation.
    //! The assignees' pictures of the issue rows come from `avatars`, which outlives the page.
    InvestmentsPage(IssueStore &issues, OrgConfigStore &configs, Preferences &preferences, AvatarCache &avatars,
                    PageEnvironment environment, std::function<std::optional<Team>()> team, QWidget *parent = nullptr);
    ~InvestmentsPage() override;

    InvestmentBalance::Scope scope() const;
    InvestmentRange rangePreset() const;
    Granularity period() const;
    const std::optional<QDateTime> &selectedBucket() const { return m_selectedBucket; }
    //! The range the page shows now.
    InvestmentBalance::Range range() const;
    //! Where the category menus of the issue rows send their choices; none: in-app choices are
    //! recorded directly and GitHub ones are not offered.
    void setInvestmentPrompt(InvestmentPrompt *prompt) { m_prompt = prompt; }
    //! The organisation's snapshot now, whose members' pictures the issue rows show; unset: none.
    void setSnapshot(std::function<const OrgSnapshot *()> snapshot) { m_snapshot = std::move(snapshot); }
    //! Shows the issues of a share; none: closes the list.
    void showShare(const std::optional<InvestmentBalance::Key> &key);
    //! What "Assign to Categories" opens with a share's issues, in the page's order; none: the
    //! buttons do nothing.
    void setTriageOpener(std::function<void(const QList<IssueRecord> &)> open) { m_openTriage = std::move(open); }
    //! Opens the triage on a share's issues, in the order of its list.
    void startTriage(const InvestmentBalance::Share &share);
    //! Replaces how the balance is worked out, and works it out again with it.
    void setBalanceFunction(investmentspage::BalanceFunction compute);
    //! A balance is being worked out for what the page shows now.
    //! Whether new figures are being worked out, or a change heard waits for its turn.
    bool computing() const;
    //! The section header held at the top of the scroll area now, or null while each stands in
    //! its place.
    QWidget *pinnedHeader() const;
    //! How often the page made its sections anew, and how often it filled the ones it had with new
    //! figures (for tests and benchmarks).
    int builds() const { return m_builds; }
    int fills() const { return m_fills; }

private:
    //! What the page shows: nothing is made again while it stays the same.
    struct Shown
    {
        enum class State : quint8 { Fetching, Working, Balance };
        State state = State::Fetching;
        //! The line said while fetching.
        QString notice;
        //! Which balance: a count of those that arrived.
        quint64 balance = 0;
        InvestmentBalance::Scope scope = InvestmentBalance::Scope::Completed;
        std::optional<QDateTime> bucket;
        std::optional<InvestmentBalance::Key> list;
        bool asShare = false;
        Granularity period = Granularity::Week;
        //! The texts that say "so far" move with the day.
        QDate day;
        InvestmentConfig investments;

        friend bool operator==(const Shown &, const Shown &) = default;
    };
    //! Which sections and rows the page has: a new balance with the same ones is filled into the
    //! widgets it has, in place.
    struct Sections
    {
        bool aim = false;
        bool wholeRange = false;
        bool offTarget = false;
        QList<InvestmentBalance::Key> rows;
        bool chart = false;
        bool uncategorised = false;
        bool byLabel = false;
        std::optional<InvestmentBalance::Key> list;

        friend bool operator==(const Sections &, const Sections &) = default;
    };
    struct Filled;
    //! Makes the widgets of `sections`, empty.
    void build(const Sections &sections);
    //! Fills the widgets made for the balance's sections with its figures.
    void fill(const InvestmentBalance &balance, const QList<InvestmentBalance::Share> &shares, const InvestmentConfig &investments);
    //! A line alone in the column (fetching, working out); `fetching` puts a spinner before it.
    void showNotice(const QString &text, bool fetching = false);

    QString key(const QString &name) const;
    //! The day of a custom range's stored end (seconds since 1970), in the calendar's zone.
    QDate storedDate(const QString &name) const;
    void setStored(const QString &name, const QString &value);
    void syncIssues();
    void rebuild();
    //! Shows the controls of the range and scope chosen: the dates of a custom range, and the
    //! period while the scope has completed work.
    void showControls();
    //! Starts a section of the column under `header` (pinned while the section scrolls; none for
    //! a section without one) and returns the layout of its content, `top` points below it.
    QVBoxLayout *addSection(QWidget *header, int top = 14);

    IssueStore &m_issues;
    OrgConfigStore &m_configs;
    Preferences &m_preferences;
    PageEnvironment m_environment;
    std::function<std::optional<Team>()> m_team;
    QComboBox *m_range;
    class SegmentedPicker *m_scope;
    class SegmentedPicker *m_period;
    //! The periods the period picker offers now, in its order.
    QList<Granularity> m_periods;
    QDateEdit *m_from;
    QLabel *m_toText;
    QDateEdit *m_to;
    AvatarCache &m_avatars;
    QWidget *m_updating;
    QWidget *m_body;
    QVBoxLayout *m_sections;
    class PinnedSections *m_pinned = nullptr;
    std::optional<QDateTime> m_selectedBucket;
    //! The period under the pointer over the chart; it redraws only the chart and its caption.
    std::optional<QDateTime> m_hoveredBucket;
    std::optional<InvestmentBalance::Key> m_shown;
    QString m_syncedKey;
    investmentspage::BalanceFunction m_computeBalance;
    async::LatestResult<investmentspage::BalanceKey, InvestmentBalance> m_balance;
    InvestmentPrompt *m_prompt = nullptr;
    std::function<const OrgSnapshot *()> m_snapshot;
    std::function<void(const QList<IssueRecord> &)> m_openTriage;
    //! The rebuilds the stores' changes ask for, once per burst and only while shown.
    ShownRebuild *m_soon = nullptr;
    quint64 m_arrivals = 0;
    std::optional<Shown> m_shownState;
    std::unique_ptr<Filled> m_filled;
    int m_builds = 0;
    int m_fills = 0;
};
