#pragma once

#include "sessions/CodeSession.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QuestionField;
class QPushButton;
class SessionStore;

//! Starts a helper beside a main session: its role ("Tests" to begin with) and its first prompt,
//! filled with a request to write tests for what the main session changes. "Start" makes the
//! helper (a blank role becomes "Helper") and closes the sheet; "Cancel" makes nothing.
class HelperSheet final : public QDialog
{
    Q_OBJECT

public:
    HelperSheet(SessionStore &sessions, const CodeSession &parent, const QString &role = QStringLiteral("Tests"),
                const QString &prompt = {}, QWidget *parentWidget = nullptr);

    //! "It works in #<n>'s folder on <branch>, beside the main session, …".
    static QString footerText(const CodeSession &parent);

    QLineEdit *roleField() const { return m_role; }
    QuestionField *promptField() const { return m_prompt; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *footer() const { return m_footer; }

    //! The "Start" action.
    void start();

private:
    void refresh();

    SessionStore &m_sessions;
    CodeSession m_parent;
    QLineEdit *m_role = nullptr;
    QuestionField *m_prompt = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_footer = nullptr;
};
