#pragma once

#include "foundation/LatestResult.h"
#include "investments/InvestmentBalance.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfig.h"
#include "overview/SummaryCards.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace investmentscard {

//! The overview's Investments card for one window: the issues completed in it by category (the
//! balance in weeks, the window ending at the current minute), and those in progress now. A history
//! that falls short of the window's start is set aside only while a sync runs.
InvestmentsCardContent content(const IssueHistory *history, bool syncing, const std::optional<QString> &error,
                               const OrgConfig &settings, const MetricsWindow &window, const QDateTime &now,
                               const IsoCalendar &calendar = IsoCalendar::shared());

} // namespace investmentscard

//! The overview's Investments cards, each worked out on a worker once per change of its history
//! revision, sync state, error, settings, window or minute, and kept for the drawings between.
//! Main thread only.
class InvestmentsCardCache final : public QObject
{
    Q_OBJECT

public:
    //! How a card is worked out; investmentscard::content unless a test counts its calls. Runs on a
    //! worker.
    using Content = std::function<InvestmentsCardContent(const IssueHistory *, bool, const std::optional<QString> &,
                                                         const OrgConfig &, const MetricsWindow &, const QDateTime &)>;

    explicit InvestmentsCardCache(Content content = {}, QObject *parent = nullptr);

    //! The card of `org` and `window` for what is given: the one worked out for it, else the last
    //! one of the same card, else the loading state, while a worker works it out (then ready()).
    InvestmentsCardContent content(const QString &org, quint64 revision, const IssueHistory *history, bool syncing,
                                   const std::optional<QString> &error, const OrgConfig &settings, const MetricsWindow &window,
                                   const QDateTime &now);

Q_SIGNALS:
    //! A card was worked out: the overview asks again.
    void ready();

private:
    struct Key
    {
        quint64 revision = 0;
        bool hasHistory = false;
        bool syncing = false;
        std::optional<QString> error;
        OrgConfig settings;
        qint64 minute = 0;

        friend bool operator==(const Key &, const Key &) = default;
    };
    //! An organisation and a window.
    using Slot = std::pair<QString, MetricsWindow>;

    Content m_content;
    async::LatestResults<Slot, Key, InvestmentsCardContent> m_cards;
};
