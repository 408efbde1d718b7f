#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"

#include "harness/HarnessItems.h"
#include "github/AuthStore.h"
#include "harness/HarnessSettings.h"
#include "shell/PageTitleSources.h"
#include "shell/PageTitles.h"
#include "shell/Shell.h"
#include "org/OrgSettingsSections.h"
#include "github/GitHubHosts.h"
#include "issues/IssueViews.h"
#include "org/OrgStore.h"
#include "org/SettingsHistory.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessReferenceCache.h"
#include "harness/HarnessCreation.h"
#include "harness/HarnessEditors.h"
#include "harness/HarnessPromptLibrary.h"
#include "harness/IssueLookup.h"
#include "harness/HarnessTeamStore.h"
#include "boards/BoardWrites.h"
#include "boards/ProjectStore.h"
#include "harness/DraftIssuesSheet.h"
#include "harness/HarnessPlanning.h"
#include "issues/IssueWorkflow.h"
#include "claude/ClaudeRunner.h"
#include "harness/HarnessStore.h"
#include "storage/SyncRefresh.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsSections.h"
#include "platform/OpenUrl.h"
#include "platform/Preferences.h"
#include "ui/AvatarCache.h"

#include <QVBoxLayout>

class AvatarCache;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;

namespace {

// Opens what GitHub says the reference is (an issue or a pull request page), else its web page.
QCoro::Task<> openResolved(QPointer<HarnessReferenceCache> cache, QString org, QString repo, qint64 number,
                           std::function<void(const DetailSelection &)> navigate, QUrl web)
{
    if (!cache)
        co_return;
    auto resolving = cache->resolve(repo, number);
    co_await std::move(resolving);
    const std::optional<ResolvedReference> item = cache ? cache->item(repo, number) : std::nullopt;
    if (item && navigate) {
        const IssueReference reference{org, item->id, number, item->title, repo, item->url};
        if (item->isPullRequest)
            navigate(PullRequestReferenceSelection{reference});
        else
            navigate(IssueReferenceSelection{reference});
        co_return;
    }
    desktop::openUrl(QUrl(web.toString() + u'/' + repo + QStringLiteral("/issues/") + QString::number(number)));
}

} // namespace

namespace harnessviews {

void addPageTitles(PageTitleSources &sources, HarnessStore &store, OrgConfigStore &configs)
{
    sources.add([&store, &configs](const QString &org, PageTitles &titles) {
        const std::shared_ptr<const HarnessIndex> index = store.combinedIndex(org, harness::configured(configs, org));
        if (!index)
            return;
        for (const HarnessDocument &document : index->documents)
            titles.harnessTitles.insert(document.path, document.title);
    });
    // A reset names no organisation, and an empty one tells them all.
    QObject::connect(&store, &HarnessStore::indexChanged, &sources,
                     [&sources](const QString &org, const QString &) { sources.notify(org); });
}

void registerViews(Shell &context)
{
    HarnessStore &store = context.get<HarnessStore>();
    OrgConfigStore &configs = context.get<OrgConfigStore>();
    addPageTitles(context.pageTitleSources(), store, configs);
    configs.addSlices(harnesssettings::registerSlices);
    HarnessStore::registerRefresh(context.get<ManualRefresh>(), store, configs);
    IssueStore &issues = context.get<IssueStore>();
    Preferences &preferences = context.get<Preferences>();
    AvatarCache &avatars = context.get<AvatarCache>();
    context.get<OrgSettingsSectionRegistry>().add({QStringLiteral("harness"), OrgSettingsPane::Harness, [&context, &configs, &store](const QString &org) {
                                           auto *section = new HarnessSettingsSection(configs, store, org);
                                           section->setTeamStore(context.find<HarnessTeamStore>());
                                           AuthStore &auth = context.get<AuthStore>();
                                           const bool personal = auth.viewer() && auth.viewer()->login.compare(org, Qt::CaseInsensitive) == 0;
                                           // The layout lists the busiest code repositories by their open and merged pull
                                           // requests, twelve at most, as they stand when the sheet opens.
                                           section->setCreation([&auth] { return auth.api(); }, personal, [&context, &configs, org] {
                                               return harnesscreation::layoutRepos(context.get<OrgStore>().snapshot(org),
                                                                                   context.find<SettingsHistorySource>(), org,
                                                                                   configs.config(org));
                                           });
                                           return section;
                                       }});
    // The prompts of each harness, then the drafting instructions, while the organisation has a harness.
    context.get<OrgSettingsSectionRegistry>().add({QStringLiteral("harnessPrompts"), OrgSettingsPane::Harness, [&context, &configs, &store](const QString &org) {
                                           auto *holder = new QWidget;
                                           holder->setObjectName(QStringLiteral("harnessPromptSections"));
                                           auto *column = new QVBoxLayout(holder);
                                           column->setContentsMargins(0, 0, 0, 0);
                                           const auto rebuild = [&context, &configs, &store, org, holder, column] {
                                               while (QLayoutItem *item = column->takeAt(0)) {
                                                   if (QWidget *widget = item->widget())
                                                       widget->deleteLater();
                                                   delete item;
                                               }
                                               const QList<HarnessConfig> harnesses = harness::configured(configs, org);
                                               holder->setVisible(!harnesses.isEmpty());
                                               for (const HarnessConfig &setup : harnesses) {
                                                   column->addWidget(new HarnessPromptsSection(
                                                       store, org, setup, harnesses.size() > 1,
                                                       [&context, &configs, &store, org, setup, holder](const HarnessPromptLibrary &library,
                                                                                                      const std::optional<HarnessPrompt> &prompt) {
                                                           auto *editor = new HarnessPromptEditor(
                                                               store, context.find<claude::ClaudeRunner>(), org, setup, library, prompt,
                                                               harnesseditors::authoringPromptFor(configs, org, HarnessKind::prompts), holder);
                                                           harnesseditors::followInstruction(editor->draftSection(), configs, org,
                                                                                             HarnessKind::prompts);
                                                           editor->setAttribute(Qt::WA_DeleteOnClose);
                                                           editor->open();
                                                       },
                                                       holder));
                                               }
                                               if (!harnesses.isEmpty())
                                                   column->addWidget(new HarnessAuthoringSection(configs, org, holder));
                                           };
                                           rebuild();
                                           QObject::connect(&configs, &OrgConfigStore::configChanged, holder,
                                                            [rebuild, org, &configs, last = harness::configured(configs, org)](const QString &changed) mutable {
                                                                if (changed != org)
                                                                    return;
                                                                // Only a change of the harness list makes the sections again.
                                                                const QList<HarnessConfig> now = harness::configured(configs, org);
                                                                if (now == last)
                                                                    return;
                                                                last = now;
                                                                rebuild();
                                                            });
                                           return holder;
                                       }});
    OrgStore &orgs = context.get<OrgStore>();
    context.pages().add({harnessitems::page,
                         [&context, &store, &configs, &avatars, &issues, &orgs, &preferences](const PageEnvironment &environment, QWidget *parent) {
                             auto *page = new HarnessPage(store, configs, avatars, environment.org,
                                                          harnessitems::documents(environment.item).value_or(HarnessKind::plans),
                                                          environment.navigate, parent);
                             page->setSources(&issues, &orgs);
                             page->setWebRoot(github::webUrl(preferences));
                             page->setAddOpenElsewhere(environment.addOpenElsewhere);
                             const QString org = environment.org;
                             if (const PlanWithClaude *planning = context.find<PlanWithClaude>(); planning && planning->start)
                                 page->setPlanWithClaude(harnessplanning::planInHarness(*planning, org, page));
                             page->setNewDocument([&context, &store, &configs, org, page](const HarnessConfig &harness) {
                                 QDialog *sheet = harnesseditors::newDocumentSheet(store, configs, context.find<claude::ClaudeRunner>(),
                                                                                   page->kind(), org, harness, page);
                                 if (!sheet)
                                     return;
                                 sheet->setAttribute(Qt::WA_DeleteOnClose);
                                 sheet->open();
                             });
                             page->setEdit([&context, &store, &configs, org, page](const HarnessConfig &harness,
                                                                                  const HarnessDocument &document) {
                                 QDialog *sheet = harnesseditors::editSheet(store, configs, context.find<claude::ClaudeRunner>(), org,
                                                                            harness, document, page);
                                 if (!sheet)
                                     return;
                                 sheet->setAttribute(Qt::WA_DeleteOnClose);
                                 sheet->open();
                             });
                             return page;
                         },
                         {harnessitems::kind}});
    // The documents that name an issue, in its window and its sheet.
    context.get<IssueViews>().makeHarnessSection = [&store, &configs, &preferences](const IssueReference &reference,
                                                                      const std::function<void(const DetailSelection &)> &navigate,
                                                                      QWidget *parent) -> QWidget * {
        auto *section = new HarnessIssueSection(store, configs, reference.org, reference.repo, reference.number, false, navigate,
                                                github::webUrl(preferences), parent);
        // The window or sheet keeps the organisation's harnesses loaded while it is shown; the
        // section itself stays hidden until a document names the issue, so the host is watched.
        harnessviews::loadWhileShown(parent ? parent : section, store, configs, reference.org);
        return section;
    };
    // Issue references GitHub resolved, for the signed-in account.
    HarnessReferenceCache &references = context.adopt(std::make_unique<HarnessReferenceCache>(context.get<AuthStore>()));
    const auto makeDocumentPage = [&context, &configs, &issues, &preferences, &references, &orgs, &avatars](
                                      const QString &org, const std::function<void(const DetailSelection &)> &navigate,
                                      const std::shared_ptr<const HarnessIndex> &index, const HarnessDocument *document,
                                      QWidget *parent) -> HarnessDocumentPage * {
        const QUrl web = github::webUrl(preferences);
        // Looked up in the history as it is when asked: the lookup is made once per revision.
        const auto recordOf = [&issues, org](const QString &repo, qint64 number) -> std::optional<IssueLookup::Entry> {
            const std::shared_ptr<const IssueLookup> lookup = IssueLookup::of(&issues, org);
            const IssueLookup::Entry *record = lookup->record(repo, number);
            return record ? std::optional(*record) : std::nullopt;
        };
        const auto openIssue = [&references, recordOf, org, navigate, web](const QString &repo, qint64 number) {
            // The issue's own page when the history holds it; else as GitHub resolves it; else its
            // page on GitHub.
            if (const std::optional<IssueLookup::Entry> record = recordOf(repo, number); record && navigate) {
                navigate(IssueReferenceSelection{IssueReference{org, record->id, record->number, record->title, record->repo, record->url}});
                return;
            }
            async::detach(openResolved(&references, org, repo, number, navigate, web), lcHarness(), QStringLiteral("opening an issue"));
        };
        auto *page = new HarnessDocumentPage(*index, *document, web, openIssue, parent);
        page->setNavigate(navigate);
        page->setDescribe([&references, recordOf](const QString &repo, qint64 number) -> std::optional<HarnessReferenceInfo> {
            if (const std::optional<IssueLookup::Entry> record = recordOf(repo, number))
                return HarnessReferenceInfo{record->title, false, record->color};
            if (const std::optional<ResolvedReference> item = references.item(repo, number)) {
                const ThemeColor color = item->state == u"OPEN" ? ThemeColor::Green
                                       : item->state == u"MERGED" ? ThemeColor::Purple
                                       : (item->isPullRequest || item->notPlanned) ? ThemeColor::TextSecondary : ThemeColor::Purple;
                return HarnessReferenceInfo{item->title, item->isPullRequest, color};
            }
            // Not known yet: asked once, and the rows are drawn again when the answer comes.
            async::detach(references.resolve(repo, number), lcHarness(), QStringLiteral("resolving an issue reference"));
            return std::nullopt;
        });
        if (const PlanWithClaude *planning = context.find<PlanWithClaude>(); planning && planning->start)
            page->setPlanWithClaude([start = planning->start, org, path = document->path, topic = document->title, page] {
                start(org, std::nullopt, path, topic, page);
            });
        page->setDraftIssues([&context, &issues, &configs, recordOf, org, web, index, documentCopy = *document, page] {
            auto *runner = context.find<claude::ClaudeRunner>();
            auto *model = new DraftIssuesModel(*index, documentCopy, draftissues::offeredRepos(issues.history(org),
                                                                                               configs.config(org)),
                                               web);
            DraftIssuesSheet::Creation creation;
            creation.api = [&context] { return context.get<AuthStore>().api(); };
            creation.records = [recordOf](const QString &repo, qint64 number) -> std::optional<QString> {
                const std::optional<IssueLookup::Entry> record = recordOf(repo, number);
                return record ? std::optional(record->id) : std::nullopt;
            };
            // The issues go on the board of the organisation's issue workflow, when it names one.
            const std::optional<IssueWorkflow> &workflow = configs.config(org).get<IssueWorkflowSettings>().issueWorkflow;
            if (workflow && workflow->projectNumber)
                creation.boardAdd = [&context, org, number = *workflow->projectNumber](GitHubAPI api, QString issueId) -> QCoro::Task<> {
                    auto adding = boardwrites::addToOpenBoard(std::move(api), context.get<ProjectStore>(), org, number,
                                                              std::move(issueId));
                    co_await std::move(adding);
                };
            auto *sheet = new DraftIssuesSheet(*model, creation, page);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            // The repositories offered follow the history and the settings while the sheet is open
            // (a sync that ends after it opened brings the first ones).
            const auto offerRepos = [model, &issues, &configs, org](const QString &login) {
                if (login.isEmpty() || login == org)
                    model->setRepos(draftissues::offeredRepos(issues.history(org), configs.config(org)));
            };
            QObject::connect(&issues, &IssueStore::historyChanged, model, offerRepos);
            QObject::connect(&configs, &OrgConfigStore::configChanged, model, offerRepos);
            // The model outlives the sheet while issues are being made: closing does not stop them.
            QObject::connect(sheet, &QObject::destroyed, model, [model] {
                if (!model->creating()) {
                    model->deleteLater();
                    return;
                }
                QObject::connect(model, &DraftIssuesModel::changed, model, [model] {
                    if (!model->creating())
                        model->deleteLater();
                });
            });
            sheet->open();
            if (runner)
                async::detach(model->askClaude(*runner, sheet->asking()), lcHarness(), QStringLiteral("drafting issues"));
            else
                model->setStatus(claude::notInstalledSentence);
        });
        QObject::connect(&references, &HarnessReferenceCache::itemsChanged, page, &HarnessDocumentPage::refreshReferences);
        QObject::connect(&issues, &IssueStore::historyChanged, page, &HarnessDocumentPage::refreshReferences);
        page->setPreferences(&preferences);
        const auto members = [&orgs, org] {
            const OrgSnapshot *snapshot = orgs.snapshot(org);
            return snapshot ? snapshot->members : QList<Person>();
        };
        page->setAvatars(&avatars);
        page->setMembers(members());
        QObject::connect(&orgs, &OrgStore::snapshotChanged, page, [page, members, org](const QString &login) {
            if (login.isEmpty() || login == org)
                page->setMembers(members());
        });
        return page;
    };
    context.adopt(std::make_unique<HarnessDocumentPages>(HarnessDocumentPages{
        [makeDocumentPage](const QString &org, const std::function<void(const DetailSelection &)> &navigate,
                           const std::shared_ptr<const HarnessIndex> &index, const HarnessDocument &document, QWidget *parent) {
            return makeDocumentPage(org, navigate, index, &document, parent);
        }}));
    context.detailPages().add<HarnessDocumentSelection>([makeDocumentPage, &store, &configs](const HarnessDocumentSelection &selection,
                                                                                        const DetailEnvironment &environment,
                                                                                        QWidget *parent) -> QWidget * {
        return new HarnessDocumentHost(store, configs, environment.org, selection.path,
                                       [makeDocumentPage, org = environment.org, navigate = environment.navigate,
                                        elsewhere = environment.openElsewhere, close = environment.close,
                                        asPage = environment.openAsPage](const std::shared_ptr<const HarnessIndex> &index,
                                                                               const HarnessDocument &document, QWidget *host) {
                                           HarnessDocumentPage *page = makeDocumentPage(org, navigate, index, &document, host);
                                           if (elsewhere && elsewhere->open)
                                               page->setOpenInWindow([open = elsewhere->open, path = document.path] {
                                                   open(HarnessDocumentSelection{path}, OpenPlacement::Window);
                                               });
                                           page->setClose(close);
                                           if (asPage)
                                               page->setOpenAsPage([asPage, path = document.path] {
                                                   asPage(HarnessDocumentSelection{path});
                                               });
                                           return page;
                                       },
                                       parent);
    },
    // Its header carries "Open as Page", "Open in Window" and "Done" in a drawer.
    DetailPage::Actions::OwnActions);
}

void loadWhileShown(QWidget *view, HarnessStore &store, OrgConfigStore &configs, const QString &org)
{
    struct Loader final : QObject
    {
        Loader(QWidget *view, HarnessStore &store, OrgConfigStore &configs, QString org)
            : QObject(view), view(view), store(store), configs(configs), org(std::move(org))
        {
            view->installEventFilter(this);
            // A harness added, removed, moved or re-pointed is read while the view is shown.
            connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
                if (changed == this->org && this->view->isVisible()
                    && harness::configured(this->configs, this->org) != loaded)
                    load();
            });
            if (view->isVisible())
                load();
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                load();
            return false;
        }
        void load()
        {
            loaded = harness::configured(configs, org);
            if (!loaded.isEmpty())
                async::detach(store.loadConfigs(org, loaded), lcHarness(), QStringLiteral("reading the harnesses"));
        }
        QWidget *view;
        HarnessStore &store;
        OrgConfigStore &configs;
        QString org;
        //! The list last read, so that a change of another setting reads nothing again.
        QList<HarnessConfig> loaded;
    };
    new Loader(view, store, configs, org);
}

} // namespace harnessviews
