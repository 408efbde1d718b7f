#pragma once

#include "shell/Id.h"

#include <QString>
#include <QWidget>

class Shell;
class Preferences;
class QLineEdit;

//! The settings-window section of where `claude` runs: the connect command of a server and the
//! model to ask for.
class ClaudeSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit ClaudeSettingsSection(Preferences &preferences, QWidget *parent = nullptr);

    QLineEdit *connectField() const { return m_connect; }
    QLineEdit *modelField() const { return m_model; }

private:
    QLineEdit *m_connect = nullptr;
    QLineEdit *m_model = nullptr;
};

namespace claudeviews {

//! The "Ask" page of the sidebar.
inline const PageId askPage{QStringLiteral("Ask")};

//! Makes the Claude runner and the conversations for the program's life, and registers the "Ask"
//! page and the settings section. Workspaces left are removed when the program quits.
void registerFeature(Shell &context);

} // namespace claudeviews
