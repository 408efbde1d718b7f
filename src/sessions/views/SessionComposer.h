#pragma once

#include "sessions/PromptSnippet.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class NotSentNote;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace composer {

//! How full Claude's context is, as the gauge shows it.
enum class GaugeTone
{
    secondary,
    orange,
    red
};

//! Tokens over the limit; 0 without a token count.
double contextFraction(std::optional<qint64> tokens, qint64 limit);
//! Red above 0.85, orange above 0.7, else secondary (secondary too without a token count).
GaugeTone gaugeTone(std::optional<qint64> tokens, qint64 limit);
//! The fraction as a whole percentage, halves away from zero: "70%", "105%".
QString percentText(double fraction);
//! "140000 of 200000 tokens".
QString tokenLine(std::optional<qint64> tokens, qint64 limit);
//! "Last test or build claude ran, 5 minutes ago:\n<command>".
QString lastCheckTooltip(const SessionTranscript::Check &check, const QDateTime &now);
QColor toneColor(GaugeTone tone);

} // namespace composer

//! The bar under a session's terminal: a field whose text goes to Claude as a prompt, a menu of
//! saved and team prompts, Stop, the last test or build, the context gauge with Compact Now, and
//! the side-panel toggle. Everything it sends goes through the session's terminal; it keeps only
//! the text being typed and the saved prompts it loaded.
class SessionComposer final : public QWidget
{
    Q_OBJECT

public:
    //! Whether the host's side panel shows, and how to show or hide it; unset: no toggle.
    struct PanelBinding
    {
        std::function<bool()> shown;
        std::function<void(bool)> setShown;
    };

    SessionComposer(const SessionsEnvironment &environment, const CodeSession &session,
                    std::optional<PanelBinding> panel = std::nullopt, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    //! What the empty field says, uncut.
    static QString placeholder();
    QPushButton *sendButton() const { return m_send; }
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *promptsButton() const { return m_prompts; }
    QToolButton *checkChip() const { return m_check; }
    QToolButton *gauge() const { return m_gauge; }
    QToolButton *panelButton() const { return m_panel; }
    //! The saved-prompt menu as it is built now.
    QMenu *promptsMenu() const { return m_promptsMenu; }
    QMenu *gaugeMenu() const { return m_gaugeMenu; }
    //! Sends the field's text, trimmed; it is cleared only when Claude took it.
    void send();
    //! The line that says a send was refused because Claude does not run in the session.
    QLabel *notSentNote() const;
    //! Works out every enabled state, the chip, the gauge and the toggle from the store again.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Types `text` into Claude; a refusal is said under the bar.
    bool sendPrompt(const QString &text);
    void rebuildPromptsMenu();
    void fitField();
    //! Cuts the placeholder to one line of the field's width.
    void fitPlaceholder();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    std::optional<PanelBinding> m_panelBinding;
    QList<PromptSnippet> m_snippets;
    QToolButton *m_prompts = nullptr;
    QMenu *m_promptsMenu = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QPushButton *m_send = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_check = nullptr;
    QToolButton *m_gauge = nullptr;
    QMenu *m_gaugeMenu = nullptr;
    QAction *m_tokenLine = nullptr;
    QAction *m_compact = nullptr;
    QToolButton *m_panel = nullptr;
    QList<QAction *> m_shortcuts;
    NotSentNote *m_notSent = nullptr;
};
