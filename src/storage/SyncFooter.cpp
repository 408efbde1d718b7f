#include "storage/SyncFooter.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "storage/SyncActivity.h"
#include "storage/SyncPanel.h"
#include "storage/SyncStatus.h"
#include "ui/Kit.h"

#include <QAction>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <tuple>

namespace {

// Layout, in points.
constexpr int rowSpacing = 8;
constexpr int minimumRegionHeight = 120;
constexpr int rowPaddingH = 12;
constexpr int rowPaddingV = 8;
constexpr int barHeight = 2;
constexpr int toggleSize = 16;
constexpr int progressAnimationMs = 300;
constexpr int expandAnimationMs = 250;
constexpr std::chrono::seconds statusPeriod{30};
constexpr std::chrono::seconds closeDelay{3};

const QString refreshText = QStringLiteral("Refresh");
const QString retryText = QStringLiteral("Retry");
const QString notSavedText = QStringLiteral("Not saved");

// A thin separator; while a sync runs, an accent bar as wide as the progress lies over it.
class ProgressLine final : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent)
        : QWidget(parent)
        , m_animation(new QVariantAnimation(this))
    {
        setFixedHeight(barHeight);
        // Opaque, so that a step of the bar repaints the bar and nothing beneath it.
        setAutoFillBackground(true);
        m_animation->setDuration(progressAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shown = value.toDouble();
            update();
        });
    }

    void setProgress(bool visible, double fraction)
    {
        m_barVisible = visible;
        if (!isVisible() || !visible) {
            m_animation->stop();
            m_shown = visible ? fraction : 0;
        } else if (m_animation->endValue().toDouble() != fraction) {
            m_animation->stop();
            m_animation->setStartValue(m_shown);
            m_animation->setEndValue(fraction);
            m_animation->start();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, (height() - 1) / 2, width(), 1), theme::color(ThemeColor::Separator));
        if (m_barVisible && m_shown > 0)
            painter.fillRect(QRectF(0, 0, width() * m_shown, height()), theme::color(ThemeColor::Accent));
    }

private:
    QVariantAnimation *m_animation;
    double m_shown = 0;
    bool m_barVisible = false;
};

// The panel region. Its height changes once as the panel opens and once after it has closed; in
// between, the content slides within it, so that a step of the animation moves pixels inside the
// region and never lays out the sidebar beside it.
class RevealClip final : public QWidget
{
public:
    explicit RevealClip(QWidget *parent)
        : QWidget(parent)
    {
        setAutoFillBackground(true);
    }

    void setContent(QWidget *content)
    {
        m_content = content;
        place();
    }

    //! 0 hides the content below the region's edge, 1 shows all of it.
    void setReveal(double reveal)
    {
        m_reveal = reveal;
        place();
    }
    double reveal() const { return m_reveal; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (m_content)
            m_content->setGeometry(0, int(std::lround((1 - m_reveal) * height())), width(), height());
    }

    QWidget *m_content = nullptr;
    double m_reveal = 0;
};

} // namespace

SyncFooter::SyncFooter(SyncActivity &activity, AuthStore &auth, ManualRefresh &refresh, QString org,
                       QWidget *parent)
    : QWidget(parent)
    , m_activity(activity)
    , m_auth(auth)
    , m_refresh(refresh)
    , m_org(std::move(org))
{
    // The wait to close the panel ends as the footer goes.
    async::endWithOwner(this, m_lifetime);
    // Its text never widens the sidebar (and so never moves the page beside it), and a change of a
    // label inside lays out the footer only: the body's layout stops here unless the footer's
    // height changed.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The panel region: the panel at its natural height, shown as tall as the region allows. On a
    // large organisation the runs outgrow the window: the region then stops at half of it and the
    // panel scrolls, so that no step is squeezed.
    auto *clip = new RevealClip(m_body);
    m_clip = clip;
    m_clip->setFixedHeight(0);
    m_clip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *region = new QWidget(m_clip);
    auto *clipColumn = new QVBoxLayout(region);
    clipColumn->setContentsMargins(0, 0, 0, 0);
    clipColumn->setSpacing(0);
    m_panelDivider = kit::divider(Qt::Horizontal, region);
    clipColumn->addWidget(m_panelDivider);
    m_scroll = new QScrollArea(region);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_panel = new SyncPanel;
    m_scroll->setWidget(m_panel);
    m_panel->setAutoFillBackground(false);
    m_panel->hide();
    clipColumn->addWidget(m_scroll, 1);
    clip->setContent(region);
    column->addWidget(m_clip);

    m_progressLine = new ProgressLine(m_body);
    column->addWidget(m_progressLine);

    auto *row = new QWidget(m_body);
    // Opaque, so that a changed label repaints the row and not the sidebar beneath it.
    row->setAutoFillBackground(true);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(rowPaddingH, rowPaddingV, rowPaddingH, rowPaddingV);
    rowLayout->setSpacing(rowSpacing);

    m_syncingLabel = new QLabel(row);
    m_syncingLabel->setTextFormat(Qt::PlainText);
    QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Callout));
    m_syncingLabel->setFont(digits);
    QPalette secondary = m_syncingLabel->palette();
    secondary.setColor(QPalette::WindowText, theme::color(ThemeColor::TextSecondary));
    m_syncingLabel->setPalette(secondary);
    rowLayout->addWidget(m_syncingLabel);

    auto *button = new kit::LinkButton(QString(), row);
    button->setFont(theme::font(TextStyle::Callout));
    m_refreshButton = button;
    connect(button, &QPushButton::clicked, this, [this, button] {
        startRefresh(button->pressModifiers().testFlag(Qt::AltModifier) ? ManualRefresh::Mode::Full
                                                                          : ManualRefresh::Mode::Manual);
    });
    m_fullRefreshAction = new QAction(QStringLiteral("Full Refresh"), button);
    connect(m_fullRefreshAction, &QAction::triggered, this, [this] { startRefresh(ManualRefresh::Mode::Full); });
    button->addAction(m_fullRefreshAction);
    button->setContextMenuPolicy(Qt::ActionsContextMenu);
    rowLayout->addWidget(button);
    // A cache that could not be written is said where the eye goes, not only in the panel.
    m_warning = kit::label(QString(), TextStyle::Callout, ThemeColor::Orange, row);
    m_warning->setObjectName(QStringLiteral("cacheWarning"));
    m_warning->hide();
    rowLayout->addWidget(m_warning);
    // While the token may not travel there is nothing to refresh: the footer says why instead.
    m_addressLabel = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, row)->wrapping();
    m_addressLabel->setObjectName(QStringLiteral("addressProblem"));
    m_addressLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_addressLabel->hide();
    rowLayout->addWidget(m_addressLabel, 1);
    rowLayout->addStretch(1);
    m_rowLayout = rowLayout;

    m_badge = new RateLimitBadge(row);
    rowLayout->addWidget(m_badge);

    auto *toggle = new QToolButton(row);
    m_toggle = toggle;
    toggle->setAutoRaise(true);
    toggle->setFixedSize(toggleSize, toggleSize);
    toggle->setIconSize(QSize(theme::textSize(TextStyle::Caption), theme::textSize(TextStyle::Caption)));
    toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    connect(toggle, &QToolButton::clicked, this, &SyncFooter::toggleExpanded);
    rowLayout->addWidget(toggle);
    column->addWidget(row);

    m_refreshAction = new QAction(QStringLiteral("Refresh"), this);
    m_refreshAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_refreshAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_refreshAction, &QAction::triggered, this, [this] { startRefresh(ManualRefresh::Mode::Manual); });
    addAction(m_refreshAction);

    m_clipAnimation = new QVariantAnimation(this);
    m_clipAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_clipAnimation, &QVariantAnimation::valueChanged, this,
            [clip](const QVariant &value) { clip->setReveal(value.toDouble()); });
    connect(m_clipAnimation, &QVariantAnimation::finished, this, [this] {
        // The region gives its room back once its content has slid away.
        if (!m_expanded) {
            m_clip->setFixedHeight(0);
            m_panel->hide();
        }
    });

    m_tick = new QTimer(this);
    m_tick->setInterval(statusPeriod);
    connect(m_tick, &QTimer::timeout, this, [this] { follow(); });
    m_tick->start();
    m_followTimer = new QTimer(this);
    m_followTimer->setSingleShot(true);
    connect(m_followTimer, &QTimer::timeout, this, &SyncFooter::render);

    connect(&m_activity, &SyncActivity::orgChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            follow();
    });
    connect(&m_auth, &AuthStore::rateLimitChanged, this, [this] { follow(); });
    // Rare, and each the end of something: shown at once.
    connect(&m_activity, &SyncActivity::unsavedChanged, this, [this] { follow(true); });
    connect(&m_auth, &AuthStore::addressProblemChanged, this, [this] { follow(true); });
    connect(&m_refresh, &ManualRefresh::snapshotTimeChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            follow(true);
    });
    connect(m_panel, &SyncPanel::contentChanged, this, &SyncFooter::measureLater);
    // Rows settle their heights a turn after they are added: the panel is measured again then.
    m_panel->installEventFilter(this);

    // The first render does not open the panel for a sync already under way.
    m_lastSyncing = m_activity.isSyncing(m_org);
    renderToggle();
    render();
}

SyncFooter::~SyncFooter() = default;

void SyncFooter::setOrg(QString org)
{
    if (org == m_org)
        return;
    m_org = std::move(org);
    m_openedForSync = false;
    setExpanded(false);
    m_lastSyncing = m_activity.isSyncing(m_org);
    render();
}

bool SyncFooter::isSyncing() const
{
    return m_activity.isSyncing(m_org);
}

double SyncFooter::progress() const
{
    return syncstatus::progress(syncstatus::currentRuns(m_activity.orgRuns(m_org)));
}

int SyncFooter::panelRegionHeight() const
{
    return m_expanded ? std::min(m_panelHeight, maximumRegionHeight()) : 0;
}

int SyncFooter::maximumRegionHeight() const
{
    // Half of the window the footer sits in; a footer that is its own window goes by its screen.
    const QWidget *frame = window();
    int available = frame != this ? frame->height() : 0;
    if (available <= 0 && screen())
        available = screen()->availableGeometry().height();
    return std::max(minimumRegionHeight, available / 2);
}

QString SyncFooter::statusText() const
{
    if (isSyncing())
        return m_syncingLabel->text();
    return m_addressLabel->isHidden() ? m_refreshButton->text() : m_addressLabel->text();
}

QString SyncFooter::refreshHelpText() const
{
    const QList<std::shared_ptr<SyncRun>> runs = m_activity.orgRuns(m_org);
    return syncstatus::refreshHelpText(syncstatus::firstFailure(runs), m_refresh.snapshotTime(m_org),
                                       QDateTime::currentDateTimeUtc());
}

QAbstractButton *SyncFooter::refreshButton() const
{
    return m_refreshButton;
}

QAbstractButton *SyncFooter::toggleButton() const
{
    return m_toggle;
}

void SyncFooter::startRefresh(ManualRefresh::Mode mode)
{
    if (isSyncing())
        return;
    // Not tied to the footer: the refresh goes on when the footer goes.
    async::detach(m_refresh.refresh({m_org, mode, m_windowDays}), lcStorage(),
                  QStringLiteral("the manual refresh"));
}

void SyncFooter::toggleExpanded()
{
    m_openedForSync = false;
    setExpanded(!m_expanded);
}

void SyncFooter::renderToggle()
{
    m_toggle->setToolTip(m_expanded ? QStringLiteral("Hide sync details") : QStringLiteral("Show sync details"));
    // The chevron points up while collapsed and down while expanded. Drawn ahead on a worker; the
    // button paints it.
    const QStringView chevron = m_expanded ? u"chevron.down" : u"chevron.up";
    const QColor tint = theme::color(ThemeColor::TextSecondary);
    Symbols::prepare(chevron, tint, m_toggle->iconSize(), devicePixelRatioF());
    m_toggle->setIcon(Symbols::icon(chevron, tint));
}

void SyncFooter::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    renderToggle();
    if (m_expanded)
        measurePanel();
    if (m_expanded)
        m_panel->show();
    applyPanelHeight(true);
    render();
}

bool SyncFooter::Shown::sameShape(const Shown &other) const
{
    return syncing == other.syncing && refreshable == other.refreshable && failed == other.failed
        && problemHeadline == other.problemHeadline && problemSentence == other.problemSentence
        && unsaved == other.unsaved && reading.has_value() == other.reading.has_value()
        && badgeLow == other.badgeLow && runIds == other.runIds;
}

bool SyncFooter::Shown::operator==(const Shown &other) const
{
    // The badge and its help show the reading's figures, not its cost, which moves with every
    // reply; they are compared rather than the texts made from them, which are dear to make.
    const auto figures = [](const std::optional<RateLimit> &reading) {
        return reading ? std::tuple(reading->remaining, reading->limit, reading->resetAt) : std::tuple(qint64(0), qint64(0), QDateTime());
    };
    return sameShape(other) && syncingText == other.syncingText && refreshHelp == other.refreshHelp
        && progress == other.progress && figures(reading) == figures(other.reading) && badgeMinutes == other.badgeMinutes;
}

SyncFooter::Shown SyncFooter::read() const
{
    Shown shown;
    const QList<std::shared_ptr<SyncRun>> runs = m_activity.orgRuns(m_org);
    const syncstatus::RunList current = syncstatus::currentRuns(runs);
    const std::optional<QString> failure = syncstatus::firstFailure(runs);
    const std::optional<TokenAddressProblem> problem = m_auth.addressProblem();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    shown.syncing = m_activity.isSyncing(m_org);
    shown.syncingText = syncstatus::syncingText(syncstatus::tally(current));
    // A refresh would send nothing while the token may not travel: the footer says why instead.
    shown.refreshable = !shown.syncing && !problem;
    shown.failed = failure.has_value();
    shown.refreshHelp = syncstatus::refreshHelpText(failure, m_refresh.snapshotTime(m_org), now);
    if (problem) {
        shown.problemHeadline = problem->headline;
        shown.problemSentence = problem->sentence();
    }
    // Every cache and every store that could not write is named, not only the first.
    shown.unsaved = syncstatus::notSavedLines(runs, m_activity.unsaved());
    shown.progress = shown.syncing ? syncstatus::progress(current) : 0;
    shown.reading = m_auth.rateLimit();
    if (shown.reading) {
        shown.badgeMinutes = qint64(std::ceil(double(now.msecsTo(shown.reading->resetAt)) / 60000.0));
        shown.badgeLow = syncstatus::isBudgetLow(*shown.reading, now);
    }
    for (const std::shared_ptr<SyncRun> &run : runs)
        shown.runIds.push_back(run->id());
    return shown;
}

void SyncFooter::follow(bool atOnce)
{
    const Shown shown = read();
    if (m_shown && *m_shown == shown)
        return;
    // A moved count waits for the rest of the period since the row last changed, so that a burst of
    // replies lays it out once; a change of shape (a sync begun or ended, a failure, a warning) shows
    // at once.
    const bool onlyCounts = !atOnce && m_shown && m_shown->sameShape(shown);
    const qint64 waited = m_sinceShown.isValid() ? m_sinceShown.elapsed() : followPeriodMs;
    if (onlyCounts && isVisible() && waited < followPeriodMs) {
        if (!m_followTimer->isActive())
            m_followTimer->start(int(followPeriodMs - waited));
        return;
    }
    apply(shown);
}

void SyncFooter::render()
{
    apply(read());
}

void SyncFooter::apply(const Shown &shown)
{
    m_followTimer->stop();
    m_sinceShown.start();
    const bool syncing = shown.syncing;

    m_syncingLabel->setVisible(syncing);
    m_syncingLabel->setText(shown.syncingText);
    auto *button = static_cast<kit::LinkButton *>(m_refreshButton);
    button->setVisible(shown.refreshable);
    button->setText(shown.failed ? retryText : refreshText);
    button->setTint(shown.failed ? ThemeColor::Red : ThemeColor::Link);
    button->setToolTip(shown.refreshHelp);
    m_refreshAction->setEnabled(shown.refreshable);
    m_fullRefreshAction->setEnabled(shown.refreshable);
    m_addressLabel->setVisible(!syncing && shown.problemHeadline);
    m_addressLabel->setText(shown.problemHeadline.value_or(QString()));
    m_addressLabel->setToolTip(shown.problemSentence);
    // The sentence takes the row's free width; the stretch gives it back to the badge otherwise.
    m_rowLayout->setStretch(m_rowLayout->indexOf(m_addressLabel) + 1, m_addressLabel->isHidden() ? 1 : 0);
    m_warning->setVisible(!syncing && !shown.unsaved.isEmpty());
    m_warning->setText(shown.unsaved.isEmpty() ? QString() : notSavedText);
    m_warning->setToolTip(shown.unsaved.join(u'\n'));

    m_progress = shown.progress;
    static_cast<ProgressLine *>(m_progressLine)->setProgress(syncing, m_progress);

    if (shown.reading) {
        m_badge->setRateLimit(*shown.reading);
        m_badge->show();
    } else {
        m_badge->hide();
    }

    m_panel->setNotice(shown.problemHeadline ? std::optional<QString>(shown.problemSentence) : std::nullopt);
    m_panel->setRuns(m_activity.orgRuns(m_org));
    m_shown = shown;

    // The panel opens by itself when a sync starts, and closes after it when a sync opened it.
    if (syncing != m_lastSyncing) {
        m_lastSyncing = syncing;
        if (syncing && !m_expanded) {
            m_openedForSync = true;
            setExpanded(true);
        } else if (!syncing && m_openedForSync) {
            async::detach(closeLater(), lcStorage(), QStringLiteral("closing the sync panel"));
        }
    }
}

QCoro::Task<> SyncFooter::closeLater()
{
    const async::Guard guard(this);
    const CancellationToken lifetime = m_lifetime;
    try {
        co_await async::sleepFor(closeDelay, lifetime);
    } catch (const CancelledError &) {
        // Ended early: the check below still decides.
    }
    // Ended with the footer: its guard still reads it as alive inside the widget's destructor.
    if (!guard || lifetime.endsAtOnce())
        co_return;
    if (!m_activity.isSyncing(m_org) && m_openedForSync) {
        m_openedForSync = false;
        setExpanded(false);
    }
}

void SyncFooter::measurePanel()
{
    const int width = std::max(1, m_clip->width());
    const int divider = 1;
    const int natural
        = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
    const int height = divider + natural;
    // The panel keeps its natural height in the scroll area; a scroll bar narrows it.
    const bool scrolls = divider + natural > maximumRegionHeight();
    const int panelWidth = scrolls ? std::max(1, width - m_scroll->verticalScrollBar()->sizeHint().width()) : width;
    m_panel->resize(panelWidth, m_panel->hasHeightForWidth() ? m_panel->heightForWidth(panelWidth) : natural);
    // The region takes its height at once rather than over the frames of an animation: its steps
    // are placed now, so that they are whole in the first frame that shows them.
    if (QLayout *layout = m_panel->layout())
        layout->activate();
    const int shown = panelRegionHeight();
    m_panelHeight = height;
    if (m_expanded && panelRegionHeight() != shown)
        applyPanelHeight(true);
}

void SyncFooter::applyPanelHeight(bool animate)
{
    auto *clip = static_cast<RevealClip *>(m_clip);
    const int target = panelRegionHeight();
    const bool opening = m_expanded && (m_clip->height() == 0 || clip->reveal() < 1);
    const bool closing = !m_expanded && m_clip->height() != 0;
    m_clipAnimation->stop();
    if (!animate || !isVisible() || (!opening && !closing)) {
        // A change of height while open (runs added, the window resized) is laid out once.
        m_clip->setFixedHeight(target);
        clip->setReveal(m_expanded ? 1 : 0);
    } else {
        // The room is taken once as the panel opens and given back once it has closed; the
        // content slides in between.
        if (opening)
            m_clip->setFixedHeight(target);
        m_clipAnimation->setDuration(expandAnimationMs);
        m_clipAnimation->setStartValue(clip->reveal());
        m_clipAnimation->setEndValue(m_expanded ? 1.0 : 0.0);
        m_clipAnimation->start();
    }
    // A collapsed panel takes no clicks and is hidden from accessibility once it has closed.
    if (!m_expanded && m_clipAnimation->state() != QAbstractAnimation::Running)
        m_panel->hide();
}

QSize SyncFooter::sizeHint() const
{
    return m_body->sizeHint();
}

QSize SyncFooter::minimumSizeHint() const
{
    return m_body->minimumSizeHint();
}

bool SyncFooter::hasHeightForWidth() const
{
    return m_body->hasHeightForWidth();
}

int SyncFooter::heightForWidth(int width) const
{
    return m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
}

bool SyncFooter::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The body laid itself out; the sidebar hears of it only when the footer's height changed.
        const int height = m_body->hasHeightForWidth() && width() > 0 ? m_body->heightForWidth(width())
                                                                     : m_body->sizeHint().height();
        if (height != m_hintHeight) {
            m_hintHeight = height;
            updateGeometry();
        }
        m_body->setGeometry(rect());
        return true;
    }
    return QWidget::event(event);
}

void SyncFooter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_body->setGeometry(rect());
    measurePanel();
}

void SyncFooter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The region's limit follows the window's height.
    if (window() != this && window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

void SyncFooter::measureLater()
{
    // Sections and rows are laid out on the next turn of the event loop.
    if (m_measureQueued)
        return;
    m_measureQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_measureQueued = false;
        measurePanel();
    });
}

bool SyncFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        measureLater();
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && m_expanded)
        applyPanelHeight(false);
    return QWidget::eventFilter(watched, event);
}
