/*
 * Builds the sheet that creates or edits one prompt document and turns its fields into a commit.
 * Every path goes through one value, PromptForm: form() reads it from the widgets, setForm()
 * writes it back, and the harnessprompteditor functions work on it without touching the widgets.
 * Edits run update(), which refreshes the file name hint, the repo row and the toolbar; commit()
 * reads the form afresh and hands path and text to the base class's write(). An unset m_prompt
 * means a new prompt throughout, and that choice is fixed at construction.
 */
#include "harness/HarnessEditors.h"

#include "harness/HarnessEditorParts.h"
#include "claude/ClaudeRunner.h"
#include "harness/HarnessStore.h"
#include "ui/ClampedText.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace harnesseditorparts;

// The prompt editor.

HarnessPromptEditor::HarnessPromptEditor(HarnessStore &store, claude::ClaudeRunner *runner, QString org, HarnessConfig setup,
                                         HarnessPromptLibrary library, std::optional<HarnessPrompt> prompt,
                                         QString authoringPrompt, QWidget *parent)
    : HarnessEditorSheet(store, std::move(org), std::move(setup), prompt.has_value(), parent)
    , m_library(std::move(library))
    , m_prompt(std::move(prompt))
{
    // The base class is initialised before m_prompt, so prompt.has_value() is read while `prompt`
    // still holds its value. From here on use m_org, m_setup, m_library and m_prompt, since the
    // parameters behind them have been moved from.
    setObjectName(QStringLiteral("harnessPromptEditor"));
    setWindowTitle(m_prompt ? QStringLiteral("Edit Prompt") : QStringLiteral("New Prompt"));
    setMinimumHeight(520);
    // As large as asked where the screen holds it; a shorter screen takes its height, and the body scrolls.
    screenfit::fitWindow(this, QSize(600, 700));
    setMaximumHeight(820);
    auto *form = new QVBoxLayout;
    // Both callbacks work on fields that are only created further down, so neither may run before
    // the constructor has got past them.
    m_draft = new DraftWithClaudeSection(store, runner, HarnessKind::prompts, m_org, m_setup, std::move(authoringPrompt),
                                         [this] {
                                             // `this->` is needed because the local layout called
                                             // form hides the method of that name. The draft is
                                             // read at each call, so it holds what is typed at
                                             // that moment.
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
    // An existing prompt keeps its path, so the name field is hidden rather than left out: form()
    // and setForm() use m_fileName without a null check. m_savedAs is created only for a new
    // prompt, and its users do check.
    if (m_prompt) {
        m_fileName->hide();
        grid->addRow(QStringLiteral("File"), kit::label(m_prompt->path, TextStyle::Body, ThemeColor::TextPrimary, fields)->selectable());
    } else {
        grid->addRow(QStringLiteral("File name"), m_fileName);
        m_savedAs = caption(QString(), fields);
        grid->addRow(QString(), m_savedAs);
    }
    m_summary = growingField(QStringLiteral("What it's for, in a line"), 3, fields);
    // One line until more is typed, then up to three.
    growWithText(m_summary, 1, 3);
    grid->addRow(QStringLiteral("Summary"), m_summary);
    addGrid(fields, grid);
    form->addWidget(fields);

    QGroupBox *offered = section(QStringLiteral("Offered"), this);
    // Boxes are appended in the order of promptuse::all and later looked up by the enum's number,
    // so that array must list the uses in enum order, starting at zero without gaps. All start
    // ticked, which offers a new prompt everywhere.
    for (const PromptUse use : promptuse::all) {
        auto *box = new QCheckBox(harnessprompteditor::useLabel(use), offered);
        box->setChecked(true);
        offered->layout()->addWidget(box);
        m_useBoxes.append(box);
    }
    m_default = new QCheckBox(QStringLiteral("Ticked by default"), offered);
    offered->layout()->addWidget(m_default);
    // Label and field share one widget so that update() can hide them together while the prompt is
    // no default. Hidden text is kept, and form() still returns it.
    m_reposRow = new QWidget(offered);
    auto *reposLine = new QHBoxLayout(m_reposRow);
    reposLine->setContentsMargins(0, 0, 0, 0);
    auto *reposLabel = new QLabel(QStringLiteral("Only for repos"), m_reposRow);
    m_repos = new QLineEdit(m_reposRow);
    m_repos->setPlaceholderText(QStringLiteral("Any repo, or api, web"));
    m_repos->setAccessibleName(QStringLiteral("Only for repos"));
    reposLabel->setBuddy(m_repos);
    reposLine->addWidget(reposLabel);
    reposLine->addWidget(m_repos, 1);
    offered->layout()->addWidget(m_reposRow);
    offered->layout()->addWidget(caption(
        QStringLiteral("A default is ticked when a session starts. One for named repos (by the issue's repo, its PRs' or the PR "
                       "reviewed) takes the place of the general defaults there. Planning has no repo, so only general defaults apply."),
        offered));
    form->addWidget(offered);

    // Without skills in the library the section is left out and m_skillBoxes stays empty;
    // setForm() then keeps all of the prompt's skills in m_unlistedSkills.
    if (!m_library.skills.isEmpty()) {
        QGroupBox *skills = section(QStringLiteral("Skills it brings"), this);
        for (const HarnessSkill &skill : m_library.skills) {
            // The name with its summary close under it, the pair apart from the next skill.
            auto *entry = new QWidget(skills);
            auto *stack = new QVBoxLayout(entry);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(2);
            auto *box = new QCheckBox(kit::buttonText(skill.name), entry);
            // form() and setForm() identify a box by this property and not by its label, which has
            // been through kit::buttonText and may differ from the name.
            box->setProperty("skill", skill.name);
            stack->addWidget(box);
            if (skill.summary) {
                // Two lines at most, so a skill with a long summary doesn't push the prompt away;
                // the whole summary shows on hover when cut.
                auto *said = new ClampedText(*skill.summary, 2, entry);
                kit::setTextStyle(said, TextStyle::Caption, ThemeColor::TextSecondary);
                said->setObjectName(QStringLiteral("skillSummary"));
                said->setContentsMargins(24, 0, 0, 0);
                stack->addWidget(said);
            }
            skills->layout()->addWidget(entry);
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

    // Loading comes before the connections below, so filling the fields does not run update() once
    // for each of them; the call at the end covers them all.
    if (m_prompt)
        setForm(harnessprompteditor::load(*m_prompt));
    // A field added to form() needs a connection here too, or editing it leaves the toolbar and
    // the path shown as they were.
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
    // value() yields null for a number outside the list instead of asserting.
    return m_useBoxes.value(qsizetype(use));
}

PromptForm HarnessPromptEditor::form() const
{
    PromptForm f;
    f.title = m_title->text();
    f.fileName = m_fileName->text();
    f.summary = m_summary->toPlainText();
    // Cleared first so that only ticked boxes count, whatever a fresh PromptForm holds.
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
    // Starts with all skills and loses each one that has a box, which leaves those the library
    // lacks. With skills {lint, old} and a box for lint only, lint is ticked, {old} remains, and
    // form() returns both again. Without this, saving would drop "old" from the document.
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
    // Worked out from the fields at each call, with nothing cached; a null first argument stands
    // for a new prompt.
    return harnessprompteditor::filePath(m_prompt ? &*m_prompt : nullptr, form());
}

QString HarnessPromptEditor::savedAsText() const
{
    return m_savedAs ? m_savedAs->text() : QString();
}

void HarnessPromptEditor::applyDraft(const AuthoringReply &reply)
{
    // Starts from the current form, so whatever the reply leaves alone keeps the user's input.
    // Setting the fields fires their change signals, which brings the toolbar up to date.
    PromptForm f = form();
    harnessprompteditor::apply(f, reply, m_library);
    setForm(f);
}

void HarnessPromptEditor::update()
{
    // m_text is the last field built of those form() reads, so once it is set the others exist as
    // well.
    if (!m_text)
        return;
    const PromptForm f = form();
    const QString path = filePath();
    m_fileName->setPlaceholderText(fileSlug(f.title));
    if (m_savedAs)
        m_savedAs->setText(QStringLiteral("Saved as ") + path + u'.');
    m_reposRow->setVisible(f.isDefault);
    m_repos->setVisible(f.isDefault);
    updateToolbar(harnessprompteditor::canCommit(f), path);
}

void HarnessPromptEditor::commit()
{
    const PromptForm f = form();
    // Checked here as well as through the toolbar, so a second call during a running save, or one
    // with an incomplete form, writes nothing.
    if (saving() || !harnessprompteditor::canCommit(f))
        return;
    const QString path = filePath();
    const HarnessPrompt built = harnessprompteditor::editedPrompt(f, m_prompt ? &*m_prompt : nullptr, m_library);
    // The last argument carries the path for a new prompt only; an edit passes none, as does a
    // removal.
    write(harnessprompteditor::commitMessage(!m_prompt, built.title), {{path, built.documentText()}},
          m_prompt ? std::nullopt : std::optional(path));
}

void HarnessPromptEditor::remove()
{
    if (!m_prompt || saving())
        return;
    // A path paired with no text stands for the file's removal, where commit() pairs it with the
    // new text.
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
