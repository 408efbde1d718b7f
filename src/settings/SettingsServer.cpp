#include "settings/SettingsServer.h"

#include "github/GitHubHosts.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "platform/Updater.h"
#include "ui/SettingsForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int pageWidth = 560;

struct Override
{
    const char *variable;
    const char *what;
};
constexpr Override overrides[] = {
    { "DOVRIN_GITHUB_WEB_URL", "web address" },
    { "DOVRIN_GITHUB_API_URL", "API address" },
    { "DOVRIN_GITHUB_CLIENT_ID", "client ID" },
};

} // namespace

ServerSettings::ServerSettings(Preferences &preferences, Updater *updater, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
{
    setFixedWidth(pageWidth);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                             theme::spacing::large);
    page->setSpacing(theme::spacing::standard);

    {
        settingsform::Section github = settingsform::section(QStringLiteral("GitHub"), page);
        github.form->addRow(QStringLiteral("Web address"),
                            field(github::webUrlSetting, QStringLiteral("https://github.com")));
        github.form->addRow(QStringLiteral("API address"),
                            field(github::apiUrlSetting, QStringLiteral("https://api.github.com/")));
        github.form->addRow(QStringLiteral("OAuth client ID"), field(github::clientIdSetting, QString()));
        m_overrides = settingsform::note(QString());
        m_overrides->setObjectName(QStringLiteral("environmentOverrides"));
        github.form->addRow(m_overrides);
        settingsform::footer(
            QStringLiteral("For GitHub Enterprise, give your server's addresses (the API address usually ends in "
                           "\"/api/v3/\"). Leave a field empty for github.com. The client ID is that of the OAuth "
                           "app Dovrin signs in with. Changes apply to the next request; sign out and in again after "
                           "changing the server. When the environment variables DOVRIN_GITHUB_WEB_URL, "
                           "DOVRIN_GITHUB_API_URL or DOVRIN_GITHUB_CLIENT_ID are set, they win over these fields."),
            page);
    }

    {
        settingsform::Section updates = settingsform::section(QStringLiteral("Updates"), page);
        updates.form->addRow(QStringLiteral("Update feed"), field(Updater::feedUrlKey, QStringLiteral("https://…")));
        if (updater) {
            auto *check = new QPushButton(updater->checkAction()->text());
            check->setObjectName(QStringLiteral("checkForUpdates"));
            check->setEnabled(updater->canCheckForUpdates());
            connect(updater, &Updater::canCheckForUpdatesChanged, check, &QPushButton::setEnabled);
            connect(check, &QPushButton::clicked, updater, &Updater::check);
            updates.form->addRow(check);
        }
        settingsform::footer(
            QStringLiteral("Dovrin reads this address when you check for updates and tells you when a newer "
                           "version is out. It doesn't install it: update Dovrin the way you installed it. Without "
                           "an address, or in a development build, checking is off."),
            page);
    }
    page->addStretch();
    updateOverrides();
}

ServerSettings::~ServerSettings() = default;

QLineEdit *ServerSettings::field(const QString &key, const QString &placeholder)
{
    auto *edit = new QLineEdit(m_preferences.stringValue(key));
    edit->setObjectName(key);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, key] {
        const QString text = edit->text().trimmed();
        if (text.isEmpty())
            m_preferences.remove(key);
        else
            m_preferences.setValue(key, text);
    });
    return edit;
}

void ServerSettings::updateOverrides()
{
    QStringList lines;
    for (const Override &entry : overrides) {
        const QString value = qEnvironmentVariable(entry.variable).trimmed();
        if (!value.isEmpty())
            lines.append(QStringLiteral("The %1 is set by %2.").arg(QLatin1String(entry.what),
                                                                 QLatin1String(entry.variable)));
    }
    m_overrides->setText(lines.join(QLatin1Char('\n')));
    m_overrides->setVisible(!lines.isEmpty());
}

namespace updatealert {

void show(const UpdateCheck &result, QWidget *parent)
{
    const bool failed = result.outcome == UpdateCheck::Outcome::Failed;
    QString title;
    switch (result.outcome) {
    case UpdateCheck::Outcome::UpToDate: title = QStringLiteral("You're up to date."); break;
    case UpdateCheck::Outcome::Available: title = QStringLiteral("A new version of Dovrin is available."); break;
    case UpdateCheck::Outcome::Failed: title = QStringLiteral("Couldn't check for updates."); break;
    }
    auto *box = new QMessageBox(failed ? QMessageBox::Warning : QMessageBox::Information, title, title,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("updateAlert"));
    box->setInformativeText(result.message);
    if (!result.notes.isEmpty())
        box->setDetailedText(result.notes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

} // namespace updatealert
