#pragma once

#include "shell/DetailSelection.h"
#include "foundation/Async.h"
#include "issues/IssueReference.h"
#include "issues/IssueTiming.h"
#include "issues/IssueWindowFacts.h"
#include "issues/WorkLogRecords.h"

#include <QList>
#include <QMargins>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class Shell;
class AvatarCache;
class DescriptionSections;
class DetailStore;
class IssueStore;
class IssueTimelineSection;
class ItemHeader;
class OrgConfigStore;
class OrgStore;
class Pill;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class SectionHeader;

namespace kit {
class Label;
class LinkButton;
} // namespace kit

//! The header's facts as a grid of as many columns, each at least 140 points wide, as its width
//! takes: each cell a caption over its value.
class IssueFactsGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit IssueFactsGrid(QWidget *parent = nullptr);

    void setFacts(const QList<issuewindow::Fact> &facts);
    const QList<issuewindow::Fact> &facts() const { return m_facts; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCells(bool force);

    QGridLayout *m_grid;
    QList<issuewindow::Fact> m_facts;
    QList<QWidget *> m_cells;
    int m_columns = 0;
};

//! One of the issue's labels under its header: the name in the caption font, in the primary text
//! colour, on a capsule in the faint quaternary fill. Unlike a label chip elsewhere it ignores the
//! label's own colour, so a row of them reads as quiet facts beside the state pill.
class IssueLabelChip final : public QWidget
{
    Q_OBJECT
public:
    explicit IssueLabelChip(QString text, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    static QColor fillColor();
    //! Around the text: 7 points either side, 2 above and below.
    static constexpr QMargins padding{7, 2, 7, 2};

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
};

//! One issue in depth, in its own window or as a page: a header with its state, the facts of its
//! history and its labels; then its timeline, its board status moves, its linked pull requests, its
//! description and its comments. Everything but the description comes from what the application
//! already holds and follows it (a record a later sync brings in shows at once); the only load it
//! starts is the issue's detail, when first shown and whenever it is given another issue.
class IssueWindow final : public QWidget
{
    Q_OBJECT
public:
    //! What the window reads.
    struct Stores
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        DetailStore &details;
        OrgStore &orgs;
        AvatarCache &avatars;
        //! The issue's in-progress clock; unset until the flow metrics provide it.
        IssueTimingSource timing = {};
        //! How the timing's durations are written; unset until the delivery metrics provide it.
        std::function<QString(double seconds)> formatDuration = {};
        //! The work log's pull requests; unset until the work log provides them.
        CachedPullRequest cachedPullRequest = {};
        //! The issue's board fields (organisation, issue id, parent); unset until the boards
        //! feature provides them.
        std::function<QWidget *(const QString &org, const QString &issueId, QWidget *parent)> boardFields = {};
        //! What other features put under the issue's header (the sessions' "Work on This").
        std::function<QWidget *(const IssueReference &, QWidget *parent)> headerAccessory = {};
        //! Fetches the linked pull requests the work log lacks; unset: nothing is fetched.
        std::function<void(const QString &org, const QList<QUrl> &urls)> loadPullRequests = {};
        //! Calls back when the work log's pull requests may read differently; unset: never.
        std::function<void(QObject *receiver, std::function<void()> changed)> watchPullRequests = {};
        //! The harness documents that name the issue; unset until the harness pages provide them.
        std::function<QWidget *(const IssueReference &, const std::function<void(const DetailSelection &)> &navigate,
                                QWidget *parent)>
            harnessSection = {};
        //! The issue's "Investment" section (its own investment prompt when asked for); unset
        //! until the investments feature provides it.
        std::function<QWidget *(const IssueReference &, bool ownPrompt, QWidget *parent)> investmentSection = {};
    };

    IssueWindow(Stores stores, IssueReference reference, bool isEmbedded, QWidget *parent = nullptr);
    ~IssueWindow() override;

    const IssueReference &reference() const { return m_reference; }
    bool isEmbedded() const { return m_embedded; }
    const Stores &stores() const { return m_stores; }
    //! Shows another issue: everything is drawn again and its detail is loaded.
    void setReference(IssueReference reference);

    void setNavigate(std::function<void(const DetailSelection &)> navigate);
    void setUrlOpener(std::function<void(const QUrl &)> open);
    //! The zone of the dates and the timeline's days; the system's by default.
    void setTimeZone(const QTimeZone &zone);

    //! The issue's title, under the window's title (the reference's "owner/name#12").
    const QString &subtitle() const { return m_subtitle; }

    ItemHeader *header() const { return m_header; }
    //! Null without a record.
    IssueFactsGrid *factsGrid() const { return m_facts; }
    //! The label chips; empty without a record or labels.
    const QList<IssueLabelChip *> &labelChips() const { return m_labels; }
    IssueTimelineSection *timeline() const { return m_timeline; }
    //! Null when no board move is listed.
    SectionHeader *boardStatusHeader() const { return m_boardHeader; }
    //! One per listed board move: its status, then its board's title where known.
    const QList<QWidget *> &boardStatusRows() const { return m_boardRows; }
    //! Null without linked pull requests.
    SectionHeader *linkedPullRequestsHeader() const { return m_pullsHeader; }
    const QList<QWidget *> &linkedPullRequestRows() const { return m_pullRows; }
    DescriptionSections *description() const { return m_description; }
    //! The board fields' sections; null without the boards feature.
    QWidget *boardFields() const { return m_boardFields; }
    //! The "Investment" section of the side form; null without the investments feature.
    QWidget *investmentSection() const { return m_investment; }

    //! sRGB 42, 120, 214 in the light appearance, 57, 135, 229 in the dark: the dot of a status that
    //! counts as in progress.
    static QColor inProgressColor();

protected:
    void showEvent(QShowEvent *event) override;

private:
    //! The record and the settings as they are now.
    struct Shown
    {
        std::optional<IssueRecord> record;
        IssueWorkflow workflow;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    void build();
    void refresh(bool force = false);
    void rebuildHeader(const Shown &shown);
    void rebuildSections(const Shown &shown);
    void loadDetail();

    Stores m_stores;
    IssueReference m_reference;
    bool m_embedded;
    QString m_subtitle;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::function<void(const DetailSelection &)> m_navigate;
    std::function<void(const QUrl &)> m_open;
    std::optional<Shown> m_shown;
    bool m_loadedOnce = false;
    CancellationToken m_load;

    QVBoxLayout *m_headerColumn = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    ItemHeader *m_header = nullptr;
    IssueFactsGrid *m_facts = nullptr;
    QWidget *m_labelRow = nullptr;
    QList<IssueLabelChip *> m_labels;
    IssueTimelineSection *m_timeline = nullptr;
    QWidget *m_recordSections = nullptr;
    SectionHeader *m_boardHeader = nullptr;
    QList<QWidget *> m_boardRows;
    SectionHeader *m_pullsHeader = nullptr;
    QList<QWidget *> m_pullRows;
    DescriptionSections *m_description = nullptr;
    QWidget *m_boardFields = nullptr;
    QWidget *m_investment = nullptr;
};

namespace issuewindow {

//! The colour of a state tag's tone.
QColor toneColor(StatePill::Tone tone);

//! Makes the application show issues with IssueWindow (their own windows and their pages) and with
//! IssueSheet (beside a page).
void registerViews(Shell &context);

} // namespace issuewindow
