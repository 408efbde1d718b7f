#include "settings/SettingsGeneral.h"

#include "platform/TraySetting.h"

#include "org/OrgStore.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "storage/StorageSettings.h"
#include "ui/Avatar.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

namespace {

const Setting<int> lookbackDaysSetting{ "lookbackDays", int(OrgStore::defaultLookbackDays) }; // OrgStore::lookbackDaysKey
const Setting<int> jobRunLimitSetting{ "actionsJobRunLimit", 0 };
const Setting<bool> excludeDraftsSetting{ "excludeDrafts", false };
const Setting<bool> showHiddenSetting{ "showHidden", false };

constexpr int avatarSize = 18;
constexpr int pageWidth = 440;

QCheckBox *toggle(const QString &title, const Setting<bool> &setting, Preferences &preferences, QWidget *parent)
{
    auto *box = new QCheckBox(title, parent);
    box->setObjectName(setting.name());
    box->setChecked(setting.get(preferences));
    QObject::connect(box, &QCheckBox::toggled, box, [setting, &preferences](bool on) { setting.set(on, preferences); });
    return box;
}

} // namespace

GeneralSettings::GeneralSettings(AuthStore &auth, StorageSettings &storage, Preferences &preferences,
                                 AvatarCache &avatars, const GeneralSettingsParts *parts, QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_storage(storage)
    , m_preferences(preferences)
{
    setFixedWidth(pageWidth);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                             theme::spacing::large);
    page->setSpacing(theme::spacing::standard);

    // 1. Account.
    {
        settingsform::Section account = settingsform::section(QStringLiteral("Account"), page);
        m_notSignedIn = kit::label(QStringLiteral("Not signed in"), TextStyle::Body, ThemeColor::TextSecondary);
        m_notSignedIn->setObjectName(QStringLiteral("notSignedIn"));
        account.form->addRow(m_notSignedIn);

        m_signedIn = new QWidget;
        auto *signedInForm = new QFormLayout(m_signedIn);
        signedInForm->setContentsMargins(0, 0, 0, 0);
        auto *who = new QWidget;
        auto *whoRow = new QHBoxLayout(who);
        whoRow->setContentsMargins(0, 0, 0, 0);
        whoRow->setSpacing(theme::spacing::compact);
        m_avatar = new Avatar(std::nullopt, avatarSize, avatars);
        m_avatar->setObjectName(QStringLiteral("viewerAvatar"));
        m_login = new QLabel;
        m_login->setObjectName(QStringLiteral("viewerLogin"));
        m_login->setTextFormat(Qt::PlainText);
        whoRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
        whoRow->addWidget(m_login, 0, Qt::AlignVCenter);
        whoRow->addStretch();
        signedInForm->addRow(QStringLiteral("Signed in as"), who);
        m_signOut = new QPushButton(QStringLiteral("Sign Out"));
        m_signOut->setObjectName(QStringLiteral("signOut"));
        QPalette destructive = m_signOut->palette();
        destructive.setColor(QPalette::ButtonText, theme::color(ThemeColor::Red));
        m_signOut->setPalette(destructive);
        signedInForm->addRow(m_signOut);
        account.form->addRow(m_signedIn);
        connect(m_signOut, &QPushButton::clicked, this, &GeneralSettings::signOut);
        connect(&m_auth, &AuthStore::viewerChanged, this, &GeneralSettings::updateAccount);
        updateAccount();
    }

    // 2. Activity.
    {
        settingsform::Section activity = settingsform::section(QStringLiteral("Activity"), page);
        m_lookback = new QSpinBox;
        m_lookback->setObjectName(QStringLiteral("lookbackDays"));
        m_lookback->setRange(int(OrgStore::minLookbackDays), int(OrgStore::maxLookbackDays));
        m_lookback->setSingleStep(1);
        m_lookback->setSuffix(QStringLiteral(" days"));
        // The organisation store's rule: the field shows what the snapshot uses.
        m_lookback->setValue(int(OrgStore::lookbackDays(m_preferences)));
        connect(m_lookback, &QSpinBox::valueChanged, this, [this](int days) { lookbackDaysSetting.set(days, m_preferences); });
        activity.form->addRow(QStringLiteral("Show merged work from the last"), m_lookback);
        activity.form->addRow(settingsform::note(QStringLiteral("Applies on the next refresh.")));
    }

    // 3. Pull requests and issues.
    {
        settingsform::Section lists = settingsform::section(QStringLiteral("Pull requests and issues"), page);
        m_excludeDrafts = toggle(QStringLiteral("Exclude draft PRs"), excludeDraftsSetting, m_preferences, this);
        m_showHidden = toggle(QStringLiteral("Show hidden PRs and issues"), showHiddenSetting, m_preferences, this);
        lists.form->addRow(m_excludeDrafts);
        lists.form->addRow(m_showHidden);
        lists.form->addRow(settingsform::note(
            QStringLiteral("Hide a PR or issue by right-clicking it. Hidden ones are left out of lists and counts; "
                           "show them to find one and Unhide it.")));
    }

    // 4. GitHub Actions.
    {
        settingsform::Section actions = settingsform::section(QStringLiteral("GitHub Actions"), page);
        m_jobRunLimit = new QComboBox;
        m_jobRunLimit->setObjectName(QStringLiteral("actionsJobRunLimit"));
        const QLocale locale;
        for (const int limit : jobRunLimits) {
            m_jobRunLimit->addItem(limit == 0 ? QStringLiteral("Every run in the window")
                                              : QStringLiteral("Latest ") + locale.toString(limit)
                                                    + QStringLiteral(" runs"),
                                   limit);
        }
        m_jobRunLimit->setCurrentIndex(m_jobRunLimit->findData(jobRunLimitSetting.get(m_preferences)));
        connect(m_jobRunLimit, &QComboBox::activated, this,
                [this](int index) { jobRunLimitSetting.set(m_jobRunLimit->itemData(index).toInt(), m_preferences); });
        actions.form->addRow(QStringLiteral("Jobs fetched per workflow"), m_jobRunLimit);
        actions.form->addRow(settingsform::note(
            QStringLiteral("When you open a workflow on the Actions page, each run's jobs are one request to GitHub, "
                           "so a busy workflow over 90 days can take thousands and a while to fetch. Lower this to "
                           "fetch fewer; jobs already fetched are kept.")));
    }

    // 5. Sessions: the tray switch, which the application frame reads; the rest of the session
    // settings have their own page.
    {
        settingsform::Section sessions = settingsform::section(QStringLiteral("Claude Code sessions"), page);
        m_menuBarExtra = toggle(QStringLiteral("Show Dovrin in the tray"), showsMenuBarExtra, m_preferences, this);
        sessions.form->addRow(m_menuBarExtra);
        QLabel *elsewhere = settingsform::note(
            QStringLiteral("The agent, model, notifications, workspace folder and session server are on the "
                           "Claude page."));
        elsewhere->setObjectName(QStringLiteral("sessionSettingsElsewhere"));
        sessions.form->addRow(elsewhere);
    }

    // 6. What features add: the sessions' code editor and saved prompts. Each sits within this
    // page's margins rather than its own.
    for (const GeneralSettingsPart &part : parts ? parts->entries() : QList<GeneralSettingsPart>{}) {
        QWidget *section = part.make();
        if (!section)
            continue;
        if (QLayout *own = section->layout())
            own->setContentsMargins(0, 0, 0, 0);
        page->addWidget(section);
    }
    page->addStretch();
}

GeneralSettings::~GeneralSettings() = default;

void GeneralSettings::updateAccount()
{
    const std::optional<Viewer> &viewer = m_auth.viewer();
    m_notSignedIn->setVisible(!viewer);
    m_signedIn->setVisible(viewer.has_value());
    m_login->setText(viewer ? viewer->login : QString());
    m_avatar->setUrl(viewer ? viewer->avatarUrl : std::nullopt);
}

void GeneralSettings::signOut()
{
    // At once, without asking; the main windows follow the signed-out state on their own.
    async::detach(
        [](GeneralSettings *view, StorageSettings *storage) -> QCoro::Task<> {
            const async::Guard guard(view);
            auto signingOut = storage->signOut();
            co_await std::move(signingOut);
            if (guard)
                view->updateAccount();
        }(this, &m_storage),
        lcSettings(), QStringLiteral("signing out"));
}
