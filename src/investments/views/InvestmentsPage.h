#pragma once

#include "foundation/LatestResult.h"
#include "investments/InvestmentBalance.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"
#include "shell/Registries.h"
#include "ui/ChartModel.h"

#include <QWidget>

#include <functional>
#include <optional>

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

//! "12 issues · 75% categorised", of the shares shown.
QString summaryLine(const QList<InvestmentBalance::Share> &shares, const QLocale &locale = QLocale());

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

//! The Investments page: how an organisation's issues split across its investment categories over
//! a chosen range. Its range, scope and period are the window's; what the chart plots is the user's.
//! The balance is worked out on a worker once per change of the history, the settings, the team,
//! the range or the period, and kept for the redraws that change none of them.
class InvestmentsPage final : public QWidget
{
    Q_OBJECT

public:
    //! `team`: the team the window narrows to now, none for the whole organisation.
    InvestmentsPage(IssueStore &issues, OrgConfigStore &configs, Preferences &preferences, PageEnvironment environment,
                    std::function<std::optional<Team>()> team, QWidget *parent = nullptr);

    InvestmentBalance::Scope scope() const;
    InvestmentRange rangePreset() const;
    Granularity period() const;
    const std::optional<QDateTime> &selectedBucket() const { return m_selectedBucket; }
    //! The range the page shows now.
    InvestmentBalance::Range range() const;
    //! Where the category menus of the issue rows send their choices; none: in-app choices are
    //! recorded directly and GitHub ones are not offered.
    void setInvestmentPrompt(InvestmentPrompt *prompt) { m_prompt = prompt; }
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

private:
    QString key(const QString &name) const;
    void setStored(const QString &name, const QString &value);
    void syncIssues();
    void rebuild();
    //! Starts a section of the column under `header` (pinned while the section scrolls; none for
    //! a section without one) and returns the layout of its content, `top` points below it.
    QVBoxLayout *addSection(QWidget *header, int top = 14);

    IssueStore &m_issues;
    OrgConfigStore &m_configs;
    Preferences &m_preferences;
    PageEnvironment m_environment;
    std::function<std::optional<Team>()> m_team;
    QComboBox *m_range;
    QComboBox *m_scope;
    QComboBox *m_period;
    QLabel *m_updating;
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
    std::function<void(const QList<IssueRecord> &)> m_openTriage;
    //! The rebuilds the stores' changes ask for, once per burst and only while shown.
    ShownRebuild *m_soon = nullptr;
};
