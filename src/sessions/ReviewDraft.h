#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

//! A pull-request review being prepared in a review session from the reviewer's findings. The
//! review screens own what a decision and a comment hold; until they exist both travel as the JSON
//! they were stored as, so a draft read from the session list is written back unchanged.
struct ReviewDraft
{
    //! What the user decided about each finding: a JSON object.
    json::RawJson decisions{QByteArrayLiteral("{}")};
    //! The comments the review will post: a JSON array.
    json::RawJson comments{QByteArrayLiteral("[]")};
    //! The posted review, once it is posted.
    std::optional<QUrl> posted;
    std::optional<QDateTime> postedAt;
    //! "APPROVE", "REQUEST_CHANGES" or "COMMENT".
    std::optional<QString> postedEvent;

    friend bool operator==(const ReviewDraft &, const ReviewDraft &) = default;

    static constexpr auto fields = std::tuple{json::defaulted("decisions", &ReviewDraft::decisions),
                                              json::defaulted("comments", &ReviewDraft::comments),
                                              json::optional("posted", &ReviewDraft::posted),
                                              json::optional("postedAt", &ReviewDraft::postedAt, json::referenceDate),
                                              json::optional("postedEvent", &ReviewDraft::postedEvent)};
};
