#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QWidget>

class Banner;
class QScrollArea;
class QSplitter;
class QStackedLayout;
class QVBoxLayout;
class SessionTabBar;

//! The "Claude Code" window: the tab bar over the overview of every session, a placeholder, one
//! session, or two side by side. It only shows: sessions, their terminals and tabs live in the
//! store, so closing a tab or the window stops nothing and reopening shows the same tabs. It tells
//! the store whether it is the active window, which clears and holds back the attention mark of
//! the session the user is looking at.
class SessionsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionsWindow(const SessionsEnvironment &environment, QWidget *parent = nullptr);
    ~SessionsWindow() override;

    SessionTabBar *tabBar() const { return m_tabBar; }
    const sessionviews::WindowTitles &titles() const { return m_titles; }
    //! What the content area shows: "overview", "placeholder", "one" or "two".
    QString showing() const { return m_showing; }
    //! The session panes shown now, leading first.
    QList<QWidget *> panes() const { return m_panes; }
    QWidget *placeholder() const { return m_placeholder; }
    //! What the store says of sessions it couldn't read; null when it read them all.
    Banner *loadProblemBanner() const { return m_loadProblem; }
    //! "Not saved." and why, with "Retry", while the session list is not on the disk; null otherwise.
    Banner *notSavedBanner() const { return m_notSaved; }

    //! The window's commands, as their shortcuts run them.
    void closeTab();
    void nextTab();
    void previousTab();
    //! Opens the tab of the session that has waited longest on the user; nothing when none waits.
    void nextWaitingSession();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void refreshNotSaved();
    QWidget *makePane(const CodeSession &session, bool compact);

    SessionsEnvironment m_environment;
    SessionTabBar *m_tabBar = nullptr;
    QStackedLayout *m_content = nullptr;
    QWidget *m_overview = nullptr;
    QWidget *m_placeholder = nullptr;
    Banner *m_loadProblem = nullptr;
    QVBoxLayout *m_banners = nullptr;
    Banner *m_notSaved = nullptr;
    QScrollArea *m_sessionScroll = nullptr;
    QWidget *m_sessionArea = nullptr;
    QList<QWidget *> m_panes;
    //! The one pane, or the splitter of two.
    QWidget *m_holder = nullptr;
    //! The sessions the panes show and whether they are compact: panes are made afresh only when
    //! another session takes a place.
    QList<std::pair<QUuid, bool>> m_shown;
    QString m_showing;
    sessionviews::WindowTitles m_titles;
};
