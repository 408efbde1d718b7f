#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

//! One pull request of a session (opened from its branch, or reported by it), with the checks of
//! its newest commit and the review feedback still open on it. Rebuilt from GitHub on every
//! refresh; memory only.
struct SessionPullRequest
{
    struct Check
    {
        //! In the order checks are listed.
        enum class State
        {
            failed,
            pending,
            passed,
            skipped
        };

        QString name;
        State state = State::pending;
        std::optional<QUrl> url;
        //! The Actions workflow run behind a check run.
        std::optional<qint64> runID;

        //! The name followed by the URL's text (nothing without one).
        QString id() const { return name + (url ? url->toString() : QString()); }
        friend bool operator==(const Check &, const Check &) = default;
    };

    struct Comment
    {
        QString author;
        QString body;
        QUrl url;
        friend bool operator==(const Comment &, const Comment &) = default;
    };

    //! One open review thread, or one review's own text.
    struct Feedback
    {
        QString id;
        QString author;
        //! "path" or "path:line" for a thread.
        std::optional<QString> location;
        //! "changes requested" for a review that asked for changes.
        std::optional<QString> verdict;
        QList<Comment> comments;
        friend bool operator==(const Feedback &, const Feedback &) = default;
    };

    QString id;
    int number = 0;
    QString title;
    QUrl url;
    //! owner/name.
    QString repo;
    //! "OPEN", "CLOSED" or "MERGED", as GitHub sends it.
    QString state;
    bool isDraft = false;
    std::optional<QString> reviewDecision;
    std::optional<QString> mergeable;
    //! Failed, pending, passed, skipped; GitHub's order within each.
    QList<Check> checks;
    //! Open threads first, then reviews.
    QList<Feedback> feedback;

    QList<Check> failedChecks() const;
    QList<Check> pendingChecks() const;
    bool isOpen() const { return state == u"OPEN"; }

    friend bool operator==(const SessionPullRequest &, const SessionPullRequest &) = default;
};

//! Sorts checks failed, pending, passed, skipped, keeping GitHub's order within each state.
void sortChecks(QList<SessionPullRequest::Check> &checks);
