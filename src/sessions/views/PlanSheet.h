#pragma once

#include "sessions/CodeSession.h"
#include "sessions/SessionShell.h"

#include <QCoro/QCoroTask>

#include <QDialog>

#include <functional>
#include <optional>

class MarkdownText;
class QLabel;
class QPushButton;
class QStackedLayout;

//! One plan file of a session, read afresh where the session runs (this computer, or its server
//! through ssh) each time the sheet opens and shown as Markdown. It only reads.
class PlanSheet final : public QDialog
{
    Q_OBJECT

public:
    //! How the file is read; tests answer it.
    using Reader = std::function<QCoro::Task<sessionshell::ShellResult>(QString script, sessionshell::Runner runner)>;

    PlanSheet(const CodeSession &session, const QString &path, QWidget *parent = nullptr, Reader reader = {});

    //! "cat " and the path between single quotes, each single quote in it written '\''.
    static QString readScript(const QString &path);

    const std::optional<QString> &text() const { return m_text; }
    const std::optional<QString> &error() const { return m_error; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *errorLabel() const { return m_errorLabel; }
    MarkdownText *markdown() const { return m_markdown; }
    QPushButton *doneButton() const { return m_done; }
    bool isReading() const { return !m_text && !m_error; }

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> load();
    void show(int page);

    CodeSession m_session;
    QString m_path;
    Reader m_reader;
    std::optional<QString> m_text;
    std::optional<QString> m_error;
    QLabel *m_title = nullptr;
    QPushButton *m_done = nullptr;
    QStackedLayout *m_pages = nullptr;
    MarkdownText *m_markdown = nullptr;
    QLabel *m_errorLabel = nullptr;
};
