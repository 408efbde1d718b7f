#include "app/PageStack.h"

#include "issues/IssueViews.h"

#include "app/DetailPages.h"
#include "details/SnapshotItems.h"
#include "org/OrgSelections.h"
#include "stats/MetricDrill.h"
#include "foundation/Memory.h"
#include "github/RequestLanes.h"
#include "shell/Registries.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/SlicedTeardown.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

constexpr qreal drawerCornerRadius = 12;
constexpr int drawerShadowRadius = 24;
constexpr int drawerShadowOffset = 4;

//! A drawer's outline: its leading corners rounded, its trailing ones square against the edge of
//! the window.
QPainterPath drawerShape(const QRectF &box)
{
    const qreal r = std::min({drawerCornerRadius, box.width() / 2, box.height() / 2});
    QPainterPath path;
    path.moveTo(box.topRight());
    path.lineTo(box.left() + r, box.top());
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 90, 90);
    path.lineTo(box.left(), box.bottom() - r);
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 180, 90);
    path.lineTo(box.bottomRight());
    path.closeSubpath();
    return path;
}

//! The cover of a drawer that has others on top of it: it darkens the drawer in its outline and
//! brings it back to the top when clicked.
class ClickArea : public QWidget
{
public:
    ClickArea(QColor fill, std::function<void()> onClick, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_onClick(std::move(onClick))
    {
    }

protected:
    // Filled by hand, not by a style sheet: a widget's own sheet costs a polish of its own in the
    // turn that opens a drawer.
    void paintEvent(QPaintEvent *event) override
    {
        Q_UNUSED(event)
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(drawerShape(QRectF(rect()).adjusted(0.5, 0.5, 0.5, -0.5)), m_fill);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_onClick)
            m_onClick();
    }

private:
    QColor m_fill;
    std::function<void()> m_onClick;
};

//! The panel of one drawer, drawn in its outline with a hairline border in the separator colour.
class DrawerPanel final : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = drawerShape(QRectF(rect()).adjusted(0.5, 0.5, 0.5, -0.5));
        painter.fillPath(shape, theme::color(ThemeColor::WindowBackground));
        painter.setPen(QPen(theme::color(ThemeColor::Separator), 1));
        painter.drawPath(shape);
    }
};

//! The backdrop beside the drawers: it takes the clicks there, and shows the shadow the leftmost
//! drawer casts onto the page.
class DrawerBackdrop final : public ClickArea
{
public:
    DrawerBackdrop(std::function<void()> onClick, QWidget *parent)
        : ClickArea(Qt::transparent, std::move(onClick), parent)
    {
    }

    //! The leftmost drawer's left edge in this widget, and how dark its shadow is.
    void setShadow(int edge, qreal opacity)
    {
        m_edge = edge;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_opacity <= 0)
            return;
        // The panel's blur, moved a few points towards the page: densest at the drawer's edge.
        const int from = m_edge - drawerShadowOffset - drawerShadowRadius;
        QLinearGradient fade(from, 0, m_edge, 0);
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(0.6, QColor::fromRgbF(0, 0, 0, float(m_opacity * 0.2)));
        fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(m_opacity * 0.6)));
        QPainter(this).fillRect(QRect(from, 0, m_edge - from, height()), fade);
    }

private:
    int m_edge = 0;
    qreal m_opacity = 0;
};

// "Back" as the shortcut and as its help text: one key sequence, so the two cannot disagree.
QKeySequence backKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_BracketLeft);
}

} // namespace

//! Holds the pages built so far and shows one of them, filling it; the others wait hidden and take
//! no part in the layout, so a switch costs a show and a resize costs only the page on screen.
class PageStack::PageHost final : public QWidget
{
public:
    using QWidget::QWidget;

    QWidget *current() const { return m_current; }

    void setCurrent(QWidget *page)
    {
        if (page == m_current)
            return;
        if (m_current)
            m_current->hide();
        m_current = page;
        if (page) {
            page->setGeometry(rect());
            page->show();
        }
        updateGeometry();
    }

    QSize sizeHint() const override { return m_current ? m_current->sizeHint() : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return m_current ? m_current->minimumSizeHint() : QWidget::minimumSizeHint();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (m_current)
            m_current->setGeometry(rect());
    }

private:
    QPointer<QWidget> m_current;
};

PageStack::PageStack(QString org, QWidget *parent)
    : QWidget(parent)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("pageStack"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("breadcrumbBar"));
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(theme::spacing::standard, theme::spacing::standard, theme::spacing::xlarge,
                               theme::spacing::standard);
    barRow->setSpacing(theme::spacing::compact);
    m_back = new QToolButton(m_bar);
    m_back->setText(QStringLiteral("Back"));
    m_back->setIcon(Symbols::icon(u"chevron.left"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, [this] { m_model.back(); });
    barRow->addWidget(m_back);
    auto *scroll = new QScrollArea(m_bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *crumbs = new QWidget(scroll);
    m_crumbs = new QHBoxLayout(crumbs);
    m_crumbs->setContentsMargins(0, 0, 0, 0);
    m_crumbs->setSpacing(theme::spacing::compact);
    scroll->setWidget(crumbs);
    scroll->setFixedHeight(crumbs->sizeHint().height() + theme::spacing::large);
    barRow->addWidget(scroll, 1);
    m_column->addWidget(m_bar);
    m_divider = kit::divider(Qt::Horizontal, this);
    m_column->addWidget(m_divider);
    m_host = new PageHost(this);
    m_host->setObjectName(QStringLiteral("pageHost"));
    m_column->addWidget(m_host, 1);

    // The drawers stand in a layer as wide as they are, filled: a widget that fills its whole
    // rectangle spares what lies under it among its siblings, so a scroll or a repaint inside a
    // drawer leaves the page beneath undrawn (a see-through layer had its lists and charts drawn
    // again under every drawer's paint). The backdrop beside them is a sibling of its own.
    m_drawerLayer = new QWidget(this);
    m_drawerLayer->setObjectName(QStringLiteral("drawerLayer"));
    m_drawerLayer->setAutoFillBackground(true);
    m_drawerLayer->hide();

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_model.escape(); });
    auto *back = new QShortcut(backKeys(), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, [this] { m_model.back(); });

    m_model.setOnChange([this] { modelChanged(); });
    render();
}

PageStack::~PageStack()
{
    // Freeing the index of a large snapshot takes a good part of a frame: a worker does it.
    memory::letGoOnWorker(std::move(m_items));
}

void PageStack::setData(const OrgSnapshot *snapshot, PageTitles titles)
{
    m_snapshot = snapshot;
    m_titles = std::move(titles);
    ++m_dataVersion;
    prepareItems();
    render();
}

void PageStack::windowChanged()
{
    const QList<DetailSelection> &path = m_model.path();
    if (path.isEmpty() || !path.constLast().countsByWindow())
        return;
    ++m_windowVersion;
    render();
}

void PageStack::prepareItems()
{
    // A drawer or page looks its item and the linked ones up by id in the whole snapshot: indexing
    // a large organisation's tens of thousands of items, and freeing them, held the click or key
    // that opened it for several frames. The worker indexes a copy that shares the snapshot's
    // lists, and frees the index of the snapshot before.
    std::shared_ptr<const KeptSnapshotItems> before = std::exchange(m_items, nullptr);
    if (!m_snapshot) {
        memory::letGoOnWorker(std::move(before));
        return;
    }
    const quint64 version = m_dataVersion;
    // The watcher is the page stack's own, so a page stack closed before the worker is done hears
    // nothing (a continuation bound to it would run after it is gone), and the index is freed
    // with the worker's result, on the worker.
    using Made = std::shared_ptr<const KeptSnapshotItems>;
    auto *watcher = new QFutureWatcher<Made>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, version] {
        watcher->deleteLater();
        Made made = watcher->future().takeResult();
        if (version == m_dataVersion && !m_items)
            m_items = std::move(made);
        else
            // Superseded, or made here meanwhile.
            memory::letGoOnWorker(std::move(made));
    });
    watcher->setFuture(QtConcurrent::run([copy = *m_snapshot, before = std::move(before)]() mutable {
        before.reset();
        return std::make_shared<const KeptSnapshotItems>(copy);
    }));
}

const SnapshotItems *PageStack::items()
{
    if (!m_snapshot)
        return nullptr;
    // Asked for before the worker is done: made here, once.
    if (!m_items)
        m_items = std::make_shared<const KeptSnapshotItems>(*m_snapshot);
    return &m_items->items();
}

void PageStack::setItemStores(DetailStore *details, AvatarCache *avatars, Preferences *preferences)
{
    m_details = details;
    m_avatars = avatars;
    m_preferences = preferences;
}

void PageStack::setRoot(SidebarItem sidebar, QString rootTitle, RootPage root)
{
    m_sidebar = std::move(sidebar);
    m_rootTitle = std::move(rootTitle);
    m_root = std::move(root);
    render();
}

void PageStack::letGoOfOldPages()
{
    // The one shown is last; the oldest go first, a few widgets a turn: a large page held the
    // window for a frame and more when it went in one go.
    while (m_kept.size() > keptHidden + 1) {
        const QPointer<QWidget> page = m_kept.takeFirst().second;
        if (page)
            m_teardown.letGo(page);
    }
}

QWidget *PageStack::keptPage(const SidebarItem &sidebar) const
{
    for (const auto &[item, page] : m_kept)
        if (item == sidebar)
            return page;
    return nullptr;
}

void PageStack::setOpenElsewhere(std::optional<OpenElsewhereAction> action)
{
    m_openElsewhere = std::move(action);
    // The drawers' "Open in Window" buttons depend on it.
    m_shownDrawers.clear();
    m_drawersVersion = 0;
    renderDrawers();
}

QString PageStack::crumbTitle(qsizetype at) const
{
    const QList<DetailSelection> &path = m_model.path();
    const DetailSelection &selection = path.at(at);
    // A person's own column opened from their numbers would repeat their name: it is named by the
    // link that opened it.
    if (const PersonSelection *person = selection.as<PersonSelection>(); person && at > 0)
        if (const MetricDrillSelection *numbers = path.at(at - 1).as<MetricDrillSelection>();
            numbers && numbers->drill == MetricDrill::personStats(person->login))
            return QStringLiteral("Current work");
    return m_titles.title(selection);
}

QString PageStack::backTitle() const
{
    const QList<DetailSelection> &path = m_model.path();
    return path.size() < 2 ? m_rootTitle : crumbTitle(path.size() - 2);
}

QString PageStack::backHelp() const
{
    return QStringLiteral("Back to ") + backTitle() + QStringLiteral(" (") + backKeys().toString(QKeySequence::NativeText)
         + u')';
}

QStringList PageStack::breadcrumbs() const
{
    QStringList titles;
    if (m_model.path().isEmpty())
        return titles;
    titles.append(m_rootTitle);
    for (qsizetype at = 0; at < m_model.path().size(); ++at)
        titles.append(crumbTitle(at));
    return titles;
}

QList<QWidget *> PageStack::drawerPanels() const
{
    return m_panels;
}

void PageStack::modelChanged()
{
    const bool pathMoved = m_model.path() != m_shownPath;
    if (pathMoved) {
        render();
        Q_EMIT pathChanged();
    } else {
        renderDrawers();
    }
}

void PageStack::render()
{
    m_shownPath = m_model.path();
    renderBar();
    showPage();
    renderDrawers();
}

void PageStack::showPage()
{
    const QList<DetailSelection> &path = m_model.path();
    const int depth = int(path.size());
    // Before the page is made: the syncs it starts go out ahead of those of the pages before it.
    if (!m_frontShown || m_frontSidebar != m_sidebar || m_frontPath != path) {
        m_frontShown = true;
        m_frontSidebar = m_sidebar;
        m_frontPath = path;
        RequestLanes::shared().pageChanged();
    }
    if (path.isEmpty() && m_root.keep) {
        QWidget *page = keptPage(m_sidebar);
        m_kept.removeIf([this](const auto &kept) { return kept.first == m_sidebar || kept.second.isNull(); });
        if (!page) {
            page = m_root.make ? m_root.make(m_host) : new QWidget(m_host);
            page->hide();
        }
        m_kept.append({m_sidebar, page});
        m_page = page;
        m_host->setCurrent(page);
        letGoOfOldPages();
        return;
    }

    BuiltFor wanted;
    if (path.isEmpty())
        wanted.root = m_sidebar;
    else
        wanted.selection = path.last();
    wanted.depth = depth;
    wanted.data = m_dataVersion;
    wanted.window = m_windowVersion;
    if (!m_built || m_builtFor != wanted) {
        // Later, not now (the click that led here may come from inside the old page), and in slices.
        if (m_built)
            m_teardown.letGo(m_built);
        if (path.isEmpty()) {
            m_built = m_root.make ? m_root.make(m_host) : new QWidget(m_host);
        } else {
            const auto navigate = [this, depth](const DetailSelection &next) { m_model.navigate(depth, next); };
            m_built = m_workloadPage ? m_workloadPage(path.last(), navigate, m_host) : nullptr;
            if (!m_built) {
                detailpages::Context context{m_org, m_snapshot, navigate, m_details, m_avatars, m_preferences,
                                             m_issueViews, m_detailPages, nullptr, m_hidden};
                context.openElsewhere = m_openElsewhere;
                context.review = m_review;
                context.personViews = m_personViews;
                context.windowId = m_windowId;
                context.team = m_team;
                context.deliveryTimelines = m_deliveryTimelines;
                context.items = [this] { return items(); };
                m_built = detailpages::make(path.last(), context, m_host);
            }
        }
        m_built->hide();
        m_builtFor = wanted;
    }
    m_page = m_built;
    m_host->setCurrent(m_built);
}

void PageStack::renderBar()
{
    const QList<DetailSelection> &path = m_model.path();
    m_bar->setVisible(!path.isEmpty());
    m_divider->setVisible(!path.isEmpty());
    m_back->setToolTip(backHelp());
    // The crumbs are made again only when what they say changed.
    const QStringList crumbs = breadcrumbs();
    if (crumbs == m_shownCrumbs)
        return;
    m_shownCrumbs = crumbs;
    while (QLayoutItem *item = m_crumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (path.isEmpty())
        return;
    QWidget *holder = m_crumbs->parentWidget();
    auto *root = new kit::LinkButton(m_rootTitle, holder);
    root->setFont(theme::font(TextStyle::Callout));
    connect(root, &QPushButton::clicked, this, [this] { m_model.keepPath(0); });
    m_crumbs->addWidget(root);
    for (int i = 0; i < path.size(); ++i) {
        auto *chevron = new QLabel(holder);
        chevron->setPixmap(Symbols::icon(u"chevron.right", theme::color(ThemeColor::TextTertiary)).pixmap(10, 10));
        m_crumbs->addWidget(chevron);
        const QString title = crumbTitle(i);
        if (i + 1 == path.size()) {
            auto *last = new QLabel(title, holder);
            last->setFont(theme::font(TextStyle::Callout));
            QPalette palette = last->palette();
            palette.setColor(QPalette::WindowText, theme::color(ThemeColor::TextSecondary));
            last->setPalette(palette);
            m_crumbs->addWidget(last);
        } else {
            auto *link = new kit::LinkButton(title, holder);
            link->setFont(theme::font(TextStyle::Callout));
            connect(link, &QPushButton::clicked, this, [this, i] { m_model.keepPath(i + 1); });
            m_crumbs->addWidget(link);
        }
    }
    m_crumbs->addStretch(1);
}

QWidget *PageStack::makeDrawer(int index)
{
    const DetailSelection selection = m_model.drawers().at(index);
    auto *panel = new DrawerPanel(m_drawerLayer);
    panel->setObjectName(QStringLiteral("drawer"));
    panel->setProperty("drawerIndex", index);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, theme::color(ThemeColor::WindowBackground));
    panel->setPalette(palette);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (index >= 1) {
        auto *header = new QWidget(panel);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(theme::spacing::large, theme::spacing::standard, theme::spacing::large,
                                theme::spacing::standard);
        auto *backLink = new kit::LinkButton(
            QStringLiteral("Back to ") + m_titles.title(m_model.drawers().at(index - 1)), header);
        backLink->setIcon(Symbols::icon(u"chevron.left"));
        backLink->setFont(theme::font(TextStyle::Callout));
        connect(backLink, &QPushButton::clicked, this, [this, index] { m_model.keepDrawers(index); });
        row->addWidget(backLink);
        row->addStretch(1);
        column->addWidget(header);
        column->addWidget(kit::divider(Qt::Horizontal, panel));
    }

    // An issue beside the page is its sheet, which carries these actions itself.
    if (QWidget *sheet = makeIssueSheet(index, panel)) {
        column->addWidget(sheet, 1);
        return panel;
    }

    // A page that carries "Open as Page", "Open in Window" and "Done" in its own header is given
    // what they do instead of a row of them above it.
    const bool ownActions = m_detailPages && m_detailPages->carriesOwnActions(selection);
    if (!ownActions) {
        auto *actions = new QWidget(panel);
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(theme::spacing::large, 10, theme::spacing::large, 10);
        row->setSpacing(10);
        if (m_review.makeButton)
            if (const std::optional<PullRequestReference> pull = drawerPullRequestReference(selection))
                if (QWidget *review = m_review.makeButton(*pull, actions))
                    row->addWidget(review);
        row->addStretch(1);
        auto *asPage = new QPushButton(QStringLiteral("Open as Page"), actions);
        connect(asPage, &QPushButton::clicked, this, [this, selection] { m_model.drawerOpenAsPage(selection); });
        row->addWidget(asPage);
        if (m_openElsewhere && m_openElsewhere->open) {
            auto *inWindow = new QPushButton(QStringLiteral("Open in Window"), actions);
            connect(inWindow, &QPushButton::clicked, this, [this, selection] {
                const std::optional<OpenElsewhereAction> action = m_openElsewhere;
                m_model.keepDrawers(0);
                action->open(selection, OpenPlacement::Window);
            });
            row->addWidget(inWindow);
        }
        auto *done = new QPushButton(QStringLiteral("Done"), actions);
        connect(done, &QPushButton::clicked, this, [this, index] { m_model.keepDrawers(index); });
        row->addWidget(done);
        column->addWidget(actions);
        column->addWidget(kit::divider(Qt::Horizontal, panel));
    }

    detailpages::Context context{m_org, m_snapshot,
                                 [this, index](const DetailSelection &next) { m_model.drawerNavigate(index, next); },
                                 m_details, m_avatars, m_preferences, m_issueViews, m_detailPages,
                                         nullptr, m_hidden};
    context.openElsewhere = m_openElsewhere;
    context.review = m_review;
    context.personViews = m_personViews;
    context.windowId = m_windowId;
    context.team = m_team;
    context.deliveryTimelines = m_deliveryTimelines;
    context.items = [this] { return items(); };
    if (ownActions) {
        context.close = [this, index] { m_model.keepDrawers(index); };
        context.openAsPage = [this](const DetailSelection &page) { m_model.drawerOpenAsPage(page); };
    }
    column->addWidget(detailpages::make(selection, context, panel), 1);
    return panel;
}

QWidget *PageStack::makeIssueSheet(int index, QWidget *panel)
{
    if (!m_issueViews || !m_issueViews->makeSheet)
        return nullptr;
    const std::optional<IssueReference> shown = drawerIssueReference(m_model.drawers().at(index));
    if (!shown)
        return nullptr;
    IssueViews::SheetActions actions;
    actions.navigate = [this, index](const DetailSelection &next) { m_model.drawerNavigate(index, next); };
    actions.openAsPage = [this](const DetailSelection &page) { m_model.drawerOpenAsPage(page); };
    if (m_openElsewhere && m_openElsewhere->open)
        actions.openWindow = [this](const IssueReference &reference) {
            const std::optional<OpenElsewhereAction> action = m_openElsewhere;
            m_model.keepDrawers(0);
            action->open(IssueReferenceSelection{reference}, OpenPlacement::Window);
        };
    actions.close = [this, index] { m_model.keepDrawers(index); };
    if (m_issueViews->signalsOf)
        actions.signals = m_issueViews->signalsOf(m_org, shown->id);
    // The drawer knows no list around the issue, so there is no previous or next.
    actions.isWide = PageStackModel::drawerWidth(width(), int(m_model.drawers().size())) >= wideSheetWidth;
    return m_issueViews->makeSheet(*shown, actions, panel);
}

std::optional<IssueReference> PageStack::drawerIssueReference(const DetailSelection &selection)
{
    if (const auto *reference = selection.as<IssueReferenceSelection>())
        return reference->reference;
    const auto *issue = selection.as<IssueSelection>();
    if (!issue)
        return std::nullopt;
    // The synced record first, then the snapshot's open issue; an issue known to neither falls
    // through to its page with the drawer's own buttons.
    if (m_issueViews && m_issueViews->reference)
        if (std::optional<IssueReference> synced = m_issueViews->reference(m_org, issue->id))
            return synced;
    if (const SnapshotItems *index = items())
        if (const Issue *open = index->issue(issue->id))
            return IssueReference{m_org, open->id, open->number, open->title, open->repo, open->url.toUrl()};
    return std::nullopt;
}

std::optional<PullRequestReference> PageStack::drawerPullRequestReference(const DetailSelection &selection) const
{
    if (const auto *reference = selection.as<PullRequestReferenceSelection>())
        return reference->reference;
    const auto *pull = selection.as<PullRequestSelection>();
    if (!pull || !m_snapshot)
        return std::nullopt;
    // Only an open pull request waits for a review.
    for (const PullRequest &open : m_snapshot->openPullRequests)
        if (open.id == pull->id)
            return PullRequestReference{m_org, open.id, open.number, open.title, open.repo, open.url.toUrl()};
    return std::nullopt;
}

void PageStack::renderDrawers()
{
    const QList<DetailSelection> &drawers = m_model.drawers();
    // Drawers are made again only when they or the data changed: a switch of the root page
    // leaves them as they are.
    if (drawers == m_shownDrawers && m_drawersVersion == m_dataVersion)
        return;
    m_shownDrawers = drawers;
    m_drawersVersion = m_dataVersion;
    // Later, not now: the click that led here may come from inside a drawer (a row of its list,
    // the backdrop, a cover), whose handler is still running. Moved out of the layer at once, so
    // that nothing finds them on the way out.
    QObjectList leaving = m_drawerLayer->children();
    if (m_backdrop)
        leaving.append(m_backdrop.data());
    if (!leaving.isEmpty()) {
        auto *holder = new QWidget;
        holder->hide();
        for (QObject *child : leaving) {
            if (auto *widget = qobject_cast<QWidget *>(child))
                widget->setParent(holder);
            else
                child->setParent(holder);
        }
        holder->deleteLater();
    }
    m_panels.clear();
    // Hidden while it is filled: shown again below, it shows the new drawers with it (children
    // made inside a layer already on screen would stay hidden).
    m_drawerLayer->hide();
    if (drawers.isEmpty())
        return;
    QPalette palette = m_drawerLayer->palette();
    palette.setColor(QPalette::Window, theme::color(ThemeColor::WindowBackground));
    m_drawerLayer->setPalette(palette);
    // The backdrop takes clicks beside the drawers and closes them all.
    m_backdrop = new DrawerBackdrop([this] { m_model.keepDrawers(0); }, this);
    m_backdrop->setObjectName(QStringLiteral("drawerBackdrop"));
    const int count = int(drawers.size());
    for (int i = 0; i < count; ++i) {
        if (!PageStackModel::drawerOffset(i, count))
            continue;
        QWidget *panel = makeDrawer(i);
        const int above = count - 1 - i;
        if (above > 0) {
            panel->setEnabled(false);
            auto *cover = new ClickArea(QColor(0, 0, 0, 46), [this, i] { m_model.keepDrawers(i + 1); }, m_drawerLayer);
            cover->setToolTip(QStringLiteral("Back to ") + kit::outsideName(m_titles.title(drawers.at(i))));
            cover->setProperty("coversDrawer", i);
            panel->setProperty("cover", QVariant::fromValue<QObject *>(cover));
        }
        m_panels.append(panel);
    }
    m_backdrop->show();
    m_backdrop->raise();
    m_drawerLayer->show();
    m_drawerLayer->raise();
    layoutDrawers();
}

void PageStack::layoutDrawers()
{
    if (m_backdrop)
        m_backdrop->setGeometry(rect());
    const int count = int(m_model.drawers().size());
    if (count == 0) {
        m_drawerLayer->setGeometry(rect());
        return;
    }
    const double areaWidth = width();
    const int panelWidth = int(PageStackModel::drawerWidth(areaWidth, count));
    const auto areaOf = [&](const QWidget *panel) {
        const int index = panel->property("drawerIndex").toInt();
        const int offset = int(PageStackModel::drawerOffset(index, count).value_or(0));
        return QRect(int(areaWidth) - panelWidth + offset, 0, panelWidth, height());
    };
    // The layer spans the drawers from the leftmost to the window's edge: the drawers, each
    // further left by less than a drawer's width, cover it whole.
    int left = int(areaWidth) - panelWidth;
    for (const QWidget *panel : std::as_const(m_panels))
        left = std::min(left, areaOf(panel).left());
    m_drawerLayer->setGeometry(left, 0, std::max(0, width() - left), height());
    // The top drawer casts the darker shadow; the leftmost is the top one only when it is alone.
    if (auto *backdrop = static_cast<DrawerBackdrop *>(m_backdrop.data()))
        backdrop->setShadow(left, m_panels.size() == 1 ? 0.25 : 0.12);
    for (QWidget *panel : std::as_const(m_panels)) {
        const QRect area = areaOf(panel).translated(-left, 0);
        panel->setGeometry(area);
        panel->raise();
        if (auto *cover = qobject_cast<QWidget *>(panel->property("cover").value<QObject *>())) {
            cover->setGeometry(area);
            cover->raise();
        }
    }
}

void PageStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutDrawers();
}
