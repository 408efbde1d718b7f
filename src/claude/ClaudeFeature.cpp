#include "claude/ClaudeFeature.h"

#include "app/AppContext.h"
#include "claude/AskContextInputs.h"
#include "claude/AskConversations.h"
#include "claude/AskOrgPage.h"
#include "claude/ClaudeLogging.h"
#include "claude/ClaudeRunner.h"
#include "claude/ClaudeSettings.h"
#include "claude/OrgContext.h"
#include "claude/TriageOpener.h"
#include "claude/TriageSheet.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/AsyncGuard.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "metrics/DeliveryComputation.h"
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
#include <QVBoxLayout>

#include <memory>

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
    explicit Feature(AppContext &context)
        : runner({.connectCommand = [&context] { return claude::trimmedSetting(claude::connectCommandSetting, context.preferences()); },
                  .model = [&context] { return claude::trimmedSetting(claude::modelSetting, context.preferences()); }})
        , conversations(runner, [&context](const QString &org, const MetricsWindow &window) {
            return contextFiles(context, org, window);
        })
    {
    }

    static QMap<QString, QByteArray> contextFiles(AppContext &context, const QString &org, const MetricsWindow &window)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const OrgConfig &config = context.configs().config(org);
        orgcontext::Inputs inputs;
        inputs.org = org;
        inputs.filters = config;
        if (const auto &investments = config.get<InvestmentSettings>().investments)
            inputs.investments = *investments;
        if (const IssueHistory *history = context.issues().history(org))
            inputs.issues = *history;
        if (const std::optional<Workload> workload = context.workloads().workload(org))
            inputs.workload = orgcontext::workloadOf(*workload);
        // The whole organisation's numbers for the asking window: no team, no open pull requests.
        if (const MetricsHistory *metrics = context.metrics().history(org)) {
            const OrgSnapshot *snapshot = context.orgs().snapshot(org);
            const DeliveryInputs delivery{.window = window,
                                          .team = std::nullopt,
                                          .members = snapshot ? snapshot->members : QList<Person>{},
                                          .hiddenKeys = context.hidden().keys(),
                                          .filters = config,
                                          .openPullRequests = {}};
            inputs.delivery = orgcontext::deliveryOf(computeOrgMetrics(*metrics, delivery, now), now);
        }
        const QList<HarnessConfig> harnesses = config.get<HarnessSettings>().harnesses();
        if (!harnesses.isEmpty()) {
            if (const auto index = context.harnesses().combinedIndex(org, harnesses)) {
                const auto lookups = context.harnesses().combinedLookups(org, harnesses);
                inputs.harness = orgcontext::documentsOf(*index, lookups ? lookups->primaryRepository()
                                                                         : index->primaryRepository());
            }
        }
        inputs.timeOff = orgcontext::timeOffOf(context.peopleDates().orgDates(org));
        inputs.now = now;
        return orgcontext::files(inputs);
    }

    claude::ClaudeRunner runner;
    AskConversations conversations;
};

QString displayName(AppContext &context, const QString &org)
{
    const std::optional<Organisation> organisation = context.orgs().organisation(org);
    if (organisation && organisation->name && !organisation->name->isEmpty())
        return *organisation->name;
    return org;
}

} // namespace

void registerFeature(AppContext &context)
{
    auto feature = std::make_shared<Feature>(context);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &feature->conversations,
                     [conversations = &feature->conversations] { conversations->removeWorkspacesNow(); });
    context.pages().add({WorkloadTab::Ask, [&context, feature](const PageEnvironment &environment, QWidget *parent) {
                             qint64 code = metricsWindowSetting.get(context.preferences());
                             if (!environment.windowId.isEmpty())
                                 code = WindowState(environment.windowId, context.preferences())
                                            .get<qint64>(metricsWindowSetting.name(), code);
                             return new AskOrgPage(feature->conversations, environment.org,
                                                   displayName(context, environment.org), MetricsWindow{code},
                                                   parent);
                         }});
    context.issueViews().triage = [&context, feature](const QString &org, const QStringList &issueIds, QWidget *parent) {
        const triageopener::Stores stores{context.issues(), context.details(), context.configs(), context.projects(),
                                          context.auth()};
        async::detach(triageopener::open(stores, feature->runner, org, issueIds, parent), lcClaude(),
                      QStringLiteral("opening the triage of ") + org);
    };
    context.settingsSections().add({QStringLiteral("Claude"), QStringLiteral("terminal"), [&context] {
                                        return new ClaudeSettingsSection(context.preferences());
                                    }});
}

} // namespace claudeviews
