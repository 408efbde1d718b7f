#pragma once

#include "fieldnotes/FieldNotes.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class IssueStore;
class OrgConfigStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace fieldnotes {

//! The sheet that writes a field note up as a GitHub issue from Claude's draft, creates it and,
//! when asked, adds it to the workflow board. It writes nothing to the application's stores; the
//! new issue goes back through `created`.
class WriteIssueSheet final : public QDialog
{
    Q_OBJECT

public:
    //! The issue GitHub made: its node id, number and page.
    struct Made
    {
        QString id;
        qint64 number = 0;
        QUrl url;
        //! The labels asked for that the repository has none of; the issue was made without them.
        QStringList unknownLabels;
    };

    struct Inputs
    {
        IssueStore &issues;
        OrgConfigStore &configs;
        QString org;
        FieldNote note;
        std::function<void(const FieldNote::LinkedIssue &)> created;
        //! Claude's reply to a prompt; throws with the text to show.
        std::function<QCoro::Task<QString>(QString prompt)> askClaude;
        //! Creates the issue in the repository with the labels it has of those named; throws with
        //! the text to show. Unset while no account is signed in.
        std::function<QCoro::Task<Made>(QString repo, QString title, QString body, QStringList labels)> createIssue;
        //! Adds the issue (by node id) to the board with that number, loading the organisation's
        //! board list when needed; throws with the reason it could not.
        std::function<QCoro::Task<>(qint64 board, QString issueId)> addToBoard;
    };

    explicit WriteIssueSheet(Inputs inputs, QWidget *parent = nullptr);

    QLabel *heading() const { return m_heading; }
    QComboBox *repositoryPicker() const { return m_repo; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *descriptionField() const { return m_body; }
    QLineEdit *labelsField() const { return m_labels; }
    //! Present only when the workflow names a board.
    QCheckBox *boardToggle() const { return m_board; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *draftButton() const { return m_draft; }
    QString statusText() const;
    //! The spinner and "Claude is drafting it", shown while a draft is under way.
    QWidget *draftingRow() const { return m_draftingRow; }
    //! The last message under the fields; hidden while a draft is under way.
    QLabel *statusLabel() const { return m_status; }
    bool isDrafting() const { return m_drafting; }
    bool isCreating() const { return m_creating; }

    void draft();
    void create();

private:
    void updateButtons();
    std::optional<qint64> workflowBoard() const;
    void setStatus(const QString &text);

    Inputs m_in;
    QLabel *m_heading;
    QComboBox *m_repo;
    QLineEdit *m_title;
    QPlainTextEdit *m_body;
    QLineEdit *m_labels;
    QCheckBox *m_board = nullptr;
    QWidget *m_draftingRow;
    QLabel *m_status;
    QPushButton *m_draft;
    QPushButton *m_create;
    bool m_drafting = false;
    bool m_creating = false;
};

} // namespace fieldnotes
