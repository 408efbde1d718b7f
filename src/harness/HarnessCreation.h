#pragma once

#include "github/GitHubAPI.h"
#include "harness/HarnessConfig.h"
#include "org/OrgConfig.h"
#include "org/SettingsPaneRows.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class HarnessStore;
class OrgConfigStore;
struct OrgSnapshot;
class SettingsHistorySource;

// A new harness repository: made on GitHub, recorded in the organisation's settings, and given
// the starter layout in one commit.
namespace harnesscreation {

inline const QString description
    = QStringLiteral("Plans, requirements, findings and skills beside the code, kept with Dovrin.");

//! Whether `name` may name a repository: ASCII letters, digits, "-", "_" and "." only, not empty.
bool isValidName(const QString &name);
//! The code repositories the layout lists: those with open or merged pull requests that the
//! settings do not leave out, the busiest first (ties by name), twelve at most.
QStringList layoutRepos(const QList<RepositoryOption> &options, const OrgConfig &config);
//! The same, counted from the organisation's snapshot and the merged pull requests `history`
//! reads for `org` (either may be missing).
QStringList layoutRepos(const OrgSnapshot *snapshot, const SettingsHistorySource *history, const QString &org,
                        const OrgConfig &config);
//! One row of the projects table of the layout's CLAUDE.md.
QString starterProjectRow(const QString &repo);
//! The fifteen starter files (path to text) of a harness `repository` of `org` serving `repos`;
//! `webHost` is GitHub's web address for the clone lines.
QMap<QString, QString> starterLayout(const QString &org, const QString &repository, const QStringList &repos,
                                     const QString &webHost = QStringLiteral("github.com"));

//! What a creation is given.
struct Request
{
    QString org;
    QString name;
    //! A personal account's repositories are made under "user/repos".
    bool personal = false;
    //! None: the new harness becomes the organisation's harness; a list: it joins the others,
    //! serving these repositories.
    std::optional<QStringList> otherFor;
    //! The code repositories the layout lists.
    QStringList repos;
    QString webHost = QStringLiteral("github.com");
};

//! How a creation tells where it is: "Creating acme/x", "Committing the layout".
using Progress = std::function<void(const QString &status)>;
//! Waits between commit attempts (2, 4 and 6 s); tests pass a wait of their own.
using Wait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

//! Makes the repository, records the harness, and commits the layout (four attempts at most).
//! Throws with the sentence to show: "Created acme/x, but couldn't commit its layout: …" once the
//! repository exists, else GitHub's own. Returns the recorded harness.
QCoro::Task<HarnessConfig> create(GitHubAPI api, HarnessStore &store, OrgConfigStore &configs, Request request,
                                  Progress progress = {}, Wait wait = {});

} // namespace harnesscreation
