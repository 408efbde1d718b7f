#include "harness/HarnessViews.h"

#include "harness/HarnessSettings.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessEditors.h"
#include "harness/HarnessTeamStore.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "ui/Spinner.h"
#include "ui/SearchablePicker.h"
#include "org/RepoProject.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

class HarnessStore;
class OrgConfigStore;

namespace {

// A menu drawn as its symbol alone: borderless, without the menu's arrow.
QToolButton *symbolMenuButton(QStringView symbol, ThemeColor tint, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol, theme::color(tint)));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setToolTip(help);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// A repository the harness serves: its name, then a borderless remove button, on a capsule.
// Only the button removes it; a click on the name does nothing.
QWidget *repoChip(const QString &name, QToolButton **remove, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("repoChip"));
    auto *line = new QHBoxLayout(chip);
    line->setContentsMargins(6, 2, 6, 2);
    line->setSpacing(2);
    auto *label = kit::label(name, TextStyle::Callout, ThemeColor::TextPrimary, chip);
    label->setObjectName(QStringLiteral("repoChipName"));
    line->addWidget(label, 0, Qt::AlignVCenter);
    auto *button = new QToolButton(chip);
    button->setObjectName(QStringLiteral("repoChipRemove"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    const int side = QFontMetrics(label->font()).ascent();
    button->setIcon(Symbols::icon(u"xmark.circle.fill", theme::color(ThemeColor::TextTertiary)));
    button->setIconSize(QSize(side, side));
    line->addWidget(button, 0, Qt::AlignVCenter);
    QColor fill = theme::color(ThemeColor::TextSecondary);
    fill.setAlphaF(fill.alphaF() * 0.12f);
    const int height = QFontMetrics(label->font()).height() + 4;
    chip->setStyleSheet(QStringLiteral("QFrame#repoChip { background: %1; border-radius: %2px; }")
                            .arg(fill.name(QColor::HexArgb))
                            .arg(height / 2));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    *remove = button;
    return chip;
}

} // namespace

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
    m_message->setObjectName(QStringLiteral("harnessRepositoryMessage"));
    m_message->hide();
    column->addWidget(m_message);
    const auto submit = [this, field] {
        add(field->text());
        if (m_message->isHidden())
            field->clear();
    };
    connect(button, &QPushButton::clicked, this, submit);
    connect(field, &QLineEdit::returnPressed, this, submit);
    // The refusal speaks of the text that was added: once that text is edited or gone it is stale.
    connect(field, &QLineEdit::textChanged, m_message, &QWidget::hide);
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
        if (changed != m_org)
            return;
        rebuild();
        // A harness added while the section is on screen gets its branches to pick from.
        if (isVisible())
            loadBranches();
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
    // Each showing asks again for what an earlier one could not read.
    m_branchesAsked.clear();
    loadBranches();
}

void HarnessSettingsSection::loadBranches()
{
    for (const HarnessConfig &harness : harness::configured(m_configs, m_org)) {
        if (m_branchesAsked.contains(harness.repo))
            continue;
        m_branchesAsked.insert(harness.repo);
        async::detach(m_store.loadBranches(harness.repo), lcHarness(), QStringLiteral("listing a harness's branches"));
    }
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

void HarnessSettingsSection::setCreation(std::function<std::optional<GitHubAPI>()> api, bool personal,
                                         std::function<QStringList()> repos)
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
    return new CreateHarnessSheet(m_store, m_configs, m_api, m_org, m_personal, otherFor, m_repos ? m_repos() : QStringList(),
                                  this);
}

void HarnessSettingsSection::add(const QString &repo)
{
    const std::optional<QString> typed = harnesssettings::typedRepository(repo);
    if (!typed) {
        m_message->setText(HarnessWriteError::invalidRepo(repo.trimmed()).message());
        m_message->show();
        return;
    }
    m_message->hide();
    harnesssettings::addHarness(m_configs, m_org, *typed);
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
        QLabel *repoLabel = kit::label(harness.repo, TextStyle::Body, ThemeColor::TextPrimary, row)->selectable();
        QFont repoFont = repoLabel->font();
        repoFont.setWeight(QFont::Medium);
        repoLabel->setFont(repoFont);
        const int symbolSide = QFontMetrics(repoFont).ascent();
        auto *repoSymbol = new QLabel(row);
        repoSymbol->setObjectName(QStringLiteral("harnessSymbol"));
        repoSymbol->setPixmap(Symbols::pixmap(u"text.book.closed", theme::color(ThemeColor::TextPrimary),
                                              QSize(symbolSide, symbolSide), devicePixelRatioF()));
        header->addWidget(repoSymbol);
        header->addWidget(repoLabel);
        if (i == 0 && several) {
            auto *badge = new Pill(QStringLiteral("Team data"), theme::color(ThemeColor::Accent), row);
            // A plain caption, lighter than the tags of issue rows.
            badge->setFont(theme::font(TextStyle::Caption));
            badge->setToolTip(QStringLiteral("The team's settings and people's dates are read from and committed to this harness"));
            header->addWidget(badge);
        }
        header->addStretch(1);
        if (m_store.isLoading(m_org, harness.repo))
            header->addWidget(new Spinner(16, row));
        parts.menu = symbolMenuButton(u"ellipsis.circle", ThemeColor::TextSecondary,
                                      QStringLiteral("Remove it (nothing in it changes), or keep the team's data in it"), row);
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
            QToolButton *remove = nullptr;
            auto *chip = repoChip(pieces.isEmpty() ? repo : pieces.last(), &remove, row);
            chip->setToolTip(repo);
            connect(remove, &QToolButton::clicked, this, [this, harnessRepo = harness.repo, repo] {
                harnesssettings::updateHarness(m_configs, m_org, harnessRepo, [&repo](HarnessConfig &c) {
                    QStringList kept = c.repos.value_or(QStringList());
                    kept.removeAll(repo);
                    c.repos = kept;
                });
            });
            reposLine->addWidget(chip);
            parts.chips.append(chip);
            parts.chipRemovers.append(remove);
        }
        parts.addRepos = symbolMenuButton(u"plus.circle", ThemeColor::TextSecondary, QStringLiteral("Keep this harness for a repo"), row);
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
