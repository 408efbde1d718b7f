/*
 * Builds the tick rows for a library's prompts and skills, the instructions field and the preview,
 * and keeps them in step with a PromptChoice held by reference, which must therefore outlive the
 * widget. A user action changes the choice first, then refreshTicks() sets the boxes and the
 * preview from it, and then choiceChanged() goes out. rebuild() makes the sections anew for a
 * library, while rebuildSkills() replaces just the skill rows as the search text changes. Boxes
 * are matched by index to the prompts and skills shown, so each pair of lists has to be filled in
 * the same order.
 */
#include "sessions/views/PromptPickerSections.h"

#include "ui/CodeFont.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace promptpickers {

// A part that doesn't apply is left out with its separator. A prompt with the summary "Short",
// default for repos a and b and without skills gives "Short · Default for a, b".
QString detailLine(const HarnessPrompt &prompt)
{
    QStringList parts;
    if (prompt.summary)
        parts.append(*prompt.summary);
    if (prompt.isDefault)
        parts.append(prompt.repos.isEmpty() ? QStringLiteral("Default")
                                            : QStringLiteral("Default for ") + prompt.repos.join(QStringLiteral(", ")));
    if (!prompt.skills.isEmpty())
        parts.append(QStringLiteral("Skills: ") + prompt.skills.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" · "));
}

// The choice holds sets of paths, so ticking twice changes nothing. It doesn't record whether a
// skill came from a prompt or from the user's own tick.
void tickPrompt(PromptChoice &choice, const HarnessPrompt &prompt, const HarnessPromptLibrary &library)
{
    choice.prompts.insert(prompt.path);
    choice.skills.unite(library.skillPaths(prompt));
}

void untickPrompt(PromptChoice &choice, const HarnessPrompt &prompt, const HarnessPromptLibrary &library)
{
    // The path goes first, so that the loop below doesn't count this prompt among those still
    // ticked. With A bringing x and y, and B bringing y and z, unticking A removes x and keeps y.
    // A skill the user also ticked by hand goes too, unless another ticked prompt brings it.
    choice.prompts.remove(prompt.path);
    QSet<QString> stillBrought;
    for (const HarnessPrompt &other : library.prompts)
        if (choice.prompts.contains(other.path))
            stillBrought.unite(library.skillPaths(other));
    for (const QString &skill : library.skillPaths(prompt))
        if (!stillBrought.contains(skill))
            choice.skills.remove(skill);
}

QList<HarnessSkill> shownSkills(const HarnessPromptLibrary &library, const QString &search)
{
    QString text = search;
    // Blanks and tabs go from the ends alone; those between words stay part of the text to find,
    // so " unit test " looks for "unit test".
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    if (text.isEmpty())
        return library.skills;
    QList<HarnessSkill> shown;
    for (const HarnessSkill &skill : library.skills)
        if (skill.name.contains(text, Qt::CaseInsensitive) || skill.summary.value_or(QString()).contains(text, Qt::CaseInsensitive))
            shown.append(skill);
    return shown;
}

QString preview(const HarnessPromptLibrary &library, const PromptChoice &choice, const QHash<QString, QString> &values)
{
    return library.composePrompt(choice, values).value_or(QStringLiteral("Nothing more."));
}

} // namespace promptpickers

namespace {

// A tick with its title and detail beside it: the texts are the tick's label, so a click on them
// turns it as a click on the box does.
class ToggleRow final : public QWidget
{
public:
    ToggleRow(QCheckBox *box, QWidget *parent)
        : QWidget(parent)
        , m_box(box)
    {
    }

protected:
    // A widget that ignores the press passes it to its parent and gets no release, so the press
    // has to be accepted for the click below to work.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row cancels, as it does on a button. click() is used rather than
        // setChecked() because the handlers listen to clicked(), which setChecked() doesn't emit.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_box->isEnabled())
            m_box->click();
        event->accept();
    }

private:
    QCheckBox *m_box;
};

// Puts the box and its texts into one clickable row. A detailLines of 0 sets no height limit; 2
// with a line spacing of 16 gives at most 2 * 16 + 2 = 34 pixels.
QWidget *titledRow(QCheckBox *box, const QString &title, const QString &detail, int detailLines, QWidget *parent)
{
    auto *row = new ToggleRow(box, parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // The layout makes the box a child of the row, so deleting the row deletes the box with it.
    line->addWidget(box, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel *heading = kit::label(title, TextStyle::Body, ThemeColor::TextPrimary, row);
    heading->setObjectName(QStringLiteral("rowTitle"));
    text->addWidget(heading);
    if (!detail.isEmpty()) {
        QLabel *under = kit::label(detail, TextStyle::Caption, ThemeColor::TextSecondary, row)->wrapping();
        under->setObjectName(QStringLiteral("rowDetail"));
        if (detailLines > 0)
            under->setMaximumHeight(under->fontMetrics().lineSpacing() * detailLines + 2);
        text->addWidget(under);
    }
    line->addLayout(text, 1);
    return row;
}

} // namespace

PromptPickerSections::PromptPickerSections(HarnessPromptLibrary library, PromptUse use, QHash<QString, QString> values,
                                           PromptChoice &choice, QWidget *parent)
    : QWidget(parent)
    , m_library(std::move(library))
    , m_use(use)
    , m_values(std::move(values))
    , m_choice(choice)
{
    setObjectName(QStringLiteral("promptPickers"));
    m_sections = new QVBoxLayout(this);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(theme::spacing::standard);
    rebuild();
}

void PromptPickerSections::setLibrary(HarnessPromptLibrary library)
{
    // An equal library keeps the widgets, and with them the focus and cursor in the instructions;
    // a different one replaces them.
    if (library == m_library) {
        showChoice();
        return;
    }
    m_library = std::move(library);
    rebuild();
}

void PromptPickerSections::rebuild()
{
    // Read before the old field is dropped below, so that the search carries over to the new one.
    QString search = m_search ? m_search->text() : QString();
    // takeAt() hands over the layout item but not its widget, so both are disposed of.
    // deleteLater() waits for the event loop, and hide() takes the old section off the screen
    // until then.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The boxes go with their sections, so the lists are emptied before refreshTicks() can reach
    // them.
    m_promptBoxes.clear();
    m_skillBoxes.clear();
    m_promptsBox = nullptr;
    m_skillsBox = nullptr;
    m_search = nullptr;

    m_shownPrompts = m_library.promptsForUse(m_use);
    if (!m_shownPrompts.isEmpty()) {
        auto *box = new QGroupBox(QStringLiteral("Prompts"), this);
        box->setObjectName(QStringLiteral("promptsSection"));
        auto *rows = new QVBoxLayout(box);
        for (const HarnessPrompt &prompt : std::as_const(m_shownPrompts)) {
            auto *tick = new QCheckBox(box);
            tick->setObjectName(prompt.path);
            // clicked() comes from a user's click or click(), not from the setChecked() calls in
            // refreshTicks(), so a refresh can't feed back into the choice. The prompt is captured
            // by value because m_shownPrompts is replaced on a rebuild.
            connect(tick, &QCheckBox::clicked, this, [this, prompt](bool on) {
                if (on)
                    promptpickers::tickPrompt(m_choice, prompt, m_library);
                else
                    promptpickers::untickPrompt(m_choice, prompt, m_library);
                // Ticking a prompt also changes its skills, whose boxes below have to follow.
                refreshTicks();
                Q_EMIT choiceChanged();
            });
            rows->addWidget(titledRow(tick, prompt.title, promptpickers::detailLine(prompt), 0, box));
            m_promptBoxes.append(tick);
        }
        rows->addWidget(settingsform::note(QStringLiteral(
            "The team's prompts, from the harness's prompts folder, edited in the org's Settings under Harness. Defaults "
            "are ticked; a default for this repo takes the place of the general ones.")));
        m_sections->addWidget(box);
        m_promptsBox = box;
    }

    if (!m_library.skills.isEmpty()) {
        auto *box = new QGroupBox(QStringLiteral("Skills"), this);
        box->setObjectName(QStringLiteral("skillsSection"));
        auto *column = new QVBoxLayout(box);
        if (m_library.skills.size() >= promptpickers::searchFromSkills) {
            m_search = new QLineEdit(box);
            m_search->setObjectName(QStringLiteral("skillSearch"));
            m_search->setPlaceholderText(QStringLiteral("Search skills"));
            // Set before the connection, because rebuildSkills() needs the new m_skillRows, which
            // is made further down.
            m_search->setText(search);
            connect(m_search, &QLineEdit::textChanged, this, &PromptPickerSections::rebuildSkills);
            column->addWidget(m_search);
        }
        m_skillRows = new QVBoxLayout;
        column->addLayout(m_skillRows);
        m_sections->addWidget(box);
        m_skillsBox = box;
        rebuildSkills();
    }

    auto *box = new QGroupBox(QStringLiteral("Instructions"), this);
    box->setObjectName(QStringLiteral("instructionsSection"));
    auto *column = new QVBoxLayout(box);
    m_note = new QPlainTextEdit(box);
    m_note->setObjectName(QStringLiteral("instructions"));
    m_note->setPlaceholderText(QStringLiteral("Anything else, for this one"));
    m_note->setPlainText(m_choice.note);
    // Fits the field to its laid-out lines, wrapped ones included, between 2 and 6. An empty note
    // counts 1 line and gets the height of 2; three paragraphs of which one wraps once count 4.
    const auto fit = [this] {
        int lines = 0;
        for (QTextBlock block = m_note->document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = std::clamp(lines, 2, 6);
        m_note->setFixedHeight(lines * m_note->fontMetrics().lineSpacing() + int(m_note->document()->documentMargin() * 2)
                               + m_note->frameWidth() * 2);
    };
    fit();
    connect(m_note, &QPlainTextEdit::textChanged, this, [this, fit] {
        fit();
        // showChoice() also sets the text, and then the choice already holds it: the height is
        // fitted, but no change is reported.
        if (m_note->toPlainText() == m_choice.note)
            return;
        m_choice.note = m_note->toPlainText();
        refreshTicks();
        Q_EMIT choiceChanged();
    });
    column->addWidget(m_note);
    m_disclosure = new QToolButton(box);
    m_disclosure->setObjectName(QStringLiteral("previewDisclosure"));
    m_disclosure->setText(QStringLiteral("What Claude is told besides Dovrin's prompt"));
    m_disclosure->setCheckable(true);
    m_disclosure->setChecked(false);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    column->addWidget(m_disclosure);
    m_preview = kit::label(QString(), TextStyle::Monospaced, ThemeColor::TextSecondary, box)->wrapping()->selectable();
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFont(theme::codeFont(TextStyle::Callout));
    m_preview->hide();
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_preview->setVisible(open);
        // A hidden child leaves its box's size kept in the layouts above until the box says so.
        m_preview->parentWidget()->updateGeometry();
        Q_EMIT previewToggled(open);
    });
    column->addWidget(m_preview);
    m_sections->addWidget(box);
    refreshTicks();
}

// Leaves the search field itself in place, so typing goes on undisturbed. Skills the search hides
// stay in the choice and show ticked again once they match.
void PromptPickerSections::rebuildSkills()
{
    if (!m_skillRows)
        return;
    while (QLayoutItem *item = m_skillRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_skillBoxes.clear();
    m_shownSkills = promptpickers::shownSkills(m_library, m_search ? m_search->text() : QString());
    for (const HarnessSkill &skill : std::as_const(m_shownSkills)) {
        auto *tick = new QCheckBox(m_skillsBox);
        tick->setObjectName(skill.path);
        // Changes this one skill; a ticked prompt that brings it stays ticked.
        connect(tick, &QCheckBox::clicked, this, [this, path = skill.path](bool on) {
            if (on)
                m_choice.skills.insert(path);
            else
                m_choice.skills.remove(path);
            refreshTicks();
            Q_EMIT choiceChanged();
        });
        QWidget *row = titledRow(tick, skill.name, skill.summary.value_or(QString()), 2, m_skillsBox);
        row->setToolTip(skill.path);
        m_skillRows->addWidget(row);
        m_skillBoxes.append(tick);
    }
    refreshTicks();
}

void PromptPickerSections::showChoice()
{
    // Compared first, since setPlainText() resets the cursor and the undo history even for equal
    // text.
    if (m_note && m_note->toPlainText() != m_choice.note)
        m_note->setPlainText(m_choice.note);
    refreshTicks();
}

void PromptPickerSections::setValues(QHash<QString, QString> values)
{
    if (values == m_values)
        return;
    m_values = std::move(values);
    refreshTicks();
}

// The one place where the choice flows back into the widgets; it reads the choice and doesn't
// change it.
void PromptPickerSections::refreshTicks()
{
    for (qsizetype i = 0; i < m_promptBoxes.size() && i < m_shownPrompts.size(); ++i)
        m_promptBoxes.at(i)->setChecked(m_choice.prompts.contains(m_shownPrompts.at(i).path));
    // Bounded by both lists: after a library without skills, the boxes are gone while
    // m_shownSkills still holds the earlier ones.
    for (qsizetype i = 0; i < m_skillBoxes.size() && i < m_shownSkills.size(); ++i)
        m_skillBoxes.at(i)->setChecked(m_choice.skills.contains(m_shownSkills.at(i).path));
    // Still null when the first rebuild() fills the skill rows, which come before the preview.
    if (m_preview)
        m_preview->setText(promptpickers::preview(m_library, m_choice, m_values));
}
