#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"
#include "foundation/CalendarDays.h"

#include "harness/HarnessItems.h"
#include "github/AuthStore.h"
#include "harness/HarnessSettings.h"
#include "shell/Shell.h"
#include "org/OrgSettingsSections.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessDocumentList.h"
#include "issues/IssueFilterBar.h"
#include "issues/IssueViews.h"
#include "org/OrgStore.h"
#include "stats/StatsTable.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessReferences.h"
#include "harness/HarnessReferenceCache.h"
#include "harness/HarnessSections.h"
#include "harness/HarnessCreation.h"
#include "harness/HarnessDocumentEditor.h"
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
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/RowList.h"
#include "ui/ScrollBars.h"
#include "ui/SearchablePicker.h"
#include "org/RepoProject.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

class AvatarCache;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;

namespace {

//! The user-wide reading size of every document page.
const QString readingSizeKey = QStringLiteral("harnessReadingSize");

StatsCell textCell(QString text, ThemeColor color = ThemeColor::TextPrimary, QString tooltip = {})
{
    return StatsCell{TextCell{std::move(text), color, false}, std::move(tooltip)};
}

QList<StatsColumn<HarnessDocument>> tableColumns(HarnessKind kind, bool showsHarness, const QString &firstHarness,
                                                 std::optional<QString> primaryRepository, std::shared_ptr<const IssueLookup> titles,
                                                 QList<Person> members)
{
    using Column = StatsColumn<HarnessDocument>;
    QList<Column> columns;
    QString heading = harnesstable::singular(kind);
    heading[0] = heading[0].toUpper();
    columns.append(Column{{QStringLiteral("title"), heading, QStringLiteral("Its title, with its summary"), std::nullopt, 320, {}},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.title.toLower()); },
                          [](const HarnessDocument &d) {
                              // The title on its line, the summary under it.
                              StatsCell cell = textCell(d.title, ThemeColor::TextPrimary, d.path);
                              std::get<TextCell>(cell.content).detail = d.summary.value_or(QString());
                              return cell;
                          }});
    columns.append(Column{{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("Its front matter status"), 110, 0, {}},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.statusLabel().value_or(QString()).toLower()); },
                          [](const HarnessDocument &d) {
                              const auto label = d.shortStatus();
                              if (!label)
                                  return textCell({});
                              StatsCell cell = textCell(*label, ThemeColor::TextSecondary, d.status.value_or(*label));
                              std::get<TextCell>(cell.content).pill = true;
                              return cell;
                          }});
    const auto mainDomain = [](const HarnessDocument &d) -> QString {
        if (d.domains && !d.domains->isEmpty())
            return d.domains->first();
        return d.module.value_or(QString());
    };
    columns.append(Column{{QStringLiteral("domain"), QStringLiteral("Domain"), QStringLiteral("Its main domain, else its folder"), 120, 0, {}},
                          [mainDomain](const HarnessDocument &d) { return StatsSortKey::text(mainDomain(d).toLower()); },
                          [mainDomain](const HarnessDocument &d) {
                              const QString domain = mainDomain(d);
                              return textCell(domain.isEmpty() ? QString() : harnesstable::domainLabel(domain),
                                              ThemeColor::TextPrimary, d.domains ? d.domains->join(QStringLiteral(", ")) : QString());
                          }});
    if (kind == HarnessKind::plans || kind == HarnessKind::requirements || kind == HarnessKind::findings) {
        const bool linkable = harnesstable::isLinkable(kind);
        columns.append(Column{{QStringLiteral("issues"), QStringLiteral("Issues"), QStringLiteral("The issues it's about"), 200, 0, {}},
                              [](const HarnessDocument &d) {
                                  const QList<HarnessReference> subjects = d.subjectReferences();
                                  return StatsSortKey::number(subjects.isEmpty() ? 0 : double(subjects.first().number));
                              },
                              [linkable, primaryRepository, titles](const HarnessDocument &d) {
                                  const QList<HarnessReference> subjects = d.subjectReferences();
                                  if (subjects.isEmpty())
                                      return linkable ? textCell(QStringLiteral("Not linked"), ThemeColor::Orange) : textCell({});
                                  QStringList parts;
                                  for (const HarnessReference &subject : subjects) {
                                      QString part = u'#' + QString::number(subject.number);
                                      if (const IssueLookup::Entry *record =
                                              titles->record(subject.repo ? subject.repo : primaryRepository, subject.number))
                                          part += u' ' + record->title;
                                      parts.append(part);
                                  }
                                  return textCell(parts.join(QStringLiteral(" \u00b7 ")), ThemeColor::TextSecondary);
                              }});
    }
    if (kind == HarnessKind::plans) {
        columns.append(Column{{QStringLiteral("tasks"), QStringLiteral("Tasks"), QStringLiteral("Checkboxes ticked of those in it"), 80, 0, {}},
                              [](const HarnessDocument &d) {
                                  return StatsSortKey::number(d.tasks == 0 ? -1 : double(d.tasksDone) / double(d.tasks));
                              },
                              [](const HarnessDocument &d) {
                                  if (d.tasks < 1)
                                      return textCell({});
                                  const QString help = QStringLiteral("%1 of %2 tasks ticked off").arg(d.tasksDone).arg(d.tasks);
                                  return StatsCell{GaugeCell{int(d.tasksDone), int(d.tasks)}, help, help};
                              }});
    }
    if (showsHarness) {
        columns.append(Column{{QStringLiteral("harness"), QStringLiteral("Harness"), QStringLiteral("The harness it's in"), 120, 0, {}},
                              [firstHarness](const HarnessDocument &d) {
                                  return StatsSortKey::text(harnesstable::harnessOf(d.path, firstHarness).toLower());
                              },
                              [firstHarness](const HarnessDocument &d) {
                                  const QStringList pieces = harnesstable::harnessOf(d.path, firstHarness).split(u'/', Qt::SkipEmptyParts);
                                  return textCell(pieces.isEmpty() ? QString() : pieces.last(), ThemeColor::TextSecondary);
                              }});
    }
    columns.append(Column{{QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("Who's driving it"), 130, 0, {}},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.owner.value_or(QString()).toLower()); },
                          [members](const HarnessDocument &d) {
                              return textCell(d.owner ? harnesstable::ownerName(*d.owner, members) : QString());
                          }});
    columns.append(Column{{QStringLiteral("date"), QStringLiteral("Date"), QStringLiteral("From its file name"), 100, 0, {}},
                          [](const HarnessDocument &d) {
                              return StatsSortKey::number(d.date ? double(d.date->toSecsSinceEpoch()) : 0);
                          },
                          [](const HarnessDocument &d) {
                              return textCell(d.date ? QLocale().toString(dates::calendarDayOf(*d.date), QStringLiteral("MMM d, yyyy")) : QString(),
                                              ThemeColor::TextSecondary);
                          }});
    return columns;
}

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

HarnessPage::HarnessPage(HarnessStore &store, OrgConfigStore &configs, AvatarCache &, QString org, HarnessKind kind,
                         std::function<void(const DetailSelection &)> navigate, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_kind(kind)
    , m_navigate(std::move(navigate))
{
    setObjectName(QStringLiteral("harnessPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_panel = new QWidget(this);
    auto *panel = new QVBoxLayout(m_panel);
    panel->addStretch(1);
    m_panelTitle = kit::label(QString(), TextStyle::Title2, ThemeColor::TextPrimary, m_panel);
    m_panelTitle->setAlignment(Qt::AlignCenter);
    m_panelDescription = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_panel)->wrapping();
    m_panelDescription->setAlignment(Qt::AlignCenter);
    m_panelButton = new QPushButton(m_panel);
    // A busy bar while the first harness is being indexed.
    m_panelProgress = new QProgressBar(m_panel);
    m_panelProgress->setRange(0, 0);
    m_panelProgress->setTextVisible(false);
    m_panelProgress->setMaximumWidth(240);
    m_panelProgress->hide();
    panel->addWidget(m_panelProgress, 0, Qt::AlignCenter);
    panel->addWidget(m_panelTitle);
    panel->addWidget(m_panelDescription);
    panel->addWidget(m_panelButton, 0, Qt::AlignCenter);
    panel->addStretch(1);
    connect(m_panelButton, &QPushButton::clicked, this, &HarnessPage::panelAction);
    column->addWidget(m_panel, 1);

    m_listArea = new QWidget(this);
    auto *list = new QVBoxLayout(m_listArea);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(14, 8, 14, 8);
    bar->setSpacing(8);
    m_search = new FilterSearchField(QStringLiteral("Title, summary, path or issue"), m_listArea);
    connect(m_search, &FilterSearchField::textEdited, this, [this](const QString &text) {
        m_filters.search = text;
        refresh();
    });
    bar->addWidget(m_search);
    m_harnessPicker = new QComboBox(m_listArea);
    m_harnessPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_harnessPicker, &QComboBox::activated, this, [this](int at) {
        const QVariant value = m_harnessPicker->itemData(at);
        m_filters.harness = value.isValid() && !value.toString().isEmpty() ? std::optional(value.toString()) : std::nullopt;
        refresh();
    });
    bar->addWidget(m_harnessPicker);
    m_menuRow = new QHBoxLayout;
    m_menuRow->setSpacing(8);
    bar->addLayout(m_menuRow);
    m_notLinked = new QToolButton(m_listArea);
    m_notLinked->setText(QStringLiteral("Not Linked"));
    m_notLinked->setCheckable(true);
    connect(m_notLinked, &QToolButton::toggled, this, [this](bool on) {
        if (m_refreshing)
            return;
        m_filters.unlinkedOnly = on;
        refresh();
    });
    bar->addWidget(m_notLinked);
    bar->addStretch(1);
    m_clearAll = new kit::LinkButton(QStringLiteral("Clear All"), m_listArea);
    connect(m_clearAll, &QPushButton::clicked, this, [this] { setFilters({}); });
    bar->addWidget(m_clearAll);
    m_newDocument = new QPushButton(m_listArea);
    m_newDocument->hide();
    connect(m_newDocument, &QPushButton::clicked, this, [this] {
        const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
        // With several harnesses the button's menu picks one.
        if (const auto &act = newDocumentAction(); act && harnesses.size() == 1)
            act(harnesses.first());
    });
    bar->addWidget(m_newDocument);
    list->addLayout(bar);
    list->addWidget(kit::divider(Qt::Horizontal, m_listArea));

    auto *scroll = new QScrollArea(m_listArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(scroll);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(12);
    m_banner = new QWidget(content);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(14, 0, 14, 0);
    m_bannerText = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, m_banner)->wrapping();
    auto *retry = new kit::LinkButton(QStringLiteral("Try Again"), m_banner);
    banner->addWidget(m_bannerText, 1);
    banner->addWidget(retry);
    connect(retry, &QPushButton::clicked, this, &HarnessPage::panelAction);
    stack->addWidget(m_banner);
    m_table = new StatsTable(content);
    stack->addWidget(m_table);
    connect(m_table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) { m_table->setSort(sort); });
    connect(m_table, &StatsTable::rowClicked, this, [this](const QString &path) {
        if (m_navigate)
            m_navigate(HarnessDocumentSelection{path});
    });
    m_table->setContextMenu([this](QMenu &menu, const QString &path) {
        if (m_addOpenElsewhere)
            m_addOpenElsewhere(menu, HarnessDocumentSelection{path});
        fillRowMenu(menu, path);
    });
    m_empty = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, content)->wrapping();
    m_empty->setContentsMargins(14, 0, 14, 0);
    stack->addWidget(m_empty);
    stack->addStretch(1);
    scroll->setWidget(content);
    list->addWidget(scroll, 1);
    column->addWidget(m_listArea, 1);

    const auto follow = [this](const QString &changed, const QString &) {
        if (changed.isEmpty() || changed == m_org)
            refresh();
    };
    connect(&store, &HarnessStore::indexChanged, this, follow);
    connect(&store, &HarnessStore::loadingChanged, this, follow);
    connect(&store, &HarnessStore::errorChanged, this, follow);
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            refresh();
    });
    refresh();
}

void HarnessPage::setSources(IssueStore *issues, OrgStore *orgs)
{
    m_issues = issues;
    m_orgs = orgs;
    if (issues) {
        connect(issues, &IssueStore::historyChanged, this, [this](const QString &login) {
            if (login.isEmpty() || login == m_org)
                refresh();
        });
    }
    if (orgs) {
        connect(orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
            if (login.isEmpty() || login == m_org)
                refresh();
        });
    }
    refresh();
}

void HarnessPage::setNewDocument(std::function<void(const HarnessConfig &)> write)
{
    m_write = std::move(write);
    refresh();
}

void HarnessPage::setEdit(std::function<void(const HarnessConfig &, const HarnessDocument &)> edit)
{
    m_edit = std::move(edit);
}

std::optional<std::pair<HarnessConfig, HarnessDocument>> HarnessPage::harnessAndDocument(const QString &listedPath) const
{
    // The combined index qualifies the paths of every harness but the first with its repository.
    const HarnessPath split = splitHarnessPath(listedPath);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        const bool named = split.repo ? *split.repo == harnesses[i].repo : i == 0;
        if (!named)
            continue;
        const std::shared_ptr<const HarnessIndex> index = m_store.index(m_org, harnesses[i]);
        if (const HarnessDocument *document = index ? index->documentAtPath(split.path) : nullptr)
            return std::pair{harnesses[i], *document};
        return std::nullopt;
    }
    return std::nullopt;
}

void HarnessPage::fillRowMenu(QMenu &menu, const QString &path)
{
    if (m_edit && (m_kind == HarnessKind::skills || m_kind == HarnessKind::prompts)) {
        // A prompt is edited only when its copy reads as one.
        const auto found = harnessAndDocument(path);
        if (found && (m_kind == HarnessKind::skills || HarnessPrompt::fromDocument(found->second)))
            menu.addAction(m_kind == HarnessKind::skills ? QStringLiteral("Edit Skill") : QStringLiteral("Edit Prompt"), this,
                           [this, found = *found] { m_edit(found.first, found.second); });
    }
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    const HarnessDocument *document = index && !m_webRoot.isEmpty() ? index->documentAtPath(path) : nullptr;
    if (const std::optional<QUrl> url = document ? index->documentURL(*document, m_webRoot) : std::nullopt)
        menu.addAction(QStringLiteral("Open on GitHub"), this, [url = *url] { desktop::openUrl(url); });
}

const std::function<void(const HarnessConfig &)> &HarnessPage::newDocumentAction() const
{
    return m_kind == HarnessKind::plans ? m_plan : m_write;
}

void HarnessPage::setPlanWithClaude(std::function<void(const HarnessConfig &)> plan)
{
    m_plan = std::move(plan);
    refresh();
}

void HarnessPage::setKind(HarnessKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_filters.picked.clear();
    refresh();
}

void HarnessPage::setFilters(HarnessFilters filters)
{
    m_filters = std::move(filters);
    refresh();
}

QList<FilterMenu *> HarnessPage::filterMenus() const
{
    QList<FilterMenu *> out;
    for (int i = 0; i < m_menuRow->count(); ++i) {
        if (auto *menu = qobject_cast<FilterMenu *>(m_menuRow->itemAt(i)->widget()))
            out.append(menu);
    }
    return out;
}

QPushButton *HarnessPage::clearAllButton() const
{
    return m_clearAll;
}

QList<Person> HarnessPage::members() const
{
    if (const OrgSnapshot *snapshot = m_orgs ? m_orgs->snapshot(m_org) : nullptr)
        return snapshot->members;
    return {};
}

void HarnessPage::panelAction()
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    if (!harnesses.isEmpty())
        async::detach(m_store.refresh(m_org, harnesses.first(), true), lcHarness(), QStringLiteral("reading the harness"));
}

void HarnessPage::rebuildMenus(const QStringList &keys, const QList<HarnessDocument> &searched, const QList<Person> &people)
{
    // Menus are kept by key, so one that stays keeps its place and its open state.
    for (auto it = m_menus.begin(); it != m_menus.end();) {
        if (!keys.contains(it.key())) {
            it.value()->deleteLater();
            it = m_menus.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys[i];
        FilterMenu *menu = m_menus.value(key);
        if (!menu) {
            menu = new FilterMenu(m_listArea);
            connect(menu, &FilterMenu::pickedEdited, this, [this, key](const QSet<QString> &picked) {
                m_filters.picked.insert(key, picked);
                refresh();
            });
            m_menus.insert(key, menu);
        }
        m_menuRow->removeWidget(menu);
        m_menuRow->insertWidget(int(i), menu);
        FilterOptions options;
        for (const HarnessFilterOption &option : harnesstable::filterOptions(key, searched, m_filters.picked, people))
            options.others.append(FilterOption{option.value, option.title, option.count});
        menu->setContent(harnesstable::menuTitle(key), options, m_filters.picked.value(key));
    }
}

void HarnessPage::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    m_panel->setVisible(!index);
    m_listArea->setVisible(index != nullptr);
    m_panelProgress->setVisible(!index && !harnesses.isEmpty() && !m_store.error(m_org, harnesses.first().repo)
                                && m_store.isLoading(m_org, harnesses.first().repo));
    if (harnesses.isEmpty()) {
        m_panelTitle->setText(QStringLiteral("No harness"));
        m_panelDescription->setText(
            QStringLiteral("Pick the repo the org keeps its plans and requirements in, or create one, in Settings."));
        m_panelDescription->show();
        m_panelButton->hide();
    } else if (!index) {
        const QString &first = harnesses.first().repo;
        if (const auto error = m_store.error(m_org, first)) {
            m_panelTitle->setText(QStringLiteral("Couldn't read ") + first);
            m_panelDescription->setText(*error);
            m_panelDescription->show();
            m_panelButton->setText(QStringLiteral("Try Again"));
            m_panelButton->show();
        } else if (m_store.isLoading(m_org, first)) {
            m_panelTitle->setText(QStringLiteral("Indexing ") + first);
            m_panelDescription->hide();
            m_panelButton->hide();
        } else {
            m_panelTitle->setText(QStringLiteral("Not indexed yet"));
            m_panelDescription->hide();
            m_panelButton->setText(QStringLiteral("Index Now"));
            m_panelButton->show();
        }
    }
    if (index) {
        const QString &first = harnesses.first().repo;
        const QList<Person> people = members();
        // The harness picker: only with two harnesses or more.
        m_harnessPicker->setVisible(harnesses.size() > 1);
        m_harnessPicker->clear();
        m_harnessPicker->addItem(QStringLiteral("Every harness"), QString());
        m_harnessPicker->insertSeparator(1);
        for (const HarnessConfig &harness : harnesses) {
            const QStringList pieces = harness.repo.split(u'/', Qt::SkipEmptyParts);
            m_harnessPicker->addItem(pieces.isEmpty() ? harness.repo : pieces.last(), harness.repo);
        }
        m_harnessPicker->setCurrentIndex(m_filters.harness ? std::max(0, m_harnessPicker->findData(*m_filters.harness)) : 0);
        m_harnessPicker->setToolTip(QStringLiteral("Only one harness's ") + harness::kindTitle(m_kind).toLower());
        if (m_search->text() != m_filters.search)
            m_search->setText(m_filters.search);
        const bool linkable = harnesstable::isLinkable(m_kind);
        m_notLinked->setVisible(linkable);
        m_notLinked->setChecked(m_filters.unlinkedOnly);
        m_notLinked->setToolTip(QStringLiteral("Only the %1 that name no issue").arg(harness::kindTitle(m_kind).toLower()));
        m_clearAll->setVisible(m_filters.anySet());
        // Writing a new one, in a harness picked from a menu when there are several. A plan is
        // written by Claude in a planning session, which the planning sheet starts; the other
        // kinds have their editors.
        const bool writable = newDocumentAction() != nullptr;
        m_newDocument->setVisible(writable);
        if (writable) {
            m_newDocument->setText(harnessauthoring::newDocumentTitle(m_kind));
            if (harnesses.size() == 1) {
                m_newDocument->setMenu(nullptr);
                m_newDocument->setToolTip(QStringLiteral("Write a new %1 and commit it to %2").arg(harnesstable::singular(m_kind), first));
                m_newDocument->setEnabled(m_store.index(m_org, harnesses.first()) != nullptr);
            } else {
                // One entry per harness, each usable once its index is read.
                QMenu *menu = m_newDocument->menu();
                if (!menu) {
                    menu = new QMenu(m_newDocument);
                    m_newDocument->setMenu(menu);
                }
                menu->clear();
                for (const HarnessConfig &harness : harnesses) {
                    QAction *entry = menu->addAction(kit::buttonText(harness.repo), this, [this, harness] {
                        if (const auto &act = newDocumentAction())
                            act(harness);
                    });
                    entry->setEnabled(m_store.index(m_org, harness) != nullptr);
                }
                m_newDocument->setToolTip(QStringLiteral("Write a new %1 in one of the harnesses").arg(harnesstable::singular(m_kind)));
                m_newDocument->setEnabled(true);
            }
        }

        const QList<HarnessDocument> searched = harnesstable::searched(*index, m_kind, m_filters, first);
        rebuildMenus(harnesstable::filterKeys(searched), searched, people);
        QList<HarnessDocument> rows = harnesstable::picked(searched, m_filters.picked);
        std::stable_sort(rows.begin(), rows.end(), harnesstable::documentOrder);

        const std::optional<QString> error = m_store.error(m_org, first);
        m_bannerText->setText(error ? QStringLiteral("Refresh failed: ") + *error : QString());
        m_banner->setVisible(error.has_value());
        const bool showsHarness = harnesses.size() > 1 && !m_filters.harness;
        m_table->setContent(statsTableContent(
            rows, tableColumns(m_kind, showsHarness, first, index->primaryRepository(), IssueLookup::of(m_issues, m_org), people),
            [](const HarnessDocument &d) { return d.path; }));
        m_table->setVisible(!rows.isEmpty());
        m_empty->setText(rows.isEmpty() ? harnesstable::emptyText(m_kind, m_filters, first) : QString());
        m_empty->setVisible(rows.isEmpty());
    }
    m_refreshing = false;
}

QString HarnessPage::panelText() const
{
    if (m_panel->isHidden() && m_listArea->isVisibleTo(this))
        return {};
    QStringList parts{m_panelTitle->text()};
    if (!m_panelDescription->isHidden())
        parts.append(m_panelDescription->text());
    if (!m_panelButton->isHidden())
        parts.append(m_panelButton->text());
    return parts.join(QStringLiteral(" · "));
}

QString HarnessPage::emptyText() const
{
    return m_empty->isHidden() ? QString() : m_empty->text();
}

QString HarnessPage::bannerText() const
{
    return m_banner->isHidden() ? QString() : m_bannerText->text();
}

QString HarnessPage::statusText() const
{
    const QString panel = panelText();
    return panel.isEmpty() ? emptyText() : panel;
}

void HarnessPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    async::detach(m_store.loadConfigs(m_org, harnesses), lcHarness(), QStringLiteral("reading the harnesses"));
}

HarnessDocumentPage::HarnessDocumentPage(const HarnessIndex &index, const HarnessDocument &document,
                                         const QUrl &webRoot, std::function<void(const QString &, qint64)> openIssue,
                                         QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_document(document)
    , m_openIssue(std::move(openIssue))
{
    setObjectName(QStringLiteral("detailPage"));
    setProperty("selectionTitle", document.title);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    kit::flatScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    auto *heading = new QHBoxLayout;
    heading->addWidget(kit::label(document.title, TextStyle::Title2, ThemeColor::TextPrimary, content)->wrapping()->selectable(), 1);
    if (harnesstable::isLinkable(document.kind)) {
        m_draftIssues = new QPushButton(QStringLiteral("Draft Issues"), content);
        m_draftIssues->setToolTip(QStringLiteral("Claude breaks it into issues for you to edit, then makes them on GitHub"));
        m_draftIssues->hide();
        connect(m_draftIssues, &QPushButton::clicked, this, [this] {
            if (m_draft)
                m_draft();
        });
        heading->addWidget(m_draftIssues, 0, Qt::AlignTop);
    }
    m_planButton = new QPushButton(QStringLiteral("Plan with Claude"), content);
    m_planButton->setObjectName(QStringLiteral("planWithClaude"));
    m_planButton->setToolTip(QStringLiteral("Start a planning session in the harness from this document"));
    m_planButton->hide();
    connect(m_planButton, &QPushButton::clicked, this, [this] {
        if (m_plan)
            m_plan();
    });
    heading->addWidget(m_planButton, 0, Qt::AlignTop);
    m_openAsPage = new QPushButton(QStringLiteral("Open as Page"), content);
    m_openAsPage->hide();
    connect(m_openAsPage, &QPushButton::clicked, this, [this] {
        // Copied first: closing takes the page down with its host.
        const std::function<void()> close = m_close, open = m_openPage;
        if (close && open) {
            close();
            open();
        }
    });
    heading->addWidget(m_openAsPage, 0, Qt::AlignTop);
    m_openInWindow = new QPushButton(QStringLiteral("Open in Window"), content);
    m_openInWindow->hide();
    connect(m_openInWindow, &QPushButton::clicked, this, [this] {
        const std::function<void()> close = m_close, open = m_openWindow;
        if (close)
            close();
        if (open)
            open();
    });
    heading->addWidget(m_openInWindow, 0, Qt::AlignTop);
    m_done = new QPushButton(QStringLiteral("Done"), content);
    m_done->setToolTip(QStringLiteral("Close (Esc)"));
    m_done->hide();
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (const std::function<void()> close = m_close)
            close();
    });
    heading->addWidget(m_done, 0, Qt::AlignTop);
    column->addLayout(heading);
    column->addWidget(kit::divider(Qt::Horizontal, content));

    // The reading column, and beside it (or, when narrow, below it) the facts and links.
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight);
    m_columns->setSpacing(0);
    column->addLayout(m_columns, 1);
    m_readingColumn = new QWidget(content);
    auto *reading = new QVBoxLayout(m_readingColumn);
    reading->setContentsMargins(0, 12, 0, 0);
    m_readingColumn->setMinimumWidth(readingMinimumWidth);
    m_columnDivider = kit::divider(Qt::Vertical, content);
    m_sideColumn = new QWidget(content);
    auto *side = new QVBoxLayout(m_sideColumn);
    side->setContentsMargins(0, 12, 0, 0);
    m_columns->addWidget(m_readingColumn, 1);
    m_columns->addWidget(m_columnDivider);
    m_columns->addWidget(m_sideColumn);

    // The facts, one line each.
    m_facts = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, content)->wrapping()->selectable();
    side->addWidget(m_facts);
    refreshFacts();

    // The reading size, shared by every document page.
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    reading->addLayout(toolbar);
    const auto sizeButton = [content](const QString &title, const QString &help) {
        auto *button = new QToolButton(content);
        button->setText(title);
        button->setToolTip(help);
        button->setAutoRaise(true);
        return button;
    };
    m_smaller = sizeButton(QStringLiteral("Smaller"), QStringLiteral("Make the text smaller"));
    m_bigger = sizeButton(QStringLiteral("Bigger"), QStringLiteral("Make the text bigger"));
    connect(m_smaller, &QToolButton::clicked, this, [this] { setReadingSize(std::max(m_size - 1, smallestReadingSize)); });
    connect(m_bigger, &QToolButton::clicked, this, [this] { setReadingSize(std::min(m_size + 1, biggestReadingSize)); });

    if (document.summary) {
        reading->addWidget(kit::label(QStringLiteral("Summary"), TextStyle::Headline, ThemeColor::TextPrimary, content));
        m_summary = kit::label(*document.summary, TextStyle::Body, ThemeColor::TextPrimary, content)->wrapping()->selectable();
        reading->addWidget(m_summary);
    }

    // The body in sections, each folding under its heading.
    const QList<HarnessDocumentSection> sections = harnesssections::split(document.linkedBody(index.primaryRepository()));
    QHBoxLayout *contentsRow = toolbar;
    for (const HarnessDocumentSection &section : sections) {
        auto *header = new QToolButton(content);
        header->setAutoRaise(true);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setArrowType(Qt::DownArrow);
        header->setText(section.title.value_or(QStringLiteral("Overview")));
        header->setToolTip(QStringLiteral("Fold this section"));
        reading->addWidget(header, 0, Qt::AlignLeft);
        auto *text = new MarkdownText(section.body, content);
        text->setReflows(true);
        text->setContentsMargins(0, 4, 0, 4);
        text->setLinkOpener([this](const QUrl &url) { openLink(url); });
        reading->addWidget(text);
        const int id = section.id;
        connect(header, &QToolButton::clicked, this, [this, id] { setFolded(id, !isFolded(id)); });
        m_sections.append({header, text});
    }
    qsizetype titled = std::count_if(sections.cbegin(), sections.cend(), [](const HarnessDocumentSection &s) { return s.title.has_value(); });
    if (titled >= 2) {
        m_contents = new QToolButton(content);
        m_contents->setText(QStringLiteral("Contents"));
        m_contents->setToolTip(QStringLiteral("Go to a section"));
        m_contents->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(m_contents);
        for (const HarnessDocumentSection &section : sections) {
            if (!section.title)
                continue;
            const int id = section.id;
            menu->addAction(kit::buttonText(*section.title), this, [this, id, scroll] {
                setFolded(id, false);
                scroll->ensureWidgetVisible(m_sections[id].header, 0, 0);
            });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Fold All Sections"), this, [this, sections] {
            for (const HarnessDocumentSection &section : sections) {
                if (section.title)
                    setFolded(section.id, true);
            }
        });
        menu->addAction(QStringLiteral("Open All Sections"), this, [this] {
            for (qsizetype i = 0; i < m_sections.size(); ++i)
                setFolded(int(i), false);
        });
        m_contents->setMenu(menu);
        contentsRow->addWidget(m_contents);
    }
    contentsRow->addStretch(1);
    toolbar->addWidget(m_smaller);
    toolbar->addWidget(m_bigger);
    setReadingSize(m_size);

    // The issues it is about, and the issues it mentions.
    m_issuesHeading = sideHeading(QString(), content);
    side->addWidget(m_issuesHeading);
    m_issuesBox = new QWidget(content);
    new QVBoxLayout(m_issuesBox);
    m_issuesBox->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_issuesBox);
    if (document.requirement) {
        side->addWidget(sideHeading(QStringLiteral("Requirement"), content));
        side->addWidget(documentLink(*document.requirement, content), 0, Qt::AlignLeft);
    }
    if (document.dependsOn && !document.dependsOn->isEmpty()) {
        side->addWidget(sideHeading(QStringLiteral("Depends on  %1").arg(document.dependsOn->size()), content));
        for (const QString &entry : *document.dependsOn) {
            if (entry.endsWith(QStringLiteral(".md"))) {
                side->addWidget(documentLink(entry, content), 0, Qt::AlignLeft);
                continue;
            }
            // Any other entry lists the issues its text names.
            QWidget *list = referenceList(harnesstext::findIssueReferences(entry, false), &m_linkRows);
            list->setParent(content);
            side->addWidget(list);
        }
    }
    if (document.touches && !document.touches->isEmpty()) {
        side->addWidget(sideHeading(QStringLiteral("Touches  %1").arg(document.touches->size()), content));
        for (const QString &touched : *document.touches) {
            QLabel *line = kit::label(touched, TextStyle::Callout, ThemeColor::TextPrimary, content);
            line->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            line->setToolTip(touched);
            side->addWidget(line);
        }
    }
    m_mentionsHeading = sideHeading(QString(), content);
    side->addWidget(m_mentionsHeading);
    m_mentionsBox = new QWidget(content);
    new QVBoxLayout(m_mentionsBox);
    m_mentionsBox->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_mentionsBox);

    side->addWidget(sideHeading(QStringLiteral("File"), content));
    side->addWidget(kit::label(document.path, TextStyle::Caption, ThemeColor::TextSecondary, content)->wrapping()->selectable());
    if (const std::optional<QUrl> url = index.documentURL(document, webRoot)) {
        auto *onGitHub = new kit::LinkButton(QStringLiteral("Open on GitHub"), content);
        connect(onGitHub, &QPushButton::clicked, this, [url = *url] { desktop::openUrl(url); });
        side->addWidget(onGitHub, 0, Qt::AlignLeft);
    }
    if (!document.hasFrontMatter.value_or(false) || !document.summary)
        side->addWidget(kit::label(QStringLiteral("Written before the harness's STANDARDS.md, so it has no front matter yet."),
                                     TextStyle::Caption, ThemeColor::Orange, content)->wrapping());
    reading->addStretch(1);
    side->addStretch(1);
    setWidth(m_width);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    refreshReferences();
}

void HarnessDocumentPage::setDraftIssues(std::function<void()> draft)
{
    m_draft = std::move(draft);
    if (m_draftIssues)
        m_draftIssues->setVisible(m_draft != nullptr);
}

void HarnessDocumentPage::setPlanWithClaude(std::function<void()> plan)
{
    m_plan = std::move(plan);
    m_planButton->setVisible(m_plan != nullptr);
}

void HarnessDocumentPage::setWidth(int width)
{
    m_width = width;
    const bool two = twoColumns();
    m_columns->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columnDivider->setVisible(two);
    m_readingColumn->setMinimumWidth(two ? readingMinimumWidth : 0);
    if (two)
        m_sideColumn->setFixedWidth(sideWidth);
    else {
        m_sideColumn->setMinimumWidth(0);
        m_sideColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The facts head the side panel, or the single column.
    auto *target = qobject_cast<QVBoxLayout *>((two ? m_sideColumn : m_readingColumn)->layout());
    if (m_facts->parentWidget() != (two ? m_sideColumn : m_readingColumn) || target->indexOf(m_facts) != 0) {
        if (QLayout *from = m_facts->parentWidget()->layout())
            from->removeWidget(m_facts);
        m_facts->setParent(two ? m_sideColumn : m_readingColumn);
        target->insertWidget(0, m_facts);
        m_facts->show();
    }
}

void HarnessDocumentPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() != m_width)
        setWidth(width());
}

void HarnessDocumentPage::setOpenInWindow(std::function<void()> open)
{
    m_openWindow = std::move(open);
    m_openInWindow->setVisible(m_openWindow != nullptr);
}

void HarnessDocumentPage::setClose(std::function<void()> close)
{
    m_close = std::move(close);
    showHostActions();
}

void HarnessDocumentPage::setOpenAsPage(std::function<void()> open)
{
    m_openPage = std::move(open);
    showHostActions();
}

void HarnessDocumentPage::showHostActions()
{
    m_done->setVisible(m_close != nullptr);
    m_openAsPage->setVisible(m_close && m_openPage);
}

bool HarnessDocumentPage::event(QEvent *event)
{
    // Escape is the page's own while its host can close it, ahead of the window's shortcut for it.
    if (event->type() == QEvent::ShortcutOverride && m_close) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void HarnessDocumentPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_close) {
        const std::function<void()> close = m_close;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HarnessDocumentPage::setDescribe(std::function<std::optional<HarnessReferenceInfo>(const QString &, qint64)> describe)
{
    m_describe = std::move(describe);
    refreshReferences();
}

QStringList HarnessDocumentPage::sectionTitles() const
{
    QStringList out;
    for (const Section &section : m_sections)
        out.append(section.header->text());
    return out;
}

bool HarnessDocumentPage::isFolded(int section) const
{
    return section >= 0 && section < m_sections.size() && m_sections[section].text->isHidden();
}

void HarnessDocumentPage::setFolded(int section, bool folded)
{
    if (section < 0 || section >= m_sections.size())
        return;
    const Section &s = m_sections[section];
    s.text->setHidden(folded);
    s.header->setArrowType(folded ? Qt::RightArrow : Qt::DownArrow);
    s.header->setToolTip(folded ? QStringLiteral("Open this section") : QStringLiteral("Fold this section"));
}

QStringList HarnessDocumentPage::issueRows() const
{
    return m_issueRows;
}

QStringList HarnessDocumentPage::mentionRows() const
{
    return m_mentionRows;
}

QWidget *HarnessDocumentPage::referenceList(const QList<HarnessReference> &references, QStringList *rows)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const std::optional<QString> primary = m_index.primaryRepository();
    for (const HarnessReference &reference : references) {
        const std::optional<QString> repo = reference.repo ? reference.repo : primary;
        if (!repo)
            continue;
        const std::optional<HarnessReferenceInfo> info = m_describe ? m_describe(*repo, reference.number) : std::nullopt;
        QString text = u'#' + QString::number(reference.number);
        if (info && !info->title.isEmpty())
            text += QStringLiteral("  ") + info->title;
        QString second = *repo;
        if (info && info->isPullRequest)
            second += QStringLiteral(" · pull request");
        rows->append(text + QStringLiteral(" — ") + second);
        auto *button = new QPushButton(kit::buttonText(QStringLiteral("\u25CF ") + text + u'\n' + second), list);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        button->setToolTip(info && !info->title.isEmpty() ? info->title : harnessrefs::referenceKey(*repo, reference.number));
        kit::setTextColor(button, info ? info->color : ThemeColor::TextTertiary);
        connect(button, &QPushButton::clicked, this, [this, repo = *repo, number = reference.number] {
            if (m_openIssue)
                m_openIssue(repo, number);
        });
        column->addWidget(button);
    }
    return list;
}

void HarnessDocumentPage::refreshReferences()
{
    const auto refill = [this](QWidget *box, const QList<HarnessReference> &references, QStringList *rows,
                               const QString &heading, const QString &none) {
        QLayout *layout = box->layout();
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        rows->clear();
        if (!heading.isEmpty())
            layout->addWidget(kit::label(heading, TextStyle::Headline, ThemeColor::TextPrimary, box));
        if (references.isEmpty() && !none.isEmpty()) {
            const bool linkable = harnesstable::isLinkable(m_document.kind);
            layout->addWidget(kit::label(none, TextStyle::Body, linkable ? ThemeColor::Orange : ThemeColor::TextSecondary, box));
        }
        QWidget *list = referenceList(references, rows);
        list->setParent(box);
        layout->addWidget(list);
    };
    const QList<HarnessReference> subjects = m_document.subjectReferences();
    m_issuesHeading->setText(QStringLiteral("Issues  %1").arg(subjects.size()));
    refill(m_issuesBox, subjects, &m_issueRows, {},
           harnesstable::isLinkable(m_document.kind) ? QStringLiteral("Not linked to an issue") : QStringLiteral("None"));
    QList<HarnessReference> mentions;
    for (const HarnessReference &reference : m_document.references) {
        if (!reference.isSubject)
            mentions.append(reference);
    }
    m_mentionsBox->setVisible(!mentions.isEmpty());
    m_mentionsHeading->setVisible(!mentions.isEmpty());
    m_mentionsHeading->setText(QStringLiteral("Mentions  %1").arg(mentions.size()));
    refill(m_mentionsBox, mentions, &m_mentionRows, {}, {});
}

QLabel *HarnessDocumentPage::sideHeading(const QString &text, QWidget *parent)
{
    QLabel *heading = kit::label(text, TextStyle::Headline, ThemeColor::TextPrimary, parent);
    m_sideHeadings.append(heading);
    return heading;
}

QStringList HarnessDocumentPage::sideHeadings() const
{
    QStringList out;
    for (const QLabel *heading : m_sideHeadings) {
        if (!heading->isHidden())
            out.append(heading->text());
    }
    return out;
}

QWidget *HarnessDocumentPage::documentLink(const QString &path, QWidget *parent)
{
    // In a combined index the other documents of this harness carry its prefix too.
    const HarnessPath split = splitHarnessPath(m_document.path);
    const HarnessDocument *target = m_index.documentAtPath(path);
    if (!target && split.repo)
        target = m_index.documentAtPath(*split.repo + u':' + path);
    if (!target) {
        m_linkRows.append(path);
        QLabel *line = kit::label(path, TextStyle::Callout, ThemeColor::TextSecondary, parent);
        line->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        return line;
    }
    const std::optional<QString> status = target->shortStatus();
    m_linkRows.append(target->title + (status ? QStringLiteral(" [") + *status + u']' : QString()) + QStringLiteral(" — ")
                      + target->path);
    // The document's title, then its short status as a pill.
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *title = new QPushButton(kit::buttonText(target->title), line);
    title->setFlat(true);
    title->setStyleSheet(QStringLiteral("text-align: left;"));
    title->setToolTip(target->path);
    connect(title, &QPushButton::clicked, this, [this, targetPath = target->path] {
        if (m_navigate)
            m_navigate(HarnessDocumentSelection{targetPath});
    });
    row->addWidget(title);
    if (status)
        row->addWidget(kit::label(*status, TextStyle::Caption, ThemeColor::TextSecondary, line));
    return line;
}

void HarnessDocumentPage::setMembers(const QList<Person> &members)
{
    m_members = members;
    refreshFacts();
}

QString HarnessDocumentPage::factsText() const
{
    return m_facts->text();
}

void HarnessDocumentPage::refreshFacts()
{
    const HarnessDocument &document = m_document;
    QStringList facts;
    facts.append(QStringLiteral("Status: ") + document.statusLabel().value_or(QStringLiteral("No status")));
    QString kind = harnesstable::singular(document.kind);
    kind[0] = kind[0].toUpper();
    facts.append(QStringLiteral("Kind: ") + kind);
    if (document.tasks > 0)
        facts.append(QStringLiteral("Tasks: %1 of %2").arg(document.tasksDone).arg(document.tasks));
    if (document.date)
        facts.append(QStringLiteral("Date: ") + QLocale().toString(dates::calendarDayOf(*document.date), QStringLiteral("MMM d, yyyy")));
    if (document.owner)
        facts.append(QStringLiteral("Owner: ") + harnesstable::ownerName(*document.owner, m_members));
    if (document.branch)
        facts.append(QStringLiteral("Branch: ") + *document.branch);
    if (document.domains && !document.domains->isEmpty()) {
        QStringList labels;
        for (const QString &domain : *document.domains)
            labels.append(harnesstable::domainLabel(domain));
        facts.append((labels.size() == 1 ? QStringLiteral("Domain: ") : QStringLiteral("Domains: ")) + labels.join(QStringLiteral(", ")));
    }
    m_facts->setText(facts.join(u'\n'));
}

void HarnessDocumentPage::setPreferences(Preferences *preferences)
{
    if (m_preferences)
        disconnect(m_preferences, nullptr, this, nullptr);
    m_preferences = preferences;
    if (!preferences)
        return;
    // Every open document page reads at the size last chosen on any of them.
    connect(preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == readingSizeKey)
            showReadingSize(m_preferences->value(readingSizeKey, defaultReadingSize).toDouble());
    });
    showReadingSize(preferences->value(readingSizeKey, defaultReadingSize).toDouble());
}

void HarnessDocumentPage::setReadingSize(double size)
{
    showReadingSize(size);
    if (m_preferences && m_preferences->value(readingSizeKey, defaultReadingSize).toDouble() != size)
        m_preferences->setValue(readingSizeKey, size);
}

void HarnessDocumentPage::showReadingSize(double size)
{
    m_size = size;
    m_smaller->setEnabled(m_size > smallestReadingSize);
    m_bigger->setEnabled(m_size < biggestReadingSize);
    for (const Section &section : m_sections)
        section.text->setReading(m_size);
    if (m_summary) {
        QFont font = m_summary->font();
        font.setPointSizeF(m_size);
        m_summary->setFont(font);
    }
}

void HarnessDocumentPage::openLink(const QUrl &url)
{
    if (url.scheme() == u"dovrin-issue" && !url.host().isEmpty()) {
        // Anything but a repository and a number is dropped.
        if (const auto link = harnesstext::parseIssueLink(url.toString()); link && m_openIssue)
            m_openIssue(link->repo, link->number);
        return;
    }
    // A relative link to another document of the harness opens its page when the index has it.
    if (url.scheme().isEmpty() && url.path().endsWith(QStringLiteral(".md")) && m_navigate) {
        if (const auto path = harnesssections::linkedDocumentPath(m_document.path, url.path());
            path && m_index.documentAtPath(*path)) {
            m_navigate(HarnessDocumentSelection{*path});
            return;
        }
    }
    // Everything else goes to the system, behind its allow-list of schemes.
    desktop::openUrl(url);
}

HarnessDocumentHost::HarnessDocumentHost(HarnessStore &store, OrgConfigStore &configs, QString org, QString path, Make make,
                                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_path(std::move(path))
    , m_make(std::move(make))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed, const QString &) {
        if (changed.isEmpty() || changed == m_org)
            follow();
    });
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed != m_org)
            return;
        // A harness added, removed or re-pointed is read while the page is shown.
        const QList<HarnessConfig> now = harness::configured(m_configs, m_org);
        if (isVisible() && now != m_harnesses && !now.isEmpty())
            async::detach(m_store.loadConfigs(m_org, now), lcHarness(), QStringLiteral("reading the harnesses"));
        m_harnesses = now;
        follow();
    });
    m_harnesses = harness::configured(m_configs, m_org);
    follow();
}

void HarnessDocumentHost::follow()
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    const HarnessDocument *document = index ? index->documentAtPath(m_path) : nullptr;
    const std::optional<HarnessDocument> now = document ? std::optional(*document) : std::nullopt;
    // An unchanged document keeps its page, with its folded sections and open sheets.
    if (m_shown && now == m_document)
        return;
    delete m_shown;
    m_page = nullptr;
    m_document = now;
    if (document)
        m_page = m_make(index, *document, this);
    if (m_page) {
        m_shown = m_page;
        setObjectName(QStringLiteral("detailPage"));
        setProperty("selectionTitle", document->title);
    } else {
        m_shown = new QWidget(this);
        auto *panel = new QVBoxLayout(m_shown);
        panel->addStretch(1);
        QLabel *title = kit::label(QStringLiteral("Not in the harness"), TextStyle::Title2, ThemeColor::TextPrimary, m_shown);
        title->setAlignment(Qt::AlignCenter);
        title->setObjectName(QStringLiteral("panelTitle"));
        QLabel *description = kit::label(m_path + QStringLiteral(" isn't in the harness as last fetched."), TextStyle::Body,
                                         ThemeColor::TextSecondary, m_shown)->wrapping();
        description->setAlignment(Qt::AlignCenter);
        description->setObjectName(QStringLiteral("panelDescription"));
        panel->addWidget(title);
        panel->addWidget(description);
        panel->addStretch(1);
        setObjectName(QStringLiteral("placeholder"));
        setProperty("selectionTitle", QStringLiteral("Not in the harness"));
    }
    layout()->addWidget(m_shown);
}

QString HarnessDocumentHost::panelText() const
{
    if (m_page || !m_shown)
        return {};
    const auto *title = m_shown->findChild<QLabel *>(QStringLiteral("panelTitle"));
    const auto *description = m_shown->findChild<QLabel *>(QStringLiteral("panelDescription"));
    return title->text() + QStringLiteral(" · ") + description->text();
}

void HarnessDocumentHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    if (!harnesses.isEmpty())
        async::detach(m_store.loadConfigs(m_org, harnesses), lcHarness(), QStringLiteral("reading the harnesses"));
}

HarnessIssueSection::HarnessIssueSection(HarnessStore &store, OrgConfigStore &configs, QString org, QString repo,
                                         qint64 number, bool showsEmpty, std::function<void(const DetailSelection &)> navigate,
                                         QUrl webRoot, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_repo(std::move(repo))
    , m_number(number)
    , m_showsEmpty(showsEmpty)
    , m_navigate(std::move(navigate))
    , m_web(std::move(webRoot))
{
    setObjectName(QStringLiteral("harnessIssueSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed, const QString &) {
        if (changed.isEmpty() || changed == m_org)
            rebuild();
    });
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    rebuild();
}

QList<QPushButton *> HarnessIssueSection::rowButtons() const
{
    return m_content ? m_content->findChildren<QPushButton *>(QStringLiteral("harnessIssueRow")) : QList<QPushButton *>();
}

QString HarnessIssueSection::heading() const
{
    const auto *label = m_content ? m_content->findChild<QLabel *>(QStringLiteral("harnessIssueHeading")) : nullptr;
    return label ? label->text() : QString();
}

void HarnessIssueSection::rebuild()
{
    delete m_content;
    m_content = nullptr;
    m_rows.clear();
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    QList<HarnessMatch> kept;
    if (index) {
        for (const HarnessMatch &match : index->matches(m_repo, m_number)) {
            if (match.document.hasFrontMatter.value_or(false) && match.document.summary)
                kept.append(match);
        }
    }
    setVisible(index && (!kept.isEmpty() || m_showsEmpty));
    if (!index || (kept.isEmpty() && !m_showsEmpty))
        return;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *heading = kit::label(QStringLiteral("Plans and requirements  %1").arg(kept.size()), TextStyle::Headline,
                               ThemeColor::TextPrimary, m_content);
    heading->setObjectName(QStringLiteral("harnessIssueHeading"));
    column->addWidget(heading);
    if (kept.isEmpty()) {
        column->addWidget(kit::label(QStringLiteral("None in %1 yet. A plan claude commits there shows here once the harness is "
                                                    "fetched again.").arg(index->repo),
                                     TextStyle::Caption, ThemeColor::TextSecondary, m_content)->wrapping());
    }
    for (const HarnessMatch &match : kept) {
        const HarnessDocument &document = match.document;
        QString second = document.path + (match.isSubject ? QString() : QStringLiteral(" · mentions it"));
        QString line = document.title + QStringLiteral(" — ") + second;
        if (document.tasks > 0)
            line += QStringLiteral(" — %1/%2").arg(document.tasksDone).arg(document.tasks);
        m_rows.append(line);
        auto *button = new QPushButton(kit::buttonText(document.title + u'\n' + second
                                                       + (document.tasks > 0 ? QStringLiteral("  %1/%2").arg(document.tasksDone).arg(document.tasks)
                                                                             : QString())),
                                       m_content);
        button->setObjectName(QStringLiteral("harnessIssueRow"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        const std::optional<QUrl> url = index->documentURL(document, m_web);
        // Its menu: the document on GitHub, when an address can be formed.
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
        if (url) {
            auto *onGitHub = new QAction(QStringLiteral("Open on GitHub"), button);
            connect(onGitHub, &QAction::triggered, button, [url = *url] { desktop::openUrl(url); });
            button->addAction(onGitHub);
        }
        connect(button, &QPushButton::clicked, this, [this, path = document.path, url] {
            if (m_navigate)
                m_navigate(HarnessDocumentSelection{path});
            else if (url)
                desktop::openUrl(*url);
        });
        column->addWidget(button);
    }
    layout()->addWidget(m_content);
}

HarnessSettingsSection::HarnessSettingsSection(OrgConfigStore &configs, HarnessStore &store, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_store(store)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("harnessSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_heading = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    column->addWidget(m_heading);
    m_emptyText = kit::label(QStringLiteral("A harness is a repo of plans, requirements, findings, skills and prompts beside the code, "
                                            "where Claude Code sessions run. Add one ")
                                 + m_org + QStringLiteral(" has, or create one."),
                             TextStyle::Body, ThemeColor::TextSecondary, this)
                      ->wrapping();
    column->addWidget(m_emptyText);
    m_rows = new QWidget(this);
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    auto *adding = new QHBoxLayout;
    m_addMenu = new QToolButton(this);
    m_addMenu->setText(QStringLiteral("Add Harness"));
    m_addMenu->setPopupMode(QToolButton::InstantPopup);
    m_addMenu->setMenu(new QMenu(m_addMenu));
    adding->addWidget(m_addMenu);
    auto *field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("harnessRepository"));
    field->setPlaceholderText(QStringLiteral("owner/name"));
    auto *button = new QPushButton(QStringLiteral("Add"), this);
    adding->addWidget(field, 1);
    adding->addWidget(button);
    column->addLayout(adding);
    m_message = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    m_message->hide();
    column->addWidget(m_message);
    const auto submit = [this, field] {
        add(field->text());
        if (m_message->isHidden())
            field->clear();
    };
    connect(button, &QPushButton::clicked, this, submit);
    connect(field, &QLineEdit::returnPressed, this, submit);
    connect(m_addMenu->menu(), &QMenu::aboutToShow, this, &HarnessSettingsSection::fillAddMenu);
    // Creating one, once the section is told how.
    m_creating = new QPushButton(QStringLiteral("Create Harness"), this);
    m_creating->setObjectName(QStringLiteral("createHarness"));
    adding->insertWidget(1, m_creating);
    connect(m_creating, &QPushButton::clicked, this, [this] {
        if (CreateHarnessSheet *sheet = creationSheet()) {
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        }
    });
    m_creating->hide();
    m_moveError = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, this)->wrapping();
    m_moveError->hide();
    column->addWidget(m_moveError);
    m_footer = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_footer);
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    connect(&store, &HarnessStore::loadingChanged, this, &HarnessSettingsSection::rebuild);
    connect(&store, &HarnessStore::errorChanged, this, &HarnessSettingsSection::rebuild);
    connect(&store, &HarnessStore::branchesChanged, this, &HarnessSettingsSection::rebuild);
    connect(&store, &HarnessStore::repositoriesChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    rebuild();
}

void HarnessSettingsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    async::detach(m_store.loadRepositories(m_org), lcHarness(), QStringLiteral("listing the organisation's repositories"));
    for (const HarnessConfig &harness : harness::configured(m_configs, m_org))
        async::detach(m_store.loadBranches(harness.repo), lcHarness(), QStringLiteral("listing a harness's branches"));
}

QStringList HarnessSettingsSection::repositoryChoices() const
{
    return harnesssettings::repositoryChoices(m_store.repositories(m_org), harness::configured(m_configs, m_org));
}

void HarnessSettingsSection::fillAddMenu()
{
    QMenu *menu = m_addMenu->menu();
    menu->clear();
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    for (const QString &repo : repositoryChoices()) {
        const bool already = std::any_of(harnesses.cbegin(), harnesses.cend(),
                                         [&repo](const HarnessConfig &h) { return h.repo.compare(repo, Qt::CaseInsensitive) == 0; });
        if (!already)
            menu->addAction(kit::buttonText(repo), this, [this, repo] { add(repo); });
    }
}

QString HarnessSettingsSection::moveError() const
{
    return m_moveError->isHidden() ? QString() : m_moveError->text();
}

void HarnessSettingsSection::keepTeamDataIn(const HarnessConfig &to)
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    if (m_isMoving || harnesses.isEmpty() || harnesses.first().repo == to.repo)
        return;
    const bool copies = m_team && m_team->hasTeamData(m_org);
    const QString title = QStringLiteral("Keep the team's data in ") + to.repo + u'?';
    const QString message = copies ? QStringLiteral("Dovrin commits a copy of .dovrin/ from ") + harnesses.first().repo + QStringLiteral(" to ")
                                         + to.repo + QStringLiteral(" and reads it from there. The old copy stays where it is until you remove it.")
                                   : QStringLiteral("Moving the team's settings into a harness (below) puts them there from then on.");
    const QString action = copies ? QStringLiteral("Copy and Keep It There") : QStringLiteral("Keep It There");
    const bool confirmed = m_confirm ? m_confirm(title, message, action) : [&] {
        QMessageBox box(QMessageBox::Question, title, message, QMessageBox::Cancel, this);
        QPushButton *sure = box.addButton(action, QMessageBox::AcceptRole);
        box.exec();
        return box.clickedButton() == sure;
    }();
    if (!confirmed)
        return;
    if (!copies) {
        harnesssettings::makePrimaryHarness(m_configs, m_org, to.repo);
        return;
    }
    m_isMoving = true;
    m_moveError->hide();
    rebuild();
    const auto run = [](QPointer<HarnessSettingsSection> self, HarnessTeamStore *team, OrgConfigStore *configs, QString org,
                        HarnessConfig target) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            auto copying = team->copyTeamData(org, target);
            co_await std::move(copying);
        } catch (const AppError &error) {
            failure = QStringLiteral("Couldn't copy the team's data: ") + error.message();
        }
        // The settings outlive the section: a copy that landed moves the primary either way.
        if (!failure)
            harnesssettings::makePrimaryHarness(*configs, org, target.repo);
        if (!self)
            co_return;
        self->m_isMoving = false;
        self->m_moveError->setText(failure.value_or(QString()));
        self->m_moveError->setVisible(failure.has_value());
        self->rebuild();
    };
    async::detach(run(this, m_team, &m_configs, m_org, to), lcHarness(), QStringLiteral("copying the team's data"));
}

QString HarnessSettingsSection::heading() const
{
    return m_heading->text();
}

QString HarnessSettingsSection::footerText() const
{
    return m_footer->text();
}

QString HarnessSettingsSection::emptyText() const
{
    return m_emptyText->isHidden() ? QString() : m_emptyText->text();
}

void HarnessSettingsSection::setCreation(std::function<std::optional<GitHubAPI>()> api, bool personal, QStringList repos)
{
    m_api = std::move(api);
    m_personal = personal;
    m_repos = std::move(repos);
    m_creating->setVisible(m_api != nullptr);
}

CreateHarnessSheet *HarnessSettingsSection::creationSheet()
{
    if (!m_api)
        return nullptr;
    // The first harness is the organisation's; a later one joins the others.
    std::optional<QStringList> otherFor;
    if (!harness::configured(m_configs, m_org).isEmpty())
        otherFor = QStringList();
    return new CreateHarnessSheet(m_store, m_configs, m_api, m_org, m_personal, otherFor, m_repos, this);
}

void HarnessSettingsSection::add(const QString &repo)
{
    const QString text = repo.trimmed();
    if (!harnessgithub::ownerAndName(text)) {
        m_message->setText(HarnessWriteError::invalidRepo(text).message());
        m_message->show();
        return;
    }
    m_message->hide();
    harnesssettings::addHarness(m_configs, m_org, text);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    async::detach(m_store.loadConfigs(m_org, harnesses), lcHarness(), QStringLiteral("reading a new harness"));
}

QStringList HarnessSettingsSection::lines() const
{
    QStringList out;
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        const HarnessConfig &harness = harnesses[i];
        QString line = harness.repo;
        if (harness.branch)
            line += QStringLiteral(" (") + *harness.branch + u')';
        if (i == 0 && harnesses.size() > 1)
            line += QStringLiteral(" · primary");
        if (const auto sentence = m_store.error(m_org, harness.repo))
            line += QStringLiteral(" · ") + *sentence;
        else if (m_store.isLoading(m_org, harness.repo))
            line += QStringLiteral(" · reading…");
        out.append(line);
    }
    return out;
}

void HarnessSettingsSection::rebuild()
{
    QLayout *layout = m_rows->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rowParts.clear();
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const bool several = harnesses.size() > 1;
    m_heading->setText(several ? QStringLiteral("Harnesses") : QStringLiteral("Harness"));
    m_emptyText->setVisible(harnesses.isEmpty());
    m_footer->setText(several ? QStringLiteral("Work on an issue or PR runs in the harness that names its repo (or a linked PR's), with that "
                                               "harness's prompts and skills. One that names no repos takes any repo the others don't. "
                                               "The Harness pages show every harness's documents.")
                              : QStringLiteral("Name repos to keep this harness for just those, once there's another for the rest."));
    const QStringList choices = repositoryChoices();
    const QList<RepoProject> projects = m_configs.mergedConfig(m_org).get<RepoProjectSettings>().repoProjects;
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        const HarnessConfig harness = harnesses[i];
        RowParts parts;
        auto *row = new QWidget(m_rows);
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 2, 0, 2);
        stack->setSpacing(8);
        auto *header = new QHBoxLayout;
        header->addWidget(kit::label(harness.repo, TextStyle::Body, ThemeColor::TextPrimary, row)->selectable());
        if (i == 0 && several) {
            QLabel *badge = kit::label(QStringLiteral("Team data"), TextStyle::Caption, ThemeColor::Accent, row);
            badge->setToolTip(QStringLiteral("The team's settings and people's dates are read from and committed to this harness"));
            header->addWidget(badge);
        }
        header->addStretch(1);
        if (m_store.isLoading(m_org, harness.repo))
            header->addWidget(kit::label(QStringLiteral("Reading…"), TextStyle::Caption, ThemeColor::TextSecondary, row));
        parts.menu = new QToolButton(row);
        parts.menu->setText(QStringLiteral("…"));
        parts.menu->setPopupMode(QToolButton::InstantPopup);
        parts.menu->setToolTip(QStringLiteral("Remove it (nothing in it changes), or keep the team's data in it"));
        auto *menu = new QMenu(parts.menu);
        if (i > 0)
            menu->addAction(QStringLiteral("Keep Team Data Here"), this, [this, harness] { keepTeamDataIn(harness); });
        parts.menu->setEnabled(!m_isMoving);
        menu->addAction(QStringLiteral("Remove Harness"), this, [this, repo = harness.repo] { harnesssettings::removeHarness(m_configs, m_org, repo); });
        parts.menu->setMenu(menu);
        header->addWidget(parts.menu);
        stack->addLayout(header);
        if (const auto sentence = m_store.error(m_org, harness.repo))
            stack->addWidget(kit::label(*sentence, TextStyle::Caption, ThemeColor::Red, row)->wrapping());

        // The branch: the default, or one of the repository's (and its own, listed or not).
        auto *branchLine = new QHBoxLayout;
        branchLine->addWidget(kit::label(QStringLiteral("Branch"), TextStyle::Body, ThemeColor::TextPrimary, row));
        const std::optional<HarnessBranches> branches = m_store.branches(harness.repo);
        QList<SearchableChoice> branchChoices{
            {std::nullopt,
             branches && branches->defaultBranch ? QStringLiteral("Default (") + *branches->defaultBranch + u')' : QStringLiteral("Default"),
             std::nullopt}};
        for (const QString &name : harnesssettings::offeredBranches(branches ? branches->all : QStringList(),
                                                                    branches ? branches->defaultBranch : std::nullopt, harness.branch))
            branchChoices.append({name, name, std::nullopt});
        parts.branch = new SearchablePicker(branchChoices, harness.branch, QStringLiteral("Search branches"), !branches.has_value(),
                                            [this, repo = harness.repo](const std::optional<QString> &picked) {
                                                harnesssettings::updateHarness(m_configs, m_org, repo,
                                                                               [&picked](HarnessConfig &c) { c.branch = picked; });
                                            },
                                            row);
        branchLine->addWidget(parts.branch);
        branchLine->addStretch(1);
        stack->addLayout(branchLine);

        // The repositories it serves.
        auto *reposLine = new QHBoxLayout;
        reposLine->setSpacing(6);
        reposLine->addWidget(kit::label(QStringLiteral("For"), TextStyle::Callout, ThemeColor::TextSecondary, row));
        const QStringList named = harness.repos.value_or(QStringList());
        if (named.isEmpty())
            reposLine->addWidget(kit::label(several ? QStringLiteral("any repo the others don't name") : QStringLiteral("every repo"),
                                            TextStyle::Callout, ThemeColor::TextSecondary, row));
        for (const QString &repo : named) {
            const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
            auto *chip = new QToolButton(row);
            chip->setText((pieces.isEmpty() ? repo : pieces.last()) + QStringLiteral("  \u2715"));
            chip->setToolTip(repo);
            chip->setAutoRaise(true);
            connect(chip, &QToolButton::clicked, this, [this, harnessRepo = harness.repo, repo] {
                harnesssettings::updateHarness(m_configs, m_org, harnessRepo, [&repo](HarnessConfig &c) {
                    QStringList kept = c.repos.value_or(QStringList());
                    kept.removeAll(repo);
                    c.repos = kept;
                });
            });
            reposLine->addWidget(chip);
            parts.chips.append(chip);
        }
        parts.addRepos = new QToolButton(row);
        parts.addRepos->setText(QStringLiteral("+"));
        parts.addRepos->setPopupMode(QToolButton::InstantPopup);
        parts.addRepos->setToolTip(QStringLiteral("Keep this harness for a repo"));
        auto *reposMenu = new QMenu(parts.addRepos);
        if (!projects.isEmpty()) {
            reposMenu->addSection(QStringLiteral("Projects"));
            for (const RepoProject &project : projects)
                reposMenu->addAction(kit::buttonText(project.name), this, [this, harnessRepo = harness.repo, add = project.repos] {
                    harnesssettings::updateHarness(m_configs, m_org, harnessRepo, [&add](HarnessConfig &c) {
                        c.repos = harnesssettings::withProject(c.repos.value_or(QStringList()), add);
                    });
                });
        }
        reposMenu->addSection(QStringLiteral("Repositories"));
        for (const QString &repo : choices) {
            const bool isHarness = std::any_of(harnesses.cbegin(), harnesses.cend(), [&repo](const HarnessConfig &h) { return h.repo == repo; });
            if (named.contains(repo) || isHarness)
                continue;
            reposMenu->addAction(kit::buttonText(repo), this, [this, harnessRepo = harness.repo, repo] {
                harnesssettings::updateHarness(m_configs, m_org, harnessRepo, [&repo](HarnessConfig &c) {
                    QStringList now = c.repos.value_or(QStringList());
                    now.append(repo);
                    c.repos = now;
                });
            });
        }
        parts.addRepos->setMenu(reposMenu);
        reposLine->addWidget(parts.addRepos);
        reposLine->addStretch(1);
        stack->addLayout(reposLine);
        layout->addWidget(row);
        m_rowParts.append(parts);
    }
}

namespace harnessviews {

void registerViews(Shell &context)
{
    HarnessStore &store = context.get<HarnessStore>();
    OrgConfigStore &configs = context.get<OrgConfigStore>();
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
                                           // The layout lists the busiest code repositories by their pull requests, twelve at most.
                                           const OrgSnapshot *snapshot = context.get<OrgStore>().snapshot(org);
                                           section->setCreation([&auth] { return auth.api(); }, personal,
                                                                harnesscreation::layoutRepos(settingsrows::repositoryOptions(snapshot, nullptr),
                                                                                             configs.config(org)));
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
    const auto makeDocumentPage = [&context, &configs, &issues, &preferences, &references, &orgs](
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
                async::detach(model->askClaude(*runner), lcHarness(), QStringLiteral("drafting issues"));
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
            : QObject(view), store(store), configs(configs), org(std::move(org))
        {
            view->installEventFilter(this);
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
            const QList<HarnessConfig> harnesses = harness::configured(configs, org);
            if (!harnesses.isEmpty())
                async::detach(store.loadConfigs(org, harnesses), lcHarness(), QStringLiteral("reading the harnesses"));
        }
        HarnessStore &store;
        OrgConfigStore &configs;
        QString org;
    };
    new Loader(view, store, configs, org);
}

} // namespace harnessviews
