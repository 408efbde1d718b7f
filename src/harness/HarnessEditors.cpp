/*
 * Runs the shared part of the harness editor dialogs: asking Claude for a draft, committing or
 * deleting with an error row, and choosing which editor to open. A draft goes from the ask through
 * the guide files to a Claude run, and its decoded reply is handed to the apply callback, which
 * fills the form; nothing is committed on that path. A commit goes from write() through
 * runThenClose(), which closes the sheet on success and shows the failure otherwise. Both paths
 * are detached coroutines that can outlive their widget, so they hold it by QPointer and look
 * again after waiting. The flags m_working and m_saving keep a second run from starting and drive
 * what the buttons show.
 */
#include "harness/HarnessEditors.h"

#include "harness/HarnessEditorParts.h"
#include "claude/ClaudeReply.h"
#include "claude/ClaudeRunner.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "harness/HarnessDocumentEditor.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace harnesseditorparts;

// The Draft with Claude section.

DraftWithClaudeSection::DraftWithClaudeSection(HarnessStore &store, claude::ClaudeRunner *runner, HarnessKind kind, QString org,
                                               HarnessConfig setup, QString authoringPrompt,
                                               std::function<std::optional<QString>()> current,
                                               std::function<void(const AuthoringReply &)> apply, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_runner(runner)
    , m_kind(kind)
    , m_org(std::move(org))
    , m_setup(std::move(setup))
    , m_authoringPrompt(std::move(authoringPrompt))
    , m_current(std::move(current))
    , m_apply(std::move(apply))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QGroupBox *box = section(QStringLiteral("Draft with Claude"), this);
    outer->addWidget(box);
    // The cast relies on section() giving its box a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    column->addWidget(kit::label(QStringLiteral("What's it for?"), TextStyle::Body, ThemeColor::TextPrimary, box));
    m_ask = growingField(harnessauthoring::askPlaceholder(kind), 6, box);
    // This replaces the height cap growingField() just set: the field is fixed at two lines while
    // the ask is short, grows with the wrapped text, and from six lines on keeps its height and
    // scrolls.
    growWithText(m_ask, 2, 6);
    column->addWidget(m_ask);
    auto *row = new QHBoxLayout;
    m_button = new QPushButton(QStringLiteral("Draft with Claude"), box);
    m_progress = new Spinner(16, box);
    m_progress->hide();
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    m_status = caption(QString(), box);
    m_status->hide();
    column->addWidget(m_status);
    column->addWidget(caption(harnessauthoring::draftFooter(kind), box));
    connect(m_ask, &QPlainTextEdit::textChanged, this, &DraftWithClaudeSection::update);
    connect(m_button, &QPushButton::clicked, this, &DraftWithClaudeSection::draft);
    // Puts the button in its first state: disabled, as the ask is still empty.
    update();
}

QWidget *DraftWithClaudeSection::progressIndicator() const
{
    return m_progress;
}

QString DraftWithClaudeSection::status() const
{
    // isHidden() tells whether the label itself was hidden, not whether it is on screen, so the
    // status can be read even before the sheet is shown.
    return m_status->isHidden() ? QString() : m_status->text();
}

void DraftWithClaudeSection::update()
{
    // Derives the row from m_working and the ask alone, so it can be called after either changes.
    // It hides QWidget::update(), so calling it on this class sets these widgets and is not a
    // repaint request.
    m_button->setText(m_working ? QStringLiteral("Drafting") : QStringLiteral("Draft with Claude"));
    m_button->setEnabled(!m_working && !m_ask->toPlainText().trimmed().isEmpty());
    m_progress->setVisible(m_working);
}

void DraftWithClaudeSection::draft()
{
    // The disabled button already keeps clicks out in these cases; the check also covers a direct
    // call.
    if (m_working || m_ask->toPlainText().trimmed().isEmpty())
        return;
    m_working = true;
    m_status->hide();
    update();
    // A drafter that was set wins over the runner. With neither, `asked` stays empty and the
    // coroutine reports that Claude isn't installed.
    Drafter asked = m_drafter;
    if (!asked && m_runner)
        asked = [runner = m_runner](claude::RunRequest request) { return runner->run(std::move(request)); };
    // The lambda captures nothing on purpose: a coroutine's parameters are moved into its frame,
    // while captures would stay in the lambda object, which is gone once draft() returns. The
    // store is passed as a plain pointer, so it must outlive the draft.
    const auto run = [](QPointer<DraftWithClaudeSection> self, HarnessStore *store, Drafter drafter) -> QCoro::Task<> {
        auto reading = harnessauthoring::guideTexts(*store, self->m_kind, self->m_org, self->m_setup);
        const QMap<QString, QString> guides = co_await std::move(reading);
        // The section may have been deleted during the wait, and the QPointer is then null. No
        // member may be touched after a co_await before this check.
        if (!self)
            co_return;
        // The ask and what is written are read now, so what was typed while the guides loaded counts.
        const QString ask = self->m_ask->toPlainText();
        const std::optional<QString> current = self->m_current ? self->m_current() : std::nullopt;
        QList<HarnessDocument> existing;
        // Existing documents come from the cached index only; without one the prompt simply lists
        // none. Documents with no summary are left out.
        if (const auto index = store->index(self->m_org, self->m_setup)) {
            for (const HarnessDocument &document : index->documentsOfKind(self->m_kind))
                if (document.summary)
                    existing.append(document);
        }
        claude::RunRequest request;
        // The instruction is asked for at each draft, so a setting changed while the sheet is open
        // takes effect; the text given at construction serves only when no function was set.
        const QString instruction = self->m_instruction ? self->m_instruction() : self->m_authoringPrompt;
        // The prompt names the guides by path, and the same paths are the keys of the files sent
        // along, so the two must stay in step for Claude to find them.
        request.prompt = harnessauthoring::draftingPrompt(self->m_kind, instruction, ask, current, guides.keys(), existing);
        for (auto it = guides.cbegin(); it != guides.cend(); ++it)
            request.files.insert(it.key(), it.value().toUtf8());
        // Only tools that read and search are allowed: the draft comes back as the reply's text,
        // not as a changed file.
        request.allowedTools = {QStringLiteral("Read"), QStringLiteral("Glob"), QStringLiteral("Grep")};
        std::optional<QString> reply;
        QString failure;
        // An empty std::function throws when called, so this case is settled before the run.
        if (!drafter) {
            failure = claude::notInstalledSentence;
        } else {
            try {
                auto running = drafter(std::move(request));
                reply = co_await std::move(running);
            } catch (...) {
                // Whatever the failure, the draft ends here with its sentence; a cancellation ends
                // it quietly.
                failure = async::failureSentence(std::current_exception(), lcHarness()).value_or(QString());
            }
        }
        if (!self)
            co_return;
        // Cleared before the outcome is handled, so that the update() at the end enables the
        // button again whether the draft succeeded or not.
        self->m_working = false;
        // Three outcomes follow: no reply shows the failure, a reply that doesn't decode asks for
        // more detail, and a decoded one goes to the form. The form is left as it was in the first
        // two.
        const std::optional<AuthoringReply> decoded = reply
            ? claude::decodeReply(*reply, [](const QJsonDocument &json) { return harnessauthoring::decodeReply(json); })
            : std::nullopt;
        if (!reply) {
            self->m_status->setText(failure);
        } else if (!decoded) {
            self->m_status->setText(QStringLiteral("Claude's reply wasn't a draft. Say a little more and try again."));
        } else {
            if (self->m_apply)
                self->m_apply(*decoded);
            self->m_status->setText(QStringLiteral("Drafted. Check it over before committing."));
        }
        // A cancelled run leaves an empty failure, so the label stays hidden instead of taking up
        // a blank row.
        self->m_status->setVisible(!self->m_status->text().isEmpty());
        self->update();
    };
    async::detach(run(this, &m_store, std::move(asked)), lcHarness(), QStringLiteral("drafting a harness document"));
}

// What the editors share.

HarnessEditorSheet::HarnessEditorSheet(HarnessStore &store, QString org, HarnessConfig setup, bool deletable, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_setup(std::move(setup))
{
    // The buttons and the error label are made here but placed by finish(), so a derived sheet can
    // build its form in between.
    m_commit = new QPushButton(QStringLiteral("Commit to Harness"), this);
    m_commit->setDefault(true);
    if (deletable) {
        m_delete = new QPushButton(QStringLiteral("Delete"), this);
        // Destructive: in red, as the program's other buttons that remove something.
        kit::setTextColor(m_delete, ThemeColor::Red);
    }
    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_error->hide();
}

// To be called once, with the finished form. The form must be a QVBoxLayout, as the cast below
// takes it for one, and the error label becomes its last row.
void HarnessEditorSheet::finish(QLayout *form)
{
    auto *column = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setLayout(form);
    static_cast<QVBoxLayout *>(form)->addWidget(m_error);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    auto *toolbar = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    toolbar->addWidget(cancel);
    if (m_delete) {
        toolbar->addWidget(m_delete);
        connect(m_delete, &QPushButton::clicked, this, [this] {
            // A set m_confirm answers in place of the message box, so no modal dialog opens then.
            const bool confirmed = m_confirm ? m_confirm(deleteTitle(), deleteMessage()) : [this] {
                // The question is the text as well as the title, which a dialog attached to its
                // window may not show.
                QMessageBox box(QMessageBox::Warning, deleteTitle(), deleteTitle(), QMessageBox::Cancel, this);
                box.setInformativeText(deleteMessage());
                QPushButton *sure = kit::addDestructiveButton(&box, QStringLiteral("Delete from Harness"));
                box.exec();
                // Only the destructive button counts as a yes; Cancel, Escape or closing the box
                // leaves the file alone.
                return box.clickedButton() == sure;
            }();
            if (confirmed)
                remove();
        });
    }
    toolbar->addStretch(1);
    toolbar->addWidget(m_commit);
    column->addLayout(toolbar);
    connect(m_commit, &QPushButton::clicked, this, [this] { commit(); });
}

QString HarnessEditorSheet::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void HarnessEditorSheet::showError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    // The error is the form's last row, below the fold of a long form: brought into view, so a
    // Commit that was refused doesn't look like one that did nothing.
    if (!text.isEmpty() && m_scroll && isVisible()) {
        // Showing the label only posts a layout request. Handling it now gives the label its real
        // position and height; otherwise the scroll would aim at the old geometry.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_scroll->ensureWidgetVisible(m_error);
    }
}

void HarnessEditorSheet::updateToolbar(bool canCommit, const QString &path)
{
    // A commit under way overrides canCommit: both Commit and Delete stay disabled until m_saving
    // is cleared.
    m_commit->setText(m_saving ? QStringLiteral("Committing") : QStringLiteral("Commit to Harness"));
    m_commit->setEnabled(!m_saving && canCommit);
    m_commit->setToolTip(QStringLiteral("Commits ") + path + QStringLiteral(" to ") + m_setup.repo);
    if (m_delete)
        m_delete->setEnabled(!m_saving);
}

// With newPath set, only that path's entry in `files` is written, so it must be a key there: a
// missing or empty entry would commit an empty text. Without newPath all of `files` goes into one
// commit, where an entry with no value removes its file.
void HarnessEditorSheet::write(QString message, QMap<QString, std::optional<QString>> files, std::optional<QString> newPath)
{
    if (m_saving)
        return;
    // A new file is refused at once when the cached index holds it; the commit looks again at the
    // head it builds on, for a file added since the index was read.
    if (newPath) {
        // Without a cached index this early check is passed over, and the check made by the commit
        // decides alone.
        if (const auto index = m_store.index(m_org, m_setup); index && index->documentAtPath(*newPath)) {
            showError(harnessauthoring::clashSentence(*newPath));
            return;
        }
    }
    // Set before redraw(), so that the sheet is drawn in its saving state, and after the clash
    // check, so that a refused path leaves it editable.
    m_saving = true;
    showError(QString());
    redraw();
    auto committing = newPath ? harnessauthoring::commitNewDocument(m_store, m_org, m_setup, *newPath, message,
                                                                   files.value(*newPath).value_or(QString()))
                              : harnessauthoring::commitFiles(m_store, m_org, m_setup, message, files);
    // The first callback runs before the second, so redraw() after a failure already sees m_saving
    // cleared and the user can try again. Capturing `this` holds because neither is called once
    // the sheet is gone.
    harnesseditors::runThenClose(this, std::move(committing), [this] { m_saving = false; },
                                 [this](const QString &failure) {
                                     showError(failure);
                                     redraw();
                                 },
                                 QStringLiteral("committing to a harness"));
}

namespace harnesseditors {

void runThenClose(QDialog *sheet, QCoro::Task<> work, std::function<void()> ended, std::function<void(const QString &)> failed,
                  const QString &what)
{
    // The work and callbacks are parameters rather than captures, so that they live in the
    // coroutine's frame after this function has returned.
    const auto run = [](QPointer<QDialog> self, QCoro::Task<> working, std::function<void()> done,
                        std::function<void(const QString &)> fail) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await std::move(working);
        } catch (const AppError &error) {
            failure = error.message();
        }
        // Closing the sheet doesn't stop the work: it runs to its end, and only the callbacks and
        // the closing are skipped.
        if (!self)
            co_return;
        // Runs on success as well as failure, and before accept(), so the sheet is no longer
        // marked as busy when it closes.
        if (done)
            done();
        if (!failure)
            self->accept();
        else if (fail)
            fail(*failure);
    };
    async::detach(run(sheet, std::move(work), std::move(ended), std::move(failed)), lcHarness(), what);
}


// The prompt is built with the organisation's first configured harness, or none, whichever harness
// the sheet itself edits. The date is today's in UTC, so it can differ from the local one around
// midnight.
QString authoringPromptFor(OrgConfigStore &configs, const QString &org, HarnessKind kind)
{
    const QList<HarnessConfig> all = harness::configured(configs, org);
    return harnessauthoring::authoringPrompt(kind, configs.config(org).get<AuthoringSettings>(),
                                             all.isEmpty() ? std::nullopt : std::optional(all.first()), org,
                                             QDateTime::currentDateTimeUtc().date());
}

void followInstruction(DraftWithClaudeSection *section, OrgConfigStore &configs, const QString &org, HarnessKind kind)
{
    // The store is captured by reference and must outlive the section; org and kind are copied.
    section->setInstruction([&configs, org, kind] { return authoringPromptFor(configs, org, kind); });
}

// Gives null for plans, which have no form here, so callers must check the result. The instruction
// passed to each editor is the text at opening; followInstruction() then puts a live one in front
// of it.
QDialog *newDocumentSheet(HarnessStore &store, OrgConfigStore &configs, claude::ClaudeRunner *runner, HarnessKind kind,
                          const QString &org, const HarnessConfig &setup, QWidget *parent)
{
    const QString instruction = authoringPromptFor(configs, org, kind);
    switch (kind) {
    case HarnessKind::plans:
        return nullptr;
    case HarnessKind::requirements:
    case HarnessKind::findings: {
        auto *editor = new HarnessDocumentEditor(store, org, setup, kind, instruction, runner, parent);
        followInstruction(editor->draftSection(), configs, org, kind);
        return editor;
    }
    case HarnessKind::skills: {
        auto *editor = new HarnessSkillEditor(store, runner, org, setup, std::nullopt, instruction, parent);
        followInstruction(editor->draftSection(), configs, org, kind);
        return editor;
    }
    case HarnessKind::prompts: {
        // The library is built from the index as cached at opening. The index returned by the
        // store is a temporary that lives until this whole statement ends, so the bare pointer is
        // good for the call.
        auto *editor = new HarnessPromptEditor(store, runner, org, setup, HarnessPromptLibrary::fromIndex(store.index(org, setup).get()),
                                               std::nullopt, instruction, parent);
        followInstruction(editor->draftSection(), configs, org, kind);
        return editor;
    }
    }
    // Each case above returns, so this is reached only by a value outside the listed kinds.
    return nullptr;
}

// Opens skills and prompts only. Null means that the document is of another kind or can't be read
// as a prompt, and callers must handle it.
QDialog *editSheet(HarnessStore &store, OrgConfigStore &configs, claude::ClaudeRunner *runner, const QString &org,
                   const HarnessConfig &setup, const HarnessDocument &document, QWidget *parent)
{
    if (document.kind == HarnessKind::skills) {
        auto *editor = new HarnessSkillEditor(store, runner, org, setup, document, authoringPromptFor(configs, org, HarnessKind::skills), parent);
        followInstruction(editor->draftSection(), configs, org, HarnessKind::skills);
        return editor;
    }
    if (document.kind != HarnessKind::prompts)
        return nullptr;
    const std::optional<HarnessPrompt> prompt = HarnessPrompt::fromDocument(document);
    if (!prompt)
        return nullptr;
    auto *editor = new HarnessPromptEditor(store, runner, org, setup, HarnessPromptLibrary::fromIndex(store.index(org, setup).get()), prompt,
                                           authoringPromptFor(configs, org, HarnessKind::prompts), parent);
    followInstruction(editor->draftSection(), configs, org, HarnessKind::prompts);
    return editor;
}

} // namespace harnesseditors
