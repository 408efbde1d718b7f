#pragma once

#include "shell/Registries.h"
#include "overview/OverviewModel.h"
#include "overview/SummaryCards.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>

class ActionsSummaryCard;
class ShownRebuild;
class Shell;
class Banner;
class InvestmentsSummaryCard;
class QLabel;
class QPushButton;
class QMenu;
namespace kit {
class AnimatedFade;
}
class QVBoxLayout;
class OverviewSectionHeader;
class Spinner;
class StageBlock;
class TileGrid;
class WeeklyCycleTimeChart;
class WeeklyThroughputChart;

namespace kit {
class Label;
}
class GoalsSection;
class WhatChangedSection;
class SizeRiskSection;
class QPushButton;

//! An organisation's overview page. The "Overview" tab shows what needs attention right now, the
//! delivery of the window with its goals, and the Investments and CI cards; the "PR flow" tab the
//! delivery numbers in depth: the flow tiles, the goals, where cycle time goes and the weekly
//! charts' place. Everything it shows comes from its OverviewModel, and the page changes only what
//! the model's content changed.
class OverviewView final : public QScrollArea
{
    Q_OBJECT

public:
    struct Environment
    {
        QString org;
        //! Opens a drill-down on the page stack.
        std::function<void(const DetailSelection &)> navigate;
        //! Selects another top-level page of the window; unset: section headers have no link.
        std::function<void(const SidebarItem &)> showSidebarItem;
        SummaryCardReads reads;
        //! The weekly digest's sheet; unset: the button stays disabled.
        DigestOpener digest;
        //! Puts the items that open a destination in a new tab or window into a context menu;
        //! unset: the Investments card's rows have no menu.
        std::function<void(QMenu &menu, const DetailSelection &destination)> addOpenElsewhere;
        //! What the page stack shows beside the page; a tile looks selected exactly while it shows
        //! the tile's drill-down. Unset: a tile looks selected from its click on.
        PageEnvironment::SelectionFeed followSelection = {};
    };

    OverviewView(std::unique_ptr<OverviewModel> model, OverviewPart part, Environment environment,
                 QWidget *parent = nullptr);
    ~OverviewView() override;

    OverviewModel &model() const { return *m_model; }
    OverviewPart part() const { return m_part; }

    // What the page shows, for tests and accessibility.
    QList<OverviewSectionHeader *> headers() const { return m_headers; }
    TileGrid *attentionTiles() const { return m_attention; }
    TileGrid *deliveryTiles() const { return m_delivery; }
    //! The goals line, empty while hidden.
    QString goalsLine() const;
    //! The sync error banner, or null while there is none.
    Banner *syncBanner() const;
    QStringList notes() const;
    QString fetchingNotice() const;
    //! What the overview's delivery section waits for while it has no numbers; empty while hidden.
    QString waitingNotice() const;
    QString comparisonCaption() const;
    bool showsNoMetricsYet() const;
    StageBlock *stages() const { return m_stages; }
    //! Where the weekly charts go.
    QWidget *chartsSlot() const { return m_chartsSlot; }
    WeeklyThroughputChart *throughputChart() const { return m_throughput; }
    WeeklyCycleTimeChart *cycleTimeChart() const { return m_cycleTime; }
    ActionsSummaryCard *actionsCard() const { return m_actions; }
    GoalsSection *goalsSection() const { return m_goalsSection; }
    //! What changed and size and risk belong to the delivery part: null on the overview part.
    WhatChangedSection *whatChangedSection() const { return m_whatChanged; }
    SizeRiskSection *sizeRiskSection() const { return m_sizeRisk; }
    QPushButton *digestButton() const { return m_digest; }
    InvestmentsSummaryCard *investmentsCard() const { return m_investments; }
    //! The opacity the numbers are drawn at once the fade ends: 0.5 while the organisation syncs.
    double bodyOpacity() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Keeps the header of the section being scrolled at the top of the visible area.
    void pinHeaders();
    void buildOverviewPart(QVBoxLayout *stack);
    void buildDeliveryPart(QVBoxLayout *stack);
    OverviewSectionHeader *addSection(QVBoxLayout *stack, const QString &title, QWidget *content);
    QWidget *makeNotes(QWidget *parent);
    QWidget *makeFetching(QWidget *parent);
    //! The numbers: the tiles and the goals line beneath, in a column the delivery part adds to.
    QVBoxLayout *makeBody(QWidget *parent, int spacing, const QString &tilesName);
    void linkHeader(OverviewSectionHeader *header, const QString &link, const PageId &page);
    void apply();
    void applyNotes(const OverviewContent &content);
    void applyCards();
    void applyActionsCard();
    void applyInvestmentsCard();
    //! Starts the Investments card's sync for the organisation and window unless one for them is
    //! under way; only while the page shows.
    void syncInvestments();
    void stopInvestmentsSync();
    void open(const MetricDrill &drill);
    void showSelected(const std::optional<MetricDrill> &drill);

    std::unique_ptr<OverviewModel> m_model;
    OverviewPart m_part;
    Environment m_environment;

    QList<OverviewSectionHeader *> m_headers;
    //! Each header's section content, in the same order.
    QList<QWidget *> m_sectionBodies;
    OverviewSectionHeader *m_deliveryHeader = nullptr;
    OverviewSectionHeader *m_investmentsHeader = nullptr;
    OverviewSectionHeader *m_ciHeader = nullptr;
    QWidget *m_updating = nullptr;
    kit::Label *m_caption = nullptr;
    QVBoxLayout *m_shortfalls = nullptr;
    QStringList m_shownShortfalls;
    TileGrid *m_attention = nullptr;
    QWidget *m_notes = nullptr;
    QVBoxLayout *m_notesColumn = nullptr;
    QPointer<Banner> m_syncBanner;
    QString m_shownError;
    kit::Label *m_scopeNote = nullptr;
    kit::Label *m_coverageNote = nullptr;
    QWidget *m_fetching = nullptr;
    kit::Label *m_fetchingText = nullptr;
    kit::Label *m_noMetrics = nullptr;
    kit::Label *m_waiting = nullptr;
    QWidget *m_body = nullptr;
    std::unique_ptr<kit::AnimatedFade> m_fade;
    TileGrid *m_delivery = nullptr;
    QLabel *m_goalsIcon = nullptr;
    kit::Label *m_goals = nullptr;
    QWidget *m_goalsRow = nullptr;
    GoalsSection *m_goalsSection = nullptr;
    WhatChangedSection *m_whatChanged = nullptr;
    SizeRiskSection *m_sizeRisk = nullptr;
    QPushButton *m_digest = nullptr;
    StageBlock *m_stages = nullptr;
    QWidget *m_chartsSlot = nullptr;
    WeeklyThroughputChart *m_throughput = nullptr;
    WeeklyCycleTimeChart *m_cycleTime = nullptr;
    InvestmentsSummaryCard *m_investments = nullptr;
    //! The card's sync under way (cancelled when the page hides or goes) and what it is for.
    std::optional<CancellationToken> m_investmentsSync;
    QString m_investmentsSyncKey;
    ActionsSummaryCard *m_actions = nullptr;
    //! Each card follows its own store: a change of one never works out the other's figures, and
    //! a hidden page works out neither until it shows again.
    ShownRebuild *m_actionsRebuild = nullptr;
    ShownRebuild *m_investmentsRebuild = nullptr;
};

namespace overview {

//! The overview's pages: the organisation's overview and its pull-request flow.
inline const PageId dashboardPage{QStringLiteral("Dashboard")};
inline const PageId deliveryPage{QStringLiteral("PR flow")};

//! Registers the "Overview" and "PR flow" pages.
void registerPages(Shell &context);

} // namespace overview
