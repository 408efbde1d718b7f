#pragma once

#include "foundation/Async.h"
#include "github/RateLimit.h"
#include "storage/SyncRefresh.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

class AuthStore;
class QAbstractButton;
class QAction;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QVariantAnimation;
class RateLimitBadge;
class SyncActivity;
class SyncPanel;

//! The strip at the bottom of the sidebar for the organisation it shows: whether that
//! organisation's data is being fetched and how far it has come, the manual refresh (a click or
//! Ctrl+R; Alt-click or "Full Refresh" for a full one), the GraphQL budget badge, and a collapsible
//! panel listing the organisation's sync runs.
//!
//! It keeps no data: everything is read from the sync activity, the sign-in store's budget reading
//! and the manual refresh's snapshot times whenever they change, and every 30 seconds so that the
//! ages stay current. A change that shows nothing new touches no widget; one that only moves a count
//! (the steps done, the progress, the budget's figures) is shown at most once per `followPeriodMs`,
//! since a large sync's replies land many times a second and each shown change lays out the row.
class SyncFooter final : public QWidget
{
    Q_OBJECT

public:
    //! The preference of the window that holds the metrics window code (see ManualRefresh).
    static inline const QString windowDaysKey = QStringLiteral("metricsWindowDays");
    //! The longest a moved count waits to be shown.
    static constexpr int followPeriodMs = 100;

    SyncFooter(SyncActivity &activity, AuthStore &auth, ManualRefresh &refresh, QString org,
               QWidget *parent = nullptr);
    ~SyncFooter() override;

    const QString &org() const { return m_org; }
    //! Shows another organisation; the panel collapses.
    void setOrg(QString org);

    //! The window's metrics window code, handed to the refresh.
    int windowDays() const { return m_windowDays; }
    void setWindowDays(int windowDays) { m_windowDays = windowDays; }

    bool isSyncing() const;
    bool isExpanded() const { return m_expanded; }
    //! The panel is open only because a sync opened it.
    bool isOpenedForSync() const { return m_openedForSync; }
    //! The share of the width the progress bar is heading for; 0 while nothing syncs.
    double progress() const;
    //! The height the panel region is heading for: the panel's natural height while expanded.
    int panelRegionHeight() const;

    //! "Syncing 2 of 5" while syncing; while the token may not travel, why (AuthStore's
    //! addressProblem()); otherwise the refresh button's "Refresh" or "Retry".
    QString statusText() const;
    //! Why nothing is sent, in place of the refresh button, while the token may not travel; the
    //! whole sentence in its help and in the panel. Hidden otherwise.
    QLabel *addressLabel() const { return m_addressLabel; }
    //! The refresh button's help text.
    QString refreshHelpText() const;

    //! The refresh button; hidden while any run of the organisation is open.
    QAbstractButton *refreshButton() const;
    //! Ctrl+R; disabled while any run of the organisation is open.
    QAction *refreshAction() const { return m_refreshAction; }
    //! The refresh button's one context item.
    QAction *fullRefreshAction() const { return m_fullRefreshAction; }
    QAbstractButton *toggleButton() const;
    //! Hidden while there is no GraphQL budget reading.
    RateLimitBadge *badge() const { return m_badge; }
    SyncPanel *panel() const { return m_panel; }
    //! Scrolls the panel when its runs are taller than the region may be.
    QScrollArea *panelScroll() const { return m_scroll; }
    //! The tallest the panel region grows: half of the window, at least a few rows.
    int maximumRegionHeight() const;

public Q_SLOTS:
    //! Starts the manual refresh of the organisation, unless one of its runs is open. It runs on
    //! by itself, also when the footer goes.
    void startRefresh(ManualRefresh::Mode mode);
    //! What the panel toggle does.
    void toggleExpanded();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    //! The sentence of a token that may not travel wraps: the footer is as tall as it needs.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Everything the footer's row shows, read from the stores.
    struct Shown
    {
        bool syncing = false;
        QString syncingText;
        bool refreshable = false;
        bool failed = false;
        QString refreshHelp;
        std::optional<QString> problemHeadline;
        QString problemSentence;
        QStringList unsaved;
        double progress = 0;
        std::optional<RateLimit> reading;
        //! The minutes the badge says are left until the budget renews.
        qint64 badgeMinutes = 0;
        bool badgeLow = false;
        QList<QUuid> runIds;

        //! Whether the two differ only in what moves as a sync goes on.
        bool sameShape(const Shown &other) const;
        bool operator==(const Shown &other) const;
    };
    Shown read() const;
    //! Shows what the stores hold now: at once when the row changes shape (or `atOnce`), within a
    //! follow period when only a count moved, not at all when nothing shown changed.
    void follow(bool atOnce = false);
    void render();
    void apply(const Shown &shown);
    void renderToggle();
    void setExpanded(bool expanded);
    void measurePanel();
    void measureLater();
    void applyPanelHeight(bool animate);
    //! Collapses a panel that a sync opened, 3 seconds after the syncing ends, unless a sync runs
    //! again or the user has taken over.
    QCoro::Task<> closeLater();

    SyncActivity &m_activity;
    AuthStore &m_auth;
    ManualRefresh &m_refresh;
    QString m_org;
    int m_windowDays = ManualRefresh::defaultWindowDays;

    bool m_expanded = false;
    int m_panelHeight = 0;
    bool m_openedForSync = false;
    //! What the last render saw, so that only a change opens or closes the panel.
    bool m_lastSyncing = false;
    double m_progress = 0;

    //! Holds the footer's layout, so that a change inside it stops at the footer.
    QWidget *m_body = nullptr;
    //! The body's height as the sidebar last heard it.
    int m_hintHeight = -1;
    bool m_measureQueued = false;
    QWidget *m_clip = nullptr;
    QWidget *m_panelDivider = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_watchedWindow;
    SyncPanel *m_panel = nullptr;
    QWidget *m_progressLine = nullptr;
    QLabel *m_syncingLabel = nullptr;
    //! "Not saved" after a run whose cache could not be written; the sentence in its tooltip.
    QLabel *m_warning = nullptr;
    QLabel *m_addressLabel = nullptr;
    QBoxLayout *m_rowLayout = nullptr;
    QAbstractButton *m_refreshButton = nullptr;
    RateLimitBadge *m_badge = nullptr;
    QAbstractButton *m_toggle = nullptr;
    QAction *m_refreshAction = nullptr;
    QAction *m_fullRefreshAction = nullptr;
    QTimer *m_tick = nullptr;
    //! The moved counts waiting to be shown.
    QTimer *m_followTimer = nullptr;
    QElapsedTimer m_sinceShown;
    std::optional<Shown> m_shown;
    QVariantAnimation *m_clipAnimation = nullptr;
    //! Cancelled when the footer goes, so that a close timer stops waiting for it.
    CancellationToken m_lifetime;
};
