#pragma once

#include "boards/ProjectItems.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class IssueStore;
class ProjectStore;

//! One issue's boards with their editable fields: the values as GitHub holds them (the baseline),
//! the user's edits not saved yet, the owner's open boards the issue can join, and the work behind
//! Save, Add and Remove. Edits stay local until a board is saved, one field at a time; every write
//! GitHub confirms patches the issue history (with a status move for "Status") and the board's
//! cached lists. A reload keeps the edits not saved yet wherever the board and field are still
//! there. Main thread only; `changed` is emitted once per change.
class IssueBoardFields final : public QObject
{
    Q_OBJECT

public:
    //! How GitHub is reached: the client while signed in, and the scopes GitHub reported; and the
    //! board caches a confirmed write patches, when there are any.
    struct Access
    {
        std::function<std::optional<GitHubAPI>()> api;
        std::function<std::optional<QSet<QString>>()> grantedScopes;
        OwnerKind owner = OwnerKind::Organisation;
        ProjectStore *boards = nullptr;
    };
    using Value = std::optional<ProjectFieldValue>;

    IssueBoardFields(Access access, IssueStore &issues, QString org, QString issueId, QObject *parent = nullptr);

    const QString &org() const { return m_org; }
    const QString &issueId() const { return m_issueId; }

    // --- What is shown ---------------------------------------------------------------------------

    //! The issue's boards, with the values as edited.
    const QList<ProjectItem> &items() const { return m_items; }
    const ProjectItem *item(const QString &itemId) const;
    //! The first load has ended, well or not.
    bool isLoaded() const { return m_loaded; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    //! The owner's open boards, by title.
    const QList<OrgProject> &projects() const { return m_projects; }
    //! The open boards the issue is not on, in the order of projects().
    QList<OrgProject> addable() const;
    //! "Already on every open board." when the issue is on every one of them; empty otherwise.
    QString addFooter() const;
    bool isSaving(const QString &itemId) const { return m_saving.contains(itemId); }
    QString saveError(const QString &itemId) const { return m_saveErrors.value(itemId); }
    bool isMembershipBusy() const { return m_membershipBusy; }
    const std::optional<QString> &membershipError() const { return m_membershipError; }
    //! The scopes are known and lack "project": only signing in again helps.
    bool needsProjectAccess() const;

    // --- Unsaved changes -------------------------------------------------------------------------

    //! The value GitHub holds as far as is known; none for a field or board without one.
    Value savedValue(const QString &itemId, const QString &fieldId) const;
    bool isChanged(const QString &itemId, const QString &fieldId) const;
    //! The board's fields whose value differs from GitHub's, in the board's order.
    QList<ProjectField> changedFields(const QString &itemId) const;
    //! "1 unsaved change", "3 unsaved changes"; empty without any.
    QString unsavedText(const QString &itemId) const;

    //! The editor's value of one field.
    void edit(const QString &itemId, const QString &fieldId, const Value &value);
    //! Puts the board's values back to GitHub's and forgets its save error.
    void revert(const QString &itemId);

    // --- Work with GitHub ------------------------------------------------------------------------

    //! Reads the issue's boards and, beside them, the owner's open boards. Nothing without a
    //! client.
    QCoro::Task<> load();
    //! Writes the board's changed fields, one at a time, stopping at the first failure.
    QCoro::Task<> save(QString itemId);
    //! Puts the issue on `board`, gives the cached issue an entry for it, then loads again.
    QCoro::Task<> add(OrgProject board);
    //! Takes the issue off the board of `itemId` and its cached entries for that board, then loads
    //! again.
    QCoro::Task<> remove(QString itemId);

Q_SIGNALS:
    void changed();

private:
    ProjectItem *mutableItem(const QString &itemId);
    QString errorText(const std::exception_ptr &failure) const;
    QCoro::Task<bool> reload(GitHubAPI api);
    //! Runs an add or a removal, then loads again; a failure is said after `failure` (the start
    //! of the sentence, naming the board).
    QCoro::Task<> changeMembership(GitHubAPI api, std::function<QCoro::Task<>()> change, QString failure);

    Access m_access;
    IssueStore &m_issues;
    QString m_org;
    QString m_issueId;
    QList<ProjectItem> m_items;
    QHash<QString, QHash<QString, Value>> m_saved;
    bool m_loaded = false;
    std::optional<QString> m_loadError;
    QSet<QString> m_saving;
    QHash<QString, QString> m_saveErrors;
    QList<OrgProject> m_projects;
    bool m_membershipBusy = false;
    std::optional<QString> m_membershipError;
};

//! The text a number field shows and reads.
namespace numberfield {

//! Empty for none; a whole number below 1e15 in magnitude without a fraction ("3", "-12", "0" for
//! minus zero); any other in the shortest form that reads back the same ("2.5").
QString format(std::optional<double> value);
//! Only what a number can hold: digits, "." and "-".
QString filtered(const QString &typed);
//! The number the whole text reads as (ASCII digits, an optional leading minus and at most one
//! point: "12", "-0.5", ".5"); none for anything else, an empty text included.
std::optional<double> parse(const QString &text);

} // namespace numberfield
