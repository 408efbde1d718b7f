#pragma once

#include "harness/HarnessPromptLibrary.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace promptpickers {

//! The line under a prompt's title: its summary, "Default for a, b" (or "Default"), and
//! "Skills: x, y", joined with " · "; empty when none applies.
QString detailLine(const HarnessPrompt &prompt);
//! Ticks a prompt: its path and all of its skills go into the choice.
void tickPrompt(PromptChoice &choice, const HarnessPrompt &prompt, const HarnessPromptLibrary &library);
//! Unticks a prompt: its path leaves the choice, and so does each of its skills that no prompt
//! still ticked brings.
void untickPrompt(PromptChoice &choice, const HarnessPrompt &prompt, const HarnessPromptLibrary &library);
//! The skills the search shows: all without search text (blanks and tabs aside), else those whose
//! name or summary holds it, letter case aside.
QList<HarnessSkill> shownSkills(const HarnessPromptLibrary &library, const QString &search);
//! What Claude is told besides Dovrin's prompt, or "Nothing more.".
QString preview(const HarnessPromptLibrary &library, const PromptChoice &choice, const QHash<QString, QString> &values);
//! From this many skills on, a search field comes first.
inline constexpr qsizetype searchFromSkills = 9;

} // namespace promptpickers

//! The sections in which a team's prompts and skills for one use are ticked and the user's own
//! instructions typed, with a preview of the text Claude is given. It owns nothing but the skill
//! search: every tick and keystroke changes the choice its opener holds.
class PromptPickerSections final : public QWidget
{
    Q_OBJECT

public:
    PromptPickerSections(HarnessPromptLibrary library, PromptUse use, QHash<QString, QString> values, PromptChoice &choice,
                         QWidget *parent = nullptr);

    //! Shows another library (another harness, or its index arrived) with the choice as it is now.
    void setLibrary(HarnessPromptLibrary library);
    //! Shows the choice again after the opener replaced it.
    void showChoice();
    //! Fills the preview's placeholders with other values (a topic as it is typed).
    void setValues(QHash<QString, QString> values);

    QWidget *promptsSection() const { return m_promptsBox; }
    QWidget *skillsSection() const { return m_skillsBox; }
    QLineEdit *skillSearch() const { return m_search; }
    QPlainTextEdit *instructions() const { return m_note; }
    QLabel *previewText() const { return m_preview; }
    //! The prompt rows' and the shown skill rows' checkboxes, in order.
    QList<QCheckBox *> promptBoxes() const { return m_promptBoxes; }
    QList<QCheckBox *> skillBoxes() const { return m_skillBoxes; }

Q_SIGNALS:
    void choiceChanged();
    //! The preview of what Claude is told was opened or closed: a sheet fitted to its content
    //! grows or shrinks with it.
    void previewToggled(bool open);

private:
    void rebuild();
    void rebuildSkills();
    void refreshTicks();

    HarnessPromptLibrary m_library;
    PromptUse m_use;
    QHash<QString, QString> m_values;
    PromptChoice &m_choice;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_promptsBox = nullptr;
    QWidget *m_skillsBox = nullptr;
    QVBoxLayout *m_skillRows = nullptr;
    QLineEdit *m_search = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QToolButton *m_disclosure = nullptr;
    QLabel *m_preview = nullptr;
    QList<QCheckBox *> m_promptBoxes;
    QList<QCheckBox *> m_skillBoxes;
    QList<HarnessPrompt> m_shownPrompts;
    QList<HarnessSkill> m_shownSkills;
};
