/*
 * Builds the sheet for creating or editing one skill and turns its fields into a commit. The
 * widgets hold the working state; form() and setForm() carry it to and from a SkillForm, which the
 * harnessskill functions load, check and turn into document text. Edits to the fields run
 * update(), which works out the target path again and tells the toolbar whether a commit is
 * possible. commit() and remove() hand a map of paths to write(), where a text stores the file and
 * an empty optional removes it. Whether m_document is set decides between editing and creating
 * throughout.
 */
#include "harness/HarnessEditors.h"

#include "harness/HarnessEditorParts.h"
#include "claude/ClaudeRunner.h"
#include "harness/HarnessStore.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace harnesseditorparts;

// The skill editor.

HarnessSkillEditor::HarnessSkillEditor(HarnessStore &store, claude::ClaudeRunner *runner, QString org, HarnessConfig setup,
                                       std::optional<HarnessDocument> document, QString authoringPrompt, QWidget *parent)
    : HarnessEditorSheet(store, std::move(org), std::move(setup), document.has_value(), parent)
    , m_document(std::move(document))
{
    setObjectName(QStringLiteral("harnessSkillEditor"));
    setWindowTitle(m_document ? QStringLiteral("Edit Skill") : QStringLiteral("New Skill"));
    setMinimumHeight(560);
    // As large as asked where the screen holds it; a shorter screen takes its height, and the body scrolls.
    screenfit::fitWindow(this, QSize(640, 720));
    setMaximumHeight(860);
    auto *form = new QVBoxLayout;
    // org and setup were moved into the base class, so the members are used from here on. The
    // first callback reads the fields when it is called, not now; it needs this->form() because
    // the local layout is also called form.
    m_draft = new DraftWithClaudeSection(store, runner, HarnessKind::skills, m_org, m_setup, std::move(authoringPrompt),
                                         [this] { return harnessskill::currentDraft(this->form(), m_document ? &*m_document : nullptr); },
                                         [this](const AuthoringReply &reply) { applyDraft(reply); }, this);
    form->addWidget(m_draft);

    QGroupBox *fields = section(QString(), this);
    auto *grid = new QFormLayout;
    m_name = new QLineEdit(fields);
    // An existing skill shows its path as fixed text. A new one gets the m_savedAs caption
    // instead, and update() and savedAsText() test that pointer because editing never creates it.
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
    growWithText(m_summary, 1, 4);
    grid->addRow(QStringLiteral("Description"), m_summary);
    m_repos = new QLineEdit(fields);
    m_repos->setPlaceholderText(QStringLiteral("All, or api, web"));
    grid->addRow(QStringLiteral("Repos"), m_repos);
    addGrid(fields, grid);
    fields->layout()->addWidget(caption(QStringLiteral("The description is how an agent decides to use it, so say when it applies."), fields));
    form->addWidget(fields);

    QGroupBox *instructions = section(QStringLiteral("Instructions"), this);
    m_text = codeEditor(260, instructions);
    // Starting text for a new skill; for an existing one setForm() replaces it below when load()
    // yields a form.
    m_text->setPlainText(SkillForm::templateText());
    instructions->layout()->addWidget(m_text);
    form->addWidget(instructions, 1);
    finish(form);

    if (m_document) {
        if (const std::optional<SkillForm> loaded = harnessskill::load(*m_document))
            setForm(*loaded);
    }
    // Connected after the fields are filled, so loading a document does not set off update(); the
    // call at the end sets the first state.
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

// Once the fields are connected, a setter that changes its field runs update() on a half-filled
// form. That does no harm, as the last change runs it again with all four values in place.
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

// Starts from what the fields hold now, so whatever apply() leaves alone in the form survives the
// draft.
void HarnessSkillEditor::applyDraft(const AuthoringReply &reply)
{
    SkillForm f = form();
    harnessskill::apply(f, reply);
    setForm(f);
}

// m_text is the last field the constructor makes, so while it is null form() would read widgets
// that do not exist yet.
void HarnessSkillEditor::update()
{
    if (!m_text)
        return;
    const QString path = filePath();
    if (m_savedAs)
        m_savedAs->setText(QStringLiteral("Saved as ") + path + QStringLiteral(". Lowercase, with hyphens."));
    updateToolbar(harnessskill::canCommit(form()), path);
}

// Checks saving() and canCommit() itself instead of relying on the toolbar state. A new skill also
// passes its path as the last argument of write(), while an edit passes none there.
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
    // The path comes from the loaded document and not from the name field, so a name changed in
    // the sheet cannot point the removal at another file.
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
