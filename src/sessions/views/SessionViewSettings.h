#pragma once

#include "platform/Preferences.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

//! What the session views keep in the user's preferences. Each reader of a key reads it itself
//! when it acts, with the same default, so a change made in one place holds everywhere at once.
namespace sessionsettings {

//! The pane a session tab's side panel shows, one for every tab and every launch.
enum class SessionPane { Issue, Changes, PullRequests, Activity };
inline constexpr SessionPane allPanes[] = {SessionPane::Issue, SessionPane::Changes, SessionPane::PullRequests,
                                           SessionPane::Activity};
//! The stored text of a pane: "issue", "changes", "pullRequests", "activity".
QString rawValue(SessionPane pane);
//! The pane of a stored text; none for any other text.
std::optional<SessionPane> paneFromRaw(const QString &raw);

inline const Setting<QString> paneSetting{"sessionsPane", QStringLiteral("issue")};
//! The stored pane, the Issue pane when the stored text names none.
SessionPane pane(const Preferences &preferences);
void setPane(SessionPane pane, Preferences &preferences);

//! The agent provider; one so far, and nothing but the settings section reads it.
inline const Setting<QString> providerSetting{"sessionsProvider", QStringLiteral("anthropic")};
//! Minutes between the review watcher's checks; 0 is never.
inline const Setting<int> reviewCheckSetting{"reviewCheckMinutes", 5};

//! The groups of the sidebar's session rows, each open or closed for every organisation.
inline const Setting<bool> sidebarIssuesSetting{"sidebarSessionsIssues", true};
inline const Setting<bool> sidebarReviewsSetting{"sidebarSessionsReviews", true};
inline const Setting<bool> sidebarPlanningSetting{"sidebarSessionsPlanning", true};

//! "Work on This" records a session in the harness without asking; one per organisation.
QString recordWithoutAskingKey(const QString &org);
//! Where one harness of an organisation is checked out on this computer; empty: not chosen.
QString harnessPathKey(const QString &org, const QString &repo);
//! Where it is checked out on the session server; empty: not set.
QString remoteHarnessPathKey(const QString &org, const QString &repo);

//! A model the settings offer: the identifier handed to `claude` and the name shown.
struct AIModel
{
    QString id;
    QString name;
    friend bool operator==(const AIModel &, const AIModel &) = default;
};

struct AIProvider
{
    QString raw;
    QString displayName;
    QList<AIModel> models;
};

//! The providers, in the order the picker lists them.
const QList<AIProvider> &providers();
//! The provider of a stored text; the first provider for any text none has.
const AIProvider &provider(const QString &raw);

//! The model picker's choice of "Other": a text no model identifier can be, never stored.
inline const QString customTag = QChar(0) + QStringLiteral("custom");

//! The model picker's selection: "Other" while the user chose it in this showing or while the
//! stored model is neither empty nor listed (character for character), else the stored model.
QString modelSelection(const QString &model, bool customModel, const AIProvider &provider);
//! Whether the "Model ID" field shows.
bool showsModelField(const QString &model, bool customModel, const AIProvider &provider);

//! Runs a folder panel (folders only, new ones allowed) starting in `start`, with `message`; the
//! chosen folder, or none when the user cancelled. Views take one so tests can answer for the user.
using ChooseFolder = std::function<std::optional<QString>(const QString &start, const QString &message)>;
//! The real panel.
std::optional<QString> runFolderPanel(const QString &start, const QString &message);

} // namespace sessionsettings
