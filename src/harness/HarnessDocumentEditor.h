#pragma once

#include "harness/HarnessAuthoring.h"

#include <QDialog>

class DraftWithClaudeSection;
class HarnessStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace claude {
class ClaudeRunner;
}

//! Writes one new requirement, finding or plan: "Draft with Claude" from an ask, its fields, the
//! path it is saved as, the body started from the kind's template, and "Commit to Harness", which
//! never replaces a document already there.
class HarnessDocumentEditor final : public QDialog
{
    Q_OBJECT

public:
    //! `authoringPrompt` is the organisation's instruction for the kind, filled.
    HarnessDocumentEditor(HarnessStore &store, QString org, HarnessConfig harness, HarnessKind kind, QString authoringPrompt,
                          claude::ClaudeRunner *runner, QWidget *parent = nullptr);

    //! "open", "investigating", … for findings; "draft", "in-progress", "done" for the others.
    static QStringList statusChoices(HarnessKind kind);
    static QStringList severityChoices();

    HarnessDocumentDraft draft() const;
    QString path() const;
    QString errorText() const;
    //! The requirements' modules of the cached index, sorted.
    QStringList knownModules() const;
    QString savedAsText() const;
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *moduleField() const { return m_module; }
    QLineEdit *fileNameField() const { return m_fileName; }
    QComboBox *statusPicker() const { return m_status; }
    QPlainTextEdit *summaryField() const { return m_summary; }
    QPlainTextEdit *bodyField() const { return m_body; }
    QPlainTextEdit *askField() const;
    QPushButton *draftButton() const;
    QPushButton *commitButton() const { return m_commit; }
    DraftWithClaudeSection *draftSection() const { return m_draft; }
    //! Applies Claude's reply to the fields.
    void apply(const AuthoringReply &reply);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void commit();
    void loadTemplate();

    HarnessStore &m_store;
    QString m_org;
    HarnessConfig m_harness;
    HarnessKind m_kind;
    DraftWithClaudeSection *m_draft = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_module = nullptr;
    QLabel *m_modules = nullptr;
    QLineEdit *m_fileName = nullptr;
    QComboBox *m_status = nullptr;
    QComboBox *m_severity = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QLineEdit *m_domains = nullptr;
    QLineEdit *m_issues = nullptr;
    QPlainTextEdit *m_body = nullptr;
    QPushButton *m_commit = nullptr;
    QLabel *m_path = nullptr;
    QLabel *m_error = nullptr;
    bool m_busy = false;
};
