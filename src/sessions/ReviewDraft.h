#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

//! A pull-request review being prepared in a review session from the reviewer's findings: what the
//! user decided about each finding, the comments of their own, and once it is posted, where, when
//! and as what. Saved inside its session's record in the session list.
struct ReviewDraft
{
    //! What the user did with one finding. Stored as an object with exactly one member named
    //! after its case: {"edited": {"_0": text}} or {"dismissed": {}}.
    struct Decision
    {
        enum class Kind
        {
            edited,
            dismissed
        };
        Kind kind = Kind::dismissed;
        //! The text that replaces the finding's comment; empty for a dismissal.
        QString text;

        static Decision edited(QString replacement) { return {Kind::edited, std::move(replacement)}; }
        static Decision dismissed() { return {Kind::dismissed, {}}; }
        bool isEdited() const { return kind == Kind::edited; }
        bool isDismissed() const { return kind == Kind::dismissed; }

        friend bool operator==(const Decision &a, const Decision &b)
        {
            return a.kind == b.kind && (a.kind == Kind::dismissed || a.text == b.text);
        }
    };

    //! The user's own comment on one line of the diff.
    struct Comment
    {
        QUuid id;
        QString path;
        //! On the new side of the diff, or on the old side when `isOld` (a removed line).
        int line = 0;
        bool isOld = false;
        QString body;

        friend bool operator==(const Comment &, const Comment &) = default;

        static constexpr auto fields = std::tuple{
            json::field("id", &Comment::id, json::uuidText), json::field("path", &Comment::path),
            json::field("line", &Comment::line), json::field("isOld", &Comment::isOld),
            json::field("body", &Comment::body)};
    };

    //! Under each finding's key (SessionTranscript::Finding::decisionKey()).
    QMap<QString, Decision> decisions;
    //! In the order they were added.
    QList<Comment> comments;
    //! The posted review's page, once it is posted.
    std::optional<QUrl> posted;
    std::optional<QDateTime> postedAt;
    //! "APPROVE", "REQUEST_CHANGES" or "COMMENT".
    std::optional<QString> postedEvent;
    //! When a post's answer went missing (a time-out, the network, GitHub's gateway): the review
    //! may be on GitHub, so every later post, from whichever sheet, looks for it first. Cleared
    //! once a post is recorded.
    std::optional<QDateTime> answerLostAt;

    //! The decision filed under `key`, if any.
    std::optional<Decision> decision(const QString &key) const
    {
        const auto found = decisions.constFind(key);
        return found == decisions.cend() ? std::nullopt : std::optional(*found);
    }

    friend bool operator==(const ReviewDraft &, const ReviewDraft &) = default;

    static constexpr auto fields = std::tuple{json::field("decisions", &ReviewDraft::decisions),
                                              json::field("comments", &ReviewDraft::comments),
                                              json::optional("posted", &ReviewDraft::posted),
                                              json::optional("postedAt", &ReviewDraft::postedAt, json::referenceDate),
                                              json::optional("postedEvent", &ReviewDraft::postedEvent),
                                              json::optional("answerLostAt", &ReviewDraft::answerLostAt, json::referenceDate)};
};

void fromJson(const json::Value &value, ReviewDraft::Decision &out);
void toJson(json::Writer &writer, const ReviewDraft::Decision &decision);
size_t qHash(const ReviewDraft::Decision &decision, size_t seed = 0) noexcept;
