/*
 * Asks for the name of a new harness repository, creates it and stays open while that runs.
 * update() derives the labels and enabled states from the name, m_creating and the store's list of
 * repositories, so whatever changes one of these has to call it. Showing the sheet asks the store
 * for that list. create() checks the input again and starts harnesscreation::create(), whose
 * progress goes to the status label and whose failure comes back to the error label.
 */
#include "harness/HarnessEditors.h"

#include "foundation/AsyncGuard.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Creating a harness.

CreateHarnessSheet::CreateHarnessSheet(HarnessStore &store, OrgConfigStore &configs, std::function<std::optional<GitHubAPI>()> api,
                                       QString org, bool personal, std::optional<QStringList> otherFor, QStringList repos,
                                       QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_configs(configs)
    , m_api(std::move(api))
    , m_org(std::move(org))
    , m_personal(personal)
    , m_otherFor(std::move(otherFor))
    , m_repos(std::move(repos))
{
    setObjectName(QStringLiteral("createHarnessSheet"));
    setWindowTitle(QStringLiteral("Create a Harness"));
    setFixedWidth(520);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *title = kit::label(QStringLiteral("Create a Harness"), TextStyle::Title3, ThemeColor::TextPrimary, this);
    title->setObjectName(QStringLiteral("createHarnessTitle"));
    title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    column->addWidget(title);
    column->addWidget(kit::label(QStringLiteral("A private repo in ") + m_org
                                     + QStringLiteral(" for plans, requirements, findings and skills beside the code, where Claude Code "
                                                      "sessions start and the team's settings are kept."),
                                 TextStyle::Body, ThemeColor::TextSecondary, this)
                          ->wrapping());
    auto *form = new QFormLayout;
    m_name = new QLineEdit(QStringLiteral("harness"), this);
    form->addRow(QStringLiteral("Name"), m_name);
    m_taken = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, this)->wrapping();
    form->addRow(QString(), m_taken);
    column->addLayout(form);
    auto *creates = new QVBoxLayout;
    creates->setSpacing(4);
    m_creates = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this)->wrapping();
    QString files = QStringLiteral("README.md, a starter CLAUDE.md");
    // With 12 repos the sentence reads "a starter CLAUDE.md listing 12 of the org's repos"; with
    // none the clause is left out. The text is fixed from here on, while m_creates follows the
    // name.
    if (!m_repos.isEmpty())
        files += QStringLiteral(" listing %1 of the org's repos").arg(m_repos.size());
    files += QStringLiteral(", STANDARDS.md for documents' front matter, requirements, plans and findings with their templates, skills, "
                            "prompts, sessions, .dovrin, and a .gitignore keeping out projects/ and .worktrees/.");
    m_files = kit::label(files, TextStyle::Callout, ThemeColor::TextSecondary, this)->wrapping();
    creates->addWidget(m_creates);
    creates->addWidget(m_files);
    column->addLayout(creates);
    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_error->hide();
    column->addWidget(m_error);
    auto *row = new QHBoxLayout;
    m_progress = new Spinner(16, this);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    row->addWidget(m_progress);
    row->addWidget(m_status);
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_create = new QPushButton(QStringLiteral("Create Harness"), this);
    // Return in the name field presses this button, and does nothing while update() keeps it
    // disabled.
    m_create->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_create);
    column->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &CreateHarnessSheet::reject);
    connect(m_create, &QPushButton::clicked, this, &CreateHarnessSheet::create);
    connect(m_name, &QLineEdit::textChanged, this, &CreateHarnessSheet::update);
    // The signal names the organisation whose list changed; lists of others have no bearing on
    // this name.
    connect(&store, &HarnessStore::repositoriesChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            update();
    });
    // The name was filled in before textChanged was connected, so the first state has to be worked
    // out by hand.
    update();
}

void CreateHarnessSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    kit::fitHeight(this);
    // Not awaited: the sheet can be used at once, and the list makes itself felt through
    // repositoriesChanged.
    async::detach(m_store.loadRepositories(m_org, m_personal ? OwnerKind::PersonalAccount : OwnerKind::Organisation), lcHarness(),
                  QStringLiteral("listing the organisation's repositories"));
}

// A list not yet known counts as "not taken", so that the button does not have to wait for it.
bool CreateHarnessSheet::nameTaken() const
{
    const std::optional<QStringList> known = m_store.repositories(m_org);
    if (!known)
        return false;
    // GitHub ignores case in these names, so both sides are lowered: "Acme" with "Harness" matches
    // a listed "acme/harness".
    const QString wanted = (m_org + u'/' + m_name->text()).toLower();
    return std::any_of(known->cbegin(), known->cend(), [&wanted](const QString &repo) { return repo.toLower() == wanted; });
}

// update() writes the sentence even for a free name and then hides it, so the text alone proves
// nothing. isHidden() asks about the label itself and so answers correctly even before the sheet
// is shown, when isVisible() would be false.
QString CreateHarnessSheet::takenText() const
{
    return m_taken->isHidden() ? QString() : m_taken->text();
}

QString CreateHarnessSheet::explanation() const
{
    return m_creates->text() + u' ' + m_files->text();
}

// The last progress text stays in the label after a creation ends, so it counts only while the
// label is not hidden.
QString CreateHarnessSheet::status() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

QString CreateHarnessSheet::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// Safe to call at any time, since it only reads state and sets widgets. During a creation the name
// and both buttons are locked, and the spinner and status line show.
void CreateHarnessSheet::update()
{
    const bool taken = nameTaken();
    m_taken->setText(m_org + QStringLiteral(" already has a repo called ") + m_name->text() + u'.');
    m_taken->setVisible(taken);
    m_creates->setText(QStringLiteral("Dovrin creates ") + m_org + u'/' + m_name->text() + QStringLiteral(" as a private repo, then commits:"));
    m_name->setEnabled(!m_creating);
    m_cancel->setEnabled(!m_creating);
    // All three must hold: a valid name that is already taken keeps the button off, and so does a
    // free name that is not valid.
    m_create->setEnabled(!m_creating && !taken && harnesscreation::isValidName(m_name->text()));
    m_progress->setVisible(m_creating);
    m_status->setVisible(m_creating);
    // The taken-name line and the error grow the sheet rather than squeeze the buttons out of it.
    if (isVisible())
        kit::fitHeight(this);
}

// The Cancel button, Escape and closing the window all arrive here, as QDialog turns a close into
// a reject, so this one check holds the sheet open.
void CreateHarnessSheet::reject()
{
    // A creation under way runs to its end with the sheet open.
    if (!m_creating)
        QDialog::reject();
}

void CreateHarnessSheet::create()
{
    // Repeats the conditions of the button, as this can also be reached without it.
    if (m_creating || nameTaken() || !harnesscreation::isValidName(m_name->text()))
        return;
    // Asked for at each attempt rather than kept. Nothing has been changed yet, so returning here
    // leaves the sheet as it was.
    const std::optional<GitHubAPI> api = m_api ? m_api() : std::nullopt;
    if (!api)
        return;
    harnesscreation::Request request;
    request.org = m_org;
    request.name = m_name->text();
    request.personal = m_personal;
    request.otherFor = m_otherFor;
    request.repos = m_repos;
    // Set before the work starts, so that neither a second click nor reject() can get in between.
    m_creating = true;
    m_error->hide();
    m_status->setText(QStringLiteral("Creating ") + m_org + u'/' + request.name);
    update();
    // The progress callback may outlive the sheet, so it goes through a pointer that turns null
    // when the sheet is deleted.
    QPointer<CreateHarnessSheet> self(this);
    auto making = harnesscreation::create(*api, m_store, m_configs, std::move(request), [self](const QString &said) {
        if (self)
            self->m_status->setText(said);
    }, m_wait);
    // The harness it records reaches the settings; the sheet only needs to know it ended.
    auto creating = [](QCoro::Task<HarnessConfig> made) -> QCoro::Task<> {
        // Drops the result to turn the task into one without a value. The task comes in as a
        // parameter, which the coroutine's frame keeps; a capture would die with the temporary
        // lambda at the end of the statement.
        co_await std::move(made);
    }(std::move(making));
    // The first callback clears m_creating, without which reject() would go on refusing to close
    // the sheet.
    harnesseditors::runThenClose(this, std::move(creating), [this] { m_creating = false; },
                                 [this](const QString &failure) {
                                     // The message is set and shown before update(), so that the
                                     // height is fitted with the error line included.
                                     m_error->setText(failure);
                                     m_error->show();
                                     update();
                                 },
                                 QStringLiteral("creating a harness"));
}
