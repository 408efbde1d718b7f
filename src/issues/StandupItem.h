#pragma once

#include "issues/IssueRecords.h"
#include "issues/WorkLogRecords.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

//! One entry of an activity timeline: something a person did to an issue or a pull request at one
//! instant. The stand-up page and the issue timeline both draw lists of them.
struct StandupItem
{
    //! What happened. Commits, Review, Moved and Comment carry what they are about (commits,
    //! review, text); the others carry nothing.
    enum class Kind : quint8
    {
        Commits,
        Review,
        Moved,
        Comment,
        Opened,
        Merged,
        Closed,
        IssueOpened,
        IssueClosed,
        Assigned,
        Reopened,
        SubIssueAdded,
    };

    //! The issue or the pull request an entry is about. Entries of one subject share one copy.
    struct Subject
    {
        std::shared_ptr<const IssueRecord> issue;
        std::shared_ptr<const WorkLogPullRequest> pullRequest;

        static Subject of(std::shared_ptr<const IssueRecord> issue) { return {std::move(issue), nullptr}; }
        static Subject of(std::shared_ptr<const WorkLogPullRequest> pull) { return {nullptr, std::move(pull)}; }

        bool isIssue() const { return issue != nullptr; }
        //! The carried record's id.
        const QString &id() const;
        const QString &title() const;
        QUrl url() const;

        friend bool operator==(const Subject &a, const Subject &b);
    };

    QDateTime at;
    Kind kind = Kind::Opened;
    Subject subject;
    Person person;
    //! Commits: the commits, oldest first.
    QList<WorkLogCommit> commits;
    //! Review: the review.
    std::optional<WorkLogReview> review;
    //! Moved: the status moved to. Comment: the comment's text.
    QString text;

    //! The order of entries at one instant: openings first, then work (commits, comments,
    //! assignments, sub-issues), then reactions to it (reviews, moves, reopenings), then endings.
    static int order(Kind kind);
    //! Login, subject id, seconds since 1970 and order, joined by "-": what list rows key on.
    QString identity() const;

    //! The row's title: a lone commit's message (unless every commit is listed anyway), a
    //! comment's text, else the title of the issue or pull request.
    QString rowTitle(bool showAllCommits) const;
    //! What the person did, in words: "pushed 2 commits", "moved it to Done", "opened the issue" …
    QString action() const;
    //! The symbol of the kind.
    static QString symbol(Kind kind);
    //! The words a timeline row begins with: "Committed", "3 commits", "Requested changes",
    //! "Review dismissed", "To In review", "Opened issue" …
    QString label() const;
    //! The symbol of this entry, which for a review follows its verdict.
    QString kindSymbol() const;
    //! What the symbol stands for, shown over it: "Commits", "Requested changes", "PR opened" …
    //! (a dismissed review reads "Commented", as its symbol is the comment's).
    QString kindToolTip() const;
    //! The slot of the shared series palette the symbol is drawn in: commits 0, reviews 1,
    //! pull requests opened 2, merged 3, every issue event 4; none (the palette's grey) for a
    //! pull request closed unmerged and a comment.
    std::optional<int> kindColorSlot() const;
    //! "name#12" of the subject: the last part of its repository and its number.
    QString subjectShortReference() const;
    //! The parts after the reference in a timeline row's detail: "not planned", "closes api#3",
    //! "draft", "on <pull request>" or "to <time of the last commit>".
    QStringList detailNotes(bool showAllCommits) const;
    //! Where the reviews of an opened pull request stand: changes requested or approved, by whom.
    struct ReviewBadge
    {
        bool changesRequested = false;
        QString text;
        QString symbol;
        QString toolTip;
        friend bool operator==(const ReviewBadge &, const ReviewBadge &) = default;
    };
    std::optional<ReviewBadge> reviewBadge() const;
    //! "owner/name#12" of the subject.
    QString subjectReference() const;

    //! Runs of one person's Commits entries on one subject with nothing between them become one
    //! entry at the first one's time, listing every commit of the run in turn; another person's
    //! commits start a run of their own, so nobody is credited with a teammate's work.
    static QList<StandupItem> mergeCommitRuns(const QList<StandupItem> &items);

    friend bool operator==(const StandupItem &, const StandupItem &) = default;
};
