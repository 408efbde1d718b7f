#pragma once

#include "actions/ActionsMetrics.h"
#include "foundation/Async.h"
#include "foundation/LatestResult.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfig.h"
#include "overview/SummaryCards.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

//! The overview's CI cards, each worked out on a worker from a copy of the history once per change
//! of its revision, filters, window or minute (the red-now ages move with the clock), and kept for
//! the drawings between: a large history takes far longer than a frame to walk. While new figures
//! are made the card keeps its last ones; before the first, it says they are being worked out.
//! Main thread only.
class ActionsCardCache final : public QObject
{
    Q_OBJECT

public:
    //! How the figures are worked out; ActionsMetrics::compute unless a test counts its calls.
    //! Runs on a worker.
    using Compute = std::function<ActionsMetrics(const ActionsHistory &, const MetricsWindow &, const OrgFilters &,
                                                 const QDateTime &)>;

    explicit ActionsCardCache(Compute compute = {}, QObject *parent = nullptr);

    //! The card of `org` and `window`: its figures for what is given, else its last ones, else the
    //! working-out state while a worker makes them (then ready()). The sync state and the error are
    //! always the ones given.
    ActionsCardContent content(const QString &org, quint64 revision, const ActionsHistory *history, bool syncing,
                               const std::optional<QString> &error, const MetricsWindow &window, const OrgFilters &filters,
                               const QDateTime &now);

    //! How many workers were started, superseded ones included (for tests and benchmarks).
    int started() const { return m_started; }

Q_SIGNALS:
    //! A card of `org` was worked out: the overview asks again.
    void ready(const QString &org);

private:
    struct Key
    {
        quint64 revision = 0;
        OrgFilters filters;
        qint64 minute = 0;

        friend bool operator==(const Key &, const Key &) = default;
    };
    //! An organisation and a window.
    using Slot = std::pair<QString, MetricsWindow>;

    Compute m_compute;
    async::LatestResults<Slot, Key, ActionsCardContent> m_cards;
    //! Each card's work asked for last: a newer request cancels it, and a worker not yet started
    //! then does nothing.
    QHash<QString, CancellationToken> m_working;
    int m_started = 0;
};
