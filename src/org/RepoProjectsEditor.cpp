#include "org/RepoProjectsEditor.h"

#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

//! A repository of a project: its short name on a tinted capsule, and a button that takes it out.
class RepoChip final : public QWidget
{
public:
    RepoChip(const QString &repo, std::function<void()> remove, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(repo);
        setToolTip(repo);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(theme::spacing::compact, theme::spacing::tiny, theme::spacing::compact,
            theme::spacing::tiny);
        layout->setSpacing(theme::spacing::tiny);
        label = new QLabel(repoProjects::chipLabel(repo), this);
        label->setFont(theme::font(TextStyle::Callout));
        layout->addWidget(label);
        removeButton = new QToolButton(this);
        removeButton->setAutoRaise(true);
        removeButton->setIcon(Symbols::icon(u"xmark.circle.fill", theme::color(ThemeColor::TextTertiary)));
        removeButton->setIconSize(QSize(12, 12));
        removeButton->setAccessibleName(QStringLiteral("Remove %1").arg(repo));
        QObject::connect(removeButton, &QToolButton::clicked, this, std::move(remove));
        layout->addWidget(removeButton);
    }

    QLabel *label;
    QToolButton *removeButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme::color(ThemeColor::TextSecondary);
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

RepoProjectRow::RepoProjectRow(OrgConfigStore &configs, QString org, QUuid id, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_id(id)
{
    setObjectName(id.toString(QUuid::WithoutBraces));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, theme::spacing::tiny, 0, theme::spacing::tiny);
    column->setSpacing(theme::spacing::compact);

    auto *first = new QHBoxLayout;
    first->setSpacing(theme::spacing::compact);
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_name->setFont(theme::font(TextStyle::Body, QFont::Medium));
    connect(m_name, &QLineEdit::textEdited, this,
        [this](const QString &text) { m_configs.renameRepoProject(m_org, m_id, text); });
    first->addWidget(m_name, 1);
    m_remove = new QToolButton(this);
    m_remove->setAutoRaise(true);
    m_remove->setIcon(Symbols::icon(u"minus.circle", theme::color(ThemeColor::Red)));
    m_remove->setToolTip(QStringLiteral("Remove this project. Its repos are untouched."));
    connect(m_remove, &QToolButton::clicked, this, [this] { m_configs.removeRepoProject(m_org, m_id); });
    first->addWidget(m_remove);
    column->addLayout(first);

    m_repoLine = new QWidget(this);
    m_repoLayout = new QHBoxLayout(m_repoLine);
    m_repoLayout->setContentsMargins(0, 0, 0, 0);
    m_repoLayout->setSpacing(theme::spacing::compact);
    m_add = new QToolButton(m_repoLine);
    m_add->setAutoRaise(true);
    m_add->setIcon(Symbols::icon(u"plus.circle"));
    m_add->setToolTip(QStringLiteral("Add a repo to this project"));
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_addMenu = new QMenu(m_add);
    m_add->setMenu(m_addMenu);
    column->addWidget(m_repoLine);
}

void RepoProjectRow::showProject(const RepoProject &project, const QStringList &candidates)
{
    if (m_name->text() != project.name)
        m_name->setText(project.name);

    // The repositories line is small: rebuilt whole.
    while (QLayoutItem *item = m_repoLayout->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && widget != m_add)
            widget->deleteLater();
        delete item;
    }
    if (project.repos.isEmpty()) {
        QLabel *none = kit::label(QStringLiteral("No repos yet"), TextStyle::Callout, ThemeColor::Orange, m_repoLine);
        none->setObjectName(QStringLiteral("noReposYet"));
        m_repoLayout->addWidget(none);
    }
    for (const QString &repo : project.repos) {
        m_repoLayout->addWidget(new RepoChip(
            repo, [this, repo] { m_configs.removeRepoFromProject(m_org, m_id, repo); }, m_repoLine));
    }
    m_repoLayout->addWidget(m_add);
    m_repoLayout->addStretch(1);

    m_addMenu->clear();
    for (const QString &repo : repoProjects::offeredRepos(project, candidates)) {
        QAction *action = m_addMenu->addAction(repo);
        // Queued: the change rebuilds this menu, which must not happen while it delivers the click.
        connect(
            action, &QAction::triggered, this, [this, repo] { m_configs.addRepoToProject(m_org, m_id, repo); },
            Qt::QueuedConnection);
    }
}

QStringList RepoProjectRow::chipLabels() const
{
    QStringList labels;
    for (int i = 0; i < m_repoLayout->count(); ++i)
        if (auto *chip = dynamic_cast<RepoChip *>(m_repoLayout->itemAt(i)->widget()))
            labels.append(chip->label->text());
    return labels;
}

QToolButton *RepoProjectRow::chipRemoveButton(const QString &repo) const
{
    for (int i = 0; i < m_repoLayout->count(); ++i)
        if (auto *chip = dynamic_cast<RepoChip *>(m_repoLayout->itemAt(i)->widget()); chip && chip->objectName() == repo)
            return chip->removeButton;
    return nullptr;
}

bool RepoProjectRow::showsNoReposYet() const
{
    for (int i = 0; i < m_repoLayout->count(); ++i)
        if (QWidget *widget = m_repoLayout->itemAt(i)->widget();
            widget && widget->objectName() == QLatin1String("noReposYet"))
            return true;
    return false;
}

RepoProjectsSection::RepoProjectsSection(OrgConfigStore &configs, QString org, QStringList repos, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_repos(std::move(repos))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(theme::spacing::standard);

    page->addWidget(kit::label(QStringLiteral("Projects"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_intro = kit::label(QStringLiteral("Group repos into projects (a product, a side project) to focus the whole "
                                        "app on one from the account menu."),
        TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    page->addWidget(m_intro);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(theme::spacing::standard);
    page->addLayout(m_rowsLayout);
    m_addProject = new QPushButton(QStringLiteral("Add Project"), this);
    connect(m_addProject, &QPushButton::clicked, this, [this] { m_configs.addRepoProject(m_org); });
    auto *buttonLine = new QHBoxLayout;
    buttonLine->addWidget(m_addProject);
    buttonLine->addStretch(1);
    page->addLayout(buttonLine);
    page->addWidget(settingsform::note(
        QStringLiteral("Focusing on a project leaves every other repo out of the workload, stats, scorecard, CI, "
                       "Recap and issue pages until you go back to All Repositories. Excluded repos stay out "
                       "either way."),
        this));

    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            refresh();
    });
    refresh();
}

void RepoProjectsSection::setRepos(QStringList repos)
{
    if (repos == m_repos)
        return;
    m_repos = std::move(repos);
    refresh();
}

bool RepoProjectsSection::showsIntroduction() const
{
    return !m_intro->isHidden();
}

void RepoProjectsSection::refresh()
{
    const QList<RepoProject> &projects = m_configs.mergedConfig(m_org).get<RepoProjectSettings>().repoProjects;
    m_intro->setHidden(!projects.isEmpty());

    // Rows are kept while their project stays in the same place, so a name being typed keeps the
    // keyboard; otherwise they are made again.
    bool same = projects.size() == m_rows.size();
    for (qsizetype i = 0; same && i < projects.size(); ++i)
        same = projects.at(i).id == m_rows.at(i)->id();
    if (!same) {
        for (RepoProjectRow *row : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (const RepoProject &project : projects) {
            auto *row = new RepoProjectRow(m_configs, m_org, project.id, this);
            m_rowsLayout->addWidget(row);
            m_rows.append(row);
        }
    }
    for (qsizetype i = 0; i < projects.size(); ++i)
        m_rows.at(i)->showProject(projects.at(i), m_repos);
}
