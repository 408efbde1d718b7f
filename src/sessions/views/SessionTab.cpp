/*
 * Lays out one session, with the terminal and composer on the left and the side panel with its
 * panes on the right, and keeps them in step with the store and the preferences. Two paths do the
 * updating. `refresh` rereads the labels, the chosen pane and the panel's visibility, while
 * `refreshCard` decides whether the question card, the "Claude is asking" button or neither lies
 * over the terminal. For the card, `moveCard` animates a single number, `m_cardShown`, and
 * `placeCard` turns it into a position and an opacity. A timer that runs only while the tab is on
 * screen rereads the session's changes.
 */
#include "sessions/views/SessionTab.h"

#include "sessions/views/SessionActivityPane.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "foundation/AsyncGuard.h"
#include "sessions/SessionChanges.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPullRequests.h"
#include "sessions/views/SessionChangesPane.h"
#include "sessions/views/SessionComposer.h"
#include "sessions/views/PlanningSection.h"
#include "sessions/views/SessionPanel.h"
#include "sessions/views/SessionPullRequestsPane.h"
#include "sessions/views/SessionQuestionCard.h"
#include "sessions/views/SessionTabBar.h"
#include "sessions/views/TerminalHost.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

using namespace sessionsettings;
using namespace sessionviews;

// The tab works on its own copy of the session, of which it later updates only the pull requests.
// Title, issue number and connection stay as they were when the tab was made.
SessionTab::SessionTab(const SessionsEnvironment &environment, const CodeSession &session, bool compact,
                       QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("sessionTab"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    // Dragging the handle cannot squeeze either side to nothing; the panel goes away only through
    // `setPanelShown`.
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto *main = new QWidget(split);
    // A compact tab shares the window with another one, so it may become narrower.
    main->setMinimumWidth(compact ? 360 : 480);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (compact) {
        m_header = new QWidget(main);
        m_header->setObjectName(QStringLiteral("compactHeader"));
        m_header->setFixedHeight(26);
        auto *row = new QHBoxLayout(m_header);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(6);
        auto *dot = new SessionStateDot(7, m_header);
        dot->setObjectName(QStringLiteral("stateDot"));
        row->addWidget(dot);
        row->addWidget(kit::label(u'#' + QString::number(session.issue.number), TextStyle::Callout,
                                  ThemeColor::TextSecondary, m_header));
        auto *title = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, m_header);
        title->setName(session.title());
        row->addWidget(title, 1);
        m_panelButton = new QToolButton(m_header);
        m_panelButton->setObjectName(QStringLiteral("panelButton"));
        m_panelButton->setAutoRaise(true);
        m_panelButton->setIcon(Symbols::icon(u"sidebar.right"));
        connect(m_panelButton, &QToolButton::clicked, this, [this] { setPanelShown(!panelVisible()); });
        row->addWidget(m_panelButton);
        m_stopBeside = new QToolButton(m_header);
        m_stopBeside->setObjectName(QStringLiteral("stopBeside"));
        m_stopBeside->setAutoRaise(true);
        m_stopBeside->setIcon(Symbols::icon(u"xmark"));
        m_stopBeside->setToolTip(QStringLiteral("Stop showing this beside"));
        connect(m_stopBeside, &QToolButton::clicked, this,
                [this] { m_environment.store.setBesideTab(std::nullopt); });
        row->addWidget(m_stopBeside);
        column->addWidget(m_header);
        column->addWidget(kit::divider(Qt::Horizontal, main));
        // Called once by hand because the signal reports only later changes. The dot is the
        // connection's context, so the connection ends with it.
        const auto follow = [this, dot] { dot->setState(m_environment.store.state(m_session.id), false); };
        follow();
        connect(&m_environment.store, &SessionStore::statesChanged, dot, follow);
    }
    m_host = new TerminalHost(m_environment, session, main);
    column->addWidget(m_host, 1);
    // While the session waits on the user its card lies over the bottom of the terminal, just
    // above the composer, which keeps working.
    m_cardSlot = new QWidget(m_host);
    // The slot is placed by hand in `placeCard`, not by a layout, so that it can overlap the
    // terminal and slide past its edge.
    m_cardSlot->setObjectName(QStringLiteral("cardSlot"));
    auto *cardMargins = new QVBoxLayout(m_cardSlot);
    cardMargins->setContentsMargins(0, 0, 0, 0);
    m_cardSlot->hide();
    // The card slides up from the terminal's bottom edge as it fades in, and back down as it goes.
    m_cardFade = new QGraphicsOpacityEffect(m_cardSlot);
    // Matches the initial `m_cardShown` of 0, so the first card starts out of sight.
    m_cardFade->setOpacity(0.0);
    kit::drawThroughOnlyWhenSeeThrough(m_cardFade);
    m_cardSlot->setGraphicsEffect(m_cardFade);
    m_cardMotion = new QVariantAnimation(this);
    m_cardMotion->setDuration(220);
    m_cardMotion->setEasingCurve(QEasingCurve::OutCubic);
    // Each step is stored, so a slide that is turned round midway can go on from where the card
    // is.
    connect(m_cardMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_cardShown = value.toDouble();
        placeCard();
    });
    // Runs at the end of both directions. With `m_card` set the card has just slid in and stays;
    // otherwise it has slid out, and the slot and the old card can go.
    connect(m_cardMotion, &QVariantAnimation::finished, this, [this] {
        if (m_card)
            return;
        m_cardSlot->hide();
        dropLeavingCard();
    });
    m_askButton = new QPushButton(Symbols::icon(u"questionmark.bubble.fill", theme::color(ThemeColor::TextOnAccent)),
                                  QStringLiteral("Claude is asking"), m_host);
    m_askButton->setObjectName(QStringLiteral("askButton"));
    kit::prominent(m_askButton);
    // Orange, as everything that waits on the user is.
    const QColor orange = theme::color(ThemeColor::Orange);
    m_askButton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
                                              " padding: %4px %5px; } QPushButton:pressed { background-color: %6; }")
                                   .arg(orange.name(), theme::color(ThemeColor::TextOnAccent).name())
                                   .arg(theme::radius::medium)
                                   .arg(theme::spacing::small)
                                   .arg(theme::spacing::medium)
                                   .arg(orange.darker(115).name()));
    m_askButton->hide();
    // With the hidden key forgotten, `refreshCard` brings the card back and hides this button,
    // provided the session still waits.
    connect(m_askButton, &QPushButton::clicked, this, [this] {
        m_hiddenAsk.reset();
        refreshCard();
    });
    // Neither the slot nor the button follows the terminal's size by itself; `eventFilter` places
    // them again when the host changes.
    m_host->installEventFilter(this);
    column->addWidget(kit::divider(Qt::Horizontal, main));
    // A full tab has no header, so the composer gets the panel switch. A compact tab has the
    // switch in its header and leaves the binding empty.
    std::optional<SessionComposer::PanelBinding> binding;
    if (!compact)
        binding = SessionComposer::PanelBinding{[this] { return panelVisible(); }, [this](bool shown) { setPanelShown(shown); }};
    m_composer = new SessionComposer(m_environment, session, binding, main);
    column->addWidget(m_composer);
    // These signals name the session they concern, and those of other sessions are ignored.
    const auto followWaiting = [this](const QUuid &id) {
        if (id == m_session.id)
            refreshCard();
    };
    connect(&m_environment.store, &SessionStore::transcriptsChanged, this, followWaiting);
    connect(&m_environment.store, &SessionStore::statesChanged, this, followWaiting);
    connect(&m_environment.store, &SessionStore::terminalsChanged, this, followWaiting);
    // A session that is already waiting gets its card at once. The call uses the slot, the fade,
    // the animation and the ask button, so it must stay below their creation.
    refreshCard();

    m_side = new QWidget(split);
    m_side->setObjectName(QStringLiteral("sidePanel"));
    m_side->setMinimumWidth(340);
    m_side->setMaximumWidth(900);
    auto *sideColumn = new QVBoxLayout(m_side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    auto *segmentsRow = new QWidget(m_side);
    segmentsRow->setObjectName(QStringLiteral("paneChoice"));
    // The choice's title, for those who do not see the segments; it is not shown.
    segmentsRow->setAccessibleName(QStringLiteral("Show"));
    auto *segmentsLine = new QHBoxLayout(segmentsRow);
    segmentsLine->setContentsMargins(8, 8, 8, 8);
    segmentsLine->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    // The pane's integer value is the button's id, by which `refresh` and `showPane` find it. The
    // segments have no text until `refresh` sets it.
    for (const SessionPane pane : allPanes) {
        auto *segment = new QPushButton(segmentsRow);
        segment->setObjectName(rawValue(pane));
        segment->setCheckable(true);
        m_segments->addButton(segment, int(pane));
        segmentsLine->addWidget(segment);
    }
    sideColumn->addWidget(segmentsRow);
    sideColumn->addWidget(kit::divider(Qt::Horizontal, m_side));
    auto *paneArea = new QWidget(m_side);
    m_panes = new QStackedLayout(paneArea);
    sideColumn->addWidget(paneArea, 1);
    // The order in which the panes are appended matters: `showPane` uses the SessionPane value as
    // the index into the stack, so Issue, Changes, PullRequests and Activity must go in just as
    // the enum numbers them.
    auto *panel = new SessionPanel(m_environment, session, paneArea);
    m_paneWidgets.append(panel);
    // The planning section is looked up at each drop, since the panel may have none; the files are
    // then ignored here.
    connect(m_host, &TerminalHost::filesDropped, panel, [panel](const QStringList &files) {
        if (PlanningSection *planning = panel->planningSection())
            planning->share(files);
    });
    // Made before its pane, which takes it by reference.
    m_changes = new SessionChanges(m_environment.preferences, this);
    m_paneWidgets.append(new SessionChangesPane(m_environment, session, *m_changes, paneArea));
    m_paneWidgets.append(new SessionPullRequestsPane(m_environment, session, paneArea));
    m_paneWidgets.append(new SessionActivityPane(m_environment, session, paneArea));
    for (QWidget *pane : std::as_const(m_paneWidgets)) {
        pane->setObjectName(pane->objectName().isEmpty() ? QStringLiteral("pane") : pane->objectName());
        m_panes->addWidget(pane);
    }
    // When the window grows, the terminal's side takes the extra width and the panel keeps its
    // own.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({880, 440});

    // A click only stores the choice; the pane switches when the preference reports its change and
    // `refresh` reads it back. `idClicked` does not fire for `setChecked`, so `showPane` can check
    // a button without storing the choice again.
    connect(m_segments, &QButtonGroup::idClicked, this,
            [this](int id) { setPane(SessionPane(id), m_environment.preferences); });
    // One choice for every tab: a pane picked in another tab shows here too.
    connect(&m_environment.preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == paneSetting.name())
            refresh();
    });
    connect(&m_environment.store, &SessionStore::besideTabChanged, this, &SessionTab::refresh);

    // While the tab is on screen its changes are read 0.4 s after it shows and after each change
    // the session reports, then every 10 s (30 s for a session on a server).
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    connect(m_reloadTimer, &QTimer::timeout, this, [this] {
        // The read is detached and not waited for, so the next interval counts from its start, not
        // from its end.
        async::detach(m_changes->reload(m_session), lcSessions(), QStringLiteral("reading a session's changes"));
        m_reloadTimer->start(m_session.connect ? 30000 : 10000);
    });
    // Starting a running timer restarts it, so a burst gives one read: reports at 0, 200 and 300
    // ms lead to a single read at 700 ms. A hidden tab skips this, as `showEvent` schedules a read
    // anyway.
    connect(&m_environment.store, &SessionStore::changeCountsChanged, this, [this](const QUuid &id) {
        if (id == m_session.id && isVisible())
            m_reloadTimer->start(400);
    });
    connect(m_changes, &SessionChanges::worktreesChanged, this, &SessionTab::refresh);
    if (SessionPullRequests *pullRequests = m_environment.pullRequests)
        connect(pullRequests, &SessionPullRequests::pullRequestInfoChanged, this, [this](const QUuid &id) {
            // A session with a parent uses the parent's id for pull requests.
            // `refreshPullRequests` and `refresh` choose the id the same way, and all three must
            // agree, or the tab would ask under one id and listen for another.
            if (id == m_session.parentID.value_or(m_session.id))
                refresh();
        });
    connect(&m_environment.store, &SessionStore::sessionsChanged, this, [this] {
        const CodeSession *now = m_environment.store.session(m_session.id);
        // The signal covers any change to the list. Comparing first keeps unrelated changes from
        // starting a new fetch, and a session that was removed is left alone.
        if (!now || now->pullRequests == m_session.pullRequests)
            return;
        m_session.pullRequests = now->pullRequests;
        refreshPullRequests();
    });
    // Fills in the segment texts and shows the stored pane. It reads the segments, the panes, the
    // changes model and the side panel, so it comes after all of them.
    refresh();
}

void SessionTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_reloadTimer->start(400);
    refreshPullRequests();
}

void SessionTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Ends the cycle of reads: a change report does not restart the timer while the tab is hidden,
    // so the next read waits for `showEvent`.
    m_reloadTimer->stop();
}

void SessionTab::refreshPullRequests()
{
    if (SessionPullRequests *pullRequests = m_environment.pullRequests)
        async::detach(pullRequests->refreshPullRequests(m_session.parentID.value_or(m_session.id)), lcSessions(),
                      QStringLiteral("refreshing a session's pull requests"));
}

// Worked out afresh on each call, so the key changes by itself as the transcript moves on. After
// hiding question "a", a following question "b" no longer equals `m_hiddenAsk`, and nothing has to
// clear it.
QString SessionTab::askKey() const
{
    const auto found = m_environment.store.transcripts().constFind(m_session.id);
    if (found != m_environment.store.transcripts().cend()) {
        if (found->question)
            return found->question->id;
        if (const std::optional<SessionTranscript::Event> pending = found->pendingToolEvent())
            return pending->id;
    }
    return QStringLiteral("permission");
}

// Leaves one of three results: the card while the session waits, the ask button while it waits but
// the user hid the card, or neither. It may be called as often as needed, since a card that should
// stay is kept and not rebuilt.
void SessionTab::refreshCard()
{
    const bool awaiting = m_environment.store.isAwaitingAnswer(m_session.id);
    // Hidden for this question or request only: the next one has another key and shows again.
    const bool hidden = m_hiddenAsk == askKey();
    const bool show = awaiting && !hidden;
    if (show && !m_card) {
        // A card still on its way out gives its place to the new one at once.
        dropLeavingCard();
        // The callback hides the card for the present key. It runs from within the card, which is
        // why the card is only set aside below and deleted later.
        m_card = new SessionQuestionCard(m_environment.store, m_session.id, [this] {
            m_hiddenAsk = askKey();
            refreshCard();
        }, m_cardSlot);
        m_cardSlot->layout()->addWidget(m_card);
        // Lets `eventFilter` fit the slot again when the card's content changes height.
        m_card->installEventFilter(this);
        // In a slot still showing the card on its way out, the new one shows now, not a turn later.
        kit::showChild(m_card);
        m_cardSlot->show();
        moveCard(1.0);
    } else if (!show && m_card) {
        m_leavingCard = m_card;
        // Its answer is given: a click while it slides away must not send another.
        m_leavingCard->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Must be null before the slide ends: the `finished` handler takes a set `m_card` for one
        // that slid in, and would leave the slot showing.
        m_card = nullptr;
        moveCard(0.0);
    }
    m_askButton->setVisible(awaiting && hidden);
    // Comes after the button's visibility is set, because `placeCard` positions the button only
    // when it is to be seen.
    placeCard();
}

void SessionTab::dropLeavingCard()
{
    if (!m_leavingCard)
        return;
    // Later, not now: this may run from within the card's own click.
    m_leavingCard->hide();
    m_leavingCard->deleteLater();
    // Cleared without waiting for the deletion, so `placeCard` no longer measures this card.
    m_leavingCard = nullptr;
}

void SessionTab::moveCard(double shown)
{
    m_cardMotion->stop();
    // Starts from the present position, not from an end. A card answered when it is 0.6 of the way
    // in slides from 0.6 to 0 without a jump.
    m_cardMotion->setStartValue(m_cardShown);
    m_cardMotion->setEndValue(shown);
    m_cardMotion->start();
}

void SessionTab::placeCard()
{
    // `isVisibleTo` asks whether the button would show if the host did, so the placement is right
    // even before the tab is on screen.
    if (m_askButton->isVisibleTo(m_host)) {
        const QSize size = m_askButton->sizeHint();
        m_askButton->setGeometry(m_host->width() - size.width() - 12, m_host->height() - size.height() - 12, size.width(),
                                 size.height());
        m_askButton->raise();
    }
    // A card on its way out is still placed, or it would stop moving as soon as `m_card` is
    // cleared.
    QWidget *card = m_card ? m_card : m_leavingCard.data();
    if (!card || !m_cardSlot->isVisibleTo(m_host))
        return;
    const int margin = 16;
    // At most 820 wide and centred: a host 1000 wide gives a card of 820 at x = 90. The lower
    // bound keeps the width from going negative in a very narrow host.
    const int width = std::clamp(m_host->width() - 2 * margin, 0, 820);
    const int wanted = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    // The card gets the height it wants, but no less than its minimum; the room in the host is
    // applied last and wins over both.
    const int height = std::min(std::max(wanted, card->minimumSizeHint().height()), std::max(0, m_host->height() - 2 * margin));
    // Below the bottom edge when not shown at all, its place when fully shown.
    const int lowered = int(std::lround((1.0 - m_cardShown) * (height + margin)));
    // In a host 600 high a card of height 200 rests at y = 384. Half shown, it is lowered by 108
    // to y = 492; not shown at all, by 216 to y = 600, just past the bottom edge.
    m_cardSlot->setGeometry((m_host->width() - width) / 2, m_host->height() - height - margin + lowered, width, height);
    m_cardFade->setOpacity(m_cardShown);
    m_cardSlot->raise();
}

bool SessionTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeCard();
    // Only the current card counts here; one that is sliding away is placed by the animation's own
    // steps.
    if (m_card && watched == m_card && event->type() == QEvent::LayoutRequest)
        placeCard();
    return QWidget::eventFilter(watched, event);
}

bool SessionTab::panelVisible() const
{
    // Until the user chooses, a full tab shows the panel and a compact one does not. After that
    // the choice holds, for this tab alone.
    return m_panelShown.value_or(!m_compact);
}

void SessionTab::setPanelShown(bool shown)
{
    m_panelShown = shown;
    refresh();
}

QStringList SessionTab::segmentLabels() const
{
    QStringList labels;
    for (QAbstractButton *button : m_segments->buttons())
        labels.append(button->text());
    return labels;
}

QWidget *SessionTab::currentPane() const
{
    return m_panes->currentWidget();
}

void SessionTab::showPane(SessionPane pane)
{
    m_panes->setCurrentIndex(int(pane));
    if (QAbstractButton *button = m_segments->button(int(pane)))
        button->setChecked(true);
}

// Rereads everything it shows instead of taking arguments, so any signal can call it and repeated
// calls do no harm.
void SessionTab::refresh()
{
    m_segments->button(int(SessionPane::Issue))->setText(QStringLiteral("Issue"));
    m_segments->button(int(SessionPane::Changes))->setText(changesLabel(m_changes->changedFileCount()));
    // Without a pull request service, or with no information for the session yet, the list stays
    // empty and the label is made from no pull requests.
    QList<PullRequestCount> counts;
    if (m_environment.pullRequests)
        for (const SessionPullRequest &pullRequest :
             m_environment.pullRequests->info(m_session.parentID.value_or(m_session.id)).value_or(QList<SessionPullRequest>()))
            counts.append({pullRequest.isOpen(), int(pullRequest.failedChecks().size())});
    m_segments->button(int(SessionPane::PullRequests))->setText(pullRequestsLabel(counts));
    m_segments->button(int(SessionPane::Activity))->setText(QStringLiteral("Activity"));
    // The pane comes from the preference, not from the checked button, which keeps all tabs on the
    // same one.
    showPane(pane(m_environment.preferences));
    m_side->setVisible(panelVisible());
    if (m_composer)
        m_composer->refresh();
    // Null in a full tab, which has no header; the same goes for `m_stopBeside`.
    if (m_panelButton)
        m_panelButton->setToolTip(panelVisible() ? QStringLiteral("Hide the side panel")
                                                 : QStringLiteral("Show the side panel"));
    if (m_stopBeside)
        m_stopBeside->setVisible(m_environment.store.besideTab() == m_session.id);
}
