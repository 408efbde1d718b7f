#pragma once

#include "sessions/CodeSession.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class SessionStore;

namespace sharesheet {
//! The warning above the files: that documents can be sensitive, where Claude runs ("on this
//! computer", or "on your server" with a connect command), that the copies are not committed, and
//! that Commit is a request to Claude, which nothing here enforces.
QString warningText(bool onServer);
//! The file's size in the desktop's file style ("1.2 MB"); 0 bytes when it cannot be read.
QString fileSizeText(const QString &path);
} // namespace sharesheet

//! Asks before files from this computer go to the Claude of a planning session: one row per file,
//! unticked, with "Share" and "Commit with the plan" (only for a file ticked to share); "Share N"
//! shares the ticked ones in the list's order while the session's terminal runs, and closes once
//! it succeeded. A failure stays in red under the files, with the ticks as they were.
class ShareDocumentsSheet final : public QDialog
{
    Q_OBJECT

public:
    ShareDocumentsSheet(SessionStore &sessions, CodeSession session, QStringList files, QWidget *parent = nullptr);

    const QStringList &files() const { return m_files; }
    const QSet<QString> &shared() const { return m_shared; }
    const QSet<QString> &committed() const { return m_committed; }
    bool working() const { return m_working; }
    std::optional<QString> error() const { return m_error; }

    //! Ticks or unticks a file's boxes as the user does.
    void setShared(const QString &file, bool shared);
    void setCommitted(const QString &file, bool committed);
    //! The share button's action.
    void share();

    QLabel *warningLabel() const { return m_warning; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *shareButton() const { return m_share; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCheckBox *shareBox(qsizetype row) const { return m_shareBoxes.value(row); }
    QCheckBox *commitBox(qsizetype row) const { return m_commitBoxes.value(row); }
    //! The files' rows, scrolled when the screen cannot hold them all.
    QScrollArea *fileList() const { return m_body; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SessionStore &m_sessions;
    CodeSession m_session;
    QStringList m_files;
    QSet<QString> m_shared;
    QSet<QString> m_committed;
    bool m_working = false;
    std::optional<QString> m_error;
    QLabel *m_warning = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_share = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QCheckBox *> m_shareBoxes;
    QList<QCheckBox *> m_commitBoxes;
    QScrollArea *m_body = nullptr;
};
