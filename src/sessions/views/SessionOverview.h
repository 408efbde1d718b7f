#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QWidget>

class QGridLayout;
class QScrollArea;

namespace sessionoverview {

//! Which of the overview's groups a session sorts into: 0 waits on the user, 1 runs, 2 stopped but
//! recent, 3 stale.
int group(const SessionStore &store, const CodeSession &session, const QDateTime &now);
//! The sessions the overview shows (none archived, helpers included), by group and then newest
//! first; sessions with equal keys keep the store's order.
QList<CodeSession> ordered(const SessionStore &store, const QDateTime &now);

} // namespace sessionoverview

//! Every session at once, as a grid of cards: those waiting on the user first, then the running
//! ones, then the rest, stale last. Shown in place of the selected session while the store says so.
class SessionOverview final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionOverview(const SessionsEnvironment &environment, QWidget *parent = nullptr);

    //! The cards, in grid order.
    QList<class SessionCard *> cards() const { return m_cards; }
    QWidget *emptyState() const { return m_empty; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void layOut();

    SessionsEnvironment m_environment;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_gridHolder = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<SessionCard *> m_cards;
    //! Empty items in the first row's columns that no card fills.
    QList<class QSpacerItem *> m_fillers;
    int m_columns = 1;
    bool m_pending = false;
};
