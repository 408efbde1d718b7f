#include "sessions/views/SessionOverview.h"

#include "platform/Symbols.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionCard.h"
#include "ui/Kit.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace sessionoverview {

int group(const SessionStore &store, const CodeSession &session, const QDateTime &now)
{
    if (store.attention().contains(session.id))
        return 0;
    const bool running = store.isTerminalRunning(session.id);
    if (running)
        return 1;
    const auto transcript = store.transcripts().constFind(session.id);
    const std::optional<QDateTime> activity =
        transcript != store.transcripts().cend() ? transcript->lastActivity : std::nullopt;
    return sessionviews::isStale(session, running, activity, now) ? 3 : 2;
}

QList<CodeSession> ordered(const SessionStore &store, const QDateTime &now)
{
    QList<std::pair<int, CodeSession>> keyed;
    for (const CodeSession &session : store.sessions())
        if (!session.archivedAt)
            keyed.append({group(store, session, now), session});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.createdAt.toSecsSinceEpoch() > b.second.createdAt.toSecsSinceEpoch();
    });
    QList<CodeSession> sessions;
    for (const auto &[key, session] : keyed)
        sessions.append(session);
    return sessions;
}

} // namespace sessionoverview

SessionOverview::SessionOverview(const SessionsEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("overview"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    auto *page = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_empty = new QWidget(page);
    m_empty->setObjectName(QStringLiteral("noSessions"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 80, 0, 0);
    emptyColumn->setSpacing(theme::spacing::standard);
    auto *icon = new QLabel(m_empty);
    icon->setPixmap(Symbols::pixmap(u"terminal", theme::color(ThemeColor::TextSecondary), QSize(40, 40),
                                    m_empty->devicePixelRatioF()));
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *heading = kit::label(QStringLiteral("No sessions"), TextStyle::Title2, ThemeColor::TextPrimary, m_empty);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    emptyColumn->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *text = kit::label(QStringLiteral("Work on This on an issue starts one."), TextStyle::Body,
                              ThemeColor::TextSecondary, m_empty);
    text->setObjectName(QStringLiteral("placeholderDescription"));
    emptyColumn->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(m_empty);

    m_gridHolder = new QWidget(page);
    m_grid = new QGridLayout(m_gridHolder);
    m_grid->setContentsMargins(16, 16, 16, 16);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(12);
    column->addWidget(m_gridHolder);
    column->addStretch(1);
    m_scroll->setWidget(page);

    // Everything a card shows comes from the store: any of it changing draws the cards again,
    // once per turn of the event loop however many changes arrive together.
    const auto soon = [this] {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            rebuild();
        });
    };
    SessionStore &store = m_environment.store;
    connect(&store, &SessionStore::sessionsChanged, this, soon);
    connect(&store, &SessionStore::attentionChanged, this, soon);
    connect(&store, &SessionStore::statesChanged, this, soon);
    connect(&store, &SessionStore::transcriptsChanged, this, soon);
    connect(&store, &SessionStore::terminalsChanged, this, soon);
    if (m_environment.pullRequests)
        connect(m_environment.pullRequests, &SessionPullRequests::pullRequestInfoChanged, this, soon);
    rebuild();
}

void SessionOverview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

void SessionOverview::rebuild()
{
    for (SessionCard *card : std::as_const(m_cards)) {
        m_grid->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    const QList<CodeSession> sessions = sessionoverview::ordered(m_environment.store, QDateTime::currentDateTimeUtc());
    m_empty->setVisible(sessions.isEmpty());
    for (const CodeSession &session : sessions)
        m_cards.append(new SessionCard(m_environment, session, m_gridHolder));
    layOut();
}

void SessionOverview::layOut()
{
    // Adaptive columns of at least 300 points, as many as fit; always one.
    const int width = m_scroll->viewport()->width() - 32;
    m_columns = std::max(1, (width + 12) / (300 + 12));
    for (SessionCard *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    for (QSpacerItem *filler : std::as_const(m_fillers)) {
        m_grid->removeItem(filler);
        delete filler;
    }
    m_fillers.clear();
    // Every column of the row takes its share, also those no card fills: a few cards keep the
    // width they have in a full row instead of stretching over the empty columns.
    for (qsizetype c = m_cards.size(); c < m_columns; ++c) {
        m_fillers.append(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_grid->addItem(m_fillers.last(), 0, int(c));
    }
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        m_grid->addWidget(m_cards.at(i), int(i / m_columns), int(i % m_columns));
        m_cards.at(i)->show();
    }
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
}

void SessionOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = m_scroll->viewport()->width() - 32;
    if (std::max(1, (width + 12) / (300 + 12)) != m_columns)
        layOut();
}
