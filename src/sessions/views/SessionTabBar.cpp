/*
 * Turns the session store's open tabs into a strip of widgets, and turns clicks, drags and menu
 * choices back into calls on that store. The tabs don't update the bar themselves: a call changes
 * the store, and the store's signals bring the bar up to date. When the tabs or sessions change,
 * the bar builds its items anew. When the selection, overview, states or attention marks change,
 * it refreshes the items it has. In a refresh each item must be given its selected flag first,
 * because its close button and background depend on it. The counting and wording come from the
 * shared view rules.
 */
#include "sessions/views/SessionTabBar.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionKeys.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

using namespace sessionviews;

namespace {

constexpr int barHeight = 30;
constexpr int buttonGap = 8;

QToolButton *flatButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol));
    button->setToolTip(help);
    return button;
}

} // namespace

SessionStateDot::SessionStateDot(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    // Room for the ring around the dot.
    setFixedSize(13, 13);
    // Presses on the dot fall through to the tab beneath, so it selects and drags there as
    // anywhere else.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The colour is worked out here and kept, so painting needs neither the state nor the store.
void SessionStateDot::setState(std::optional<SessionState> state, bool ringed)
{
    m_color = stateColor(state);
    m_ringed = ringed;
    update();
}

void SessionStateDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The floating-point rectangle gives the true middle, 6.5 by 6.5 in a 13 point square; the
    // integer one would give 6 by 6 and set the dot off centre.
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(centre, m_diameter / 2.0, m_diameter / 2.0);
    if (m_ringed) {
        painter.setBrush(Qt::NoBrush);
        // The pen straddles the radius: 5.75 plus half of 1.5 is 6.5, which just fills the 13
        // point widget. A wider ring needs a larger fixed size or it is cut off.
        painter.setPen(QPen(m_color, 1.5));
        painter.drawEllipse(centre, 5.75, 5.75);
    }
}

// The tab keeps its own copy of the session, so the title, number and kind stay as they were at
// construction. Only the state, attention and selection are followed afterwards; a changed session
// shows once the bar builds a new item.
SessionTabItem::SessionTabItem(const SessionsEnvironment &environment, const CodeSession &session, bool isSelected,
                               QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_session(session)
    , m_selected(isSelected)
{
    setObjectName(QStringLiteral("sessionTab"));
    setFixedWidth(width);
    setAcceptDrops(true);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(6);
    // The layout holds the dot's own 7 points; the ring around it stands over the margin and the
    // gap beside it, so the number keeps its place whether the session waits or not.
    auto *dotSlot = new QWidget(this);
    dotSlot->setFixedSize(7, 7);
    dotSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The filter goes in before the dot exists, which is why the filter checks the pointer first.
    dotSlot->installEventFilter(this);
    row->addWidget(dotSlot);
    // A child of the tab and not of the slot, and in no layout: the event filter places it, so it
    // may stand out past the slot without being clipped.
    m_dot = new SessionStateDot(7, this);
    m_number = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_number->setObjectName(QStringLiteral("number"));
    // Numbers below 1 mean there is no numbered issue, and the label then gives up its place in
    // the row.
    if (session.issue.number >= 1)
        m_number->setText(u'#' + QString::number(session.issue.number));
    m_number->setVisible(session.issue.number >= 1);
    row->addWidget(m_number);
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("kind"));
    QString kind;
    // Planning is asked first and wins over the other kinds. Among helpers and reviews the
    // reviewer flag alone picks the eye, so a helper without it gets the two persons. A session of
    // no such kind leaves the name empty and hides the label.
    if (session.isPlanning())
        kind = QStringLiteral("list.bullet.clipboard");
    else if (session.isHelper() || session.isReview())
        kind = session.isReviewer ? QStringLiteral("eye") : QStringLiteral("person.2");
    // The symbol's name stays readable on the label, since the pixmap itself doesn't carry it.
    m_kind->setProperty("symbol", kind);
    if (!kind.isEmpty())
        m_kind->setPixmap(Symbols::pixmap(kind, theme::color(ThemeColor::TextSecondary), QSize(12, 12),
                                          devicePixelRatioF()));
    m_kind->setVisible(!kind.isEmpty());
    row->addWidget(m_kind);
    m_title = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, this);
    m_title->setObjectName(QStringLiteral("title"));
    static_cast<kit::Label *>(m_title)->setName(session.title());
    // The title takes what the other parts leave of the tab's fixed width.
    row->addWidget(m_title, 1);
    // The tab's help names the issue and what its session is doing, over the whole tab: the cut
    // title's own tooltip would stand in its place over the title.
    for (QWidget *part : {static_cast<QWidget *>(m_number), static_cast<QWidget *>(m_kind), static_cast<QWidget *>(m_title)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_close = flatButton(QStringLiteral("xmark"), QStringLiteral("Close the tab. Claude keeps running."), this);
    m_close->setObjectName(QStringLiteral("closeTab"));
    m_close->setFixedSize(16, 16);
    m_close->setIconSize(QSize(9, 9));
    // The hidden button keeps its room, so the title doesn't change width as the pointer comes and
    // goes.
    QSizePolicy keep = m_close->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_close->setSizePolicy(keep);
    row->addWidget(m_close);
    // The store is asked and the item doesn't remove itself; the bar takes it away when the store
    // reports the change.
    connect(m_close, &QToolButton::clicked, this, [this] { m_environment.store.closeTab(m_session.id); });
    // Must come last, as it uses the dot, the title and the close button made above.
    refresh();
}

// Keeps the dot centred on its slot whenever the layout moves or resizes the slot. The event is
// only observed and goes on to the slot.
bool SessionTabItem::eventFilter(QObject *watched, QEvent *event)
{
    if (m_dot && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect slot = static_cast<QWidget *>(watched)->geometry();
        // Slot and dot are both children of the tab, so they share coordinates. A slot at x 10, 7
        // wide, has its centre at 13; the 13 wide dot goes to 13 - 6 = 7 and stands out 3 points
        // on either side.
        m_dot->move(slot.center() - QPoint(m_dot->width() / 2, m_dot->height() / 2));
    }
    return QWidget::eventFilter(watched, event);
}

bool SessionTabItem::isWaiting() const
{
    return m_environment.store.attention().contains(m_session.id);
}

// Reads the state and attention mark from the store afresh, but takes the selected flag as last
// given, so setSelected has to run before it.
void SessionTabItem::refresh()
{
    const std::optional<SessionState> state = m_environment.store.state(m_session.id);
    const bool waiting = isWaiting();
    m_dot->setState(state, waiting);
    QFont font = theme::font(TextStyle::Callout, waiting ? QFont::DemiBold : QFont::Normal);
    m_title->setFont(font);
    setToolTip(tabHelp(m_session, state));
    m_close->setVisible(m_selected || m_hovering);
    update();
}

// Only stores the flag; nothing on screen changes until refresh runs.
void SessionTabItem::setSelected(bool selected)
{
    m_selected = selected;
}

// Leaving the overview is a step of its own because the clicked tab may already be the store's
// selected one, and the click must still bring it back into view.
void SessionTabItem::select()
{
    m_environment.store.setShowingOverview(false);
    m_environment.store.setSelectedTab(m_session.id);
}

// The caller's parent owns the menu. The enabled states are settled when it is made, so it should
// be made each time it is shown. The tab is the context of the actions, which are disconnected
// when it is destroyed.
QMenu *SessionTabItem::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    SessionStore &store = m_environment.store;
    const QUuid id = m_session.id;
    menu->addAction(QStringLiteral("Close Tab"), this, [&store, id] { store.closeTab(id); });
    QAction *others = menu->addAction(QStringLiteral("Close Other Tabs"), this, [&store, id] {
        // Walks its own copy of the list, since each closeTab changes the store's while the loop
        // runs.
        const QList<QUuid> tabs = store.tabs();
        for (const QUuid &tab : tabs)
            if (tab != id)
                store.closeTab(tab);
    });
    others->setEnabled(store.tabs().size() >= 2);
    menu->addSeparator();
    QAction *beside = menu->addAction(QStringLiteral("Show Beside"), this, [&store, id] {
        store.setShowingOverview(false);
        store.setBesideTab(id);
    });
    // Needs a second tab to stand beside, and a tab can't stand beside itself.
    beside->setEnabled(!m_selected && store.tabs().size() >= 2);
    menu->addAction(QStringLiteral("Open Issue"), this, [this] {
        if (m_environment.openIssue)
            m_environment.openIssue(m_session.issue);
    });
    return menu;
}

bool SessionTabItem::dropText(const QString &text)
{
    // Reads the form without braces that mouseMoveEvent writes, in either letter case. Text that
    // isn't an id gives the null id and is refused.
    const QUuid dragged = QUuid::fromString(text.trimmed());
    if (dragged.isNull())
        return false;
    m_environment.store.moveTab(dragged, m_session.id);
    return true;
}

// Selects on the press and not on the release, so a dragged tab is already the selected one. The
// place of the press is kept to measure the drag from.
void SessionTabItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->position().toPoint();
        select();
    }
    QWidget::mousePressEvent(event);
}

void SessionTabItem::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts only once the pointer has gone far enough with the left button held, so a
    // shaky click stays a click. With a drag distance of 10, a move of 6 across and 3 down counts
    // 9 and does nothing yet.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The canonical upper-case form, as the folder names have it.
    data->setText(m_session.id.toString(QUuid::WithoutBraces).toUpper());
    drag->setMimeData(data);
    // Returns only when the drag is over, and the drop may by then have rebuilt the bar and
    // scheduled this tab for deletion. Nothing of the tab is used after it.
    drag->exec(Qt::MoveAction);
}

void SessionTabItem::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    refresh();
    QWidget::enterEvent(event);
}

void SessionTabItem::leaveEvent(QEvent *event)
{
    m_hovering = false;
    refresh();
    QWidget::leaveEvent(event);
}

void SessionTabItem::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    // A new menu is made for each request, so each frees itself once closed. It is opened with
    // popup, which returns at once, so it can't be a local object.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // While the menu holds the pointer the tab hears no leave: whether the pointer is still over
    // it is asked again when the menu goes, or its close button would stay behind.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_hovering = rect().contains(mapFromGlobal(QCursor::pos()));
        refresh();
    });
    menu->popup(event->globalPos());
}

// Lets in any text; whether it is a tab's id is judged at the drop, where dropText may still
// refuse it.
void SessionTabItem::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void SessionTabItem::dropEvent(QDropEvent *event)
{
    if (dropText(event->mimeData()->text()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SessionTabItem::paintEvent(QPaintEvent *event)
{
    if (m_selected) {
        QPainter painter(this);
        painter.fillRect(rect(), theme::color(ThemeColor::ControlBackground));
    }
    QWidget::paintEvent(event);
}

namespace {

//! Without scroll bars, a mouse wheel still has to reach the tabs past the window's edge: its
//! turns scroll the strip sideways. Whenever its width changes (the window resized, the waiting
//! button shown beside it) it tells the bar, which keeps the selected tab out from under the
//! buttons.
class TabStrip final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class goes first, so the scroll area has taken its new size before the bar is
        // told.
        QScrollArea::resizeEvent(event);
        // A change of height alone hides no tab, so it isn't passed on.
        if (resized && event->size().width() != event->oldSize().width())
            resized();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // Sideways turns, and events without any turn, are left to the scroll area's own handling.
        if (delta.x() != 0 || delta.y() == 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        QScrollBar *bar = horizontalScrollBar();
        // One notch is 120, so it moves three single steps: with a step of 20 that is 120 * 20 /
        // 40 = 60 points. Multiplying before dividing keeps the small deltas of fine wheels from
        // rounding to nothing. Turning down gives a negative delta and moves right, and the scroll
        // bar holds the value within its range.
        bar->setValue(bar->value() - delta.y() * bar->singleStep() / 40);
        event->accept();
    }
};

} // namespace

// Lays out the scrolling strip and, outside it, the buttons, so these stay in sight however many
// tabs there are. The store's signals are connected before the first rebuild fills the strip.
SessionTabBar::SessionTabBar(const SessionsEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("sessionTabBar"));
    setFixedHeight(barHeight);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *scroll = new TabStrip(this);
    m_scroll = scroll;
    scroll->resized = [this] { revealSelected(); };
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip widget fills the visible width when the tabs are few and grows past it when they
    // are many, which is what makes it scroll.
    scroll->setWidgetResizable(true);
    m_strip = new QWidget(scroll);
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(0);
    // Stays the last entry of the layout: tabs are inserted before it, and it pushes them to the
    // left.
    m_stripLayout->addStretch();
    scroll->setWidget(m_strip);
    row->addWidget(scroll, 1);

    m_waiting = flatButton(QStringLiteral("bell.badge"), QStringLiteral("Go to the session waiting on you longest (")
                               + sessionkeys::nextWaitingSession().toString(QKeySequence::NativeText) + u')',
                           this);
    m_waiting->setObjectName(QStringLiteral("waitingButton"));
    m_waiting->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_waiting->setIcon(Symbols::icon(u"bell.badge", theme::color(ThemeColor::Orange)));
    m_waiting->setFont(theme::font(TextStyle::Callout));
    kit::setTextColor(m_waiting, ThemeColor::Orange);
    row->addSpacing(buttonGap);
    row->addWidget(m_waiting);
    // The help is empty here because refreshButtons sets it to suit the overview being on or off.
    m_overview = flatButton(QStringLiteral("square.grid.2x2"), QString(), this);
    m_overview->setObjectName(QStringLiteral("overviewButton"));
    row->addSpacing(buttonGap);
    row->addWidget(m_overview);
    m_plus = flatButton(QStringLiteral("plus"),
                        QStringLiteral("Open another session in a tab. Work on This on an issue starts a new one."), this);
    m_plus->setObjectName(QStringLiteral("plusMenu"));
    m_plus->setPopupMode(QToolButton::InstantPopup);
    m_plus->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_menu = new QMenu(m_plus);
    m_plus->setMenu(m_menu);
    row->addSpacing(buttonGap);
    row->addWidget(m_plus);
    row->addSpacing(buttonGap);
    // Filled at each opening, so nothing has to keep the list in step with the store in between.
    connect(m_menu, &QMenu::aboutToShow, this, &SessionTabBar::fillPlusMenu);

    connect(m_waiting, &QToolButton::clicked, this, [this] {
        // The target is looked up at the click, and nothing happens if no session waits any more.
        if (const std::optional<QUuid> target = longestWaiting(m_environment.store))
            m_environment.store.openTab(*target);
    });
    connect(m_overview, &QToolButton::clicked, this,
            [this] { m_environment.store.setShowingOverview(!m_environment.store.showingOverview()); });

    SessionStore &store = m_environment.store;
    // Tabs and sessions need new items, since an item holds a copy of its session. The four
    // signals below change only what an item can refresh in place, so a press that selects a tab
    // doesn't replace the item being pressed.
    connect(&store, &SessionStore::tabsChanged, this, &SessionTabBar::rebuildTabs);
    connect(&store, &SessionStore::sessionsChanged, this, &SessionTabBar::rebuildTabs);
    connect(&store, &SessionStore::selectedTabChanged, this, &SessionTabBar::refreshItems);
    connect(&store, &SessionStore::showingOverviewChanged, this, &SessionTabBar::refreshItems);
    connect(&store, &SessionStore::statesChanged, this, &SessionTabBar::refreshItems);
    connect(&store, &SessionStore::attentionChanged, this, &SessionTabBar::refreshItems);
    rebuildTabs();
}

// The items are held by guarded pointers; one destroyed elsewhere reads as null and is left out.
QList<SessionTabItem *> SessionTabBar::items() const
{
    QList<SessionTabItem *> items;
    for (const QPointer<SessionTabItem> &item : m_items)
        if (item)
            items.append(item);
    return items;
}

void SessionTabBar::rebuildTabs()
{
    // An item may be rebuilt away from inside its own click (its close button): it goes later.
    for (const QPointer<SessionTabItem> &item : std::as_const(m_items)) {
        if (!item)
            continue;
        // Taken out of the layout now and not at its later deletion, so the new items can be
        // counted in from position 0.
        m_stripLayout->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    // Dividers take no part in any click handled here, so they can go at once; their deletion also
    // takes them out of the layout.
    qDeleteAll(m_dividers);
    m_items.clear();
    m_dividers.clear();
    const SessionStore &store = m_environment.store;
    // Counts tabs and dividers alike: two tabs land at 0 and 2, their dividers at 1 and 3, and the
    // stretch ends up at 4.
    int at = 0;
    for (const QUuid &id : store.tabs()) {
        const CodeSession *session = store.session(id);
        // An open tab whose session the store doesn't hold gets no item, so there may be fewer
        // items than tabs.
        if (!session)
            continue;
        const bool selected = store.selectedTab() == id && !store.showingOverview();
        auto *item = new SessionTabItem(m_environment, *session, selected, m_strip);
        m_stripLayout->insertWidget(at++, item);
        QWidget *divider = kit::divider(Qt::Vertical, m_strip);
        m_stripLayout->insertWidget(at++, divider);
        m_items.append(item);
        m_dividers.append(divider);
    }
    refreshButtons();
    revealSelected();
}

// The items are looked up when the queued call runs, so after a rebuild it finds the new ones.
// While the overview shows, no item is selected and the strip stays where it is.
void SessionTabBar::revealSelected()
{
    // After the strip's layout has placed the items, so the tab's place is known.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (SessionTabItem *item : items())
                if (item->isSelected())
                    m_scroll->ensureWidgetVisible(item, 0, 0);
        },
        Qt::QueuedConnection);
}

void SessionTabBar::refreshItems()
{
    const SessionStore &store = m_environment.store;
    for (SessionTabItem *item : items()) {
        // Has to come before the refresh, which shows the close button by this flag.
        item->setSelected(store.selectedTab() == item->sessionId() && !store.showingOverview());
        item->refresh();
    }
    refreshButtons();
    revealSelected();
}

void SessionTabBar::refreshButtons()
{
    const int waiting = waitingCount(m_environment.store);
    m_waiting->setText(waitingLabel(waiting));
    // The count and this lookup both pass over marks of sessions the store no longer holds, so the
    // button never shows with "0 waiting". Showing it narrows the strip, which in turn brings the
    // selected tab back into view.
    m_waiting->setVisible(longestWaiting(m_environment.store).has_value());
    const bool overview = m_environment.store.showingOverview();
    m_overview->setToolTip(overview ? QStringLiteral("Back to the tab") : QStringLiteral("Every session at once"));
    m_overview->setIcon(Symbols::icon(u"square.grid.2x2",
                                      theme::color(overview ? ThemeColor::Accent : ThemeColor::TextSecondary)));
}

// Fills the menu as its opening would, so it can be read without being shown.
QMenu *SessionTabBar::plusMenu() const
{
    const_cast<SessionTabBar *>(this)->fillPlusMenu();
    return m_menu;
}

void SessionTabBar::fillPlusMenu()
{
    m_menu->clear();
    SessionStore &store = m_environment.store;
    // Offered only when there is an organisation to plan for and the environment has a way to
    // start the session.
    if (const std::optional<QString> org = planningOrg(store); org && m_environment.newPlanning) {
        m_menu->addAction(QStringLiteral("New Planning Session"), this,
                          [this, org = *org] { m_environment.newPlanning(org); });
        m_menu->addSeparator();
    }
    const QList<CodeSession> closed = closedSessions(store);
    // A disabled line stands in for the list, so the menu isn't left without an explanation.
    if (closed.isEmpty()) {
        QAction *none = m_menu->addAction(QStringLiteral("Every session is open"));
        none->setEnabled(false);
        return;
    }
    // Taken once, so the whole list is judged against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const CodeSession &session : closed) {
        const auto transcript = store.transcripts().constFind(session.id);
        // Without a transcript this stays empty, and isStale falls back to the times in the
        // session's record.
        const std::optional<QDateTime> activity =
            transcript != store.transcripts().cend() ? transcript->lastActivity : std::nullopt;
        const bool stale = isStale(session, m_environment.terminals.running(session.id), activity, now);
        m_menu->addAction(kit::buttonText(closedSessionLabel(session, stale)), this,
                          [&store, id = session.id] { store.openTab(id); });
    }
}
