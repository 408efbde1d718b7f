#pragma once

#include "sessions/SessionAgents.h"
#include "sessions/SessionShell.h"
#include "sessions/views/SessionViewRules.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QUrl>

#include <functional>
#include <memory>

class HarnessDocumentPage;
class HarnessStore;
class OrgConfigStore;
class Preferences;
class SessionStore;
class SessionActions;
class SessionPullRequests;
struct DetailSelection;
struct HarnessDocument;
struct HarnessIndex;
struct IssueReference;
struct CodeSession;
class QWidget;

//! What every view of the sessions window is handed: the store it shows and changes, the
//! preferences it reads, the session terminals, and the ways out of the window.
struct SessionsEnvironment
{
    SessionStore &store;
    Preferences &preferences;
    sessionviews::SessionTerminals terminals = {};
    //! The harness indexes and the organisations' settings the session panel's harness
    //! documents are read from; unset: the panel shows no harness documents.
    HarnessStore *harness = nullptr;
    OrgConfigStore *configs = nullptr;
    //! Makes the page of a harness document for the panel's reading sheet, its links handed to
    //! `navigate`; unset: documents are not opened.
    std::function<HarnessDocumentPage *(const QString &org, const std::function<void(const DetailSelection &)> &navigate,
                                        const std::shared_ptr<const HarnessIndex> &index, const HarnessDocument &document,
                                        QWidget *parent)>
        harnessPage = {};
    //! Opens an issue in its own window.
    std::function<void(const IssueReference &)> openIssue = {};
    //! Opens a pull request (its reference has an issue reference's shape) in its own window;
    //! unset: nothing.
    std::function<void(const IssueReference &)> openPullRequest = {};
    //! Opens a web address (already checked by whoever offers it).
    std::function<void(const QUrl &)> openUrl = {};
    //! Brings the index of the harness that holds the session's documents up to date (a recent
    //! one is kept); called as the session panel comes on screen. Unset: nothing.
    std::function<void(const CodeSession &)> refreshHarness = {};
    //! Starts a new planning session in an organisation; unset: not offered.
    std::function<void(const QString &org)> newPlanning = {};
    //! When this run of the application began: a session made before it is not launched again by
    //! merely showing its tab without asking. Unset: never asks.
    QDateTime startedAt = {};
    //! What each session's pull requests are on GitHub; unset: the pull-requests pane says so.
    SessionPullRequests *pullRequests = nullptr;
    //! Opens the settings window (where saved prompts are edited); unset: nothing.
    std::function<void()> openSettings = {};
    //! Ends a finished session for good: Claude and its helpers, its worktrees, its harness
    //! record, and the store's memory of it; throws SessionError with the sentence to show.
    //! Unset: the finish section offers nothing to press.
    std::function<QCoro::Task<>(const CodeSession &)> finishAndRemove = {};
    //! Finishing, archiving and removing sessions; unset: not offered.
    SessionActions *actions = nullptr;
    //! The team's default review prompts for a reviewer; unset: a reviewer gets none.
    sessionagents::ReviewInstructions reviewInstructions = {};
    //! How a plan file is read where its session runs; unset: the session shell.
    std::function<QCoro::Task<sessionshell::ShellResult>(QString, sessionshell::Runner)> planReader = {};
    //! Opens the sessions window (after a page of the main window opened a session's tab).
    std::function<void()> openWindow = {};
    //! The page of a review session's tab; unset: the tab says the review is not available.
    std::function<QWidget *(const SessionsEnvironment &, const CodeSession &, QWidget *parent)> reviewPage = {};
};

//! What another feature shows inside the sessions views, provided through the shell by that
//! feature: the review page of a review session's tab, and the agents page's block of review
//! requests of an organisation. Either may be unset.
struct SessionViewParts
{
    std::function<QWidget *(const SessionsEnvironment &, const CodeSession &, QWidget *parent)> reviewPage = {};
    std::function<QWidget *(const SessionsEnvironment &, const QString &org, QWidget *parent)> reviewRequests = {};
};
