#pragma once

#include "github/GitHubAPI.h"
#include "harness/HarnessModels.h"
#include "issues/IssueRecords.h"
#include "org/OrgConfig.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace claude {
class ClaudeRunner;
struct RunRequest;
}

//! One issue drafted from a harness document, as the user edits it before it is made.
struct DraftIssue
{
    QUuid id = QUuid::createUuid();
    bool include = true;
    QString repo;
    QString title;
    QString body;
    //! Label names as typed, separated by commas.
    QString labels;
    //! The issue GitHub made for it.
    std::optional<QUrl> made;
    //! Why making it failed, last time it was tried; for an issue made, why it is not under its
    //! parent.
    std::optional<QString> failed;
    //! Why the issue made did not go on the board.
    std::optional<QString> boardFailed;

    friend bool operator==(const DraftIssue &, const DraftIssue &) = default;
};

//! Claude's answer to the drafting prompt.
struct DraftReply
{
    struct Item
    {
        QString title;
        QString body;
        std::optional<QString> repo;
        std::optional<QStringList> labels;
    };
    std::optional<Item> parent;
    QList<Item> issues;
};

namespace draftissues {

inline const QString undecodableSentence =
    QStringLiteral("Claude's reply wasn't a list of issues. Add them by hand, or close and try again.");

//! The prompt that asks Claude to break `document` into issues, naming the first 15 of `repos`.
QString buildDraftPrompt(const HarnessDocument &document, const QStringList &repos);
//! The reply as drafts; none unless one of its candidate texts is an object with "issues" whose
//! every item (and the parent, when present) has a title and a body.
std::optional<DraftReply> decodeDraftReply(const QString &reply);
//! The note that links a drafted body back to its document: a blank line and "[title](url).".
QString sourceNote(const QString &title, const QUrl &url);
//! The repositories drafts may go to: those of the organisation's issue history, the most issues
//! first, without those the settings leave out.
QStringList offeredRepos(const IssueHistory *history, const OrgConfig &config);

//! One choice of a draft's repository picker: what it shows (the repository's name alone) and
//! what choosing it writes (owner and name).
struct RepoChoice
{
    QString label;
    QString repo;
    friend bool operator==(const RepoChoice &, const RepoChoice &) = default;
};
//! The choices for a draft going to `repo`: `repos` in their order, with `repo` first when they
//! lack it, so that a draft always finds its own repository (one Claude named, or none yet).
QList<RepoChoice> repoChoices(const QString &repo, const QStringList &repos);

} // namespace draftissues

//! The state of drafting issues from one harness document: the drafts and the new parent, what
//! is under way and the last sentence; told to the sheet through changed().
class DraftIssuesModel final : public QObject
{
    Q_OBJECT

public:
    //! Finds the organisation's record of an issue (repository, number): its node id.
    using RecordLookup = std::function<std::optional<QString>(const QString &repo, qint64 number)>;
    //! Puts an issue (node id) on the board; throws on failure.
    using BoardAdd = std::function<QCoro::Task<>(GitHubAPI api, QString issueId)>;

    DraftIssuesModel(HarnessIndex index, HarnessDocument document, QStringList repos, QUrl webRoot,
                     QObject *parent = nullptr);

    const HarnessDocument &document() const { return m_document; }
    const HarnessIndex &index() const { return m_index; }
    const QStringList &repos() const { return m_repos; }
    const QList<DraftIssue> &drafts() const { return m_drafts; }
    const std::optional<DraftIssue> &newParent() const { return m_newParent; }
    bool useExistingParent() const { return m_useExistingParent; }
    bool working() const { return m_working; }
    bool creating() const { return m_creating; }
    const QString &status() const { return m_status; }
    //! The confirmation's sentence: how many issues are made and where they go, as in "3 issues
    //! are made as sub-issues of acme/api#12, and added to the board for triage." `toBoard`: the
    //! organisation's workflow names a board.
    QString confirmationMessage(bool toBoard) const;
    //! The node id of the parent an earlier run made, kept so a second run reuses it.
    const std::optional<QString> &madeParentId() const { return m_madeParentId; }

    void setDraft(qsizetype position, DraftIssue draft);
    void addDraft();
    void setNewParent(std::optional<DraftIssue> parent);
    void setUseExistingParent(bool use);
    void setStatus(QString status);
    //! The repositories offered now: the history or the settings changed while the sheet is open.
    void setRepos(QStringList repos);

    //! Asks Claude once for the drafts; the reply replaces the drafts and may set the new parent.
    //! Cancelling `token` stops Claude; the asking then ends without a word.
    QCoro::Task<> askClaude(claude::ClaudeRunner &runner, CancellationToken token = {});
    //! Who the drafts are asked of: Claude through a runner, or a stand-in.
    using Drafter = std::function<QCoro::Task<QString>(claude::RunRequest)>;
    //! The same, asking `drafter`. Any failure ends the asking with its sentence in the status.
    QCoro::Task<> askClaude(Drafter drafter);
    //! Applies a reply as askClaude() does.
    void applyReply(const DraftReply &reply);
    //! Makes the included drafts not yet made, in order, under the parent, and on the board when
    //! `boardAdd` is given. Without `api` nothing happens.
    QCoro::Task<> createDraftedIssues(std::optional<GitHubAPI> api, RecordLookup records, BoardAdd boardAdd);

Q_SIGNALS:
    void changed();

private:
    QString firstRepo() const { return m_repos.isEmpty() ? QString() : m_repos.first(); }
    QString note() const;
    //! The document's first subject, with the harness's primary repository where it names none,
    //! while the drafts go under the document's issue; none otherwise.
    std::optional<HarnessReference> existingParent() const;

    HarnessIndex m_index;
    HarnessDocument m_document;
    QStringList m_repos;
    QUrl m_web;
    QList<DraftIssue> m_drafts;
    std::optional<DraftIssue> m_newParent;
    bool m_useExistingParent = true;
    bool m_working = false;
    bool m_creating = false;
    QString m_status;
    std::optional<QString> m_madeParentId;
};
