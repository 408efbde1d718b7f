#pragma once

#include "sessions/CodeSession.h"
#include "sessions/views/ShareDocumentsSheet.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QFileDialog;
class QFormLayout;
class QLabel;
class QPushButton;
class SessionStore;

//! The "Planning" section at the top of a session's side panel: the planning topic, the document
//! the plan started from, each shared document with whether it may be committed with the plan,
//! and "Share Documents", which picks files and asks about them in the share sheet. Empty for a
//! session that is not a planning session.
class PlanningSection final : public QWidget
{
    Q_OBJECT

public:
    //! Asks the user for files (several, no folders); an empty list when cancelled.
    using FilePicker = std::function<QStringList(QWidget *over)>;

    PlanningSection(SessionStore &sessions, const CodeSession &session, QWidget *parent = nullptr);

    //! The file panel's message, shown as a line of the panel.
    static QString pickMessage();
    //! The panel "Share Documents" runs: several files, no folders, the message under the list.
    static std::unique_ptr<QFileDialog> pickDialog(QWidget *over);
    //! Tests answer the file panel themselves.
    void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }
    //! "Share Documents": the file panel, then the share sheet with the files picked.
    void pickDocuments();
    //! Opens the share sheet with `files` (also for files dropped on the session's terminal).
    ShareDocumentsSheet *share(const QStringList &files);

    ShareDocumentsSheet *sheet() const { return m_sheet; }
    QPushButton *shareButton() const { return m_shareButton; }
    QLabel *topicLabel() const { return m_topic; }
    //! The documents' rows: name and commit word.
    QList<std::pair<QString, QString>> documentRows() const;

private:
    void showDocuments();

    SessionStore &m_sessions;
    CodeSession m_session;
    FilePicker m_picker;
    QFormLayout *m_form = nullptr;
    QLabel *m_topic = nullptr;
    QPushButton *m_shareButton = nullptr;
    QList<QWidget *> m_documentRows;
    QPointer<ShareDocumentsSheet> m_sheet;
};
