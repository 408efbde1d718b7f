/*
 * Gathers a topic, a harness and a choice of prompts and skills, and makes a planning session from
 * them. Little is cached: the harness list, the current harness, its library and any setup problem
 * are worked out anew on each call, and refresh() pushes the results into the widgets. Edits of
 * the topic, changes to the org's config, the harness index or the preferences, and a new pick all
 * end in refresh(). The topic and the default choice are filled in at the first show, not in the
 * constructor. start() repeats the checks that govern its button before it makes the session.
 */
#include "sessions/views/NewPlanningSheet.h"

#include "harness/HarnessAuthoring.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "sessions/PlanningInfo.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "sessions/views/PromptPickerSections.h"
#include "ui/PathLabel.h"
#include "ui/ScreenFit.h"
#include "ui/SettingsForm.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

NewPlanningSheet::NewPlanningSheet(Inputs inputs, QWidget *parent)
    : QDialog(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("newPlanningSheet"));
    setWindowTitle(QStringLiteral("New Planning Session"));
    setMinimumHeight(360);
    auto *outer = new QVBoxLayout(this);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setSpacing(theme::spacing::standard);
    m_body = screenfit::scrollingBody(page, this);
    // The scrolling body takes the spare height, and the buttons are added to the outer layout
    // later, so they stay in view while the body scrolls.
    outer->addWidget(m_body, 1);

    const settingsform::Section first = settingsform::section(QString(), column);
    m_text = new QPlainTextEdit(first.box);
    m_text->setObjectName(QStringLiteral("topic"));
    m_text->setPlaceholderText(QStringLiteral("What are we planning?"));
    // Tab moves on to the next field instead of putting a tab character into the topic.
    m_text->setTabChangesFocus(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text edit would take Return as a new line, so eventFilter() has to see the key first.
    m_text->installEventFilter(this);
    // The topic grows from one line to three as the user types, then scrolls.
    kit::fitToLines(m_text, 3);
    first.form->addRow(m_text);
    // Without a document the row is not made and startingFromLabel() stays null.
    if (m_inputs.documentPath) {
        // Cut in the middle with the whole path on hover: a deep path never widens the sheet.
        m_startingFrom = new PathLabel(first.box);
        m_startingFrom->setText(splitHarnessPath(*m_inputs.documentPath).path);
        m_startingFrom->setObjectName(QStringLiteral("startingFrom"));
        first.form->addRow(QStringLiteral("Starting from"), m_startingFrom);
    }
    m_picker = new QComboBox(first.box);
    m_picker->setObjectName(QStringLiteral("harnessPicker"));
    // activated comes from a choice by the user, not from index changes made in code, so refilling
    // the picker in refresh() does not count as a pick.
    connect(m_picker, &QComboBox::activated, this, [this](int index) { selectHarness(m_picker->itemText(index)); });
    first.form->addRow(QStringLiteral("Harness"), m_picker);
    m_footer = settingsform::footer(QString(), column);
    m_footer->setObjectName(QStringLiteral("footer"));

    // values() reads the topic field, so the field is built before the pickers. The topic is still
    // empty here; refresh() hands over new values later.
    m_pickers = new PromptPickerSections(library(), PromptUse::planning, values(), m_choice, page);
    column->addWidget(m_pickers);
    // The preview opened grows the sheet into the room the screen has, rather than scrolling; it
    // is measured once its layout has taken the change in.
    connect(m_pickers, &PromptPickerSections::previewToggled, this, [this] {
        // The sheet is the timer's context, so closing and deleting it first cancels the
        // measuring.
        QTimer::singleShot(0, this, [this] { screenfit::fitToBody(this, m_body); });
    });
    column->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    // Worded as the other sheets' cancel buttons are, without the style's icon.
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_start = buttons->addButton(QStringLiteral("Start Planning"), QDialogButtonBox::AcceptRole);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes to start() and not straight to accept(), so a start that can't go ahead leaves the
    // sheet open with what was typed.
    connect(m_start, &QPushButton::clicked, this, &NewPlanningSheet::start);
    outer->addWidget(buttons);

    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        kit::fitToLines(m_text, 3);
        refresh();
    });
    // A config change can add or remove harnesses, which may change the current one; changes to
    // other orgs are ignored.
    connect(&m_inputs.configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org == m_inputs.org)
            refresh();
    });
    // The team's prompts show once the harness's index arrives.
    if (HarnessStore *harness = m_inputs.sessions.harness())
        connect(harness, &HarnessStore::indexChanged, this, [this](const QString &org) {
            if (org == m_inputs.org)
                refresh();
        });
    // setupProblem() depends on the preferences, so a problem put right there can enable Start
    // while the sheet is open.
    connect(&m_inputs.sessions.preferences(), &Preferences::changed, this, &NewPlanningSheet::refresh);
    refresh();
}

// open() returns at once, so the caller gets a live sheet. The pointer is good until the sheet
// closes, as closing deletes it.
NewPlanningSheet *NewPlanningSheet::present(Inputs inputs, QWidget *over)
{
    auto *sheet = new NewPlanningSheet(std::move(inputs), over);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// The returned callable holds references to both stores, which must outlive it. It owns openWindow
// and copies it into each sheet, so it can be called again and again.
PlanWithClaude NewPlanningSheet::planWithClaude(SessionStore &sessions, OrgConfigStore &configs, std::function<void()> openWindow)
{
    return {[&sessions, &configs, openWindow = std::move(openWindow)](
                const QString &org, const std::optional<QString> &harnessRepo, const std::optional<QString> &documentPath,
                const QString &topic, QWidget *over) {
        // The values are matched to the fields of Inputs by position, not by name. The callable
        // takes harnessRepo before the document and topic, whereas Inputs has it last, so
        // reordering the fields means changing this line.
        present({sessions, configs, org, documentPath, topic, openWindow, harnessRepo}, over);
    }};
}

QList<HarnessConfig> NewPlanningSheet::harnesses() const
{
    return harness::configured(m_inputs.configs, m_inputs.org);
}

// Empty only when the org has no harness configured.
std::optional<HarnessConfig> NewPlanningSheet::currentHarness() const
{
    const QList<HarnessConfig> all = harnesses();
    if (all.isEmpty())
        return std::nullopt;
    // Just the first source that is set gets tried. With harnesses A and B, a picked C that has
    // left the config gives A, even if harnessRepo names B. A document path without a repo part
    // also ends at the first harness.
    const std::optional<QString> wanted = m_picked                ? m_picked
                                        : m_inputs.harnessRepo    ? m_inputs.harnessRepo
                                        : m_inputs.documentPath   ? splitHarnessPath(*m_inputs.documentPath).repo
                                                                  : std::nullopt;
    if (wanted)
        for (const HarnessConfig &harness : all)
            if (harness.repo == *wanted)
                return harness;
    return all.first();
}

// Without a harness the library is empty, which makes refresh() hide the pickers.
HarnessPromptLibrary NewPlanningSheet::library() const
{
    const std::optional<HarnessConfig> current = currentHarness();
    return current ? m_inputs.sessions.teamPromptsAndSkills(m_inputs.org, current->repo) : HarnessPromptLibrary{};
}

// The branch is derived from a slug of the topic, so these values change as the user types.
QHash<QString, QString> NewPlanningSheet::values() const
{
    const QString text = m_text ? m_text->toPlainText() : QString();
    const std::optional<HarnessConfig> current = currentHarness();
    return PlanningInfo::promptValues(text, current ? current->repo : QString(),
                                      PlanningInfo::branchFor(PlanningInfo::makeSlug(text)));
}

// Empty means that a session can start. refresh() shows the problem as the Start button's tooltip,
// and start() refuses while there is one.
std::optional<QString> NewPlanningSheet::setupProblem() const
{
    return sessionpaths::harnessSetupProblem(m_inputs.org, currentHarness(), QStringLiteral("Sessions"),
                                             m_inputs.sessions.preferences());
}

void NewPlanningSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be hidden and shown again; filling it twice would overwrite the user's topic
    // and choice.
    if (m_prefilled)
        return;
    m_prefilled = true;
    // Setting the text already triggers refresh() through textChanged, so the fields the handler
    // uses must exist by now.
    m_text->setPlainText(m_inputs.topic);
    m_text->moveCursor(QTextCursor::End);
    // Read at the first show, so the defaults come from the library as it stands then.
    // showChoice() follows to bring the pickers in line with m_choice.
    m_choice = library().defaultChoice(PromptUse::planning, {});
    m_pickers->showChoice();
    m_text->setFocus();
    refresh();
}

bool NewPlanningSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Enter is the keypad's key. The event is consumed even when start() does nothing, so
        // Return on an empty topic adds no blank line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            start();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewPlanningSheet::selectHarness(const QString &repo)
{
    // Set before refresh(), because currentHarness() looks at the pick first.
    m_picked = repo;
    bool known = false;
    for (const HarnessConfig &harness : harnesses())
        known = known || harness.repo == repo;
    // A repo that is not configured gets an empty choice, while currentHarness() falls back to the
    // first harness.
    m_choice = known ? m_inputs.sessions.teamPromptsAndSkills(m_inputs.org, repo).defaultChoice(PromptUse::planning, {})
                     : PromptChoice{};
    refresh();
    // Comes after refresh(), which has by then given the pickers the library of the new harness.
    m_pickers->showChoice();
}

// Brings the widgets in line with the current state and leaves m_choice and m_picked alone, so it
// may run at any time once the constructor has built them.
void NewPlanningSheet::refresh()
{
    const QList<HarnessConfig> all = harnesses();
    const std::optional<HarnessConfig> current = currentHarness();
    {
        // Clearing and refilling would emit index changes for states in between. The block ends
        // with this scope.
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        for (const HarnessConfig &harness : all)
            m_picker->addItem(harness.repo);
        // An index of -1 leaves the picker with nothing selected when there is no harness.
        m_picker->setCurrentIndex(current ? m_picker->findText(current->repo) : -1);
    }
    auto *form = qobject_cast<QFormLayout *>(m_picker->parentWidget()->layout());
    // With one harness there is nothing to pick, so label and picker are hidden together as a row.
    if (form)
        form->setRowVisible(m_picker, all.size() >= 2);
    m_footer->setText(current ? QStringLiteral("Claude asks what it needs, then writes the plan in ") + current->repo
                                    + QStringLiteral("'s plans folder. You can share documents into the session; each is "
                                                     "confirmed, and Claude is asked to commit only those you mark.")
                              : QStringLiteral("Planning sessions run in the org's harness. Pick or create it in the org's "
                                               "Settings, under Harness."));

    const HarnessPromptLibrary shown = library();
    // Either planning prompts or skills are enough to show the pickers. The sheet is 560 wide with
    // them and 480 without, and that width has to be set before the height is fitted below.
    const bool offered = !shown.promptsForUse(PromptUse::planning).isEmpty() || !shown.skills.isEmpty();
    m_pickers->setLibrary(shown);
    m_pickers->setValues(values());
    m_pickers->setVisible(offered);
    setFixedWidth(offered ? 560 : 480);

    const std::optional<QString> problem = setupProblem();
    m_start->setEnabled(!m_text->toPlainText().trimmed().isEmpty() && !problem);
    m_start->setToolTip(problem.value_or(QString()));
    // As tall as the topic, the prompts and the skills need, where the screen has room; the body
    // scrolls the rest.
    screenfit::fitToBody(this, m_body);
}

// Return in the topic field gets here without the button, so harness, topic and setup are checked
// again. Every early return leaves the sheet open.
void NewPlanningSheet::start()
{
    const std::optional<HarnessConfig> current = currentHarness();
    const QString topic = m_text->toPlainText().trimmed();
    if (!current || topic.isEmpty() || setupProblem())
        return;
    const Preferences &preferences = m_inputs.sessions.preferences();
    std::optional<QString> checkout;
    // With a connect command set, the checkout is a path on the remote side; otherwise it is a
    // local one. If neither can be worked out, nothing is started.
    if (sessionpaths::connectCommand(preferences))
        checkout = sessionpaths::remoteHarnessPath(m_inputs.org, current->repo, preferences);
    else
        checkout = sessionpaths::harnessPath(m_inputs.org, current->repo, preferences);
    if (!checkout)
        return;

    // A document of another harness is shown but not handed on: the session could not read it.
    std::optional<QString> startingPoint;
    if (m_inputs.documentPath) {
        const HarnessPath split = splitHarnessPath(*m_inputs.documentPath);
        const QList<HarnessConfig> all = harnesses();
        // A path without a repo part belongs to the first configured harness. With A and B
        // configured and B current, a bare "plans/a.md" counts as A's and is left out. The list
        // can't be empty here, since current was found in it.
        const QString documentRepo = split.repo ? *split.repo : all.first().repo;
        if (documentRepo == current->repo)
            startingPoint = split.path;
    }
    const OrgConfig &config = m_inputs.configs.config(m_inputs.org);
    const QList<HarnessConfig> all = harnesses();
    // The date is taken in UTC, so around midnight it can differ from the local one.
    const QString authoring = harnessauthoring::authoringPrompt(HarnessKind::plans, config.get<AuthoringSettings>(),
                                                                all.isEmpty() ? std::nullopt : std::optional(all.first()),
                                                                m_inputs.org, QDateTime::currentDateTimeUtc().date());
    // The session is made before the window is brought forward, so it exists by the time the
    // window opens; the sheet closes last.
    m_inputs.sessions.makePlanningSession(m_inputs.org, topic, startingPoint, *current, *checkout, authoring, m_choice);
    // openWindow may be unset, and calling an empty std::function throws.
    if (m_inputs.openWindow)
        m_inputs.openWindow();
    accept();
}
