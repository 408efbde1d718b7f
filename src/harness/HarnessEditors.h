#pragma once

#include "github/GitHubAPI.h"
#include "harness/HarnessCreation.h"
#include "harness/HarnessEditing.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class HarnessStore;
class OrgConfigStore;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class Spinner;
class QPushButton;
class QScrollArea;

namespace claude {
class ClaudeRunner;
struct RunRequest;
}

//! The first section of every harness editor: a short ask, "Draft with Claude", and the line
//! saying how the last draft went. Claude's decoded reply goes to `apply`; nothing is committed.
class DraftWithClaudeSection final : public QWidget
{
    Q_OBJECT

public:
    //! `current` is what is written so far, asked for as a draft starts; `authoringPrompt` the
    //! organisation's instruction for the kind, filled.
    DraftWithClaudeSection(HarnessStore &store, claude::ClaudeRunner *runner, HarnessKind kind, QString org,
                           HarnessConfig setup, QString authoringPrompt, std::function<std::optional<QString>()> current,
                           std::function<void(const AuthoringReply &)> apply, QWidget *parent = nullptr);

    QPlainTextEdit *askField() const { return m_ask; }
    QPushButton *draftButton() const { return m_button; }
    //! The small spinner beside the button while a draft is being made.
    QWidget *progressIndicator() const;
    //! Where the instruction is read from as each draft starts, so a change in the settings counts
    //! at once; unset: the one given at creation.
    void setInstruction(std::function<QString()> instruction) { m_instruction = std::move(instruction); }
    //! Who a draft is asked of: Claude through the runner given at creation until set.
    using Drafter = std::function<QCoro::Task<QString>(claude::RunRequest)>;
    void setDrafter(Drafter drafter) { m_drafter = std::move(drafter); }
    //! The status line; empty while none is shown.
    QString status() const;
    bool working() const { return m_working; }
    //! Asks Claude; the button's action.
    void draft();

private:
    void update();

    HarnessStore &m_store;
    claude::ClaudeRunner *m_runner = nullptr;
    HarnessKind m_kind;
    QString m_org;
    HarnessConfig m_setup;
    QString m_authoringPrompt;
    std::function<std::optional<QString>()> m_current;
    std::function<void(const AuthoringReply &)> m_apply;
    std::function<QString()> m_instruction;
    Drafter m_drafter;
    QPlainTextEdit *m_ask = nullptr;
    QPushButton *m_button = nullptr;
    Spinner *m_progress = nullptr;
    QLabel *m_status = nullptr;
    bool m_working = false;
};

//! What the harness editors share: the toolbar (Cancel, Delete for an existing item, Commit to
//! Harness), the red error line, the delete question, and the write that closes on success.
class HarnessEditorSheet : public QDialog
{
    Q_OBJECT

public:
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *deleteButton() const { return m_delete; }
    QString errorText() const;
    bool saving() const { return m_saving; }
    //! For tests: answers the delete question instead of asking (true: delete).
    void setConfirm(std::function<bool(const QString &title, const QString &message)> confirm) { m_confirm = std::move(confirm); }

protected:
    HarnessEditorSheet(HarnessStore &store, QString org, HarnessConfig setup, bool deletable, QWidget *parent);
    //! Lays out the sections, then the error line and the toolbar.
    void finish(QLayout *form);
    void showError(const QString &text);
    //! Commits `files` with `message`; a new file (`newPath`) is refused when the head holds it.
    void write(QString message, QMap<QString, std::optional<QString>> files, std::optional<QString> newPath);
    //! Redraws the toolbar: Commit enabled when `canCommit`, titled "Committing" while saving.
    void updateToolbar(bool canCommit, const QString &path);
    //! Draws the form's state again (the toolbar follows `saving`).
    virtual void redraw() = 0;
    virtual void commit() = 0;
    virtual void remove() = 0;
    virtual QString deleteTitle() const = 0;
    virtual QString deleteMessage() const = 0;

    HarnessStore &m_store;
    QString m_org;
    HarnessConfig m_setup;

private:
    QPushButton *m_commit = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_error = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_saving = false;
    std::function<bool(const QString &, const QString &)> m_confirm;
};

//! Writes a new skill, or changes or deletes one: Name, Description, Repos and Instructions.
class HarnessSkillEditor final : public HarnessEditorSheet
{
    Q_OBJECT

public:
    //! `document`: the skill edited; none for a new one.
    HarnessSkillEditor(HarnessStore &store, claude::ClaudeRunner *runner, QString org, HarnessConfig setup,
                       std::optional<HarnessDocument> document, QString authoringPrompt, QWidget *parent = nullptr);

    SkillForm form() const;
    void setForm(const SkillForm &form);
    QString filePath() const;
    QString savedAsText() const;
    DraftWithClaudeSection *draftSection() const { return m_draft; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *descriptionField() const { return m_summary; }
    QPlainTextEdit *instructionsField() const { return m_text; }
    //! Lays Claude's reply onto the form.
    void applyDraft(const AuthoringReply &reply);

private:
    void update();
    void redraw() override { update(); }
    void commit() override;
    void remove() override;
    QString deleteTitle() const override;
    QString deleteMessage() const override;

    std::optional<HarnessDocument> m_document;
    DraftWithClaudeSection *m_draft = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_savedAs = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QLineEdit *m_repos = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

//! Writes a new team prompt, or changes or deletes one: its title, file, summary, where it is
//! offered, whether it is a default and for which repos, the skills it brings and its text.
class HarnessPromptEditor final : public HarnessEditorSheet
{
    Q_OBJECT

public:
    HarnessPromptEditor(HarnessStore &store, claude::ClaudeRunner *runner, QString org, HarnessConfig setup,
                        HarnessPromptLibrary library, std::optional<HarnessPrompt> prompt, QString authoringPrompt,
                        QWidget *parent = nullptr);

    PromptForm form() const;
    void setForm(const PromptForm &form);
    QString filePath() const;
    QString savedAsText() const;
    DraftWithClaudeSection *draftSection() const { return m_draft; }
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *fileNameField() const { return m_fileName; }
    QCheckBox *useBox(PromptUse use) const;
    QCheckBox *defaultBox() const { return m_default; }
    QLineEdit *reposField() const { return m_repos; }
    QList<QCheckBox *> skillBoxes() const { return m_skillBoxes; }
    QPlainTextEdit *summaryField() const { return m_summary; }
    QPlainTextEdit *textField() const { return m_text; }
    void applyDraft(const AuthoringReply &reply);

private:
    void update();
    void redraw() override { update(); }
    void commit() override;
    void remove() override;
    QString deleteTitle() const override;
    QString deleteMessage() const override;

    HarnessPromptLibrary m_library;
    std::optional<HarnessPrompt> m_prompt;
    QSet<QString> m_unlistedSkills;
    DraftWithClaudeSection *m_draft = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_fileName = nullptr;
    QLabel *m_savedAs = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QList<QCheckBox *> m_useBoxes;
    QCheckBox *m_default = nullptr;
    QLineEdit *m_repos = nullptr;
    //! The repos field with its label, shown only for a default.
    QWidget *m_reposRow = nullptr;
    QList<QCheckBox *> m_skillBoxes;
    QPlainTextEdit *m_text = nullptr;
};

//! The prompts one harness keeps, in the organisation's settings: a row per prompt with "Edit",
//! and "New Prompt". Reads the store's index; writing is the editor's.
class HarnessPromptsSection final : public QWidget
{
    Q_OBJECT

public:
    //! `open` shows an editor for the prompt (none: a new one) with the library as drawn.
    HarnessPromptsSection(HarnessStore &store, QString org, HarnessConfig setup, bool showsName,
                          std::function<void(const HarnessPromptLibrary &, const std::optional<HarnessPrompt> &)> open,
                          QWidget *parent = nullptr);

    QString heading() const;
    //! The status line; empty while prompts are listed.
    QString status() const;
    //! "title — summary" per row, as shown.
    QStringList rows() const { return m_rowTexts; }
    QList<QPushButton *> editButtons() const { return m_editButtons; }
    QPushButton *newButton() const { return m_new; }

private:
    void rebuild();

    HarnessStore &m_store;
    QString m_org;
    HarnessConfig m_setup;
    bool m_showsName = false;
    std::function<void(const HarnessPromptLibrary &, const std::optional<HarnessPrompt> &)> m_open;
    QLabel *m_heading = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_rows = nullptr;
    QPushButton *m_new = nullptr;
    QStringList m_rowTexts;
    QList<QPushButton *> m_editButtons;
};

//! The organisation's own drafting instruction per kind, in its settings: a kind picker, the
//! text, whose it is, "Restore Default" and "Save".
class HarnessAuthoringSection final : public QWidget
{
    Q_OBJECT

public:
    HarnessAuthoringSection(OrgConfigStore &configs, QString org, QWidget *parent = nullptr);

    HarnessKind kind() const { return m_kind; }
    void setKind(HarnessKind kind);
    QPlainTextEdit *editor() const { return m_text; }
    QString statusText() const;
    QString footerText() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *restoreButton() const { return m_restore; }
    void save();
    void restoreDefault();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void load();

    OrgConfigStore &m_configs;
    QString m_org;
    HarnessKind m_kind = HarnessKind::skills;
    QButtonGroup *m_kinds = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_footer = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_restore = nullptr;
};

namespace harnesseditors {

//! Runs `work` for `sheet`: `ended` first when it ends, then the sheet closes on success or
//! `failed` gets the failure's sentence. Neither reaches a sheet that has gone meanwhile.
void runThenClose(QDialog *sheet, QCoro::Task<> work, std::function<void()> ended, std::function<void(const QString &)> failed,
                  const QString &what);


//! The organisation's drafting instruction for the kind, filled for its primary harness.
QString authoringPromptFor(OrgConfigStore &configs, const QString &org, HarnessKind kind);
//! Has `section` read that instruction afresh as each draft starts.
void followInstruction(DraftWithClaudeSection *section, OrgConfigStore &configs, const QString &org, HarnessKind kind);
//! The sheet that writes a new document of `kind` into `setup`: the document editor for
//! requirements and findings, the skill or prompt editor (with the harness's library, empty
//! without a cached index); none for plans, which the planning sheet starts.
QDialog *newDocumentSheet(HarnessStore &store, OrgConfigStore &configs, claude::ClaudeRunner *runner, HarnessKind kind,
                          const QString &org, const HarnessConfig &setup, QWidget *parent);
//! The editor of an existing skill or prompt document; none for another kind or a prompt that
//! does not read as one.
QDialog *editSheet(HarnessStore &store, OrgConfigStore &configs, claude::ClaudeRunner *runner, const QString &org,
                   const HarnessConfig &setup, const HarnessDocument &document, QWidget *parent);

} // namespace harnesseditors

//! Makes a new private harness repository for an organisation or the personal account: its name
//! (refused when the organisation has a repository of that name), what will be committed, and
//! "Create Harness", which records it and commits the starter layout. It cannot be closed while
//! it creates.
class CreateHarnessSheet final : public QDialog
{
    Q_OBJECT

public:
    //! `api` is asked at the moment of creating (none without a token); `otherFor` none: the new
    //! harness becomes the organisation's; a list: it joins the others, serving those.
    CreateHarnessSheet(HarnessStore &store, OrgConfigStore &configs, std::function<std::optional<GitHubAPI>()> api, QString org,
                       bool personal, std::optional<QStringList> otherFor, QStringList repos, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QPushButton *createButton() const { return m_create; }
    //! Whether the organisation has a repository of the typed name, letter case aside.
    bool nameTaken() const;
    QString takenText() const;
    QString explanation() const;
    QString status() const;
    QString errorText() const;
    bool isCreating() const { return m_creating; }
    //! "Create Harness".
    void create();
    //! For tests: the wait between commit attempts.
    void setWait(harnesscreation::Wait wait) { m_wait = std::move(wait); }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();

    HarnessStore &m_store;
    OrgConfigStore &m_configs;
    std::function<std::optional<GitHubAPI>()> m_api;
    QString m_org;
    bool m_personal = false;
    std::optional<QStringList> m_otherFor;
    QStringList m_repos;
    harnesscreation::Wait m_wait;
    QLineEdit *m_name = nullptr;
    QLabel *m_taken = nullptr;
    QLabel *m_creates = nullptr;
    QLabel *m_files = nullptr;
    QLabel *m_error = nullptr;
    Spinner *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
    bool m_creating = false;
};
