#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"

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
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "ui/RowList.h"
#include "ui/ScrollBars.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

class AvatarCache;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;

namespace {

// The issues' records by repository (case folded) and number, for the Issues column's titles.
using IssueTitles = QHash<QPair<QString, qint64>, QString>;

IssueTitles issueTitles(const IssueStore *issues, const QString &org)
{
    IssueTitles titles;
    if (const IssueHistory *history = issues ? issues->history(org) : nullptr) {
        titles.reserve(history->issues.size());
        for (const IssueRecord &record : history->issues)
            titles.insert({record.repo.toLower(), record.number}, record.title);
    }
    return titles;
}

StatsCell textCell(QString text, ThemeColor color = ThemeColor::TextPrimary, QString tooltip = {})
{
    return StatsCell{TextCell{std::move(text), color, false}, std::move(tooltip)};
}

QList<StatsColumn<HarnessDocument>> tableColumns(HarnessKind kind, bool showsHarness, const QString &firstHarness,
                                                 std::optional<QString> primaryRepository, IssueTitles titles,
                                                 QList<Person> members)
{
    using Column = StatsColumn<HarnessDocument>;
    QList<Column> columns;
    QString heading = harnesstable::singular(kind);
    heading[0] = heading[0].toUpper();
    columns.append(Column{{QStringLiteral("title"), heading, QStringLiteral("Its title, with its summary"), std::nullopt, 320, {}},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.title.toLower()); },
                          [](const HarnessDocument &d) {
                              QString text = d.title;
                              if (d.summary)
                                  text += QStringLiteral(" — ") + *d.summary;
                              return textCell(text, ThemeColor::TextPrimary, d.path);
                          }});
    columns.append(Column{{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("Its front matter status"), 110, 0, {}},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.statusLabel().value_or(QString()).toLower()); },
                          [](const HarnessDocument &d) {
                              const auto label = d.shortStatus();
                              return textCell(label.value_or(QString()), ThemeColor::TextSecondary,
                                              d.status.value_or(label.value_or(QString())));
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
                                      if (const auto repo = subject.repo ? subject.repo : primaryRepository) {
                                          const auto title = titles.constFind({repo->toLower(), subject.number});
                                          if (title != titles.cend())
                                              part += u' ' + *title;
                                      }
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
                                  return textCell(QStringLiteral("%1/%2").arg(d.tasksDone).arg(d.tasks),
                                                  d.tasksDone == d.tasks ? ThemeColor::Green : ThemeColor::TextSecondary,
                                                  QStringLiteral("%1 of %2 tasks ticked off").arg(d.tasksDone).arg(d.tasks));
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
                              return textCell(d.date ? QLocale().toString(d.date->toUTC().date(), QStringLiteral("MMM d, yyyy")) : QString(),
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
    co_await cache->resolve(repo, number);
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
        if (m_kind == HarnessKind::plans) {
            if (m_plan)
                m_plan();
            return;
        }
        const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
        if (m_write && !harnesses.isEmpty())
            m_write(harnesses.first());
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

void HarnessPage::setPlanWithClaude(std::function<void()> plan)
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
        // Writing a new one, in the first harness: requirements and findings have an editor.
        const bool writable = m_write && (m_kind == HarnessKind::requirements || m_kind == HarnessKind::findings);
        // A plan is written by Claude in a planning session, which the planning sheet starts.
        const bool planning = m_plan && m_kind == HarnessKind::plans;
        m_newDocument->setVisible(writable || planning);
        if (planning) {
            m_newDocument->setText(QStringLiteral("Plan with Claude"));
            m_newDocument->setToolTip(QStringLiteral("Write a new plan and commit it to %1").arg(first));
            m_newDocument->setEnabled(m_store.index(m_org, harnesses.first()) != nullptr);
        } else if (writable) {
            QString word = harnesstable::singular(m_kind);
            word[0] = word[0].toUpper();
            m_newDocument->setText(QStringLiteral("New ") + word);
            m_newDocument->setToolTip(QStringLiteral("Write a new %1 and commit it to %2").arg(harnesstable::singular(m_kind), first));
            m_newDocument->setEnabled(m_store.index(m_org, harnesses.first()) != nullptr);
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
            rows, tableColumns(m_kind, showsHarness, first, index->primaryRepository(), issueTitles(m_issues, m_org), people),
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
    column->addLayout(heading);

    // The facts, one line each.
    QStringList facts;
    facts.append(QStringLiteral("Status: ") + document.statusLabel().value_or(QStringLiteral("No status")));
    QString kind = harnesstable::singular(document.kind);
    kind[0] = kind[0].toUpper();
    facts.append(QStringLiteral("Kind: ") + kind);
    if (document.tasks > 0)
        facts.append(QStringLiteral("Tasks: %1 of %2").arg(document.tasksDone).arg(document.tasks));
    if (document.date)
        facts.append(QStringLiteral("Date: ") + QLocale().toString(document.date->toUTC().date(), QStringLiteral("MMM d, yyyy")));
    if (document.owner)
        facts.append(QStringLiteral("Owner: ") + *document.owner);
    if (document.branch)
        facts.append(QStringLiteral("Branch: ") + *document.branch);
    if (document.domains && !document.domains->isEmpty()) {
        QStringList labels;
        for (const QString &domain : *document.domains)
            labels.append(harnesstable::domainLabel(domain));
        facts.append((labels.size() == 1 ? QStringLiteral("Domain: ") : QStringLiteral("Domains: ")) + labels.join(QStringLiteral(", ")));
    }
    column->addWidget(kit::label(facts.join(u'\n'), TextStyle::Caption, ThemeColor::TextSecondary, content)->wrapping()->selectable());

    if (document.summary) {
        column->addWidget(kit::label(QStringLiteral("Summary"), TextStyle::Headline, ThemeColor::TextPrimary, content));
        column->addWidget(kit::label(*document.summary, TextStyle::Body, ThemeColor::TextPrimary, content)->wrapping()->selectable());
    }

    // The body in sections, each folding under its heading.
    const QList<HarnessDocumentSection> sections = harnesssections::split(document.linkedBody(index.primaryRepository()));
    auto *contentsRow = new QHBoxLayout;
    column->addLayout(contentsRow);
    for (const HarnessDocumentSection &section : sections) {
        auto *header = new QToolButton(content);
        header->setAutoRaise(true);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setArrowType(Qt::DownArrow);
        header->setText(section.title.value_or(QStringLiteral("Overview")));
        header->setToolTip(QStringLiteral("Fold this section"));
        column->addWidget(header, 0, Qt::AlignLeft);
        auto *text = new MarkdownText(section.body, content);
        text->setReflows(true);
        text->setContentsMargins(0, 4, 0, 4);
        text->setLinkOpener([this](const QUrl &url) { openLink(url); });
        column->addWidget(text);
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
            menu->addAction(*section.title, this, [this, id, scroll] {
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

    // The issues it is about, and the issues it mentions.
    column->addWidget(kit::label(QStringLiteral("Issues"), TextStyle::Headline, ThemeColor::TextPrimary, content));
    m_issuesBox = new QWidget(content);
    new QVBoxLayout(m_issuesBox);
    m_issuesBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_issuesBox);
    if (document.dependsOn && !document.dependsOn->isEmpty()) {
        column->addWidget(kit::label(QStringLiteral("Depends on"), TextStyle::Headline, ThemeColor::TextPrimary, content));
        column->addWidget(kit::label(document.dependsOn->join(u'\n'), TextStyle::Callout, ThemeColor::TextSecondary, content)
                              ->wrapping()->selectable());
    }
    if (document.touches && !document.touches->isEmpty()) {
        column->addWidget(kit::label(QStringLiteral("Touches (%1)").arg(document.touches->size()), TextStyle::Headline,
                                     ThemeColor::TextPrimary, content));
        column->addWidget(kit::label(document.touches->join(u'\n'), TextStyle::Callout, ThemeColor::TextSecondary, content)
                              ->wrapping()->selectable());
    }
    m_mentionsBox = new QWidget(content);
    new QVBoxLayout(m_mentionsBox);
    m_mentionsBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_mentionsBox);

    column->addWidget(kit::label(QStringLiteral("File"), TextStyle::Headline, ThemeColor::TextPrimary, content));
    column->addWidget(kit::label(document.path, TextStyle::Caption, ThemeColor::TextSecondary, content)->wrapping()->selectable());
    if (const std::optional<QUrl> url = index.documentURL(document, webRoot)) {
        auto *onGitHub = new kit::LinkButton(QStringLiteral("Open on GitHub"), content);
        connect(onGitHub, &QPushButton::clicked, this, [url = *url] { desktop::openUrl(url); });
        column->addWidget(onGitHub, 0, Qt::AlignLeft);
    }
    if (!document.hasFrontMatter.value_or(false) || !document.summary)
        column->addWidget(kit::label(QStringLiteral("Written before the harness's STANDARDS.md, so it has no front matter yet."),
                                     TextStyle::Caption, ThemeColor::Orange, content)->wrapping());
    column->addStretch(1);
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
        auto *button = new QPushButton(QStringLiteral("\u25CF ") + text + u'\n' + second, list);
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
    refill(m_issuesBox, subjects, &m_issueRows, {},
           harnesstable::isLinkable(m_document.kind) ? QStringLiteral("Not linked to an issue") : QStringLiteral("None"));
    QList<HarnessReference> mentions;
    for (const HarnessReference &reference : m_document.references) {
        if (!reference.isSubject)
            mentions.append(reference);
    }
    m_mentionsBox->setVisible(!mentions.isEmpty());
    refill(m_mentionsBox, mentions, &m_mentionRows, QStringLiteral("Mentions (%1)").arg(mentions.size()), {});
}

void HarnessDocumentPage::openLink(const QUrl &url)
{
    if (url.scheme() == u"dovrin-issue") {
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
        auto *button = new QPushButton(document.title + u'\n' + second
                                           + (document.tasks > 0 ? QStringLiteral("  %1/%2").arg(document.tasksDone).arg(document.tasks)
                                                                 : QString()),
                                       m_content);
        button->setObjectName(QStringLiteral("harnessIssueRow"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        const std::optional<QUrl> url = index->documentURL(document, m_web);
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
    column->addWidget(kit::label(QStringLiteral("Harness repositories"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_rows = new QWidget(this);
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    auto *adding = new QHBoxLayout;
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
    // Creating one, once the section is told how.
    m_creating = new QWidget(this);
    auto *creating = new QHBoxLayout(m_creating);
    creating->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLineEdit(m_creating);
    name->setObjectName(QStringLiteral("newHarnessName"));
    name->setPlaceholderText(QStringLiteral("New harness repository name"));
    auto *create = new QPushButton(QStringLiteral("Create"), m_creating);
    creating->addWidget(name, 1);
    creating->addWidget(create);
    connect(create, &QPushButton::clicked, this, [this, name] { this->create(name->text()); });
    m_creating->hide();
    column->addWidget(m_creating);
    m_creationStatus = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    m_creationStatus->hide();
    column->addWidget(m_creationStatus);
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            rebuild();
    });
    connect(&store, &HarnessStore::loadingChanged, this, &HarnessSettingsSection::rebuild);
    connect(&store, &HarnessStore::errorChanged, this, &HarnessSettingsSection::rebuild);
    rebuild();
}

void HarnessSettingsSection::setCreation(std::function<std::optional<GitHubAPI>()> api, bool personal, QStringList repos)
{
    m_api = std::move(api);
    m_personal = personal;
    m_repos = std::move(repos);
    m_creating->setVisible(m_api != nullptr);
}

QString HarnessSettingsSection::creationStatus() const
{
    return m_creationStatus->isHidden() ? QString() : m_creationStatus->text();
}

void HarnessSettingsSection::create(const QString &name)
{
    const auto say = [this](const QString &text) {
        m_creationStatus->setText(text);
        m_creationStatus->setVisible(!text.isEmpty());
    };
    if (m_busy)
        return;
    if (!harnesscreation::isValidName(name)) {
        say(QStringLiteral("A repository name has only letters, digits, \"-\", \"_\" and \".\"."));
        return;
    }
    if (const std::optional<QStringList> known = m_store.repositories(m_org)) {
        const QString wanted = (m_org + u'/' + name).toLower();
        if (std::any_of(known->cbegin(), known->cend(), [&wanted](const QString &r) { return r.toLower() == wanted; })) {
            say(QStringLiteral("%1/%2 already exists.").arg(m_org, name));
            return;
        }
    }
    const std::optional<GitHubAPI> api = m_api ? m_api() : std::nullopt;
    if (!api)
        return;
    harnesscreation::Request request;
    request.org = m_org;
    request.name = name;
    request.personal = m_personal;
    // The first harness is the organisation's; a later one joins the others.
    if (!harness::configured(m_configs, m_org).isEmpty())
        request.otherFor = QStringList();
    request.repos = m_repos;
    m_busy = true;
    const auto run = [](QPointer<HarnessSettingsSection> self, GitHubAPI client, HarnessStore *store, OrgConfigStore *configs,
                        harnesscreation::Request asked) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await harnesscreation::create(client, *store, *configs, asked, [self](const QString &status) {
                if (self) {
                    self->m_creationStatus->setText(status);
                    self->m_creationStatus->show();
                }
            });
        } catch (const AppError &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        self->m_busy = false;
        self->m_creationStatus->setText(failure ? *failure : QStringLiteral("Created ") + asked.org + u'/' + asked.name);
        self->m_creationStatus->show();
    };
    async::detach(run(this, *api, &m_store, &m_configs, std::move(request)), lcHarness(), QStringLiteral("creating a harness"));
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
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const QStringList texts = lines();
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(kit::label(texts[i], TextStyle::Body, ThemeColor::TextPrimary, row)->wrapping(), 1);
        auto *remove = new kit::LinkButton(QStringLiteral("Remove"), row);
        connect(remove, &QPushButton::clicked, this, [this, repo = harnesses[i].repo] { harnesssettings::removeHarness(m_configs, m_org, repo); });
        line->addWidget(remove);
        layout->addWidget(row);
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
    context.get<OrgSettingsSectionRegistry>().add({QStringLiteral("harness"), OrgSettingsPane::Harness, [&context, &configs, &store, &issues](const QString &org) {
                                           auto *section = new HarnessSettingsSection(configs, store, org);
                                           AuthStore &auth = context.get<AuthStore>();
                                           const bool personal = auth.viewer() && auth.viewer()->login.compare(org, Qt::CaseInsensitive) == 0;
                                           // The layout lists the busiest code repositories, twelve at most.
                                           section->setCreation([&auth] { return auth.api(); }, personal,
                                                                draftissues::offeredRepos(issues.history(org), configs.config(org)).mid(0, 12));
                                           return section;
                                       }});
    OrgStore &orgs = context.get<OrgStore>();
    context.pages().add({harnessitems::page,
                         [&context, &store, &configs, &avatars, &issues, &orgs](const PageEnvironment &environment, QWidget *parent) {
                             auto *page = new HarnessPage(store, configs, avatars, environment.org,
                                                          harnessitems::documents(environment.item).value_or(HarnessKind::plans),
                                                          environment.navigate, parent);
                             page->setSources(&issues, &orgs);
                             const QString org = environment.org;
                             if (const PlanWithClaude *planning = context.find<PlanWithClaude>(); planning && planning->start)
                                 page->setPlanWithClaude([start = planning->start, org, page] { start(org, std::nullopt, QString(), page); });
                             page->setNewDocument([&context, &store, &configs, org, page](const HarnessConfig &harness) {
                                 const OrgConfig &config = configs.config(org);
                                 const QList<HarnessConfig> all = harness::configured(configs, org);
                                 const QString instruction = harnessauthoring::authoringPrompt(
                                     page->kind(), config.get<AuthoringSettings>(), all.isEmpty() ? std::nullopt : std::optional(all.first()),
                                     org, QDateTime::currentDateTimeUtc().date());
                                 auto *editor = new HarnessDocumentEditor(store, org, harness, page->kind(), instruction,
                                                                          context.find<claude::ClaudeRunner>(), page);
                                 editor->setAttribute(Qt::WA_DeleteOnClose);
                                 editor->open();
                             });
                             return page;
                         },
                         {harnessitems::kind}});
    // The documents that name an issue, in its window and its sheet.
    context.get<IssueViews>().makeHarnessSection = [&store, &configs, &preferences](const IssueReference &reference,
                                                                      const std::function<void(const DetailSelection &)> &navigate,
                                                                      QWidget *parent) -> QWidget * {
        return new HarnessIssueSection(store, configs, reference.org, reference.repo, reference.number, false, navigate,
                                       github::webUrl(preferences), parent);
    };
    // Issue references GitHub resolved, for the signed-in account.
    HarnessReferenceCache &references = context.adopt(std::make_unique<HarnessReferenceCache>(context.get<AuthStore>()));
    context.detailPages().add<HarnessDocumentSelection>([&context, &store, &configs, &issues, &preferences, &references](
                                              const HarnessDocumentSelection &selection,
                                              const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
        const QString &org = environment.org;
        const auto &navigate = environment.navigate;
        const QList<HarnessConfig> harnesses = harness::configured(configs, org);
        const std::shared_ptr<const HarnessIndex> index = store.combinedIndex(org, harnesses);
        const HarnessDocument *document = index ? index->documentAtPath(selection.path) : nullptr;
        if (!document)
            return nullptr;
        const QUrl web = github::webUrl(preferences);
        const auto recordOf = [&issues, org](const QString &repo, qint64 number) -> const IssueRecord * {
            if (const IssueHistory *history = issues.history(org)) {
                for (const IssueRecord &record : history->issues) {
                    if (record.number == number && record.repo.compare(repo, Qt::CaseInsensitive) == 0)
                        return &record;
                }
            }
            return nullptr;
        };
        const auto openIssue = [&references, recordOf, org, navigate, web](const QString &repo, qint64 number) {
            // The issue's own page when the history holds it; else as GitHub resolves it; else its
            // page on GitHub.
            if (const IssueRecord *record = recordOf(repo, number); record && navigate) {
                navigate(IssueReferenceSelection{IssueReference{org, record->id, record->number, record->title, record->repo, QUrl()}});
                return;
            }
            async::detach(openResolved(&references, org, repo, number, navigate, web), lcHarness(), QStringLiteral("opening an issue"));
        };
        auto *page = new HarnessDocumentPage(*index, *document, web, openIssue, parent);
        page->setNavigate(navigate);
        page->setDescribe([&references, recordOf](const QString &repo, qint64 number) -> std::optional<HarnessReferenceInfo> {
            if (const IssueRecord *record = recordOf(repo, number)) {
                const ThemeColor color = record->isOpen() ? ThemeColor::Green
                                       : record->isNotPlanned() ? ThemeColor::TextSecondary : ThemeColor::Purple;
                return HarnessReferenceInfo{record->title, false, color};
            }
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
                start(org, path, topic, page);
            });
        page->setDraftIssues([&context, &issues, &configs, recordOf, org, web, index, documentCopy = *document, page] {
            auto *runner = context.find<claude::ClaudeRunner>();
            auto *model = new DraftIssuesModel(*index, documentCopy, draftissues::offeredRepos(issues.history(org),
                                                                                               configs.config(org)),
                                               web);
            DraftIssuesSheet::Creation creation;
            creation.api = [&context] { return context.get<AuthStore>().api(); };
            creation.records = [recordOf](const QString &repo, qint64 number) -> std::optional<QString> {
                const IssueRecord *record = recordOf(repo, number);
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
        return page;
    });
}

} // namespace harnessviews
