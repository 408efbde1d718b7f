#pragma once

#include "issues/IssueTiming.h"
#include "issues/WorkLogRecords.h"

#include "issues/IssueReference.h"
#include "issues/IssueSignals.h"
#include "shell/DetailSelection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class QWidget;

//! What shows one issue, built by the feature that owns issues: the content of the issue's own
//! window (`isEmbedded` false, no parent) and the page that shows one issue at a time (`isEmbedded`
//! true, opening further pages through `navigate`), and the sheet beside a page. Until a feature sets
//! them, they are stand-ins. One object for the program's life, found through the shell.
struct IssueViews
{
    std::function<QWidget *(const IssueReference &reference, bool isEmbedded,
                            const std::function<void(const DetailSelection &)> &navigate, QWidget *parent)>
        make;

    //! What the buttons of an issue shown beside a page do. Unset: the button is not offered
    //! (previous and next) or does nothing more than close.
    struct SheetActions
    {
        //! Where the issue stands in the caller's list, counted from 1.
        struct Position
        {
            int index = 0;
            int count = 0;
            friend bool operator==(const Position &, const Position &) = default;
        };
        std::function<void(const DetailSelection &)> navigate;
        std::function<void(const DetailSelection &)> openAsPage;
        std::function<void(const IssueReference &)> openWindow;
        std::function<void()> close;
        std::function<void()> previous;
        std::function<void()> next;
        //! Two columns side by side rather than one form.
        bool isWide = false;
        //! None: no "N of M" between previous and next, and neither is offered.
        std::optional<Position> position;
        //! What the caller worked out about the issue; none: its fields alone.
        std::optional<IssueSignals> signals;
    };
    //! The reference of the organisation's issue with that node id from its synced history, or
    //! none; unset: none.
    std::function<std::optional<IssueReference>(const QString &org, const QString &id)> reference;
    //! What the organisation's workflow says of the synced issue with that node id (its status,
    //! time in it, time in progress, flags), or none; unset until the field views provide it.
    std::function<std::optional<IssueSignals>(const QString &org, const QString &id)> signalsOf;
    //! The issue beside a page that stays in view; unset: it is shown as a page there too.
    std::function<QWidget *(const IssueReference &reference, const SheetActions &actions, QWidget *parent)>
        makeSheet;

    //! The issue's board fields, placed among the window's and the sheet's sections; unset until
    //! the boards feature provides them.
    std::function<QWidget *(const QString &org, const QString &issueId, QWidget *parent)> makeBoardFields;
    //! The issue's in-progress clock; unset until the flow metrics provide it.
    IssueTimingSource timing;
    //! What another feature puts under an issue's header (the sessions' "Work on This"); unset:
    //! nothing.
    std::function<QWidget *(const IssueReference &reference, QWidget *parent)> makeHeaderAccessory;
    //! The harness documents that name the issue, among the window's and the sheet's sections;
    //! unset until the harness pages provide them.
    std::function<QWidget *(const IssueReference &reference, const std::function<void(const DetailSelection &)> &navigate,
                            QWidget *parent)>
        makeHarnessSection;
    //! An issue's "Investment" section, for the issue window and sheet; with `ownPrompt` it
    //! confirms GitHub writes itself. Unset until the investments feature provides it.
    std::function<QWidget *(const IssueReference &reference, bool ownPrompt, QWidget *parent)> makeInvestmentSection;
    //! Asks Claude to triage the organisation's issues (by id) in a sheet over `parent`; unset
    //! until the Claude feature provides it, and then no list offers it.
    std::function<void(const QString &org, const QStringList &issueIds, QWidget *parent)> triage;

    //! The work log's pull request at an address; unset until the work log provides it.
    CachedPullRequest cachedPullRequest;
    //! Fetches those of the addresses the work log does not hold; unset: nothing is fetched.
    std::function<void(const QString &org, const QList<QUrl> &urls)> loadPullRequests;
    //! Calls `changed` whenever the work log's pull requests may read differently, while
    //! `receiver` lives.
    std::function<void(QObject *receiver, std::function<void()> changed)> watchPullRequests;
};
