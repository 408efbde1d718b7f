#include "sessions/views/SessionLaunchSheet.h"

#include "harness/HarnessStore.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "sessions/views/PromptPickerSections.h"
#include "ui/ScreenFit.h"
#include "ui/SettingsForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace launchsheet {

QString harnessFooter(const HarnessConfig &current, const HarnessConfig &initial, const QStringList &repos)
{
    if (current.repo == initial.repo)
        return QStringLiteral("The harness for ") + (repos.isEmpty() ? QStringLiteral("its repo") : repos.first()) + u'.';
    return QStringLiteral("Not the harness its repos point to, which is ") + initial.repo + u'.';
}

std::optional<QString> startProblem(bool connectCommandSet, bool hasRemotePath, const QString &harnessRepo)
{
    if (!connectCommandSet || hasRemotePath)
        return std::nullopt;
    return QStringLiteral("Sessions run on your server. Set where ") + harnessRepo
           + QStringLiteral(" is checked out there in the org's Settings, under Harness.");
}

} // namespace launchsheet

SessionLaunchSheet::SessionLaunchSheet(SessionStore &store, Setup setup, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("launchSheet"));
    setWindowTitle(m_setup.title);
    setFixedWidth(560);
    setMinimumHeight(360);
    // Past this the body scrolls: a long library should not turn the sheet into a window.
    setMaximumHeight(680);
    auto *outer = new QVBoxLayout(this);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(theme::spacing::standard);
    m_body = screenfit::scrollingBody(page, this);
    outer->addWidget(m_body, 1);

    auto *first = new QGroupBox(page);
    auto *firstColumn = new QVBoxLayout(first);
    QLabel *heading = kit::label(m_setup.title, TextStyle::Headline, ThemeColor::TextPrimary, first);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    firstColumn->addWidget(heading);
    if (m_setup.harnesses.size() >= 2) {
        auto *row = new QHBoxLayout;
        row->addWidget(kit::label(QStringLiteral("Harness"), TextStyle::Body, ThemeColor::TextPrimary, first));
        m_picker = new QComboBox(first);
        m_picker->setObjectName(QStringLiteral("harnessPicker"));
        // Entries with the same repository (other branches) look alike; picking one takes the first.
        for (const HarnessConfig &harness : std::as_const(m_setup.harnesses))
            m_picker->addItem(harness.repo);
        connect(m_picker, &QComboBox::activated, this, [this](int index) { pickHarness(m_picker->itemText(index)); });
        row->addWidget(m_picker, 1);
        firstColumn->addLayout(row);
    }
    column->addWidget(first);
    if (m_picker) {
        m_footer = settingsform::note(QString(), page);
        m_footer->setObjectName(QStringLiteral("harnessFooter"));
        column->addWidget(m_footer);
    }

    m_pickers = new PromptPickerSections(library(), m_setup.use, m_setup.values, m_choice, page);
    column->addWidget(m_pickers);
    // The preview opened grows the sheet into the room the screen has, rather than scrolling; it
    // is measured once its layout has taken the change in.
    connect(m_pickers, &PromptPickerSections::previewToggled, this, &SessionLaunchSheet::fitSoon);
    if (m_setup.extra) {
        m_setup.extra->setParent(page);
        column->addWidget(m_setup.extra);
    }
    column->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    // Worded as the other sheets' cancel buttons are, without the style's icon.
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_start = buttons->addButton(m_setup.startTitle, QDialogButtonBox::AcceptRole);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_start, &QPushButton::clicked, this, &SessionLaunchSheet::startPressed);
    outer->addWidget(buttons);

    // The library follows the harness's index: it renders again when the index arrives, with the
    // ticks as the user left them.
    if (HarnessStore *harness = m_store.harness())
        connect(harness, &HarnessStore::indexChanged, this, [this](const QString &org, const QString &repo) {
            if (org == m_setup.org && repo == currentHarness().repo) {
                refresh();
                fitSoon();
            }
        });
    connect(&m_store.preferences(), &Preferences::changed, this, &SessionLaunchSheet::refresh);
    m_choice = library().defaultChoice(m_setup.use, m_setup.repos);
    refresh();
}

HarnessPromptLibrary SessionLaunchSheet::library() const
{
    return m_store.teamPromptsAndSkills(m_setup.org, currentHarness().repo);
}

void SessionLaunchSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_choice = library().defaultChoice(m_setup.use, m_setup.repos);
    refresh();
}

void SessionLaunchSheet::pickHarness(const QString &repo)
{
    m_harness.reset();
    for (const HarnessConfig &harness : std::as_const(m_setup.harnesses))
        if (harness.repo == repo) {
            m_harness = harness;
            break;
        }
    m_choice = library().defaultChoice(m_setup.use, m_setup.repos);
    refresh();
    // Another harness's library has other sections: the sheet takes their height, not the last one's.
    fitSoon();
}

void SessionLaunchSheet::fitSoon()
{
    // Measured once the layouts have taken the change in, on the next turn of the event loop.
    QTimer::singleShot(0, this, [this] { screenfit::fitToBody(this, m_body); });
}

void SessionLaunchSheet::refresh()
{
    const HarnessConfig current = currentHarness();
    if (m_picker) {
        m_picker->setCurrentIndex(m_picker->findText(current.repo));
        m_footer->setText(launchsheet::harnessFooter(current, m_setup.initial, m_setup.repos));
    }
    m_pickers->setLibrary(library());
    m_pickers->showChoice();
    const Preferences &preferences = m_store.preferences();
    const std::optional<QString> problem = launchsheet::startProblem(
        sessionpaths::connectCommand(preferences).has_value(),
        sessionpaths::remoteHarnessPath(m_setup.org, current.repo, preferences).has_value(), current.repo);
    m_start->setEnabled(!problem);
    m_start->setToolTip(problem.value_or(QString()));
    // As tall as the prompts and skills need, where the screen has room; the body scrolls the rest.
    screenfit::fitToBody(this, m_body);
}

void SessionLaunchSheet::startPressed()
{
    if (!m_start->isEnabled())
        return;
    if (m_setup.start)
        m_setup.start(m_choice, currentHarness());
    accept();
}
