#pragma once

#include <QFrame>

#include <functional>

class QPlainTextEdit;
class QPushButton;

//! The small editor a comment on one diff line is written in: where it sits, the text, and Add
//! (Ctrl+Return) or Cancel (Escape). Return starts a new line.
class CommentEditor final : public QFrame
{
    Q_OBJECT

public:
    CommentEditor(const QString &location, std::function<void(const QString &)> add, std::function<void()> cancel,
                  QWidget *parent = nullptr);

    QPlainTextEdit *textArea() const { return m_text; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString location() const { return m_location; }

private:
    void submit();

    QString m_location;
    std::function<void(const QString &)> m_onAdd;
    std::function<void()> m_onCancel;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
};
