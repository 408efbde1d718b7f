#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

class SessionStateDot;

//! One tab of the sessions window: the state dot (ringed while the session waits on the user), the
//! issue number, the kind of session and its title; a click selects it, dragging reorders, its
//! close button and menu close it (the session keeps running).
class SessionTabItem final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 210;

    SessionTabItem(const SessionsEnvironment &environment, const CodeSession &session, bool isSelected,
                   QWidget *parent = nullptr);

    QUuid sessionId() const { return m_session.id; }
    bool isSelected() const { return m_selected; }
    //! Given by the bar: the store's selected tab while the overview is off.
    void setSelected(bool selected);
    bool isWaiting() const;
    //! Follows the store's state and attention marks.
    void refresh();
    //! The tab's menu as the context menu shows it.
    QMenu *makeMenu(QWidget *parent);
    //! Drops a dragged tab's text on this one: moves that tab here; false for text that is no id.
    bool dropText(const QString &text);

    QLabel *titleLabel() const { return m_title; }
    QLabel *numberLabel() const { return m_number; }
    QLabel *kindLabel() const { return m_kind; }
    QToolButton *closeButton() const { return m_close; }
    SessionStateDot *dot() const { return m_dot; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void select();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    bool m_selected = false;
    bool m_hovering = false;
    QPoint m_pressedAt;
    SessionStateDot *m_dot = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
};

//! The state dot of a session, with the ring of a session waiting on the user.
class SessionStateDot final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionStateDot(int diameter, QWidget *parent = nullptr);
    void setState(std::optional<SessionState> state, bool ringed);
    const QColor &color() const { return m_color; }
    bool isRinged() const { return m_ringed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    bool m_ringed = false;
};

//! The strip across the top of the sessions window: the open tabs, the button to the session
//! waiting longest, the switch to the overview of every session, and the + menu of closed sessions.
class SessionTabBar final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionTabBar(const SessionsEnvironment &environment, QWidget *parent = nullptr);

    QList<SessionTabItem *> items() const;
    QToolButton *waitingButton() const { return m_waiting; }
    QToolButton *overviewButton() const { return m_overview; }
    QToolButton *plusButton() const { return m_plus; }
    //! The + menu as it would open now.
    QMenu *plusMenu() const;
    //! The scrolling strip that holds the tabs.
    QScrollArea *tabStrip() const { return m_scroll; }

private:
    void revealSelected();
    void rebuildTabs();
    void refreshItems();
    void refreshButtons();
    void fillPlusMenu();

    SessionsEnvironment m_environment;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QList<QPointer<SessionTabItem>> m_items;
    QList<QWidget *> m_dividers;
    QToolButton *m_waiting = nullptr;
    QToolButton *m_overview = nullptr;
    QToolButton *m_plus = nullptr;
    QMenu *m_menu = nullptr;
};
