#pragma once

#include "sessions/ReviewDraft.h"
#include "sessions/SessionTranscript.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SessionStore;

namespace reviews {

//! Sets or removes the decision on a finding in the session's draft (an empty draft first when it
//! has none) and stores the drafts with the session list.
void setDecision(SessionStore &store, const QUuid &session, const SessionTranscript::Finding &finding,
                 const std::optional<ReviewDraft::Decision> &decision);
//! Appends an own comment to the session's draft, making the draft when there is none.
void addComment(SessionStore &store, const QUuid &session, const ReviewDraft::Comment &comment);
//! Removes every comment with that id; nothing when the session has no draft.
void removeComment(SessionStore &store, const QUuid &session, const QUuid &comment);

//! One finding of the reviewer: its severity, text and suggested code, and the user's decision:
//! "Edit", "Dismiss", "Restore". It reads the draft from the store whenever the drafts change.
class FindingCard final : public QWidget
{
    Q_OBJECT

public:
    FindingCard(SessionStore &store, const QUuid &session, SessionTranscript::Finding finding, bool showsLocation,
                QWidget *parent = nullptr);

    const SessionTranscript::Finding &finding() const { return m_finding; }
    bool isDismissed() const;
    bool isEditing() const { return m_editing.has_value(); }
    //! The text shown: the edit when there is one, else the reviewer's comment.
    QString shownText() const;

    QLabel *severityLabel() const { return m_severity; }
    QLabel *locationLabel() const { return m_location; }
    QLabel *textLabel() const { return m_text; }
    QLabel *suggestionLabel() const { return m_suggestion; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *dismissButton() const { return m_dismiss; }
    QPushButton *restoreButton() const { return m_restore; }
    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    void edit();
    void save();
    void cancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    std::optional<ReviewDraft::Decision> decision() const;

    SessionStore &m_store;
    QUuid m_session;
    SessionTranscript::Finding m_finding;
    std::optional<QString> m_editing;
    QLabel *m_severity = nullptr;
    QLabel *m_location = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_suggestion = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_dismiss = nullptr;
    QPushButton *m_restore = nullptr;
    QWidget *m_editorBox = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

//! One of the user's own comments, with the button that removes it.
class OwnCommentCard final : public QWidget
{
    Q_OBJECT

public:
    OwnCommentCard(SessionStore &store, const QUuid &session, ReviewDraft::Comment comment, QWidget *parent = nullptr);

    QLabel *bodyLabel() const { return m_body; }
    QPushButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_body = nullptr;
    QPushButton *m_remove = nullptr;
};

//! The small editor of a new own comment: "Add" hands over the trimmed text, "Cancel" gives up.
//! It neither clears nor closes itself.
class ReviewCommentEditor final : public QWidget
{
    Q_OBJECT

public:
    ReviewCommentEditor(const QString &location, std::function<void(const QString &)> add, std::function<void()> cancel,
                        QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPlainTextEdit *m_field = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace reviews
