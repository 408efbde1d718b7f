#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

//! The manual refresh of one organisation: every store that fetches an organisation's data from
//! GitHub registers here, once, at start-up, and the sync footer starts them all at once.
//!
//! Each store adds one refresh, in the order the application creates them (the snapshot, the
//! metrics, the work log, the issues, the Actions history, the boards, the harness indexes). A
//! refresh decides for itself whether it has anything to do (a history store only refreshes an
//! organisation it already holds a history for), forces its fetch past its own freshness and
//! low-budget checks, and records its outcome in its own run and error table: it does not throw.
//!
//! The snapshot store also tells when an organisation's snapshot was last fetched, for the
//! footer's "Updated 5m ago."; it announces a new snapshot with snapshotTimeChanged().
//!
//! Registered functions may outlive the store they call: they hold it weakly (a QPointer) and do
//! nothing once it is gone. Main thread only.
class ManualRefresh final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManualRefresh)

public:
    //! A click fetches what changed; a full refresh refetches everything. Only the snapshot
    //! refresh tells the two apart.
    enum class Mode : quint8 { Manual, Full };

    struct Request
    {
        QString org;
        Mode mode = Mode::Manual;
        //! The window's metrics window code ("metricsWindowDays"): N > 0 is the last N days,
        //! -1 to -6 this and last month, quarter and year.
        int windowDays = 30;

        friend bool operator==(const Request &, const Request &) = default;
    };

    using Refresh = std::function<QCoro::Task<>(Request request)>;
    using SnapshotTime = std::function<std::optional<QDateTime>(const QString &org)>;

    //! The window code a new window starts with.
    static constexpr int defaultWindowDays = 30;

    explicit ManualRefresh(QObject *parent = nullptr);

    //! Adds a store's refresh; `name` says whose it is in logs.
    void add(QString name, Refresh refresh);
    //! The registered names, in order.
    QStringList names() const;

    //! Starts every registered refresh concurrently and returns when the last one has returned.
    //! One refresh that fails (a broken promise of its store) is logged and does not stop the
    //! others. Nothing is reported back.
    QCoro::Task<> refresh(Request request);

    //! How a refresh turns its window code into the days the histories reach back, at the time it
    //! starts; until set, a positive code's own days and 0 for a calendar period.
    void setFetchDays(std::function<qint64(int windowDays)> fetchDays);
    //! The days a history reaches back for the window code `windowDays`, now.
    qint64 fetchDays(int windowDays) const;

    //! How the footer learns when an organisation's snapshot was fetched.
    void setSnapshotTime(SnapshotTime snapshotTime);
    //! None when no source is set or the organisation has no snapshot.
    std::optional<QDateTime> snapshotTime(const QString &org) const;

Q_SIGNALS:
    //! A new snapshot (or none) for `org`; the snapshot store emits it through notifySnapshot().
    void snapshotTimeChanged(const QString &org);

public:
    void notifySnapshot(const QString &org) { Q_EMIT snapshotTimeChanged(org); }

private:
    struct Entry
    {
        QString name;
        Refresh refresh;
    };

    static QCoro::Task<> runOne(Entry entry, Request request);

    QList<Entry> m_entries;
    SnapshotTime m_snapshotTime;
    std::function<qint64(int windowDays)> m_fetchDays;
};
