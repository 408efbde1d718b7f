#include "harness/HarnessEditors.h"

#include "claude/ClaudeReply.h"
#include "claude/ClaudeRunner.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"
#include "harness/HarnessDocumentEditor.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QPlainTextEdit *growingField(const QString &placeholder, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    field->setMaximumHeight(field->fontMetrics().lineSpacing() * lines + 12);
    return field;
}

QPlainTextEdit *codeEditor(int minimumHeight, QWidget *parent)
{
    auto *editor = new QPlainTextEdit(parent);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setMinimumHeight(minimumHeight);
    return editor;
}

QGroupBox *section(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    new QVBoxLayout(box);
    return box;
}

// Puts `grid` in the box's column as a child layout: the box then owns the labels the grid made
// for its rows (added as a plain item, they would belong to nobody).
void addGrid(QGroupBox *box, QFormLayout *grid)
{
    qobject_cast<QBoxLayout *>(box->layout())->addLayout(grid);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return kit::label(text, TextStyle::Caption, ThemeColor::TextSecondary, parent)->wrapping();
}

} // namespace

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
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    column->addWidget(kit::label(QStringLiteral("What's it for?"), TextStyle::Body, ThemeColor::TextPrimary, box));
    m_ask = growingField(harnessauthoring::askPlaceholder(kind), 6, box);
    m_ask->setMinimumHeight(m_ask->fontMetrics().lineSpacing() * 2 + 12);
    column->addWidget(m_ask);
    auto *row = new QHBoxLayout;
    m_button = new QPushButton(QStringLiteral("Draft with Claude"), box);
    m_progress = new QProgressBar(box);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);
    m_progress->hide();
    row->addWidget(m_button);
    row->addWidget(m_progress);
    row->addStretch(1);
    column->addLayout(row);
    m_status = caption(QString(), box);
    m_status->hide();
    column->addWidget(m_status);
    column->addWidget(caption(harnessauthoring::draftFooter(kind), box));
    connect(m_ask, &QPlainTextEdit::textChanged, this, &DraftWithClaudeSection::update);
    connect(m_button, &QPushButton::clicked, this, &DraftWithClaudeSection::draft);
    update();
}

QString DraftWithClaudeSection::status() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

void DraftWithClaudeSection::update()
{
    m_button->setText(m_working ? QStringLiteral("Drafting") : QStringLiteral("Draft with Claude"));
    m_button->setEnabled(!m_working && !m_ask->toPlainText().trimmed().isEmpty());
    m_progress->setVisible(m_working);
}

void DraftWithClaudeSection::draft()
{
    if (m_working || m_ask->toPlainText().trimmed().isEmpty())
        return;
    m_working = true;
    m_status->hide();
    update();
    const auto run = [](QPointer<DraftWithClaudeSection> self, HarnessStore *store, claude::ClaudeRunner *runner) -> QCoro::Task<> {
        auto reading = harnessauthoring::guideTexts(*store, self->m_kind, self->m_org, self->m_setup);
        const QMap<QString, QString> guides = co_await std::move(reading);
        if (!self)
            co_return;
        // The ask and what is written are read now, so what was typed while the guides loaded counts.
        const QString ask = self->m_ask->toPlainText();
        const std::optional<QString> current = self->m_current ? self->m_current() : std::nullopt;
        QList<HarnessDocument> existing;
        if (const auto index = store->index(self->m_org, self->m_setup)) {
            for (const HarnessDocument &document : index->documentsOfKind(self->m_kind))
                if (document.summary)
                    existing.append(document);
        }
        claude::RunRequest request;
        const QString instruction = self->m_instruction ? self->m_instruction() : self->m_authoringPrompt;
        request.prompt = harnessauthoring::draftingPrompt(self->m_kind, instruction, ask, current, guides.keys(), existing);
        for (auto it = guides.cbegin(); it != guides.cend(); ++it)
            request.files.insert(it.key(), it.value().toUtf8());
        request.allowedTools = {QStringLiteral("Read"), QStringLiteral("Glob"), QStringLiteral("Grep")};
        std::optional<QString> reply;
        QString failure;
        if (!runner) {
            failure = claude::notInstalledSentence;
        } else {
            try {
                auto running = runner->run(std::move(request));
                reply = co_await std::move(running);
            } catch (const AppError &error) {
                failure = error.message();
            }
        }
        if (!self)
            co_return;
        self->m_working = false;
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
        self->m_status->show();
        self->update();
    };
    async::detach(run(this, &m_store, m_runner), lcHarness(), QStringLiteral("drafting a harness document"));
}

// What the editors share.

HarnessEditorSheet::HarnessEditorSheet(HarnessStore &store, QString org, HarnessConfig setup, bool deletable, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_setup(std::move(setup))
{
    m_commit = new QPushButton(QStringLiteral("Commit to Harness"), this);
    m_commit->setDefault(true);
    if (deletable)
        m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_error = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_error->hide();
}

void HarnessEditorSheet::finish(QLayout *form)
{
    auto *column = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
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
            const bool confirmed = m_confirm ? m_confirm(deleteTitle(), deleteMessage()) : [this] {
                QMessageBox box(QMessageBox::Warning, deleteTitle(), deleteMessage(), QMessageBox::Cancel, this);
                QPushButton *sure = kit::addDestructiveButton(&box, QStringLiteral("Delete from Harness"));
                box.exec();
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
}

void HarnessEditorSheet::updateToolbar(bool canCommit, const QString &path)
{
    m_commit->setText(m_saving ? QStringLiteral("Committing") : QStringLiteral("Commit to Harness"));
    m_commit->setEnabled(!m_saving && canCommit);
    m_commit->setToolTip(QStringLiteral("Commits ") + path + QStringLiteral(" to ") + m_setup.repo);
    if (m_delete)
        m_delete->setEnabled(!m_saving);
}

void HarnessEditorSheet::write(QString message, QMap<QString, std::optional<QString>> files, std::optional<QString> newPath)
{
    if (m_saving)
        return;
    // A new file is refused at once when the cached index holds it; the commit looks again at the
    // head it builds on, for a file added since the index was read.
    if (newPath) {
        if (const auto index = m_store.index(m_org, m_setup); index && index->documentAtPath(*newPath)) {
            showError(harnessauthoring::clashSentence(*newPath));
            return;
        }
    }
    m_saving = true;
    showError(QString());
    redraw();
    auto committing = newPath ? harnessauthoring::commitNewDocument(m_store, m_org, m_setup, *newPath, message,
                                                                   files.value(*newPath).value_or(QString()))
                              : harnessauthoring::commitFiles(m_store, m_org, m_setup, message, files);
    harnesseditors::runThenClose(this, std::move(committing), [this] { m_saving = false; },
                                 [this](const QString &failure) {
                                     showError(failure);
                                     redraw();
                                 },
                                 QStringLiteral("committing to a harness"));
}

// The skill editor.

HarnessSkillEditor::HarnessSkillEditor(HarnessStore &store, claude::ClaudeRunner *runner, QString org, HarnessConfig setup,
                                       std::optional<HarnessDocument> document, QString authoringPrompt, QWidget *parent)
    : HarnessEditorSheet(store, std::move(org), std::move(setup), document.has_value(), parent)
    , m_document(std::move(document))
{
    setObjectName(QStringLiteral("harnessSkillEditor"));
    setWindowTitle(m_document ? QStringLiteral("Edit Skill") : QStringLiteral("New Skill"));
    resize(640, 720);
    setMinimumHeight(560);
    setMaximumHeight(860);
    auto *form = new QVBoxLayout;
    m_draft = new DraftWithClaudeSection(store, runner, HarnessKind::skills, m_org, m_setup, std::move(authoringPrompt),
                                         [this] { return harnessskill::currentDraft(this->form(), m_document ? &*m_document : nullptr); },
                                         [this](const AuthoringReply &reply) { applyDraft(reply); }, this);
    form->addWidget(m_draft);

    QGroupBox *fields = section(QString(), this);
    auto *grid = new QFormLayout;
    m_name = new QLineEdit(fields);
    if (m_document) {
        grid->addRow(QStringLiteral("File"), kit::label(m_document->path, TextStyle::Body, ThemeColor::TextPrimary, fields)->selectable());
        grid->addRow(QStringLiteral("Name"), m_name);
    } else {
        m_name->setPlaceholderText(QStringLiteral("add-feature-flag"));
        grid->addRow(QStringLiteral("Name"), m_name);
        m_savedAs = caption(QString(), fields);
        grid->addRow(QString(), m_savedAs);
    }
    m_summary = growingField(QStringLiteral("What it does and when to use it"), 4, fields);
    grid->addRow(QStringLiteral("Description"), m_summary);
    m_repos = new QLineEdit(fields);
    m_repos->setPlaceholderText(QStringLiteral("All, or api, web"));
    grid->addRow(QStringLiteral("Repos"), m_repos);
    addGrid(fields, grid);
    fields->layout()->addWidget(caption(QStringLiteral("The description is how an agent decides to use it, so say when it applies."), fields));
    form->addWidget(fields);

    QGroupBox *instructions = section(QStringLiteral("Instructions"), this);
    m_text = codeEditor(260, instructions);
    m_text->setPlainText(SkillForm::templateText());
    instructions->layout()->addWidget(m_text);
    form->addWidget(instructions, 1);
    finish(form);

    if (m_document) {
        if (const std::optional<SkillForm> loaded = harnessskill::load(*m_document))
            setForm(*loaded);
    }
    for (QLineEdit *field : {m_name, m_repos})
        connect(field, &QLineEdit::textChanged, this, &HarnessSkillEditor::update);
    connect(m_summary, &QPlainTextEdit::textChanged, this, &HarnessSkillEditor::update);
    connect(m_text, &QPlainTextEdit::textChanged, this, &HarnessSkillEditor::update);
    update();
}

SkillForm HarnessSkillEditor::form() const
{
    SkillForm f;
    f.name = m_name->text();
    f.summary = m_summary->toPlainText();
    f.repos = m_repos->text();
    f.text = m_text->toPlainText();
    return f;
}

void HarnessSkillEditor::setForm(const SkillForm &f)
{
    m_name->setText(f.name);
    m_summary->setPlainText(f.summary);
    m_repos->setText(f.repos);
    m_text->setPlainText(f.text);
}

QString HarnessSkillEditor::filePath() const
{
    return harnessskill::filePath(m_document ? &*m_document : nullptr, m_name->text());
}

QString HarnessSkillEditor::savedAsText() const
{
    return m_savedAs ? m_savedAs->text() : QString();
}

void HarnessSkillEditor::applyDraft(const AuthoringReply &reply)
{
    SkillForm f = form();
    harnessskill::apply(f, reply);
    setForm(f);
}

void HarnessSkillEditor::update()
{
    if (!m_text)
        return;
    const QString path = filePath();
    if (m_savedAs)
        m_savedAs->setText(QStringLiteral("Saved as ") + path + QStringLiteral(". Lowercase, with hyphens."));
    updateToolbar(harnessskill::canCommit(form()), path);
}

void HarnessSkillEditor::commit()
{
    const SkillForm f = form();
    if (saving() || !harnessskill::canCommit(f))
        return;
    const QString path = filePath();
    const HarnessDocument *document = m_document ? &*m_document : nullptr;
    QMap<QString, std::optional<QString>> files{{path, harnessskill::documentText(f, document)}};
    write(harnessskill::commitMessage(!m_document, f.name), files, m_document ? std::nullopt : std::optional(path));
}

void HarnessSkillEditor::remove()
{
    if (!m_document || saving())
        return;
    write(harnessskill::removalMessage(m_name->text()), {{m_document->path, std::nullopt}}, std::nullopt);
}

QString HarnessSkillEditor::deleteTitle() const
{
    return QStringLiteral("Delete ") + (m_document ? m_document->title : QStringLiteral("this skill")) + u'?';
}

QString HarnessSkillEditor::deleteMessage() const
{
    return QStringLiteral("Dovrin commits ") + filePath() + QStringLiteral("'s removal to ") + m_setup.repo
        + QStringLiteral(". Prompts that bring it by name stop finding it.");
}

// The prompt editor.

HarnessPromptEditor::HarnessPromptEditor(HarnessStore &store, claude::ClaudeRunner *runner, QString org, HarnessConfig setup,
                                         HarnessPromptLibrary library, std::optional<HarnessPrompt> prompt,
                                         QString authoringPrompt, QWidget *parent)
    : HarnessEditorSheet(store, std::move(org), std::move(setup), prompt.has_value(), parent)
    , m_library(std::move(library))
    , m_prompt(std::move(prompt))
{
    setObjectName(QStringLiteral("harnessPromptEditor"));
    setWindowTitle(m_prompt ? QStringLiteral("Edit Prompt") : QStringLiteral("New Prompt"));
    resize(600, 700);
    setMinimumHeight(520);
    setMaximumHeight(820);
    auto *form = new QVBoxLayout;
    m_draft = new DraftWithClaudeSection(store, runner, HarnessKind::prompts, m_org, m_setup, std::move(authoringPrompt),
                                         [this] {
                                             return harnessprompteditor::currentDraft(this->form(), m_prompt ? &*m_prompt : nullptr,
                                                                                      m_library);
                                         },
                                         [this](const AuthoringReply &reply) { applyDraft(reply); }, this);
    form->addWidget(m_draft);

    QGroupBox *fields = section(QString(), this);
    auto *grid = new QFormLayout;
    m_title = new QLineEdit(fields);
    m_title->setPlaceholderText(QStringLiteral("Security review"));
    grid->addRow(QStringLiteral("Title"), m_title);
    m_fileName = new QLineEdit(fields);
    if (m_prompt) {
        m_fileName->hide();
        grid->addRow(QStringLiteral("File"), kit::label(m_prompt->path, TextStyle::Body, ThemeColor::TextPrimary, fields)->selectable());
    } else {
        grid->addRow(QStringLiteral("File name"), m_fileName);
        m_savedAs = caption(QString(), fields);
        grid->addRow(QString(), m_savedAs);
    }
    m_summary = growingField(QStringLiteral("What it's for, in a line"), 3, fields);
    grid->addRow(QStringLiteral("Summary"), m_summary);
    addGrid(fields, grid);
    form->addWidget(fields);

    QGroupBox *offered = section(QStringLiteral("Offered"), this);
    for (const PromptUse use : promptuse::all) {
        auto *box = new QCheckBox(harnessprompteditor::useLabel(use), offered);
        box->setChecked(true);
        offered->layout()->addWidget(box);
        m_useBoxes.append(box);
    }
    m_default = new QCheckBox(QStringLiteral("Ticked by default"), offered);
    offered->layout()->addWidget(m_default);
    m_repos = new QLineEdit(offered);
    m_repos->setPlaceholderText(QStringLiteral("Any repo, or api, web"));
    m_repos->setAccessibleName(QStringLiteral("Only for repos"));
    offered->layout()->addWidget(m_repos);
    offered->layout()->addWidget(caption(
        QStringLiteral("A default is ticked when a session starts. One for named repos (by the issue's repo, its PRs' or the PR "
                       "reviewed) takes the place of the general defaults there. Planning has no repo, so only general defaults apply."),
        offered));
    form->addWidget(offered);

    if (!m_library.skills.isEmpty()) {
        QGroupBox *skills = section(QStringLiteral("Skills it brings"), this);
        for (const HarnessSkill &skill : m_library.skills) {
            auto *box = new QCheckBox(kit::buttonText(skill.name), skills);
            box->setProperty("skill", skill.name);
            skills->layout()->addWidget(box);
            if (skill.summary) {
                QLabel *said = caption(*skill.summary, skills);
                said->setContentsMargins(24, 0, 0, 2);
                skills->layout()->addWidget(said);
            }
            m_skillBoxes.append(box);
        }
        form->addWidget(skills);
    }

    QGroupBox *text = section(QStringLiteral("Prompt"), this);
    m_text = codeEditor(180, text);
    text->layout()->addWidget(m_text);
    text->layout()->addWidget(caption(QStringLiteral("Markdown. {{issue}}, {{title}}, {{url}}, {{repo}}, {{number}} and {{branch}} are "
                                                     "filled in ({{issue}} is the PR in a review, {{title}} the topic in planning)."),
                                      text));
    form->addWidget(text, 1);
    finish(form);

    if (m_prompt)
        setForm(harnessprompteditor::load(*m_prompt));
    for (QLineEdit *field : {m_title, m_fileName, m_repos})
        connect(field, &QLineEdit::textChanged, this, &HarnessPromptEditor::update);
    for (QCheckBox *box : m_useBoxes)
        connect(box, &QCheckBox::toggled, this, &HarnessPromptEditor::update);
    for (QCheckBox *box : m_skillBoxes)
        connect(box, &QCheckBox::toggled, this, &HarnessPromptEditor::update);
    connect(m_default, &QCheckBox::toggled, this, &HarnessPromptEditor::update);
    connect(m_summary, &QPlainTextEdit::textChanged, this, &HarnessPromptEditor::update);
    connect(m_text, &QPlainTextEdit::textChanged, this, &HarnessPromptEditor::update);
    update();
}

QCheckBox *HarnessPromptEditor::useBox(PromptUse use) const
{
    return m_useBoxes.value(qsizetype(use));
}

PromptForm HarnessPromptEditor::form() const
{
    PromptForm f;
    f.title = m_title->text();
    f.fileName = m_fileName->text();
    f.summary = m_summary->toPlainText();
    f.uses.clear();
    for (const PromptUse use : promptuse::all)
        if (m_useBoxes.value(qsizetype(use))->isChecked())
            f.uses.insert(use);
    f.isDefault = m_default->isChecked();
    f.repos = m_repos->text();
    // Skills the library lacks have no box and stay as they were.
    f.skills = m_unlistedSkills;
    for (const QCheckBox *box : m_skillBoxes)
        if (box->isChecked())
            f.skills.insert(box->property("skill").toString());
    f.text = m_text->toPlainText();
    return f;
}

void HarnessPromptEditor::setForm(const PromptForm &f)
{
    m_title->setText(f.title);
    m_fileName->setText(f.fileName);
    m_summary->setPlainText(f.summary);
    for (const PromptUse use : promptuse::all)
        m_useBoxes.value(qsizetype(use))->setChecked(f.uses.contains(use));
    m_default->setChecked(f.isDefault);
    m_repos->setText(f.repos);
    m_unlistedSkills = f.skills;
    for (QCheckBox *box : m_skillBoxes) {
        const QString name = box->property("skill").toString();
        box->setChecked(f.skills.contains(name));
        m_unlistedSkills.remove(name);
    }
    m_text->setPlainText(f.text);
}

QString HarnessPromptEditor::filePath() const
{
    return harnessprompteditor::filePath(m_prompt ? &*m_prompt : nullptr, form());
}

QString HarnessPromptEditor::savedAsText() const
{
    return m_savedAs ? m_savedAs->text() : QString();
}

void HarnessPromptEditor::applyDraft(const AuthoringReply &reply)
{
    PromptForm f = form();
    harnessprompteditor::apply(f, reply, m_library);
    setForm(f);
}

void HarnessPromptEditor::update()
{
    if (!m_text)
        return;
    const PromptForm f = form();
    const QString path = filePath();
    m_fileName->setPlaceholderText(fileSlug(f.title));
    if (m_savedAs)
        m_savedAs->setText(QStringLiteral("Saved as ") + path + u'.');
    m_repos->setVisible(f.isDefault);
    updateToolbar(harnessprompteditor::canCommit(f), path);
}

void HarnessPromptEditor::commit()
{
    const PromptForm f = form();
    if (saving() || !harnessprompteditor::canCommit(f))
        return;
    const QString path = filePath();
    const HarnessPrompt built = harnessprompteditor::editedPrompt(f, m_prompt ? &*m_prompt : nullptr, m_library);
    write(harnessprompteditor::commitMessage(!m_prompt, built.title), {{path, built.documentText()}},
          m_prompt ? std::nullopt : std::optional(path));
}

void HarnessPromptEditor::remove()
{
    if (!m_prompt || saving())
        return;
    write(harnessprompteditor::removalMessage(m_prompt->title), {{m_prompt->path, std::nullopt}}, std::nullopt);
}

QString HarnessPromptEditor::deleteTitle() const
{
    return QStringLiteral("Delete ") + (m_prompt ? m_prompt->title : QStringLiteral("this prompt")) + u'?';
}

QString HarnessPromptEditor::deleteMessage() const
{
    return QStringLiteral("Dovrin commits ") + filePath() + QStringLiteral("'s removal to ") + m_setup.repo
        + QStringLiteral(". Sessions already started keep what they were told.");
}

// The prompts of a harness, in the settings.

HarnessPromptsSection::HarnessPromptsSection(HarnessStore &store, QString org, HarnessConfig setup, bool showsName,
                                             std::function<void(const HarnessPromptLibrary &, const std::optional<HarnessPrompt> &)> open,
                                             QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_org(std::move(org))
    , m_setup(std::move(setup))
    , m_showsName(showsName)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("harnessPrompts"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_heading = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    column->addWidget(m_heading);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this)->wrapping();
    column->addWidget(m_status);
    m_rows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    m_new = new QPushButton(QStringLiteral("New Prompt"), this);
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(m_new);
    newRow->addStretch(1);
    column->addLayout(newRow);
    column->addWidget(caption(QStringLiteral("What Claude Code sessions are told besides Dovrin's own prompt, for everyone in ") + m_org
                                  + QStringLiteral(". Each is offered when work, a review or planning starts (defaults ticked, a repo's own "
                                                   "default in place of the general ones), or from the menu under a session's terminal, "
                                                   "and can bring skills from the harness's skills folder. Saving commits it to ")
                                  + m_setup.repo + u'.',
                              this));
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (m_open)
            m_open(HarnessPromptLibrary::fromIndex(m_store.index(m_org, m_setup).get()), std::nullopt);
    });
    connect(&store, &HarnessStore::indexChanged, this, [this](const QString &changed, const QString &repo) {
        if (changed.isEmpty() || (changed == m_org && repo == m_setup.repo))
            rebuild();
    });
    rebuild();
}

QString HarnessPromptsSection::heading() const
{
    return m_heading->text();
}

QString HarnessPromptsSection::status() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

void HarnessPromptsSection::rebuild()
{
    const QStringList pieces = m_setup.repo.split(u'/', Qt::SkipEmptyParts);
    m_heading->setText(m_showsName ? QStringLiteral("Prompts in ") + (pieces.isEmpty() ? m_setup.repo : pieces.last())
                                   : QStringLiteral("Prompts"));
    const std::shared_ptr<const HarnessIndex> index = m_store.index(m_org, m_setup);
    const HarnessPromptLibrary library = HarnessPromptLibrary::fromIndex(index.get());
    m_status->setText(!index ? QStringLiteral("Reading the harness.")
                             : QStringLiteral("No prompts in ") + m_setup.repo + QStringLiteral(" yet."));
    m_status->setVisible(library.prompts.isEmpty());
    m_new->setEnabled(index != nullptr);
    QLayout *layout = m_rows->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rowTexts.clear();
    m_editButtons.clear();
    for (const HarnessPrompt &prompt : library.prompts) {
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *label = new QVBoxLayout;
        label->setSpacing(2);
        const QString summary = harnessprompteditor::promptSummary(prompt);
        label->addWidget(kit::label(prompt.title, TextStyle::Body, ThemeColor::TextPrimary, row)->wrapping());
        label->addWidget(caption(summary, row));
        line->addLayout(label, 1);
        auto *edit = new QPushButton(QStringLiteral("Edit"), row);
        connect(edit, &QPushButton::clicked, this, [this, library, prompt] {
            if (m_open)
                m_open(library, prompt);
        });
        line->addWidget(edit);
        layout->addWidget(row);
        m_rowTexts.append(prompt.title + QStringLiteral(" — ") + summary);
        m_editButtons.append(edit);
    }
}

// The drafting instructions, in the settings.

HarnessAuthoringSection::HarnessAuthoringSection(OrgConfigStore &configs, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("harnessAuthoring"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(kit::label(QStringLiteral("Drafting with Claude"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    auto *picker = new QHBoxLayout;
    picker->addWidget(kit::label(QStringLiteral("For"), TextStyle::Body, ThemeColor::TextPrimary, this));
    m_kinds = new QButtonGroup(this);
    m_kinds->setExclusive(true);
    for (const HarnessKind kind : harness::allKinds) {
        auto *segment = new QPushButton(authoringsection::label(kind), this);
        segment->setCheckable(true);
        segment->setChecked(kind == m_kind);
        m_kinds->addButton(segment, int(kind));
        picker->addWidget(segment);
    }
    picker->addStretch(1);
    column->addLayout(picker);
    m_text = new QPlainTextEdit(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_text->setFont(mono);
    m_text->setMinimumHeight(200);
    column->addWidget(m_text);
    auto *row = new QHBoxLayout;
    m_status = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, this);
    row->addWidget(m_status);
    row->addStretch(1);
    m_restore = new QPushButton(QStringLiteral("Restore Default"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    row->addWidget(m_restore);
    row->addWidget(m_save);
    column->addLayout(row);
    m_footer = caption(QString(), this);
    column->addWidget(m_footer);
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { setKind(HarnessKind(id)); });
    connect(m_text, &QPlainTextEdit::textChanged, this, &HarnessAuthoringSection::update);
    connect(m_save, &QPushButton::clicked, this, &HarnessAuthoringSection::save);
    connect(m_restore, &QPushButton::clicked, this, &HarnessAuthoringSection::restoreDefault);
    connect(&configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            update();
    });
    load();
}

void HarnessAuthoringSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    load();
}

void HarnessAuthoringSection::setKind(HarnessKind kind)
{
    if (QAbstractButton *segment = m_kinds->button(int(kind)))
        segment->setChecked(true);
    if (kind == m_kind)
        return;
    // Unsaved text of the previous kind is dropped.
    m_kind = kind;
    load();
}

void HarnessAuthoringSection::load()
{
    m_text->setPlainText(authoringsection::effectiveInstruction(m_kind, m_configs.config(m_org).get<AuthoringSettings>()));
    update();
}

QString HarnessAuthoringSection::statusText() const
{
    return m_status->text();
}

QString HarnessAuthoringSection::footerText() const
{
    return m_footer->text();
}

void HarnessAuthoringSection::update()
{
    const AuthoringSettings settings = m_configs.config(m_org).get<AuthoringSettings>();
    const bool own = harnessauthoring::hasCustomPrompt(m_kind, settings);
    m_status->setText(own ? QStringLiteral("The org's own") : QStringLiteral("Dovrin's default"));
    m_restore->setEnabled(own);
    m_save->setEnabled(m_text->toPlainText() != authoringsection::effectiveInstruction(m_kind, settings));
    m_footer->setText(authoringsection::footerText(m_kind));
}

void HarnessAuthoringSection::save()
{
    harnesssettings::setAuthoringPrompt(m_configs, m_org, m_kind, m_text->toPlainText().trimmed(),
                                        harnessauthoring::defaultAuthoringPrompt(m_kind));
    update();
}

void HarnessAuthoringSection::restoreDefault()
{
    harnesssettings::resetAuthoringPrompt(m_configs, m_org, m_kind);
    m_text->setPlainText(harnessauthoring::defaultAuthoringPrompt(m_kind));
    update();
}

namespace harnesseditors {

void runThenClose(QDialog *sheet, QCoro::Task<> work, std::function<void()> ended, std::function<void(const QString &)> failed,
                  const QString &what)
{
    const auto run = [](QPointer<QDialog> self, QCoro::Task<> working, std::function<void()> done,
                        std::function<void(const QString &)> fail) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await std::move(working);
        } catch (const AppError &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        if (done)
            done();
        if (!failure)
            self->accept();
        else if (fail)
            fail(*failure);
    };
    async::detach(run(sheet, std::move(work), std::move(ended), std::move(failed)), lcHarness(), what);
}


QString authoringPromptFor(OrgConfigStore &configs, const QString &org, HarnessKind kind)
{
    const QList<HarnessConfig> all = harness::configured(configs, org);
    return harnessauthoring::authoringPrompt(kind, configs.config(org).get<AuthoringSettings>(),
                                             all.isEmpty() ? std::nullopt : std::optional(all.first()), org,
                                             QDateTime::currentDateTimeUtc().date());
}

void followInstruction(DraftWithClaudeSection *section, OrgConfigStore &configs, const QString &org, HarnessKind kind)
{
    section->setInstruction([&configs, org, kind] { return authoringPromptFor(configs, org, kind); });
}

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
        auto *editor = new HarnessPromptEditor(store, runner, org, setup, HarnessPromptLibrary::fromIndex(store.index(org, setup).get()),
                                               std::nullopt, instruction, parent);
        followInstruction(editor->draftSection(), configs, org, kind);
        return editor;
    }
    }
    return nullptr;
}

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
    column->addWidget(kit::label(QStringLiteral("Create a Harness"), TextStyle::Title3, ThemeColor::TextPrimary, this));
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
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(60);
    m_progress->setTextVisible(false);
    m_status = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, this);
    row->addWidget(m_progress);
    row->addWidget(m_status);
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_create = new QPushButton(QStringLiteral("Create Harness"), this);
    m_create->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_create);
    column->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &CreateHarnessSheet::reject);
    connect(m_create, &QPushButton::clicked, this, &CreateHarnessSheet::create);
    connect(m_name, &QLineEdit::textChanged, this, &CreateHarnessSheet::update);
    connect(&store, &HarnessStore::repositoriesChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            update();
    });
    update();
}

void CreateHarnessSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    kit::fitHeight(this);
    async::detach(m_store.loadRepositories(m_org, m_personal ? OwnerKind::PersonalAccount : OwnerKind::Organisation), lcHarness(),
                  QStringLiteral("listing the organisation's repositories"));
}

bool CreateHarnessSheet::nameTaken() const
{
    const std::optional<QStringList> known = m_store.repositories(m_org);
    if (!known)
        return false;
    const QString wanted = (m_org + u'/' + m_name->text()).toLower();
    return std::any_of(known->cbegin(), known->cend(), [&wanted](const QString &repo) { return repo.toLower() == wanted; });
}

QString CreateHarnessSheet::takenText() const
{
    return m_taken->isHidden() ? QString() : m_taken->text();
}

QString CreateHarnessSheet::explanation() const
{
    return m_creates->text() + u' ' + m_files->text();
}

QString CreateHarnessSheet::status() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

QString CreateHarnessSheet::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void CreateHarnessSheet::update()
{
    const bool taken = nameTaken();
    m_taken->setText(m_org + QStringLiteral(" already has a repo called ") + m_name->text() + u'.');
    m_taken->setVisible(taken);
    m_creates->setText(QStringLiteral("Dovrin creates ") + m_org + u'/' + m_name->text() + QStringLiteral(" as a private repo, then commits:"));
    m_name->setEnabled(!m_creating);
    m_cancel->setEnabled(!m_creating);
    m_create->setEnabled(!m_creating && !taken && harnesscreation::isValidName(m_name->text()));
    m_progress->setVisible(m_creating);
    m_status->setVisible(m_creating);
    // The taken-name line and the error grow the sheet rather than squeeze the buttons out of it.
    if (isVisible())
        kit::fitHeight(this);
}

void CreateHarnessSheet::reject()
{
    // A creation under way runs to its end with the sheet open.
    if (!m_creating)
        QDialog::reject();
}

void CreateHarnessSheet::create()
{
    if (m_creating || nameTaken() || !harnesscreation::isValidName(m_name->text()))
        return;
    const std::optional<GitHubAPI> api = m_api ? m_api() : std::nullopt;
    if (!api)
        return;
    harnesscreation::Request request;
    request.org = m_org;
    request.name = m_name->text();
    request.personal = m_personal;
    request.otherFor = m_otherFor;
    request.repos = m_repos;
    m_creating = true;
    m_error->hide();
    m_status->setText(QStringLiteral("Creating ") + m_org + u'/' + request.name);
    update();
    QPointer<CreateHarnessSheet> self(this);
    auto making = harnesscreation::create(*api, m_store, m_configs, std::move(request), [self](const QString &said) {
        if (self)
            self->m_status->setText(said);
    }, m_wait);
    // The harness it records reaches the settings; the sheet only needs to know it ended.
    auto creating = [](QCoro::Task<HarnessConfig> made) -> QCoro::Task<> {
        co_await std::move(made);
    }(std::move(making));
    harnesseditors::runThenClose(this, std::move(creating), [this] { m_creating = false; },
                                 [this](const QString &failure) {
                                     m_error->setText(failure);
                                     m_error->show();
                                     update();
                                 },
                                 QStringLiteral("creating a harness"));
}
