#include "sessions/views/HarnessCheckoutSection.h"

#include "claude/ClaudeSettings.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "sessions/SessionPaths.h"
#include "sessions/views/PathLabel.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace sessionsettings;

namespace {

bool isBlank(const QString &text)
{
    // Spaces and tabs at the ends do not count.
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

} // namespace

CheckoutPlaces CheckoutPlaces::engine(const Preferences &preferences)
{
    return {.harnessPath = [&preferences](const QString &org, const QString &repo) {
                return sessionpaths::harnessPath(org, repo, preferences);
            },
            .findCheckout = [&preferences](const QString &repo) {
                return sessionpaths::findHarnessCheckout(repo, preferences);
            }};
}

QString HarnessCheckoutSection::title(const QString &repo, bool showsName)
{
    if (!showsName)
        return QStringLiteral("Claude Code");
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return QStringLiteral("Claude Code in ") + (parts.isEmpty() ? QString() : parts.last());
}

HarnessCheckoutSection::HarnessCheckoutSection(Preferences &preferences, Options options, CheckoutPlaces places,
                                               ChooseFolder chooseFolder, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_options(std::move(options))
    , m_places(std::move(places))
    , m_chooseFolder(std::move(chooseFolder))
    , m_localKey(harnessPathKey(m_options.org, m_options.repo))
    , m_remoteKey(remoteHarnessPathKey(m_options.org, m_options.repo))
    , m_recordKey(recordWithoutAskingKey(m_options.org))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const settingsform::Section section = settingsform::section(title(m_options.repo, m_options.showsName), outer);
    m_box = section.box;

    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    m_path = new PathLabel(row);
    m_path->setObjectName(QStringLiteral("checkoutPath"));
    m_choose = new QPushButton(QStringLiteral("Choose…"), row);
    m_choose->setObjectName(QStringLiteral("chooseCheckout"));
    m_default = new QPushButton(QStringLiteral("Default"), row);
    m_default->setObjectName(QStringLiteral("defaultCheckout"));
    line->addWidget(m_path, 1);
    line->addWidget(m_choose);
    line->addWidget(m_default);
    // The checkout on the computer Dovrin runs on, as opposed to the server's below.
    section.form->addRow(QStringLiteral("On this computer"), row);
    m_checkoutHelp = settingsform::note(QString());
    m_checkoutHelp->setObjectName(QStringLiteral("checkoutHelp"));
    section.form->addRow(m_checkoutHelp);

    m_remote = new QLineEdit;
    m_remote->setObjectName(QStringLiteral("remotePath"));
    m_remote->setPlaceholderText(QStringLiteral("~/") + m_options.org + QStringLiteral("-harness"));
    m_remoteLabel = new QLabel(QStringLiteral("On the server"));
    section.form->addRow(m_remoteLabel, m_remote);
    m_remoteHelp = settingsform::note(QString());
    m_remoteHelp->setObjectName(QStringLiteral("remoteHelp"));
    section.form->addRow(m_remoteHelp);

    if (m_options.showsRecording) {
        m_ask = new QCheckBox(QStringLiteral("Ask before recording a session"));
        m_ask->setObjectName(QStringLiteral("askBeforeRecording"));
        section.form->addRow(m_ask);
        m_askHelp = settingsform::note(QStringLiteral(
            "Work on This commits the session's brief and a session.json to its harness's sessions folder, and "
            "adds its pull request later. Off, it does so without asking."));
        section.form->addRow(m_askHelp);
        connect(m_ask, &QCheckBox::toggled, this,
                [this](bool asks) { m_preferences.setValue(m_recordKey, !asks); });
    }

    showStored();

    connect(m_choose, &QPushButton::clicked, this, &HarnessCheckoutSection::choose);
    connect(m_default, &QPushButton::clicked, this, [this] { m_preferences.setValue(m_localKey, QString()); });
    connect(m_remote, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_preferences.setValue(m_remoteKey, text); });
    connect(&m_preferences, &Preferences::changed, this, &HarnessCheckoutSection::showStored);
}

QString HarnessCheckoutSection::checkoutPath() const
{
    const QString local = m_preferences.stringValue(m_localKey);
    if (!local.isEmpty())
        return local;
    return m_places.harnessPath ? m_places.harnessPath(m_options.org, m_options.repo) : QString();
}

bool HarnessCheckoutSection::isCheckedOut() const
{
    const QString path = checkoutPath();
    // A worktree's ".git" is a file; both count.
    return !path.isEmpty() && QFileInfo::exists(sessionpaths::expandHome(path) + QStringLiteral("/.git"));
}

void HarnessCheckoutSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showStored();
}

void HarnessCheckoutSection::choose()
{
    // The panel opens beside the current or default checkout.
    const QString current = sessionpaths::expandHome(m_places.harnessPath ? m_places.harnessPath(m_options.org, m_options.repo)
                                                              : checkoutPath());
    const QString start = QFileInfo(current).absolutePath();
    const std::optional<QString> chosen = m_chooseFolder(
        start, QStringLiteral("Choose ") + m_options.repo + QStringLiteral("'s checkout, or the folder to clone it into"));
    if (chosen)
        m_preferences.setValue(m_localKey, sessionpaths::abbreviatedPath(*chosen));
}

void HarnessCheckoutSection::showStored()
{
    const QString path = checkoutPath();
    m_path->setText(path);
    const bool chosen = !m_preferences.stringValue(m_localKey).isEmpty();
    m_default->setVisible(chosen);
    const std::optional<QString> found = m_places.findCheckout ? m_places.findCheckout(m_options.repo) : std::nullopt;
    m_default->setToolTip(found ? QStringLiteral("Use the checkout found at ") + *found
                                : QStringLiteral("Clone it into the workspace, set in Settings"));
    m_checkoutHelp->setText(isCheckedOut()
                                ? QStringLiteral("Claude Code sessions for this org run here: each issue's code is a "
                                                 "git worktree under .worktrees, beside the shared clones in projects.")
                                : QStringLiteral("Not checked out here yet. The first session clones ") + m_options.repo
                                      + QStringLiteral(" here."));

    const QString connectCommand = claude::connectCommandSetting.get(m_preferences);
    const bool remote = !isBlank(connectCommand);
    m_remoteLabel->setVisible(remote);
    m_remote->setVisible(remote);
    m_remoteHelp->setVisible(remote);
    const QString remotePath = m_preferences.stringValue(m_remoteKey);
    if (m_remote->text() != remotePath)
        m_remote->setText(remotePath);
    m_remoteHelp->setText(QStringLiteral("Sessions run on the server Settings connects to (") + connectCommand
                          + QStringLiteral("). Where the harness is checked out there, as a path on that box; the "
                                           "first session clones it if it isn't there."));
    if (m_ask) {
        const QSignalBlocker block(m_ask);
        m_ask->setChecked(!m_preferences.boolValue(m_recordKey, false));
    }
}

HarnessCheckoutSections::HarnessCheckoutSections(OrgConfigStore &configs, Preferences &preferences, QString org,
                                                 CheckoutPlaces places, ChooseFolder chooseFolder, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_places(std::move(places))
    , m_chooseFolder(std::move(chooseFolder))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::spacing::standard);
    rebuild();
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            rebuild();
    });
}

void HarnessCheckoutSections::rebuild()
{
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, m_org);
    QList<QString> repos;
    for (const HarnessConfig &harness : harnesses)
        repos.append(harness.repo);
    if (repos == m_repos && !m_sections.isEmpty())
        return;
    m_repos = repos;
    qDeleteAll(m_sections);
    m_sections.clear();
    for (const QString &repo : repos) {
        auto *section = new HarnessCheckoutSection(
            m_preferences,
            {.org = m_org, .repo = repo, .showsName = repos.size() > 1, .showsRecording = repo == repos.first()},
            m_places, m_chooseFolder, this);
        m_layout->addWidget(section);
        m_sections.append(section);
    }
}
