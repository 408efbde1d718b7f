/*
 * Builds the page that lists one kind of an org's harness documents in a table with filters, or a
 * panel in its place while there is no index to list. Changes to the stores, the configuration and
 * the filters end in refresh(), which works everything out again from the current state: it
 * searches the combined index, updates the filter menus, applies their picks and hands the rows to
 * the table. User input goes into m_filters first, and refresh() copies it back to the controls.
 * The m_refreshing flag stops signals from those controls starting a second run inside the first.
 * Actions for writing, planning and editing are handed in by setters, and their controls stay away
 * until then.
 */
#include "harness/HarnessViews.h"
#include "foundation/CalendarDays.h"

#include "issues/IssueFilterBar.h"
#include "org/OrgStore.h"
#include "stats/StatsTable.h"
#include "harness/HarnessEditing.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessPromptLibrary.h"
#include "harness/IssueLookup.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "ui/AvatarCache.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

class AvatarCache;
class HarnessStore;
class IssueStore;
class OrgConfigStore;

namespace {

StatsCell textCell(QString text, ThemeColor color = ThemeColor::TextPrimary, QString tooltip = {})
{
    // The content is always a TextCell here, so callers may reach in with std::get<TextCell> to
    // set a detail, a pill or coloured runs; on another kind of content that would throw.
    return StatsCell{TextCell{std::move(text), color, false}, std::move(tooltip)};
}

// A column is its heading, a sort key and a cell builder. Title, status, domain, owner and date
// are there for every kind; issues, tasks and harness depend on the arguments. The lambdas hold
// copies of what they need, and the shared pointer keeps the lookup alive with them. `titles` must
// point to a lookup, as the issues column reads it without a test.
QList<StatsColumn<HarnessDocument>> tableColumns(HarnessKind kind, bool showsHarness, const QString &firstHarness,
                                                 std::optional<QString> primaryRepository, std::shared_ptr<const IssueLookup> titles,
                                                 QList<Person> members)
{
    using Column = StatsColumn<HarnessDocument>;
    QList<Column> columns;
    // The texts that run long (title, domain, issues, harness, owner) narrow with an ellipsis
    // before the table scrolls, so that the date stays in a window beside the sidebar.
    QString heading = harnesstable::singular(kind);
    // singular() must give at least one letter for this to index.
    heading[0] = heading[0].toUpper();
    // Sort keys for text are lowercased throughout, so that "api" and "API" sort together.
    columns.append(Column{{QStringLiteral("title"), heading, QStringLiteral("Its title, with its summary"), std::nullopt, 320, {}, 160},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.title.toLower()); },
                          [](const HarnessDocument &d) {
                              // The title on its line, the summary under it.
                              StatsCell cell = textCell(d.title, ThemeColor::TextPrimary, d.path);
                              std::get<TextCell>(cell.content).detail = d.summary.value_or(QString());
                              std::get<TextCell>(cell.content).detailLines = 2;
                              return cell;
                          }});
    columns.append(Column{{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("Its front matter status"), 110, 0, {}},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.statusLabel().value_or(QString()).toLower()); },
                          [](const HarnessDocument &d) {
                              const auto label = d.shortStatus();
                              if (!label)
                                  return textCell({});
                              // The tooltip has the status as written in the file, since the pill
                              // may have lost its end.
                              StatsCell cell = textCell(*label, ThemeColor::TextSecondary, d.status.value_or(*label));
                              std::get<TextCell>(cell.content).pill = true;
                              return cell;
                          }});
    // The first listed domain wins, then the module, then empty text. The sort key and the cell
    // share this choice, so the order fits what is shown.
    const auto mainDomain = [](const HarnessDocument &d) -> QString {
        if (d.domains && !d.domains->isEmpty())
            return d.domains->first();
        return d.module.value_or(QString());
    };
    columns.append(Column{{QStringLiteral("domain"), QStringLiteral("Domain"), QStringLiteral("Its main domain, else its folder"), 120, 0, {}, 80},
                          [mainDomain](const HarnessDocument &d) { return StatsSortKey::text(mainDomain(d).toLower()); },
                          [mainDomain](const HarnessDocument &d) {
                              const QString domain = mainDomain(d);
                              // The cell names one domain; the tooltip lists them all when the
                              // document has a list.
                              return textCell(domain.isEmpty() ? QString() : harnesstable::domainLabel(domain),
                                              ThemeColor::TextPrimary, d.domains ? d.domains->join(QStringLiteral(", ")) : QString());
                          }});
    if (kind == HarnessKind::plans || kind == HarnessKind::requirements || kind == HarnessKind::findings) {
        const bool linkable = harnesstable::isLinkable(kind);
        columns.append(Column{{QStringLiteral("issues"), QStringLiteral("Issues"), QStringLiteral("The issues it's about"), 200, 0, {}, 80},
                              [](const HarnessDocument &d) {
                                  const QList<HarnessReference> subjects = d.subjectReferences();
                                  // The first subject alone decides. References are ordered by
                                  // repository before number, so a document about acme/app 40 and
                                  // acme/web 7 sorts as 40. One with no subject sorts as 0, below
                                  // any real issue number.
                                  return StatsSortKey::number(subjects.isEmpty() ? 0 : double(subjects.first().number));
                              },
                              [linkable, primaryRepository, titles](const HarnessDocument &d) {
                                  const QList<HarnessReference> subjects = d.subjectReferences();
                                  if (subjects.isEmpty()) {
                                      // A missing link is pointed out only for kinds that are
                                      // expected to have one; for the others the cell stays blank.
                                      StatsCell cell = linkable ? textCell(QStringLiteral("Not linked"), ThemeColor::Orange) : textCell({});
                                      std::get<TextCell>(cell.content).caption = true;
                                      return cell;
                                  }
                                  // Each "#N" in its issue's state colour, the titles and dots secondary.
                                  const QColor secondary = theme::color(ThemeColor::TextSecondary);
                                  // `parts` and `runs` spell the same text, once plain and once in
                                  // coloured pieces, and must be kept in step. If issue 12 is
                                  // known as "Login" and 15 is unknown, both read "#12 Login ·
                                  // #15", with "#12" in its state's colour and the rest secondary.
                                  QStringList parts;
                                  QList<std::pair<QString, QColor>> runs;
                                  for (const HarnessReference &subject : subjects) {
                                      if (!runs.isEmpty())
                                          runs.append({QStringLiteral(" \u00b7 "), secondary});
                                      QString part = u'#' + QString::number(subject.number);
                                      const IssueLookup::Entry *record =
                                          titles->record(subject.repo ? subject.repo : primaryRepository, subject.number);
                                      runs.append({part, record ? theme::color(record->color) : secondary});
                                      if (record) {
                                          runs.append({u' ' + record->title, secondary});
                                          part += u' ' + record->title;
                                      }
                                      parts.append(part);
                                  }
                                  StatsCell cell = textCell(parts.join(QStringLiteral(" \u00b7 ")), ThemeColor::TextSecondary);
                                  std::get<TextCell>(cell.content).runs = std::move(runs);
                                  std::get<TextCell>(cell.content).caption = true;
                                  return cell;
                              }});
    }
    if (kind == HarnessKind::plans) {
        columns.append(Column{{QStringLiteral("tasks"), QStringLiteral("Tasks"), QStringLiteral("Checkboxes ticked of those in it"), 80, 0, {}},
                              [](const HarnessDocument &d) {
                                  // Sorted by the share done: 3 of 4 gives 0.75 and 0 of 4 gives
                                  // 0. A document without tasks gets -1, which keeps it apart from
                                  // one where nothing is ticked and avoids dividing by zero.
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
        columns.append(Column{{QStringLiteral("harness"), QStringLiteral("Harness"), QStringLiteral("The harness it's in"), 120, 0, {}, 80},
                              [firstHarness](const HarnessDocument &d) {
                                  return StatsSortKey::text(harnesstable::harnessOf(d.path, firstHarness).toLower());
                              },
                              [firstHarness](const HarnessDocument &d) {
                                  // "acme/harness" is shown as "harness", while the sort key above
                                  // keeps the full name, so equal last parts still group by owner.
                                  const QStringList pieces = harnesstable::harnessOf(d.path, firstHarness).split(u'/', Qt::SkipEmptyParts);
                                  return textCell(pieces.isEmpty() ? QString() : pieces.last(), ThemeColor::TextSecondary);
                              }});
    }
    columns.append(Column{{QStringLiteral("owner"), QStringLiteral("Owner"), QStringLiteral("Who's driving it"), 130, 0, {}, 90},
                          [](const HarnessDocument &d) { return StatsSortKey::text(d.owner.value_or(QString()).toLower()); },
                          [members](const HarnessDocument &d) {
                              return textCell(d.owner ? harnesstable::ownerName(*d.owner, members) : QString());
                          }});
    columns.append(Column{{QStringLiteral("date"), QStringLiteral("Date"), QStringLiteral("From its file name"), 100, 0, {}},
                          [](const HarnessDocument &d) {
                              // Undated documents count as second 0 of 1970 and so sort before
                              // later dates.
                              return StatsSortKey::number(d.date ? double(d.date->toSecsSinceEpoch()) : 0);
                          },
                          [](const HarnessDocument &d) {
                              StatsCell cell = textCell(
                                  d.date ? QLocale().toString(dates::calendarDayOf(*d.date), QStringLiteral("MMM d, yyyy")) : QString(),
                                  ThemeColor::TextSecondary);
                              // Digits of one width, so that the dates down the column line up.
                              std::get<TextCell>(cell.content).digits = true;
                              return cell;
                          }});
    return columns;
}

} // namespace

// Two areas are built side by side in one column, m_panel and m_listArea, and refresh() shows
// exactly one of them. The stores are held by reference and must outlive the page.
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
    // The new-document button stands at the trailing edge above the panel too, disabled until
    // the harness is read, as it stands in the filter bar once it is.
    m_panelBar = new QHBoxLayout;
    // The panel's own margins are taken off, so that the button ends up 14 from the side and 8
    // from the top, as in the filter bar. With a panel margin of 9, the bar adds 5 at the side.
    m_panelBar->setContentsMargins(14 - panel->contentsMargins().left(), 8 - panel->contentsMargins().top(),
                                   14 - panel->contentsMargins().right(), 0);
    m_panelBar->addStretch(1);
    panel->addLayout(m_panelBar);
    // This stretch and the one after the button centre the group between them.
    panel->addStretch(1);
    m_panelSymbol = new kit::SymbolView(QString(), theme::color(ThemeColor::TextSecondary), 40, m_panel);
    m_panelSymbol->setObjectName(QStringLiteral("panelSymbol"));
    m_panelTitle = kit::label(QString(), TextStyle::Title2, ThemeColor::TextPrimary, m_panel);
    m_panelTitle->setAlignment(Qt::AlignCenter);
    m_panelDescription = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_panel)->wrapping();
    m_panelDescription->setAlignment(Qt::AlignCenter);
    m_panelButton = new QPushButton(m_panel);
    // A busy bar while the first harness is being indexed.
    m_panelProgress = new QProgressBar(m_panel);
    // A range of 0 to 0 makes Qt draw a bar that moves without showing a percentage.
    m_panelProgress->setRange(0, 0);
    m_panelProgress->setTextVisible(false);
    m_panelProgress->setMaximumWidth(240);
    m_panelProgress->hide();
    panel->addWidget(m_panelProgress, 0, Qt::AlignCenter);
    panel->addWidget(m_panelSymbol, 0, Qt::AlignCenter);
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
    // The table is filtered and drawn again in a turn after the key's, which draws the letter.
    m_search->followKeysSoon();
    connect(m_search, &FilterSearchField::textEdited, this, [this](const QString &text) {
        m_filters.search = text;
        refresh();
    });
    bar->addWidget(m_search);
    m_harnessPicker = new QComboBox(m_listArea);
    m_harnessPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // `activated` fires for a choice made by the user and not when refresh() refills the box, so
    // no guard is needed. "Every harness" has an empty string as its data, which becomes an unset
    // filter here.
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
    // `toggled` also fires when refresh() sets the button from m_filters; the test drops that
    // echo.
    connect(m_notLinked, &QToolButton::toggled, this, [this](bool on) {
        if (m_refreshing)
            return;
        m_filters.unlinkedOnly = on;
        refresh();
    });
    bar->addWidget(m_notLinked);
    bar->addStretch(1);
    m_clearAll = new kit::LinkButton(QStringLiteral("Clear All"), m_listArea);
    // A default HarnessFilters replaces the whole state, the search text included, and refresh()
    // then brings the controls in line.
    connect(m_clearAll, &QPushButton::clicked, this, [this] { setFilters({}); });
    bar->addWidget(m_clearAll);
    // The bar is a row of small controls in the callout size; the search field's own line edit
    // and the link have style sheets of their own, so each is told.
    for (QWidget *control : std::initializer_list<QWidget *>{m_search, m_search->field(), m_harnessPicker, m_notLinked, m_clearAll})
        control->setFont(theme::font(TextStyle::Callout));
    // Made in the list area, but refresh() moves it between the two bars, which gives it a new
    // parent each time.
    m_newDocument = new QPushButton(Symbols::icon(u"plus"), QString(), m_listArea);
    m_newDocument->hide();
    connect(m_newDocument, &QPushButton::clicked, this, [this] {
        // The harnesses are read again at the click, so a configuration changed since the last
        // refresh counts.
        const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
        // With several harnesses the button's menu picks one.
        if (const auto &act = newDocumentAction(); act && harnesses.size() == 1)
            act(harnesses.first());
    });
    bar->addWidget(m_newDocument);
    m_filterBar = bar;
    list->addLayout(bar);
    list->addWidget(kit::divider(Qt::Horizontal, m_listArea));

    auto *scroll = new PageScrollArea(m_listArea);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(scroll);
    auto *content = new QWidget(scroll);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(12);
    // An empty holder that keeps the banner's place above the table; refresh() creates and deletes
    // the Banner inside it.
    m_banner = new QWidget(content);
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(14, 0, 14, 0);
    m_banner->hide();
    stack->addWidget(m_banner);
    m_table = new StatsTable(content);
    // A summary takes up to two lines under its title; its row grows to hold them.
    m_table->setRowsGrow(true);
    stack->addWidget(m_table);
    // Sorting stays with the table: the chosen sort is handed back to it, and neither the filters
    // nor the index is read again.
    connect(m_table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) { m_table->setSort(sort); });
    // The row's key is its path as listed, with the repository in front for harnesses after the
    // first. refresh() sets that key.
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

    // One handler for the three store signals. An empty org name means that any org may be
    // concerned, this one included.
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
    harnessviews::loadWhileShown(this, store, configs, m_org);
    // Last, because it touches widgets made throughout this constructor.
    refresh();
}

// Either source may be null: the page then has no member names or issue history to draw on. Call
// it once, since each call adds connections and removes none.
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
    // Whether the new-document button shows depends on the callback, so the page is drawn again.
    refresh();
}

void HarnessPage::setEdit(std::function<void(const HarnessConfig &, const HarnessDocument &)> edit)
{
    // No refresh is needed, as fillRowMenu() looks at m_edit each time a menu is filled.
    m_edit = std::move(edit);
}

// Finds the harness a listed path belongs to and its document there. With acme/harness and
// acme/ops configured, "plans/a.md" is looked up in the first and "acme/ops:skills/b.md" in the
// second, as "skills/b.md".
std::optional<std::pair<HarnessConfig, HarnessDocument>> HarnessPage::harnessAndDocument(const QString &listedPath) const
{
    // The combined index qualifies the paths of every harness but the first with its repository.
    const HarnessPath split = splitHarnessPath(listedPath);
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    for (qsizetype i = 0; i < harnesses.size(); ++i) {
        const bool named = split.repo ? *split.repo == harnesses[i].repo : i == 0;
        if (!named)
            continue;
        // The harness's own index is used rather than the combined one, so the document returned
        // has its plain path. It is copied into the pair and does not depend on the index staying
        // alive.
        const std::shared_ptr<const HarnessIndex> index = m_store.index(m_org, harnesses[i]);
        if (const HarnessDocument *document = index ? index->documentAtPath(split.path) : nullptr)
            return std::pair{harnesses[i], *document};
        // Once the named harness is found the search ends, even if it lacks the document; a file
        // of the same path in another harness would be the wrong one.
        return std::nullopt;
    }
    return std::nullopt;
}

// Adds what applies to the row and may add nothing: editing for skills and prompts, and the web
// address when there is one.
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
    // `path` is a listed path, which the combined index knows as it stands; documentURL() splits
    // off the repository itself.
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    // An unset web root is ruled out here because documentURL() does not reject an empty one.
    const HarnessDocument *document = index && !m_webRoot.isEmpty() ? index->documentAtPath(path) : nullptr;
    if (const std::optional<QUrl> url = document ? index->documentURL(*document, m_webRoot) : std::nullopt)
        menu.addAction(QStringLiteral("Open on GitHub"), this, [url = *url] { desktop::openUrl(url); });
}

const std::function<void(const HarnessConfig &)> &HarnessPage::newDocumentAction() const
{
    // Plans have their own callback and the other kinds share m_write. The reference may be to an
    // empty function, which means that nothing can be written for this kind.
    return m_kind == HarnessKind::plans ? m_plan : m_write;
}

void HarnessPage::setPlanWithClaude(std::function<void(const HarnessConfig &)> plan)
{
    m_plan = std::move(plan);
    // For plans this callback decides whether the button shows, so the page is drawn again.
    refresh();
}

void HarnessPage::setKind(HarnessKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    // The picks were made among the old kind's documents and are dropped. The search text, the
    // harness and the "Not Linked" choice carry over. Setting the same kind again returns above
    // and keeps the picks.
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
    // Read from the layout rather than from m_menus, which gives the menus in the order they stand
    // in the bar.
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
    // Empty until setSources() has given an org store and that store has a snapshot of this org.
    if (const OrgSnapshot *snapshot = m_orgs ? m_orgs->snapshot(m_org) : nullptr)
        return snapshot->members;
    return {};
}

void HarnessPage::panelAction()
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    // Serves the panel's button and the banner alike, and reads the first harness, the one both of
    // them report on. The page is drawn again through the store's signals, not from here.
    if (!harnesses.isEmpty())
        async::detach(m_store.refresh(m_org, harnesses.first(), true), lcHarness(), QStringLiteral("reading the harness"));
}

void HarnessPage::rebuildMenus(const QStringList &keys, const QList<HarnessDocument> &searched, const QList<Person> &people)
{
    // Menus are kept by key, so one that stays keeps its place and its open state.
    for (auto it = m_menus.begin(); it != m_menus.end();) {
        if (!keys.contains(it.key())) {
            // Deleted later, since this may run inside that menu's own pickedEdited signal. Until
            // then it stays in the row, behind the menus inserted below.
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
            menu->setFont(theme::font(TextStyle::Callout));
            // The key is captured by value: `key` refers into a list that does not last beyond the
            // refresh, while the connection lasts as long as the menu.
            connect(menu, &FilterMenu::pickedEdited, this, [this, key](const QSet<QString> &picked) {
                m_filters.picked.insert(key, picked);
                refresh();
            });
            m_menus.insert(key, menu);
        }
        // Taking the menu out and putting it back at `i` makes the row follow the order of `keys`,
        // for kept and new menus alike. This moves the layout item and leaves the widget itself
        // alone.
        m_menuRow->removeWidget(menu);
        m_menuRow->insertWidget(int(i), menu);
        FilterOptions options;
        // Built from the searched documents, not from the rows left after picking.
        for (const HarnessFilterOption &option : harnesstable::filterOptions(key, searched, m_filters.picked, people))
            options.others.append(FilterOption{option.value, option.title, option.count});
        menu->setContent(harnesstable::menuTitle(key), options, m_filters.picked.value(key));
    }
}

// Draws the whole page from the stores, m_kind and m_filters. It first chooses between panel and
// list, then places the new-document button, then fills whichever of the two areas is shown.
void HarnessPage::refresh()
{
    if (m_refreshing)
        return;
    // The flag is cleared on the last line, so a return added in between would stop the page from
    // ever refreshing again.
    m_refreshing = true;
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    const std::shared_ptr<const HarnessIndex> index = harnesses.isEmpty() ? nullptr : m_store.combinedIndex(m_org, harnesses);
    m_panel->setVisible(!index);
    m_listArea->setVisible(index != nullptr);
    // The same conditions as the "Indexing" case below: no index, no error and a load under way
    // for the first harness.
    m_panelProgress->setVisible(!index && !harnesses.isEmpty() && !m_store.error(m_org, harnesses.first().repo)
                                && m_store.isLoading(m_org, harnesses.first().repo));
    // The button sits in the filter bar beside the list, or above the panel that stands in for it.
    QBoxLayout *buttonRow = index ? m_filterBar : m_panelBar;
    // Moved only when it isn't in the right bar yet. Both bars have a stretch before this place,
    // so adding it at the end puts it at the trailing edge.
    if (buttonRow->indexOf(m_newDocument) < 0) {
        (index ? m_panelBar : m_filterBar)->removeWidget(m_newDocument);
        buttonRow->addWidget(m_newDocument);
    }
    if (harnesses.isEmpty()) {
        m_newDocument->hide();
    } else {
        const QString &first = harnesses.first().repo;
        // Writing a new one, in a harness picked from a menu when there are several. A plan is
        // written by Claude in a planning session, which the planning sheet starts; the other
        // kinds have their editors.
        const bool writable = newDocumentAction() != nullptr;
        m_newDocument->setVisible(writable);
        if (writable) {
            m_newDocument->setText(harnessauthoring::newDocumentTitle(m_kind));
            if (harnesses.size() == 1) {
                // A button with a menu opens it on a click, so an earlier menu is taken off for
                // the direct action to run.
                m_newDocument->setMenu(nullptr);
                m_newDocument->setToolTip(QStringLiteral("Write a new %1 and commit it to %2").arg(harnesstable::singular(m_kind), first));
                // Visible but disabled until the first harness's index is there.
                m_newDocument->setEnabled(m_store.index(m_org, harnesses.first()) != nullptr);
            } else {
                // One entry per harness, each usable once its index is read.
                QMenu *menu = m_newDocument->menu();
                if (!menu) {
                    menu = new QMenu(m_newDocument);
                    m_newDocument->setMenu(menu);
                }
                // The menu is used again across refreshes; clearing it deletes the entries it owns
                // before new ones are added.
                menu->clear();
                for (const HarnessConfig &harness : harnesses) {
                    // The harness is copied, as the list ends with this call, and the action is
                    // looked up when the entry is chosen, so it fits the kind shown then.
                    QAction *entry = menu->addAction(kit::buttonText(harness.repo), this, [this, harness] {
                        if (const auto &act = newDocumentAction())
                            act(harness);
                    });
                    entry->setEnabled(m_store.index(m_org, harness) != nullptr);
                }
                m_newDocument->setToolTip(QStringLiteral("Write a new %1 in one of the harnesses").arg(harnesstable::singular(m_kind)));
                // The button itself stays usable so that its menu can open; the entries are
                // disabled one by one instead.
                m_newDocument->setEnabled(true);
            }
        }
    }
    // The panel has four states: no harness, a failed read, a read under way, and not read yet.
    // Unused parts are hidden and not just emptied, because panelText() leaves out what is hidden.
    if (harnesses.isEmpty()) {
        m_panelSymbol->setSymbol(QStringLiteral("text.book.closed"), theme::color(ThemeColor::TextSecondary));
        m_panelSymbol->show();
        m_panelTitle->setText(QStringLiteral("No harness"));
        m_panelDescription->setText(
            QStringLiteral("Pick the repo the org keeps its plans and requirements in, or create one, in Settings."));
        m_panelDescription->show();
        m_panelButton->hide();
    } else if (!index) {
        const QString &first = harnesses.first().repo;
        // Tested before loading, so a stored error stays on show, with its "Try Again", even while
        // a read is under way.
        if (const auto error = m_store.error(m_org, first)) {
            m_panelSymbol->setSymbol(QStringLiteral("exclamationmark.triangle"), theme::color(ThemeColor::TextSecondary));
            m_panelSymbol->show();
            m_panelTitle->setText(QStringLiteral("Couldn't read ") + first);
            m_panelDescription->setText(*error);
            m_panelDescription->show();
            m_panelButton->setText(QStringLiteral("Try Again"));
            m_panelButton->show();
        } else if (m_store.isLoading(m_org, first)) {
            m_panelSymbol->hide(); // the busy bar stands in its place
            m_panelTitle->setText(QStringLiteral("Indexing ") + first);
            m_panelDescription->hide();
            m_panelButton->hide();
        } else {
            m_panelSymbol->setSymbol(QStringLiteral("text.book.closed"), theme::color(ThemeColor::TextSecondary));
            m_panelSymbol->show();
            m_panelTitle->setText(QStringLiteral("Not indexed yet"));
            m_panelDescription->hide();
            m_panelButton->setText(QStringLiteral("Index Now"));
            m_panelButton->show();
        }
    }
    // Reached only with a harness configured, since `index` is null otherwise, so first() has
    // something to return.
    if (index) {
        const QString &first = harnesses.first().repo;
        const QList<Person> people = members();
        // The harness picker: only with two harnesses or more.
        m_harnessPicker->setVisible(harnesses.size() > 1);
        m_harnessPicker->clear();
        m_harnessPicker->addItem(QStringLiteral("Every harness"), QString());
        // "Every harness" is item 0 and the separator item 1, so the harnesses start at item 2.
        m_harnessPicker->insertSeparator(1);
        for (const HarnessConfig &harness : harnesses) {
            const QStringList pieces = harness.repo.split(u'/', Qt::SkipEmptyParts);
            // The short name is shown, but the full repository is the item's data, which the
            // filter stores and findData() looks for.
            m_harnessPicker->addItem(pieces.isEmpty() ? harness.repo : pieces.last(), harness.repo);
        }
        // A chosen harness that is no longer configured makes findData() return -1, and max()
        // turns that into item 0, "Every harness".
        m_harnessPicker->setCurrentIndex(m_filters.harness ? std::max(0, m_harnessPicker->findData(*m_filters.harness)) : 0);
        m_harnessPicker->setToolTip(QStringLiteral("Only one harness's ") + harness::kindTitle(m_kind).toLower());
        // Left alone when equal, because setting a line edit's text moves its cursor to the end,
        // which would disturb someone typing in the middle.
        if (m_search->text() != m_filters.search)
            m_search->setText(m_filters.search);
        const bool linkable = harnesstable::isLinkable(m_kind);
        m_notLinked->setVisible(linkable);
        m_notLinked->setChecked(m_filters.unlinkedOnly);
        m_notLinked->setToolTip(QStringLiteral("Only the %1 that name no issue").arg(harness::kindTitle(m_kind).toLower()));
        m_clearAll->setVisible(m_filters.anySet());
        // Filtering has two stages. The menus are built from the result of the first, and their
        // picks then narrow that result to the rows.
        const QList<HarnessDocument> searched = harnesstable::searched(*index, m_kind, m_filters, first);
        rebuildMenus(harnesstable::filterKeys(searched), searched, people);
        QList<HarnessDocument> rows = harnesstable::picked(searched, m_filters.picked);
        // Stable, so documents that compare equal keep the order they had in the index.
        std::stable_sort(rows.begin(), rows.end(), harnesstable::documentOrder);

        // A failed refresh can leave an older index in place. The list then stays up with a banner
        // over it, and not the error panel.
        const std::optional<QString> error = m_store.error(m_org, first);
        const QString failed = error ? QStringLiteral("Refresh failed: ") + *error : QString();
        // The banner is made again only when its message changes. With no error the message is
        // empty, so a banner that is still up no longer matches and is deleted.
        if (!m_errorBanner || m_errorBanner->message() != failed) {
            delete m_errorBanner;
            m_errorBanner = nullptr;
            if (error) {
                m_errorBanner = new Banner(failed, QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                                           [this] { panelAction(); }, m_banner);
                m_errorBanner->wrapping();
                m_banner->layout()->addWidget(m_errorBanner);
            }
        }
        m_banner->setVisible(m_errorBanner != nullptr);
        // Once a single harness is picked the column would repeat one name in each row, so it is
        // left out.
        const bool showsHarness = harnesses.size() > 1 && !m_filters.harness;
        m_table->setContent(statsTableContent(
            rows, tableColumns(m_kind, showsHarness, first, index->primaryRepository(), issueLookup(), people),
            [](const HarnessDocument &d) { return d.path; }));
        m_table->setVisible(!rows.isEmpty());
        // Table and message take turns: the text is filled in only when no row is left.
        m_empty->setText(rows.isEmpty() ? harnesstable::emptyText(m_kind, m_filters, first) : QString());
        m_empty->setVisible(rows.isEmpty());
    }
    m_refreshing = false;
}

std::shared_ptr<const IssueLookup> HarnessPage::issueLookup()
{
    // Made on a worker for a new history (30,000 issues take longer than a frame): the Issues
    // column names what the last lookup knew until the new one is kept, then the page refreshes.
    return IssueLookup::soon(m_issues, m_org, this, [this] { refresh(); });
}

QString HarnessPage::panelText() const
{
    // isHidden() tells whether a widget was hidden itself, and isVisibleTo() whether it would show
    // along with the page, so the answer holds even before the page is on screen.
    if (m_panel->isHidden() && m_listArea->isVisibleTo(this))
        return {};
    QStringList parts{m_panelTitle->text()};
    if (!m_panelDescription->isHidden())
        parts.append(m_panelDescription->text());
    if (!m_panelButton->isHidden())
        parts.append(m_panelButton->text());
    // An index that was never read gives "Not indexed yet · Index Now".
    return parts.join(QStringLiteral(" · "));
}

QString HarnessPage::emptyText() const
{
    return m_empty->isHidden() ? QString() : m_empty->text();
}

QString HarnessPage::bannerText() const
{
    // The holder is hidden whenever there is no error, and the pointer is tested before its
    // message is read.
    return m_banner->isHidden() || !m_errorBanner ? QString() : m_errorBanner->message();
}

QString HarnessPage::statusText() const
{
    const QString panel = panelText();
    // The panel's text comes first, then the message for an empty list. With rows in the table the
    // result is an empty string.
    return panel.isEmpty() ? emptyText() : panel;
}


