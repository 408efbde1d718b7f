/*
 * Wires Claude into the application. registerFeature makes one Feature, whose conversations put
 * their questions through its runner, and shares it with the Ask page and the triage opener. The
 * closures registered here look up stores, settings, metrics window and team when they are called,
 * so each call sees the values of that moment. ClaudeSettingsSection stands apart: it edits two
 * preferences, which the runner's option closures read back.
 */
#include "claude/ClaudeFeature.h"

#include "shell/Shell.h"
#include "issues/IssueViews.h"
#include "shell/TeamChoice.h"
#include "claude/AskContextInputs.h"
#include "claude/AskConversations.h"
#include "claude/AskOrgPage.h"
#include "claude/ClaudeRunner.h"
#include "claude/ClaudeSettings.h"
#include "claude/OrgContext.h"
#include "claude/TriageOpener.h"
#include "claude/TriageSheet.h"
#include "dates/PeopleDatesStore.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsStore.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/WindowState.h"
#include "storage/HiddenStore.h"
#include "workload/WorkloadCache.h"
#include "ui/SettingsForm.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

class AuthStore;
class DetailStore;
class HarnessStore;
class HiddenStore;
class IssueStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class PeopleDatesStore;
class Preferences;
class ProjectStore;
class WorkloadCache;

// Both fields are filled before their textChanged signals are connected, so opening the section
// writes nothing back. After that each edit is stored at once, through a reference to
// `preferences`, which must outlive the section.
ClaudeSettingsSection::ClaudeSettingsSection(Preferences &preferences, QWidget *parent)
    : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                             theme::spacing::large);
    const settingsform::Section section = settingsform::section(QStringLiteral("Claude Code"), page);
    m_connect = new QLineEdit(claude::connectCommandSetting.get(preferences));
    m_connect->setPlaceholderText(QStringLiteral("ssh dev"));
    m_model = new QLineEdit(claude::modelSetting.get(preferences));
    m_model->setPlaceholderText(QStringLiteral("Claude Code's default"));
    section.form->addRow(QStringLiteral("Server:"), m_connect);
    section.form->addRow(QStringLiteral("Model:"), m_model);
    // The runner keeps the place it has found, so a command edited after that doesn't move its
    // runs before the next start. The literal {command} is the word claude::remoteCommand looks
    // for; without it the remote command goes last.
    settingsform::footer(QStringLiteral("Claude runs on this computer when it is installed here, otherwise on the "
                                        "server this command reaches with ssh. Put {command} where the remote "
                                        "command goes. Changes take effect after Dovrin restarts."),
                         page);
    page->addStretch();
    connect(m_connect, &QLineEdit::textChanged, this,
            [&preferences](const QString &text) { claude::connectCommandSetting.set(text, preferences); });
    connect(m_model, &QLineEdit::textChanged, this,
            [&preferences](const QString &text) { claude::modelSetting.set(text, preferences); });
}

namespace claudeviews {

namespace {

// What the feature keeps for the program's life: the runner, and the conversations that use it.
struct Feature
{
    explicit Feature(Shell &context)
        : runner({.connectCommand = [&context] { return claude::trimmedSetting(claude::connectCommandSetting, context.get<Preferences>()); },
                  .model = [&context] { return claude::configuredSessionModel(context.get<Preferences>()); }})
        , conversations(runner, [&context](const QString &org, const AskConversations::Scope &scope) {
            // Gathered for each call and stamped with the current time, so the files describe the
            // moment they are asked for. The issue history below is a separate step because it can
            // be cancelled.
            const orgcontext::Stores stores{context.get<OrgConfigStore>(), context.get<IssueStore>(), context.get<WorkloadCache>(), context.get<MetricsStore>(),
                                            context.get<OrgStore>(), context.get<HiddenStore>(), context.get<HarnessStore>(), context.get<PeopleDatesStore>()};
            return orgcontext::contextFiles(stores, org, scope.window, scope.teamID, QDateTime::currentDateTimeUtc());
        },
        [&context](const QString &org, const AskConversations::Scope &scope, CancellationToken token) {
            return orgcontext::gatherIssueHistory(context.get<IssueStore>(), org, scope.window, std::move(token));
        })
    {
    }

    // Must stay declared before `conversations`, which is built from it: members are destroyed in
    // reverse order, so the runner is there as long as the conversations are.
    claude::ClaudeRunner runner;
    AskConversations conversations;
};

QString displayName(Shell &context, const QString &org)
{
    // An organisation the store doesn't know, one without a name and one with an empty name all
    // fall back to `org` itself.
    const std::optional<Organisation> organisation = context.get<OrgStore>().organisation(org);
    if (organisation && organisation->name && !organisation->name->isEmpty())
        return *organisation->name;
    return org;
}

} // namespace

void registerFeature(Shell &context)
{
    // Shared because the closures live on after this function returns: the page factory and the
    // triage opener each hold a copy, and the last holder to go destroys the runner and the
    // conversations.
    auto feature = std::make_shared<Feature>(context);
    // The one runner, for the features that ask Claude a one-shot question of their own (the
    // harness pages' issue drafting); it lives as long as the registrations that hold it.
    context.provide(feature->runner);
    // The conversations are also the connection's context object, so the raw pointer is not used
    // after they are destroyed.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &feature->conversations,
                     [conversations = &feature->conversations] { conversations->removeWorkspacesNow(); });
    context.pages().add({claudeviews::askPage, [&context, feature](const PageEnvironment &environment, QWidget *parent) {
                             // Read afresh at each question: the window's metrics window and the
                             // team it narrows the organisation to.
                             const QString windowId = environment.windowId;
                             // Weak, because the scope closure may be called after the team choice
                             // is gone; it then gives no team instead of reading a dead object.
                             const QPointer<const TeamChoice> team = environment.team;
                             Preferences &preferences = context.get<Preferences>();
                             const AskOrgPage::ScopeSource scope = [&preferences, windowId, team] {
                                 return AskConversations::Scope{chosenMetricsWindow(preferences, windowId),
                                                                team ? team->id() : std::nullopt};
                             };
                             auto *page = new AskOrgPage(feature->conversations, environment.org,
                                                         displayName(context, environment.org), scope, parent);
                             // The metrics window may be stored under the plain setting name or
                             // under a key of this window, so the page listens for both. Without a
                             // window id only the plain name counts.
                             const QString windowKey = windowId.isEmpty()
                                                           ? QString()
                                                           : WindowState::storedKey(windowId, metricsWindowSetting.name());
                             QObject::connect(&preferences, &Preferences::changed, page, [page, windowKey](const QString &key) {
                                 if (key == metricsWindowSetting.name() || (!windowKey.isEmpty() && key == windowKey))
                                     page->scopeChanged();
                             });
                             return page;
                         }});
    // Triage uses the same runner as the Ask page, so a place found for one serves the other
    // without a second probe.
    context.get<IssueViews>().triage = [&context, feature](const QString &org, const QStringList &issueIds, QWidget *parent) {
        const triageopener::Stores stores{context.get<IssueStore>(), context.get<DetailStore>(), context.get<OrgConfigStore>(), context.get<ProjectStore>(),
                                          context.get<AuthStore>()};
        triageopener::open(stores, feature->runner, org, issueIds, parent);
    };
    context.settingsSections().add({QStringLiteral("Claude"), QStringLiteral("terminal"), [&context] {
                                        return new ClaudeSettingsSection(context.get<Preferences>());
                                    }});
}

} // namespace claudeviews
