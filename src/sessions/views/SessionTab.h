#pragma once

#include "sessions/views/SessionsEnvironment.h"
#include "sessions/views/SessionViewSettings.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class QPushButton;
class QSplitter;
class QStackedLayout;
class QTimer;
class QToolButton;
class SessionChanges;
class TerminalHost;

//! One session in the sessions window: its terminal, and beside it the side panel whose pane the
//! user picks (one choice for every tab, kept across launches). A compact tab (two sessions side by
//! side) has a slim header with the panel switch and hides the panel until asked.
class SessionTab final : public QWidget
{
    Q_OBJECT

public:
    SessionTab(const SessionsEnvironment &environment, const CodeSession &session, bool compact,
               QWidget *parent = nullptr);

    QUuid sessionId() const { return m_session.id; }
    bool isCompact() const { return m_compact; }
    bool panelVisible() const;
    void setPanelShown(bool shown);
    //! The segment labels, in the order of the panes.
    QStringList segmentLabels() const;
    TerminalHost *terminalHost() const { return m_host; }
    QWidget *sidePanel() const { return m_side; }
    QWidget *header() const { return m_header; }
    QToolButton *panelButton() const { return m_panelButton; }
    QToolButton *stopBesideButton() const { return m_stopBeside; }
    //! The pane shown now.
    QWidget *currentPane() const;
    //! The tab's changes model, which its changes pane shows.
    SessionChanges *changes() const { return m_changes; }
    class SessionComposer *composer() const { return m_composer; }
    //! The question or permission card, while the session waits on the user.
    class SessionQuestionCard *card() const { return m_card; }
    //! "Claude is asking", shown instead of the card the user hid, while that one still waits.
    QPushButton *askButton() const { return m_askButton; }
    //! What the card shown now answers: the open question's id, else the pending tool call's,
    //! else "permission". Hiding a card hides it for this key only.
    QString askKey() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshPullRequests();
    void showPane(sessionsettings::SessionPane pane);
    void refresh();
    void refreshCard();
    void placeCard();
    //! Slides the card towards `shown` (0 out of sight, 1 in its place).
    void moveCard(double shown);
    void dropLeavingCard();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    bool m_compact = false;
    std::optional<bool> m_panelShown;
    TerminalHost *m_host = nullptr;
    QWidget *m_header = nullptr;
    QToolButton *m_panelButton = nullptr;
    QToolButton *m_stopBeside = nullptr;
    QWidget *m_side = nullptr;
    QButtonGroup *m_segments = nullptr;
    QStackedLayout *m_panes = nullptr;
    QList<QWidget *> m_paneWidgets;
    SessionChanges *m_changes = nullptr;
    QTimer *m_reloadTimer = nullptr;
    SessionComposer *m_composer = nullptr;
    QWidget *m_cardSlot = nullptr;
    SessionQuestionCard *m_card = nullptr;
    //! The card that was hidden or answered, until it has slid away.
    QPointer<QWidget> m_leavingCard;
    QGraphicsOpacityEffect *m_cardFade = nullptr;
    QVariantAnimation *m_cardMotion = nullptr;
    double m_cardShown = 0.0;
    QPushButton *m_askButton = nullptr;
    std::optional<QString> m_hiddenAsk;
};
