/*
 * Shows an organisation's waiting team-data changes and lets the user commit or discard them, or
 * move the data into a harness. The sheet, the sidebar row and the settings section keep no copy
 * of the changes: each has an update() that reads the stores again, and the stores' signals call
 * it with an organisation's name. The row and the section open the sheet, which commits or
 * discards through the team store. Commits, moves and copies run as detached coroutines that may
 * outlast the widget that started them, so they hold it by QPointer and check it before touching
 * it.
 */
#include "teamdata/TeamDataViews.h"
#include "harness/HarnessSettings.h"

#include "shell/Shell.h"
#include "org/OrgSettingsSections.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Async.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgSettingsSections.h"
#include "platform/Symbols.h"
#include "teamdata/TeamChanges.h"
#include "teamdata/TeamDataStore.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

class HarnessStore;
class OrgConfigStore;
class PeopleDatesStore;
class TeamDataStore;

namespace {

// Works on its own copy of the line. The check for an empty line is needed because line[0] would
// be out of range there.
QString capitalised(QString line)
{
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line;
}

// Only exactly one is singular. Zero would read "0 changes to commit", but both callers show no
// count when there are no lines.
QString changesText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 change to commit") : QStringLiteral("%1 changes to commit").arg(count);
}

} // namespace

// --- Commit sheet --------------------------------------------------------------------------------

TeamCommitSheet::TeamCommitSheet(TeamDataStore &team, const OrgConfigStore &configs, QString org, QWidget *parent)
    : QDialog(parent)
    , m_team(team)
    , m_configs(configs)
    , m_org(std::move(org))
{
    // With the width fixed, wrapping text and the list can change only the height.
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    const QString title = QStringLiteral("Commit to ") + harnessName(m_configs, m_org);
    setWindowTitle(title);
    auto *heading = kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, this);
    // Starts from the label's own font and raises only the weight, so the size that the text style
    // gave it stays.
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(kit::label(QStringLiteral("The team's settings and people's dates are kept in the harness, so everyone "
                                                "sees these once they're committed. Dovrin commits them together, on top of "
                                                "any changes made there since."),
                                 TextStyle::Body, ThemeColor::TextSecondary, this)
                          ->wrapping());
    m_list = new QListWidget(this);
    // Between these two heights a long list scrolls inside itself instead of pushing the buttons
    // off the screen.
    m_list->setMinimumHeight(100);
    m_list->setMaximumHeight(280);
    layout->addWidget(m_list);
    // Up to 72 characters of even width, in the caption size; wrapping all the same, so no font
    // wider than expected cuts it.
    m_headline = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->selectable()->wrapping();
    m_headline->setFont(theme::monospacedFont(TextStyle::Caption));
    layout->addWidget(m_headline);
    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_discard = new QPushButton(QStringLiteral("Discard Changes"), this);
    // It throws the changes away: drawn as the destructive choice it is.
    kit::setTextColor(m_discard, ThemeColor::Red);
    m_spinner = new Spinner(16, this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_commit = new QPushButton(QStringLiteral("Commit"), this);
    // Return presses this button unless another button has the focus; a disabled one does not
    // react, so update() also governs the key.
    m_commit->setDefault(true);
    buttons->addWidget(m_discard);
    buttons->addStretch();
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_commit);
    layout->addLayout(buttons);

    connect(m_discard, &QPushButton::clicked, this, &TeamCommitSheet::discard);
    // Connected to the override below and not to QDialog's own, so the button obeys its rule about
    // a running commit.
    connect(m_cancel, &QPushButton::clicked, this, &TeamCommitSheet::reject);
    connect(m_commit, &QPushButton::clicked, this, &TeamCommitSheet::commit);
    // The signals name the organisation they are about, and the sheet redraws only for its own.
    const auto follow = [this](const QString &changed) {
        if (changed == m_org)
            update();
    };
    // One slot serves the three signals, since update() reads everything afresh and need not know
    // which of them fired.
    connect(&m_team, &TeamDataStore::pendingChanged, this, follow);
    connect(&m_team, &TeamDataStore::committingChanged, this, follow);
    connect(&m_team, &TeamDataStore::errorChanged, this, follow);
    update();
}

// An organisation without stored settings and one whose settings name no harness end the same way,
// so titles and questions built from this can be worded without a check.
QString TeamCommitSheet::harnessName(const OrgConfigStore &configs, const QString &org)
{
    const auto stored = configs.configs().constFind(org);
    if (stored != configs.configs().constEnd())
        if (const std::optional<HarnessConfig> &harness = stored->get<HarnessSettings>().harness)
            return harness->repo;
    return QStringLiteral("the harness");
}

// Hides QWidget::update(), so a plain call here refills the content rather than just repainting.
// The described lines serve twice, as the rows of the list and as the input of the commit message.
// While a commit runs the three buttons are off; with nothing waiting, Cancel alone works.
void TeamCommitSheet::update()
{
    const QStringList lines = teamchanges::describe(m_team.pending(m_org), m_team.fileLabels(), m_team.zone());
    m_list->clear();
    // The capital is for the list only: commitMessage below gets the lines as describe wrote them.
    for (const QString &line : lines)
        m_list->addItem(capitalised(line));
    // Section 0 to 0 is what stands before the first newline: of "A", an empty line and "B" it
    // keeps "A".
    m_headline->setText(teamchanges::commitMessage(lines).section(u'\n', 0, 0));
    const std::optional<QString> error = m_team.error(m_org);
    m_error->setText(error ? QStringLiteral("Couldn't commit: ") + *error : QString());
    m_error->setVisible(error.has_value());
    const bool committing = m_team.isCommitting(m_org);
    // The buttons go by the pending set itself, not by the lines described from it.
    const bool nothing = m_team.pending(m_org).isEmpty();
    m_spinner->setVisible(committing);
    m_discard->setEnabled(!committing && !nothing);
    m_cancel->setEnabled(!committing);
    m_commit->setEnabled(!committing && !nothing);
}

// Escape and closing the window also come through reject() in a QDialog, so this one check covers
// them along with the Cancel button. accept() is not held back, as commit() calls it after the
// store is done.
void TeamCommitSheet::reject()
{
    // Not while the commit runs: its outcome is shown here.
    if (m_team.isCommitting(m_org))
        return;
    QDialog::reject();
}

// Starts the commit and returns at once, so the window stays alive meanwhile. The lambda captures
// nothing on purpose: parameters are kept in the coroutine's frame, while captures would die with
// the lambda at the end of this method. The store is passed as a plain pointer and must outlive
// the run; the sheet need not.
void TeamCommitSheet::commit()
{
    // Turns null if the sheet is destroyed while the commit runs, which is what the test after the
    // await relies on.
    const QPointer<TeamCommitSheet> self(this);
    auto run = [](QPointer<TeamCommitSheet> sheet, TeamDataStore *team, QString org) -> QCoro::Task<> {
        auto committing = team->commit(org);
        co_await std::move(committing);
        // Success is read from the store having no error for the organisation afterwards. With an
        // error the sheet stays open, so the changes and the reason can be seen together.
        if (sheet && !team->error(org))
            sheet->accept();
    };
    async::detach(run(self, &m_team, m_org), lcHarness(), QStringLiteral("committing team data"));
}

// The question runs in its own event loop, so the box can live on the stack. Every way out except
// the destructive button, Escape included, leaves the changes as they are.
void TeamCommitSheet::discard()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Discard these changes?"),
                    QStringLiteral("Everything goes back to what ") + harnessName(m_configs, m_org) + QStringLiteral(" has."),
                    QMessageBox::Cancel, this);
    QPushButton *confirm = kit::addDestructiveButton(&box, QStringLiteral("Discard Changes"));
    box.exec();
    // The clicked button is compared because the value exec() returns for an added button is not
    // one of the standard codes.
    if (box.clickedButton() != confirm)
        return;
    m_team.discardPending(m_org);
    accept();
}

// open() shows the sheet modal to its window and returns straight away, so the caller runs on
// while it is up. The attribute deletes the sheet on closing: a caller that keeps the returned
// pointer needs a QPointer, as TeamPendingRow has.
TeamCommitSheet *TeamCommitSheet::openOver(TeamDataStore &team, const OrgConfigStore &configs, const QString &org,
                                       QWidget *parent)
{
    auto *sheet = new TeamCommitSheet(team, configs, org, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// --- Pending row ---------------------------------------------------------------------------------

TeamPendingRow::TeamPendingRow(TeamDataStore &team, const OrgConfigStore &configs, QWidget *parent)
    : QWidget(parent)
    , m_team(team)
    , m_configs(configs)
{
    // The column has no margins so that the divider reaches both edges; the two lines below it
    // bring their own.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(kit::divider(Qt::Horizontal, this));
    auto *line = new QHBoxLayout;
    line->setContentsMargins(12, 7, 12, 7);
    line->setSpacing(6);
    m_icon = new QLabel(this);
    line->addWidget(m_icon);
    m_count = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this);
    line->addWidget(m_count);
    line->addStretch();
    m_spinner = new Spinner(12, this);
    line->addWidget(m_spinner);
    m_review = new kit::LinkButton(QStringLiteral("Review"), this);
    line->addWidget(m_review);
    column->addLayout(line);
    // Edits that could not be written to this computer's disk are said so here, where they are
    // counted, until a write succeeds.
    auto *unsaved = new QHBoxLayout;
    unsaved->setContentsMargins(12, 0, 12, 7);
    unsaved->setSpacing(6);
    m_unsaved = kit::label(QStringLiteral("Not saved on this computer"), TextStyle::Caption, ThemeColor::Red, this);
    unsaved->addWidget(m_unsaved);
    unsaved->addStretch();
    m_retrySave = new kit::LinkButton(QStringLiteral("Retry"), this);
    unsaved->addWidget(m_retrySave);
    column->addLayout(unsaved);
    // The organisation is read at the click, not when connecting, so setOrg needs no reconnecting.
    connect(m_retrySave, &QPushButton::clicked, this, [this] {
        if (!m_org.isEmpty())
            m_team.retrySave(m_org);
    });
    connect(m_review, &QPushButton::clicked, this, [this] {
        // One sheet at a time for this row. The QPointer is null before the first click and again
        // once the closed sheet has been deleted, so Review works anew without any clean-up here.
        if (m_sheet || m_org.isEmpty())
            return;
        m_sheet = TeamCommitSheet::openOver(m_team, m_configs, m_org, this);
    });
    const auto follow = [this](const QString &changed) {
        // An empty name stands for whichever organisation is shown, so the row redraws for it too.
        if (changed.isEmpty() || changed == m_org)
            update();
    };
    connect(&m_team, &TeamDataStore::pendingChanged, this, follow);
    connect(&m_team, &TeamDataStore::errorChanged, this, follow);
    connect(&m_team, &TeamDataStore::committingChanged, this, follow);
    connect(&m_team, &TeamDataStore::saveErrorChanged, this, follow);
    // No organisation is set yet, so this hides the row until setOrg names one with changes.
    update();
}

// The same name again costs nothing; a new one redraws at once, without waiting for a signal of
// the store.
void TeamPendingRow::setOrg(const QString &org)
{
    if (org == m_org)
        return;
    m_org = org;
    update();
}

// The lines decide first: without an organisation or a line the row hides, and the labels keep
// their old content since nobody sees them. Three lines read "3 changes to commit", with the same
// three as the tooltip.
void TeamPendingRow::update()
{
    const QStringList lines = m_org.isEmpty() ? QStringList() : teamchanges::describe(m_team.pending(m_org), m_team.fileLabels(), m_team.zone());
    setVisible(!lines.isEmpty());
    if (lines.isEmpty())
        return;
    const bool failed = m_team.error(m_org).has_value();
    // Drawn for the screen's pixel ratio, so a symbol of 14 by 14 stays sharp on a dense display.
    m_icon->setPixmap(Symbols::pixmap(failed ? u"exclamationmark.triangle.fill" : u"arrow.up.circle",
                                      theme::color(failed ? ThemeColor::Orange : ThemeColor::Accent), QSize(14, 14),
                                      devicePixelRatioF()));
    // Clearing the tooltip matters: Qt passes the hover on to the parent when a widget has none,
    // so the icon then shows the row's list of changes, and no old error lingers.
    m_icon->setToolTip(failed ? *m_team.error(m_org) : QString());
    m_count->setText(changesText(lines.size()));
    setToolTip(lines.join(u'\n'));
    const bool committing = m_team.isCommitting(m_org);
    // The spinner and Review take turns, so the sheet cannot be opened from here during a commit.
    m_spinner->setVisible(committing);
    m_review->setVisible(!committing);
    // A failed save on this computer is separate from a failed commit: it has its own line and
    // leaves the icon alone.
    const std::optional<QString> unsaved = m_team.saveError(m_org);
    m_unsaved->setVisible(unsaved.has_value());
    m_unsaved->setToolTip(unsaved.value_or(QString()));
    m_retrySave->setVisible(unsaved.has_value());
}

// --- Team data section ---------------------------------------------------------------------------

TeamDataSection::TeamDataSection(TeamDataStore &team, HarnessStore &harness, OrgConfigStore &configs,
                                 PeopleDatesStore &people, QString org, QWidget *parent)
    : QWidget(parent)
    , m_team(team)
    , m_harness(harness)
    , m_configs(configs)
    , m_people(people)
    , m_org(std::move(org))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->addWidget(kit::label(QStringLiteral("Team data"), TextStyle::Body, ThemeColor::TextPrimary, this));
    m_state = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this);
    names->addWidget(m_state);
    row->addLayout(names);
    row->addStretch();
    m_place = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, this);
    row->addWidget(m_place);
    m_spinner = new Spinner(16, this);
    row->addWidget(m_spinner);
    m_move = new QPushButton(QStringLiteral("Move to Harness"), this);
    row->addWidget(m_move);
    m_copy = new QToolButton(this);
    m_copy->setText(QStringLiteral("Copy to Harness"));
    m_copy->setToolTip(QStringLiteral("Copy the team data into another harness and make it the primary one"));
    // A click opens the menu at once, as the button has no action of its own.
    m_copy->setPopupMode(QToolButton::InstantPopup);
    // Stays empty until it is about to show. The button is given as parent because setMenu() does
    // not take ownership.
    m_copy->setMenu(new QMenu(m_copy));
    row->addWidget(m_copy);
    layout->addLayout(row);
    m_caption = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    layout->addWidget(m_caption);
    auto *pendingRow = new QHBoxLayout;
    m_pending = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this);
    m_review = new kit::LinkButton(QStringLiteral("Review"), this);
    pendingRow->addWidget(m_pending);
    pendingRow->addWidget(m_review);
    pendingRow->addStretch();
    layout->addLayout(pendingRow);
    m_error = kit::label(QString(), TextStyle::Caption, ThemeColor::Red, this)->wrapping();
    layout->addWidget(m_error);

    // Kept in a member so that setConfirm can replace it. The answer is true only for the commit
    // button, so Cancel and Escape both mean no.
    m_confirm = [this](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, this);
        QPushButton *commit = box.addButton(QStringLiteral("Commit to Harness"), QMessageBox::AcceptRole);
        box.exec();
        return box.clickedButton() == commit;
    };
    connect(m_move, &QPushButton::clicked, this, [this] {
        // The primary harness is looked up at the click, and the order of the test keeps the
        // question from being asked when there is none to name.
        const std::optional<HarnessConfig> target = primary();
        if (target && m_confirm(QStringLiteral("Move team data to ") + target->repo + u'?', moveQuestion()))
            move();
    });
    // The returned pointer can be dropped: the sheet deletes itself on closing, and what it did
    // comes back through the store's signals.
    connect(m_review, &QPushButton::clicked, this, [this] {
        TeamCommitSheet::openOver(m_team, m_configs, m_org, this);
    });
    // Filled anew at each opening, so the entries follow the settings of that moment. Without
    // clear() they would pile up.
    connect(m_copy->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_copy->menu();
        menu->clear();
        const QList<HarnessConfig> all = m_configs.configs().value(m_org).get<HarnessSettings>().harnesses();
        // Starts at 1 to pass over the primary harness, where the data already lives: of three
        // harnesses the menu offers two. Each entry holds its own copy of the harness, because the
        // list is gone when it is clicked.
        for (qsizetype i = 1; i < all.size(); ++i)
            menu->addAction(kit::buttonText(all[i].repo), this, [this, to = all[i]] { copyTo(to); });
    });
    const auto follow = [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            update();
    };
    connect(&m_team, &TeamDataStore::teamDataChanged, this, follow);
    connect(&m_team, &TeamDataStore::pendingChanged, this, follow);
    connect(&m_team, &TeamDataStore::errorChanged, this, follow);
    // The harness index decides whether Move is enabled, and the settings decide which harness is
    // primary, so both stores are followed besides the team store.
    connect(&m_harness, &HarnessStore::indexChanged, this, follow);
    connect(&m_configs, &OrgConfigStore::configChanged, this, follow);
    update();
}

// Returns a copy, since the configuration that value() gives is a temporary. An organisation not
// stored gives a default configuration instead of failing.
std::optional<HarnessConfig> TeamDataSection::primary() const
{
    return m_configs.configs().value(m_org).get<HarnessSettings>().harness;
}

// Counts only people who have some dates, as HarnessTeamData::files writes no file for the others:
// with three people and one of them empty it says "2 people's".
QString TeamDataSection::moveQuestion() const
{
    qsizetype count = 0;
    for (const PersonDates &dates : m_people.localDates().value(m_org))
        count += dates.isEmpty() ? 0 : 1;
    const QString whose = count == 1 ? QStringLiteral("1 person's") : QStringLiteral("%1 people's").arg(count);
    return QStringLiteral("Dovrin commits the org's views, investment categories, issue workflow, working week, leave "
                          "policy and exclusions, and ")
        + whose
        + QStringLiteral(" dates and time off, sick days included, as JSON under .dovrin. From then on they're read from "
                         "there, and every change is committed after you confirm it.");
}

// Passes no prefix, so a failure shows its own message alone, and nothing to run afterwards:
// update() sees where the data lives from the team store.
void TeamDataSection::move()
{
    runWrite(m_team.moveIntoHarness(m_org, m_configs.config(m_org), m_people.localDates().value(m_org)), QString(), {});
}

// The new primary is set only after the copy is committed; done earlier, the settings would point
// at a harness that does not have the data yet. The callback captures the store and copies of the
// names, not the section, because runWrite may call it after the section is gone.
void TeamDataSection::copyTo(const HarnessConfig &to)
{
    OrgConfigStore *configs = &m_configs;
    runWrite(m_team.copyTeamData(m_org, to), QStringLiteral("Couldn't copy the team's data: "),
             [configs, org = m_org, repo = to.repo] { harnesssettings::makePrimaryHarness(*configs, org, repo); });
}

// Shared by move() and copyTo(). Setting m_moving first turns off both buttons, so no second write
// starts from this section, and an earlier error is cleared so it does not stand beside the
// spinner. As in the commit sheet, what the coroutine needs is passed as parameters, not captured.
void TeamDataSection::runWrite(QCoro::Task<> write, QString failurePrefix, std::function<void()> succeeded)
{
    m_moving = true;
    m_moveError.clear();
    update();
    auto run = [](QPointer<TeamDataSection> section, QCoro::Task<> writing, QString prefix,
                  std::function<void()> done) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await std::move(writing);
        } catch (const AppError &error) {
            // The prefix says what was tried and the message why it failed; with the empty prefix
            // of a move only the message remains.
            failure = prefix + error.message();
        }
        // The stores outlive the section: what committed is followed whether or not it is still open.
        if (!failure && done)
            done();
        // From here on the section's own members are touched, so a closed section ends the run.
        if (!section)
            co_return;
        // Success and an AppError both pass here, so the buttons come back either way; only the
        // text differs, and an empty one hides the error line.
        section->m_moving = false;
        section->m_moveError = failure.value_or(QString());
        section->update();
    };
    async::detach(run(this, std::move(write), std::move(failurePrefix), std::move(succeeded)), lcHarness(),
                  QStringLiteral("writing team data to a harness"));
}

// Chooses between three looks: hidden without a primary harness, the offer to move while the data
// is on this device, or the place with the copy menu once it is in the harness.
void TeamDataSection::update()
{
    const std::optional<HarnessConfig> harness = primary();
    setVisible(harness.has_value());
    if (!harness)
        return;
    // Where the data lives is not a setting of its own: the team store having data for the
    // organisation means it is in the harness.
    const bool inHarness = m_team.teamData(m_org).has_value();
    m_state->setVisible(!inHarness);
    m_place->setVisible(inHarness);
    if (inHarness) {
        m_place->setText(QStringLiteral("In ") + harness->repo);
        m_caption->setText(QStringLiteral(
            "Views, investment categories, the issue workflow, working week, leave policy, repos and people left out, "
            "and people's dates and time off are read from .dovrin in the harness. Changes wait in the sidebar until "
            "you review and commit them."));
    } else {
        m_state->setText(QStringLiteral("Kept on this device"));
        m_caption->setText(QStringLiteral("Move the team's settings and people's dates into ") + harness->repo
                           + QStringLiteral(", so everyone in ") + m_org
                           + QStringLiteral(" works from the same, versioned copy. Your stars, hidden items and app "
                                            "settings stay your own."));
    }
    m_move->setVisible(!inHarness);
    // Moving also waits for the harness's index. While there is none the button is visible but
    // off, and indexChanged brings the section back here.
    m_move->setEnabled(!m_moving && m_harness.index(m_org, *harness) != nullptr);
    m_spinner->setVisible(m_moving);
    const qsizetype harnesses = m_configs.configs().value(m_org).get<HarnessSettings>().harnesses().size();
    // A copy needs a second harness to go to, so with the primary one alone the button is hidden.
    m_copy->setVisible(inHarness && harnesses > 1);
    m_copy->setEnabled(!m_moving);
    m_error->setText(m_moveError);
    m_error->setVisible(!m_moveError.isEmpty());
    // Described in the same way as in the row and the sheet, so the three agree on the number and
    // the wording.
    const QStringList lines = teamchanges::describe(m_team.pending(m_org), m_team.fileLabels(), m_team.zone());
    m_pending->setText(changesText(lines.size()));
    m_pending->setToolTip(lines.join(u'\n'));
    m_pending->setVisible(!lines.isEmpty());
    m_review->setVisible(!lines.isEmpty());
}

// The factory captures the four stores by reference and runs later, when a section is wanted for
// an organisation, so the stores must outlive the registry's entry. The widget it returns has no
// parent yet: placing and owning it falls to whoever asked for it.
void teamdataviews::registerViews(Shell &context)
{
    TeamDataStore &team = context.get<TeamDataStore>();
    HarnessStore &harness = context.get<HarnessStore>();
    OrgConfigStore &configs = context.get<OrgConfigStore>();
    PeopleDatesStore &people = context.get<PeopleDatesStore>();
    // The harness settings' "Keep Team Data Here" copies through it.
    context.provide<HarnessTeamStore>(team);
    context.get<OrgSettingsSectionRegistry>().add({QStringLiteral("teamData"), OrgSettingsPane::Harness,
                                       [&team, &harness, &configs, &people](const QString &org) {
                                           return new TeamDataSection(team, harness, configs, people, org);
                                       }});
}
