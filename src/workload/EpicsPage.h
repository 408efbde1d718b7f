#pragma once

#include "shell/DetailSelection.h"
#include "foundation/Async.h"
#include "ui/RowList.h"
#include "workload/EpicsModel.h"

#include <QFont>
#include <QHash>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class HarnessLookups;
class HarnessStore;
class Preferences;
class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace kit {
class Label;
}

//! An epic's row (its title, progress, pull requests, plans and whether it went quiet) or a
//! sub-issue's row beneath it, with the button that folds and unfolds the epic.
class EpicRowDelegate final : public RowDelegate
{
    Q_OBJECT

public:
    //! What an epic's row shows beside its title and detail line, and where.
    struct Part
    {
        enum class Kind { Closed, Quiet, Plans, PullRequests, InProgress, Count, Progress, Status, Number };
        Kind kind = Kind::Closed;
        QString text;
        //! A symbol before the text; empty for none.
        QString symbol;
        QColor color;
        QString toolTip;
        QRect rect;
        //! The progress bar's value, 0 to 1.
        double value = 0;
    };

    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override;
    //! How many rows were measured (tests prove a row is measured once while what sizes it stays
    //! the same).
    int measured() const { return m_measured; }
    //! The parts of the row of `index` drawn in `rowRect`, as drawn now: an epic's beside its title
    //! and at its end, a sub-issue's board status and number at its end.
    QList<Part> parts(const QRect &rowRect, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    //! The width the trailing parts take from the right of the row.
    int trailingWidth(const QList<Part> &parts) const;
    //! What `row` shows beside its title, without where.
    static QList<Part> partsOf(const EpicRow &row);
    //! How long ago `lastMoved` was, as the row's detail line says it.
    QString movedText(const QDateTime &lastMoved) const;

    //! What a row's size depends on: its kind and the texts of the parts beside its title (the
    //! title and detail are cut to the row, so their length does not count).
    struct Shape
    {
        EpicRow::Kind kind = EpicRow::Kind::Epic;
        bool closed = false;
        bool expanded = false;
        bool quiet = false;
        int plans = 0;
        QString pullRequestLine;
        int inProgress = 0;
        int closedCount = 0;
        int childCount = 0;
        QString status;
        friend bool operator==(const Shape &, const Shape &) = default;
    };
    struct Kept
    {
        Shape shape;
        QSize size;
    };
    //! The list asks for every row's size at each of its layouts (a filter, a resize, a fold), and
    //! measuring an epic's parts is what a layout of thousands of rows spends its time on: each
    //! row's size is kept by its key, with what it was measured for.
    mutable QHash<QString, Kept> m_sizes;
    //! What the row delegate asks for, by kind, fold and capsule.
    mutable QHash<int, QSize> m_baseSizes;
    //! The list's font the kept sizes were measured in.
    mutable QFont m_sizesFont;
    mutable int m_measured = 0;
    //! The detail lines' "how long ago" texts by date, for the minute of the clock they were
    //! worked out in, and the zone they were worked out in.
    mutable QHash<qint64, QString> m_movedTexts;
    mutable qint64 m_movedMinute = -1;
    mutable QTimeZone m_zone;
};

//! The epics page: the search, the "Closed too" toggle and the count over the list of epics;
//! a spinner until the issue history is there, its sync's failure with "Try Again" when the first
//! sync failed, "No epics" when none is left. Clicking an epic or sub-issue opens it beside the
//! page. Coming into view it asks for the issue sync.
class EpicsPage final : public QWidget
{
    Q_OBJECT

public:
    using Navigate = std::function<void(const DetailSelection &)>;
    //! Starts the organisation's issue sync for `days` back; the page cancels `token` when it goes.
    using StartSync = std::function<void(const QString &org, int days, CancellationToken token)>;

    //! The sync covers the metrics window of the window `windowId` (empty: the user's) and the
    //! period before it. Plans are counted from the harness indexes `harnesses` holds (none: no
    //! plans); the page never fetches one.
    EpicsPage(IssueStore &issues, OrgConfigStore &configs, HarnessStore *harnesses, Preferences &preferences,
              AvatarCache &avatars, const QString &org, QString windowId, Navigate navigate, StartSync startSync,
              QWidget *parent = nullptr);
    ~EpicsPage() override;

    EpicsModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }
    EpicRowDelegate *delegate() const { return m_delegate; }
    QLineEdit *searchField() const { return m_search; }
    QCheckBox *closedToggle() const { return m_closed; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    //! Which of the spinner, failure, empty state and list shows.
    EpicsModel::Content shownContent() const;
    QString countText() const;
    QString errorText() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void summaryChanged();
    void open(const QModelIndex &index);
    void startSync();
    void followHarnesses();
    //! The harness index's lookups as they are now; null without one.
    std::shared_ptr<const HarnessLookups> currentLookups() const;
    static epics::PlanCount plansFrom(std::shared_ptr<const HarnessLookups> lookups);

    OrgConfigStore &m_configs;
    HarnessStore *m_harnesses = nullptr;
    //! What the plans are counted from now; null without a harness index.
    std::shared_ptr<const HarnessLookups> m_lookups;
    Preferences &m_preferences;
    QString m_windowId;
    QString m_org;
    Navigate m_navigate;
    StartSync m_startSync;
    bool m_syncStarted = false;
    //! Where the last click on the list ended, so a click on a row's fold button opens nothing.
    QPoint m_lastRelease;
    CancellationToken m_sync;

    EpicsModel *m_model = nullptr;
    QLineEdit *m_search = nullptr;
    QCheckBox *m_closed = nullptr;
    kit::Label *m_count = nullptr;
    QStackedWidget *m_content = nullptr;
    kit::Label *m_error = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QListView *m_list = nullptr;
    EpicRowDelegate *m_delegate = nullptr;
};
