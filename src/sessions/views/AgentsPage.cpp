/*
 * Splits the running sessions of one org into those waiting on the user, shown as cards, and those
 * still working, shown as rows. The static functions compute both lists from the store; the
 * constructor builds the lasting frame, connects the change signals to a refresh request and fills
 * the page once. refresh() rebuilds the lists from the store's current state each time and carries
 * over only the cards of sessions that still wait.
 */
#include "sessions/views/AgentsPage.h"

#include "platform/Symbols.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionEmptyState.h"
#include "ui/Kit.h"
#include "ui/PageScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// A session without a running terminal never counts as waiting, even if it is asking or still has
// an attention mark. With one running, either of the two is enough.
bool AgentsPage::isWaiting(const SessionStore &store, const CodeSession &session)
{
    if (!store.isTerminalRunning(session.id))
        return false;
    return agentviews::isAwaitingAnswer(store, session.id) || store.attention().contains(session.id);
}

// Sorted by the time of the attention mark, oldest first: marks at 2000 and 1000 ms and a session
// without one come out as 1000, 2000, unmarked. The sort is stable, so sessions with equal keys,
// and with them all the unmarked ones, keep the store's order.
QList<CodeSession> AgentsPage::waitingSessions(const SessionStore &store, const QString &org)
{
    QList<CodeSession> waiting;
    for (const CodeSession &session : store.sessionsInOrg(org))
        if (isWaiting(store, session))
            waiting.append(session);
    // Unmarked sessions (asking, but never notified) count as the distant future.
    const auto markOf = [&store](const CodeSession &session) {
        const auto found = store.attention().constFind(session.id);
        return found == store.attention().cend() ? std::numeric_limits<qint64>::max() : found->toMSecsSinceEpoch();
    };
    std::ranges::stable_sort(waiting, {}, markOf);
    return waiting;
}

// Leaves out what isWaiting() accepts, so while the store stays unchanged no session is in both
// lists, and one whose terminal is not running is in neither. The order is the store's.
QList<CodeSession> AgentsPage::workingSessions(const SessionStore &store, const QString &org)
{
    QList<CodeSession> working;
    for (const CodeSession &session : store.sessionsInOrg(org))
        if (!isWaiting(store, session) && store.isTerminalRunning(session.id))
            working.append(session);
    return working;
}

QString AgentsPage::nothingWaitingText(qsizetype working)
{
    // Starts with a space because it is joined straight to the words before it: 3 gives "3 agents
    // are working." and the sentence after it.
    const QString tail = QStringLiteral(" working. When one asks something or finishes its turn, it shows here.");
    if (working == 0)
        return QStringLiteral("When an agent asks something or finishes its turn, it shows here with what led up to it.");
    if (working == 1)
        return QStringLiteral("One agent is") + tail;
    return QString::number(working) + QStringLiteral(" agents are") + tail;
}

AgentsPage::AgentsPage(const AgentsInputs &inputs, const QString &org, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_org(org)
{
    setObjectName(QStringLiteral("agentsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 8, 20, 0);
    toolbar->addStretch(1);
    m_planning = new QPushButton(Symbols::icon(u"list.bullet.clipboard"), QStringLiteral("New Planning Session"), this);
    m_planning->setToolTip(QStringLiteral("Plan something with Claude in the harness, sharing documents as you go"));
    // The callback may be unset: the button is then disabled, and the click handler tests it again
    // before the call.
    m_planning->setEnabled(bool(m_inputs.sessions.newPlanning));
    connect(m_planning, &QPushButton::clicked, this, [this] {
        if (m_inputs.sessions.newPlanning)
            m_inputs.sessions.newPlanning(m_org);
    });
    toolbar->addWidget(m_planning);
    outer->addLayout(toolbar);

    auto *scroll = new PageScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *viewport = new QWidget(scroll);
    auto *centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(viewport);
    content->setMaximumWidth(980);
    centre->addWidget(content, 1);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(20);
    if (m_inputs.reviewRequests)
        if ((m_reviewRequests = m_inputs.reviewRequests(org, content)))
            m_column->addWidget(m_reviewRequests);
    // This stretch must stay the last item, as refresh() inserts the lists just before it.
    m_column->addStretch(1);
    scroll->setWidget(viewport);

    SessionStore &store = m_inputs.sessions.store;
    const auto later = m_refreshSoon.requester();
    connect(&store, &SessionStore::sessionsChanged, this, later);
    connect(&store, &SessionStore::attentionChanged, this, later);
    connect(&store, &SessionStore::statesChanged, this, later);
    connect(&store, &SessionStore::transcriptsChanged, this, later);
    connect(&store, &SessionStore::terminalsChanged, this, later);
    if (m_inputs.sessions.pullRequests)
        connect(m_inputs.sessions.pullRequests, &SessionPullRequests::pullRequestInfoChanged, this, later);
    // Fills the page without waiting for a first signal. It needs m_column and its stretch, so it
    // comes after the layout is built.
    refresh();
}

void AgentsPage::refresh()
{
    const SessionStore &store = m_inputs.sessions.store;
    const QList<CodeSession> waiting = waitingSessions(store, m_org);
    const QList<CodeSession> working = workingSessions(store, m_org);

    // A card keeps its reply and its expanded steps while its session keeps waiting.
    QHash<QUuid, WaitingAgent *> kept;
    for (WaitingAgent *card : std::as_const(m_cards))
        kept.insert(card->sessionId(), card);
    QList<WaitingAgent *> cards;
    for (const CodeSession &session : waiting) {
        // take() also removes the card from the hash, so what is left after the loop belongs to
        // sessions that no longer wait.
        WaitingAgent *card = kept.take(session.id);
        if (card)
            card->refresh();
        else
            card = new WaitingAgent(m_inputs, session, this);
        cards.append(card);
    }
    for (WaitingAgent *gone : std::as_const(kept))
        gone->deleteLater();
    m_cards = cards;

    if (m_lists) {
        // deleteLater() leaves the old container alive until control returns to the event loop. It
        // is therefore hidden at once, and the kept cards, still its children, can move to the new
        // container before it goes.
        m_lists->hide();
        m_lists->deleteLater();
    }
    m_lists = new QWidget(this);
    auto *lists = new QVBoxLayout(m_lists);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(20);
    // These pointers lead into the old container and would dangle once it is deleted.
    m_empty = nullptr;
    m_workingHeading = nullptr;
    m_rows.clear();
    for (WaitingAgent *card : std::as_const(m_cards)) {
        // Reparenting keeps the card from being deleted with the old container. Qt hides a widget
        // when its parent is set, hence the show() below.
        card->setParent(m_lists);
        lists->addWidget(card);
        card->show();
    }
    if (m_cards.isEmpty()) {
        auto *holder = new QWidget(m_lists);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 40, 0, 0);
        m_empty = new SessionEmptyState(QStringLiteral("Nothing waiting on you"), QStringLiteral("checkmark.bubble"),
                                        nothingWaitingText(working.size()), holder);
        holderLayout->addWidget(m_empty);
        lists->addWidget(holder);
    }
    if (!working.isEmpty()) {
        auto *group = new QWidget(m_lists);
        auto *groupLayout = new QVBoxLayout(group);
        groupLayout->setContentsMargins(0, 0, 0, 0);
        groupLayout->setSpacing(8);
        m_workingHeading = kit::label(QStringLiteral("Working"), TextStyle::Headline, ThemeColor::TextPrimary, group);
        groupLayout->addWidget(m_workingHeading);
        for (const CodeSession &session : working) {
            auto *row = new WorkingAgentRow(m_inputs, session, group);
            m_rows.append(row);
            groupLayout->addWidget(row);
        }
        lists->addWidget(group);
    }
    // After the review requests, before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_lists);
}
