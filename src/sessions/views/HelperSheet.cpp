/*
 * Collects a role and a first prompt for a helper and passes both to sessionagents::startHelper()
 * under the parent session's id. The constructor fills the fields and wires the signals; an edit
 * of the prompt runs refresh(), which sets whether Start is enabled. start() reads that enabled
 * state as its own gate, so Return in the prompt and a click on the button obey one rule. The
 * parent session is kept as a copy, while the store is kept by reference and has to outlive the
 * sheet.
 */
#include "sessions/views/HelperSheet.h"

#include "claude/QuestionField.h"
#include "sessions/SessionAgents.h"
#include "ui/Kit.h"

#include <QAbstractTextDocumentLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Static, so the wording can be had without a sheet. Issue 12 on branch "login" gives "It works in
// #12's folder on login, beside the main session, …".
QString HelperSheet::footerText(const CodeSession &parent)
{
    return QStringLiteral("It works in #") + QString::number(parent.issue.number) + QStringLiteral("'s folder on ")
           + parent.branch
           + QStringLiteral(", beside the main session, with the same brief. Tell it which repo and files are its, so they "
                            "don't both edit the same ones.");
}

HelperSheet::HelperSheet(SessionStore &sessions, const CodeSession &parent, const QString &role, const QString &prompt,
                         QWidget *parentWidget)
    : QDialog(parentWidget)
    , m_sessions(sessions)
    , m_parent(parent)
{
    setWindowTitle(QStringLiteral("Add Helper"));
    // With the width fixed, the adjustSize() calls below change the height alone.
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_role = new QLineEdit(role, this);
    m_role->setPlaceholderText(QStringLiteral("Tests"));
    m_role->setToolTip(QStringLiteral("What the helper is for; its tab reads this before the issue's title"));
    form->addRow(QStringLiteral("For"), m_role);
    // Four lines high to begin with, growing with its text to ten; Return starts, Shift+Return
    // starts a new line.
    m_prompt = new QuestionField(this);
    m_prompt->setMinimumLines(4);
    m_prompt->setMaximumLines(10);
    m_prompt->setToolTip(QStringLiteral("What the helper is asked first (Return starts it, Shift+Return starts a new line)"));
    // This path does not pass through the Start button, so a disabled button would not stop it;
    // start() checks for itself.
    connect(m_prompt, &QuestionField::returnPressed, this, &HelperSheet::start);
    // Shown with the default unless a prompt was given.
    m_prompt->setPlainText(prompt.isEmpty() ? sessionagents::defaultHelperPrompt(parent) : prompt);
    form->addRow(QStringLiteral("First prompt"), m_prompt);
    column->addLayout(form);
    m_footer = kit::label(footerText(parent), TextStyle::Caption, ThemeColor::TextSecondary, this);
    m_footer->setWordWrap(true);
    column->addWidget(m_footer);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Close without starting a helper (Esc)"));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    // As the dialog's default button it also answers Return pressed in the role field.
    m_start->setDefault(true);
    m_start->setToolTip(QStringLiteral("Start the helper beside the main session (Return)"));
    connect(m_start, &QPushButton::clicked, this, &HelperSheet::start);
    buttons->addWidget(m_start);
    column->addLayout(buttons);

    connect(m_prompt, &QPlainTextEdit::textChanged, this, &HelperSheet::refresh);
    // The sheet grows with its prompt: a taller field would otherwise run over the footer. The
    // field sets its own height first, in the same change.
    connect(m_prompt->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        // The zero timer runs once control is back in the event loop, when the layout can report
        // the new height. A sheet destroyed before then drops the call, since it is the timer's
        // context.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                adjustSize();
        });
    });
    // The prompt was filled before textChanged was connected, so the button's first state has to
    // be set here.
    refresh();
}

void HelperSheet::refresh()
{
    // Spaces and line breaks alone count as no prompt: "  \n" trims to nothing and leaves Start
    // disabled.
    m_start->setEnabled(!m_prompt->toPlainText().trimmed().isEmpty());
}

void HelperSheet::start()
{
    if (!m_start->isEnabled())
        return;
    const QString role = m_role->text().isEmpty() ? QStringLiteral("Helper") : m_role->text();
    // The prompt goes on as typed; trimming is used just for the emptiness test in refresh().
    sessionagents::startHelper(m_sessions, m_parent.id, role, m_prompt->toPlainText(), false);
    accept();
}
