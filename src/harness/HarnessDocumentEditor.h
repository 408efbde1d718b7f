#pragma once

#include "harness/HarnessAuthoring.h"

#include <QDialog>

#include <functional>

class HarnessStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace claude {
class ClaudeRunner;
}

//! Writes one new requirement, finding or plan: its fields, "Draft with Claude" from an ask, the
//! path it is saved as, and "Commit to Harness", which never replaces a document already there.
class HarnessDocumentEditor final : public QDialog
{
    Q_OBJECT

public:
    //! `authoringPrompt` is the organisation's instruction for the kind, filled.
    HarnessDocumentEditor(HarnessStore &store, QString org, HarnessConfig harness, HarnessKind kind, QString authoringPrompt,
                          claude::ClaudeRunner *runner, QWidget *parent = nullptr);

    HarnessDocumentDraft draft() const;
    QString path() const;
    QString errorText() const;
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *askField() const { return m_ask; }
    QPushButton *draftButton() const { return m_draft; }
    QPushButton *commitButton() const { return m_commit; }
    //! Applies Claude's reply to the fields.
    void apply(const AuthoringReply &reply);

private:
    void update();
    void askClaude();
    void commit();

    HarnessStore &m_store;
    QString m_org;
    HarnessConfig m_harness;
    HarnessKind m_kind;
    QString m_authoringPrompt;
    claude::ClaudeRunner *m_runner = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_module = nullptr;
    QLineEdit *m_status = nullptr;
    QLineEdit *m_severity = nullptr;
    QLineEdit *m_summary = nullptr;
    QLineEdit *m_domains = nullptr;
    QLineEdit *m_issues = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QLineEdit *m_ask = nullptr;
    QPushButton *m_draft = nullptr;
    QPushButton *m_commit = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_error = nullptr;
    bool m_busy = false;
};
