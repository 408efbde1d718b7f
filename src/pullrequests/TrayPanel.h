#pragma once

#include "pullrequests/TrayPanelContent.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ReviewWatcher;
class SessionStore;

namespace kit {
class Label;
}

//! The tray's panel "Your work": when GitHub was last checked and a check button; the sessions
//! waiting on the user, the reviews asked of them (Review or Open Review, and dismiss), their pull
//! requests needing them and the others, their issues, or "All clear"; the footer opens Dovrin, the
//! sessions window and the settings. Follows the watcher and the sessions while it lives.
class TrayPanel final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> openMain;
        std::function<void()> openSessions;
        std::function<void()> openSettings;
        std::function<void(const QUrl &)> openUrl;
        std::function<void()> activate;
    };

    TrayPanel(ReviewWatcher &watcher, SessionStore &sessions, Actions actions, QWidget *parent = nullptr);

    //! The font of a row's second line; its title is in the row button's own font.
    static QFont detailFont();

    const TrayPanelContent &content() const { return m_content; }
    kit::Label *statusLabel() const { return m_status; }
    QToolButton *checkButton() const { return m_check; }
    //! The spinner the check button shows while a check runs.
    QWidget *checkingSpinner() const { return m_checking; }
    QPushButton *sessionsButton() const { return m_sessionsButton; }
    //! The rows' buttons as built, in order, by their title (tests click them).
    QList<QPushButton *> rowButtons() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void fitListHeight();
    QWidget *rowWidget(const TrayRow &row, QWidget *parent);
    void activateRow(const TrayRow &row);

    ReviewWatcher &m_watcher;
    SessionStore &m_sessions;
    Actions m_actions;
    TrayPanelContent m_content;
    kit::Label *m_status = nullptr;
    QToolButton *m_check = nullptr;
    QWidget *m_checking = nullptr;
    QPushButton *m_sessionsButton = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
};
