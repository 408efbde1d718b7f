#pragma once

#include "harness/DraftIssues.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

//! The sheet that drafts issues from a harness document with Claude and makes them on GitHub: a
//! parent (the document's issue, or a new one), a row per draft (included, repository, title,
//! labels, body; read-only once made), "Add Issue", and "Create N Issues" after a confirmation.
class DraftIssuesSheet final : public QDialog
{
    Q_OBJECT

public:
    //! What making the issues needs at the moment it starts.
    struct Creation
    {
        std::function<std::optional<GitHubAPI>()> api;
        DraftIssuesModel::RecordLookup records;
        DraftIssuesModel::BoardAdd boardAdd;
    };

    DraftIssuesSheet(DraftIssuesModel &model, Creation creation, QWidget *parent = nullptr);
    //! Stops the asking: Claude is not left reading for a sheet that is gone.
    ~DraftIssuesSheet() override;

    //! The asking belongs to the sheet: this token is cancelled when the sheet goes.
    CancellationToken asking() const { return m_asking; }

    DraftIssuesModel &model() const { return m_model; }
    //! "Create 3 Issues", or "Creating".
    QPushButton *createButton() const { return m_create; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *addButton() const { return m_add; }
    QCheckBox *parentToggle() const { return m_toggle; }
    QString headerText() const;
    QString statusText() const;
    //! "Issues for " and the document's title, on one line.
    QString titleText() const;
    QWidget *spinner() const;
    //! "Create these issues on GitHub?", while it is up after the right footer button.
    QMessageBox *confirmation() const { return m_confirmation; }
    //! Makes the issues without asking first, as "Create Issues" in the confirmation does.
    void createConfirmed();

    //! The widgets of one draft's row.
    struct Row
    {
        QWidget *editors = nullptr;
        class QToolButton *made = nullptr;
        QLabel *outcome = nullptr;
        //! Whether the draft was made when the row was built (its editors then read-only).
        bool madeWhenShown = false;
    };

private:
    void rebuild();
    void confirm();

    DraftIssuesModel &m_model;
    Creation m_creation;
    CancellationToken m_asking;
    QPointer<QMessageBox> m_confirmation;
    class PathLabel *m_title = nullptr;
    class Spinner *m_spinner = nullptr;
    QLabel *m_working = nullptr;
    QCheckBox *m_toggle = nullptr;
    QWidget *m_parentRow = nullptr;
    QLabel *m_noParent = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_rows = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_create = nullptr;
    //! The draft rows are made again only when the list's shape changes, not at every keystroke.
    QList<QUuid> m_shownIds;
    //! The repositories the rows' pickers were made with.
    QStringList m_shownRepos;
    bool m_shownParent = false;
    QList<Row> m_rowWidgets;
    Row m_parentWidgets;
};
