#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <optional>

//! The recap rhythm: periods of `days` days counted from the day of `anchor`.
struct RecapCadence
{
    int days = 14;
    QDateTime anchor = defaultAnchor();

    //! 5 January 2026 at the start of the day in the current time zone (or the start of today when
    //! that date cannot be formed); worked out afresh at each call.
    static QDateTime defaultAnchor();
    //! 14 days from the default anchor.
    bool isDefault() const;

    friend bool operator==(const RecapCadence &a, const RecapCadence &b)
    {
        return a.days == b.days && a.anchor == b.anchor;
    }

    //! In the object store the anchor is written as seconds since 2001-01-01.
    static constexpr auto fields = std::tuple{json::field("days", &RecapCadence::days),
                                              json::field("anchor", &RecapCadence::anchor, json::referenceDate)};
};

//! The recap cadence; a slice of the organisation's settings (absent: the default cadence).
struct RecapSettings
{
    std::optional<RecapCadence> recap;

    friend bool operator==(const RecapSettings &, const RecapSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("recap", &RecapSettings::recap)};
};
