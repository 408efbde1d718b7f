#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class HarnessStore;
class OrgConfigStore;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ClampedText;
class SegmentedPicker;
class MarkdownText;
class Spinner;
namespace claude {
class ClaudeRunner;
}

//! A sheet of generated Markdown notes: a rendered preview and the raw text to edit, copied, rewritten
//! by Claude or committed to the organisation's primary harness as one file. Everything particular
//! to a use (title, file, message, instruction, the text) comes from its caller. A rewrite or commit
//! outlives the sheet: the commit completes, and nothing touches a sheet that was closed.
class NotesSheet final : public QDialog
{
    Q_OBJECT

public:
    struct Services
    {
        OrgConfigStore &configs;
        HarnessStore &harness;
        claude::ClaudeRunner &runner;
    };
    struct Content
    {
        QString title;
        QString org;
        QString path;
        QString message;
        QString rewrite;
        std::function<QString()> build;
    };

    NotesSheet(Services services, Content content, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString status() const;
    bool working() const { return m_working; }
    bool editing() const;
    void setEditing(bool editing);
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *rewriteButton() const { return m_rewriteButton; }
    QPlainTextEdit *editor() const { return m_editor; }

    void rewriteWithClaude();
    void copy();
    void commitToHarness();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setStatus(const QString &status);
    void setWorking(bool working, bool rewriting = false);
    //! The preview (0) or the editor (1).
    void showMode(int index);

    Services m_services;
    Content m_content;
    SegmentedPicker *m_mode = nullptr;
    QStackedWidget *m_body = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    MarkdownText *m_preview = nullptr;
    ClampedText *m_status = nullptr;
    Spinner *m_spinner = nullptr;
    QPushButton *m_rewriteButton = nullptr;
    QPushButton *m_commit = nullptr;
    bool m_working = false;
};
