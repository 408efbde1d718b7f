#pragma once

#include "sessions/CodeEditor.h"
#include "sessions/PromptSnippet.h"

#include <QWidget>

class Preferences;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace promptsettings {
//! The caption under the editor picker: how a session on a server opens its files.
QString editorCaption(CodeEditor editor);
} // namespace promptsettings

//! The settings of the saved prompts and of the code editor a session's files open in: every edit
//! of a prompt is stored at once (no save button); the editor is a stored preference.
class SessionPromptSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    SessionPromptSettingsSection(Preferences &preferences, QList<PromptSnippet> snippets, QWidget *parent = nullptr);

    const QList<PromptSnippet> &snippets() const { return m_snippets; }
    QComboBox *editorPicker() const { return m_editor; }
    QLabel *editorCaption() const { return m_caption; }
    //! The entry rows, in list order.
    QList<QWidget *> entries() const { return m_entries; }
    void addPrompt();
    void restoreDefaults();
    void remove(const QUuid &id);

private:
    void rebuildEntries();
    void changed();

    Preferences &m_preferences;
    QList<PromptSnippet> m_snippets;
    QComboBox *m_editor = nullptr;
    QLabel *m_caption = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_entries;
};
