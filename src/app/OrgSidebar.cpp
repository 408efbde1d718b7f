#include "app/OrgSidebar.h"

#include "app/OpenElsewhereItems.h"
#include "app/PageTable.h"
#include "shell/Pages.h"
#include "app/SidebarFooter.h"
#include "fieldviews/FieldViewSettings.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgMenus.h"
#include "org/OrgStore.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "storage/SyncFooter.h"
#include "ui/ScrollBars.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kRowRole = Qt::UserRole + 1;
//! A row's help of its own, which its hover text shows.
constexpr int kHelpRole = Qt::UserRole + 4;
static_assert(OrgSidebar::SymbolSizeRole != kRowRole && OrgSidebar::ElideRole != kRowRole);
constexpr int kMinimumWidth = 220;
constexpr int kIdealWidth = 260;
constexpr int kMaximumWidth = 340;

// A row under the list is as tall as it asks to be, never squeezed or stretched.
void keepNaturalHeight(QWidget *row)
{
    QSizePolicy policy = row->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    row->setSizePolicy(policy);
}

const QStringList &expansionKeys()
{
    static const QStringList keys{sidebar::peopleExpandedKey,     sidebar::workExpandedKey,
                                  sidebar::deliveryExpandedKey,   sidebar::meetingsExpandedKey,
                                  sidebar::sessionsExpandedKey,   sidebar::allExpandedKey,
                                  sidebar::expandedTeamsKey,      sidebar::repositoriesExpandedKey,
                                  sidebar::issuesExpandedKey,     sidebar::harnessExpandedKey,
                                  sidebar::projectsExpandedKey,   sidebar::viewsExpandedKey};
    return keys;
}

//! The flag of `expansion` that the preference `key` keeps; null for the team ids.
bool *flagOf(SidebarExpansion &expansion, const QString &key)
{
    if (key == sidebar::peopleExpandedKey) return &expansion.people;
    if (key == sidebar::workExpandedKey) return &expansion.work;
    if (key == sidebar::deliveryExpandedKey) return &expansion.delivery;
    if (key == sidebar::meetingsExpandedKey) return &expansion.meetings;
    if (key == sidebar::sessionsExpandedKey) return &expansion.sessions;
    if (key == sidebar::allExpandedKey) return &expansion.all;
    if (key == sidebar::repositoriesExpandedKey) return &expansion.repositories;
    if (key == sidebar::issuesExpandedKey) return &expansion.issues;
    if (key == sidebar::harnessExpandedKey) return &expansion.harness;
    if (key == sidebar::projectsExpandedKey) return &expansion.projects;
    if (key == sidebar::viewsExpandedKey) return &expansion.views;
    return nullptr;
}

// A symbol `size` points tall in the middle of the list's icon box, so that the titles stay in line.
QIcon symbolIcon(const QString &symbol, const QColor &tint, int size, const QSize &box, qreal ratio)
{
    QPixmap canvas(box * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawPixmap(QPointF((box.width() - size) / 2.0, (box.height() - size) / 2.0),
                       Symbols::pixmap(symbol, tint, QSize(size, size), ratio));
    return QIcon(canvas);
}

} // namespace

//! The sidebar's list model: the rows of a closed group are made when the group is first opened
//! (or something asks for them), not with the list. An organisation's team groups and "Everyone"
//! hold hundreds of people that nobody sees until they open them.
class SidebarModel final : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    //! Makes the child items of `item` from `row`.
    std::function<void(QStandardItem *item, const SidebarRow &row)> fill;

    //! `item` stands for `row`, whose children are made later.
    void defer(QStandardItem *item, const SidebarRow &row) { m_waiting.insert(item, &row); }
    void forgetWaiting() { m_waiting.clear(); }
    bool waits(const QModelIndex &parent) const { return !m_waiting.isEmpty() && waitingRow(parent); }
    //! Makes the children of `parent` if they are waiting.
    void fillNow(const QModelIndex &parent)
    {
        const SidebarRow *row = waitingRow(parent);
        if (!row)
            return;
        QStandardItem *item = itemFromIndex(parent);
        m_waiting.remove(item);
        fill(item, *row);
    }

    bool hasChildren(const QModelIndex &parent) const override
    {
        return waits(parent) || QStandardItemModel::hasChildren(parent);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // Whoever counts the rows of a group sees them all: they are made now.
        if (waits(parent))
            const_cast<SidebarModel *>(this)->fillNow(parent);
        return QStandardItemModel::rowCount(parent);
    }
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (waits(parent))
            const_cast<SidebarModel *>(this)->fillNow(parent);
        return QStandardItemModel::index(row, column, parent);
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return waits(parent) || QStandardItemModel::canFetchMore(parent);
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (waits(parent))
            fillNow(parent);
        else
            QStandardItemModel::fetchMore(parent);
    }

private:
    const SidebarRow *waitingRow(const QModelIndex &parent) const
    {
        if (!parent.isValid() || parent.column() != 0 || parent.model() != this)
            return nullptr;
        return m_waiting.value(itemFromIndex(parent));
    }

    QHash<QStandardItem *, const SidebarRow *> m_waiting;
};

//! Draws the sidebar's rows and tells which person rows it draws: a picture is fetched only for a
//! row on screen. An organisation lists hundreds of people, nearly all of them in closed groups or
//! below the fold, and the list is built again whenever a count changes.
//!
//! A resize paints every row on screen at a new width, and the style would lay each text out again
//! every frame: the rows' measures, the places of their text and icon, and their cut texts, laid
//! out once, are kept per row and column (for the size last drawn) until the rows are built again.
class SidebarRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(const QModelIndex &)> drawn;

    //! The rows were built again: what was kept of the old ones goes.
    void forget()
    {
        m_sizes.clear();
        m_texts.clear();
        m_sharedPlaces.clear();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Key key{rowNumber(index), index.column()};
        if (key.row < 0)
            return QStyledItemDelegate::sizeHint(option, index);
        if (const auto kept = m_sizes.constFind(key); kept != m_sizes.cend())
            return *kept;
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        m_sizes.insert(key, size);
        return size;
    }

    //! The row's text at `index` as last drawn (cut or whole); empty before it is drawn.
    QString drawnText(const QModelIndex &index) const
    {
        const auto kept = m_texts.constFind(Key{rowNumber(index), index.column()});
        return kept != m_texts.cend() && kept->width >= 0 ? kept->text.text() : QString();
    }

    //! Whether the row's text at `index` was cut to fit when last drawn.
    bool isCut(const QModelIndex &index) const
    {
        const auto kept = m_texts.constFind(Key{rowNumber(index), index.column()});
        return kept != m_texts.cend() && kept->width >= 0 && kept->text.text() != kept->whole.text();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // A name cut to the sidebar's width shows whole on hover; a row with help of its own shows
        // that instead, under the whole name when that is cut too.
        if (event->type() == QEvent::ToolTip && isCut(index)) {
            const QString help = index.data(kHelpRole).toString();
            if (!help.isEmpty() || index.data(Qt::ToolTipRole).toString().isEmpty()) {
                const QString whole = index.data(Qt::DisplayRole).toString();
                QToolTip::showText(event->globalPos(), help.isEmpty() ? whole : whole + u'\n' + help, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == 0 && drawn)
            drawn(index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // The current row is marked by its selection alone: the style's focus frame would lay a
        // second shade over its text.
        item.state &= ~QStyle::State_HasFocus;
        if (const QVariant elide = index.data(OrgSidebar::ElideRole); elide.isValid())
            item.textElideMode = Qt::TextElideMode(elide.toInt());
        const int row = rowNumber(index);
        if (row < 0 || item.text.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget *widget = item.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        CutText &kept = m_texts[Key{row, index.column()}];
        const Places &places = placesFor(item, style, kept);
        const QRect textRect = places.text.translated(item.rect.topLeft());
        const QString text = std::exchange(item.text, QString());
        if (item.features & QStyleOptionViewItem::HasCheckIndicator) {
            // The rarer rows (one with a box) as the style draws them.
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        } else {
            // The rest of what the style draws for a row, without laying it out again: the
            // background and selection, then the icon.
            painter->save();
            painter->setClipRect(item.rect, Qt::IntersectClip);
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
            if (item.features & QStyleOptionViewItem::HasDecoration) {
                const QIcon::Mode mode = !(item.state & QStyle::State_Enabled) ? QIcon::Disabled
                    : item.state & QStyle::State_Selected                      ? QIcon::Selected
                                                                               : QIcon::Normal;
                const QIcon::State state = item.state & QStyle::State_Open ? QIcon::On : QIcon::Off;
                item.icon.paint(painter, places.icon.translated(item.rect.topLeft()), item.decorationAlignment,
                                mode, state);
            }
            painter->restore();
        }
        if (textRect.width() <= 0)
            return;

        // A row whose text or font changed in place is laid out again.
        if (kept.source != text || kept.font != item.font) {
            kept.source = text;
            kept.font = item.font;
            kept.whole = preparedText(text, item.font);
            kept.width = -1;
        }
        // One width kept per row: dragging the sidebar wider would otherwise keep a text per width.
        if (kept.width != textRect.width()) {
            kept.width = textRect.width();
            // Most rows fit: the whole text, laid out once, is what a cut would give them. A
            // trailing space counts towards a cut's measure but not the layout's, and a text of
            // several lengths is cut by its own rule, so those rows are always cut.
            const bool plain = !text.back().isSpace() && !text.contains(QChar(0x9c));
            if (plain && kept.whole.size().width() <= textRect.width())
                kept.text = kept.whole;
            else
                kept.text = preparedText(
                    QFontMetrics(item.font).elidedText(text, item.textElideMode, textRect.width()), item.font);
        }
        const QSizeF size = kept.text.size();
        const Qt::Alignment horizontal = QStyle::visualAlignment(item.direction, item.displayAlignment) & Qt::AlignHorizontal_Mask;
        qreal x = textRect.left();
        if (horizontal & Qt::AlignRight)
            x = textRect.right() + 1 - size.width();
        else if (horizontal & Qt::AlignHCenter)
            x = textRect.left() + (textRect.width() - size.width()) / 2;
        const qreal y = textRect.top() + (textRect.height() - size.height()) / 2;

        // The pen the style gives an item's text.
        QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(item.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(
            group, item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setClipRect(textRect, Qt::IntersectClip);
        painter->drawStaticText(QPointF(x, y), kept.text);
        painter->restore();
    }

private:
    struct Key
    {
        int row = -1;
        int column = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.row, key.column); }
    };

    //! Where the style puts a row's text and icon, relative to the row's corner.
    struct Places
    {
        QRect text;
        QRect icon;
    };
    //! What the style's places for a row depend on when a row's text fills the room beside its
    //! icon: not the text itself.
    struct Geometry
    {
        QSize rowSize;
        QSize iconSize;
        QStyleOptionViewItem::ViewItemFeatures features;
        QStyleOptionViewItem::Position position = QStyleOptionViewItem::Left;
        Qt::Alignment iconAlignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        friend bool operator==(const Geometry &, const Geometry &) = default;
        friend size_t qHash(const Geometry &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.rowSize.width(), key.rowSize.height(), key.iconSize.width(),
                              key.iconSize.height(), int(key.features), int(key.position), int(key.iconAlignment),
                              int(key.direction));
        }
    };

    struct CutText
    {
        //! Where the style put the row's text and icon, for the row's size last drawn (unless it
        //! shares its places with others).
        QHash<Geometry, Places> places;
        int width = -1;
        //! What `text` was cut from, and in which font, and that whole text laid out.
        QString source;
        QFont font;
        QStaticText whole;
        QStaticText text;
    };
    //! The style's places for `item`'s text and icon. The style lays a row's text out to answer;
    //! rows whose text takes all the room beside the icon (a list selecting whole rows, an icon
    //! beside the text) share one answer per size, the others are asked once per row and size.
    const Places &placesFor(const QStyleOptionViewItem &item, const QStyle *style, CutText &row) const
    {
        const QSize iconSize = item.features & QStyleOptionViewItem::HasDecoration ? item.decorationSize : QSize();
        const Geometry geometry{item.rect.size(), iconSize, item.features, item.decorationPosition,
                                item.decorationAlignment, item.direction};
        const bool shared = item.showDecorationSelected
            && (item.decorationPosition == QStyleOptionViewItem::Left
                || item.decorationPosition == QStyleOptionViewItem::Right);
        QHash<Geometry, Places> &places = shared ? m_sharedPlaces : row.places;
        if (const auto found = places.constFind(geometry); found != places.cend())
            return *found;
        // One size kept per row, and a few dozen for all: a resize would otherwise keep a place for
        // each width it passes.
        if (!shared || places.size() >= 64)
            places.clear();
        const QWidget *widget = item.widget;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QPoint origin = item.rect.topLeft();
        return *places.insert(
            geometry,
            Places{style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
                       .adjusted(margin, 0, -margin, 0)
                       .translated(-origin),
                   style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget).translated(-origin)});
    }

    static QStaticText preparedText(const QString &text, const QFont &font)
    {
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        prepared.prepare(QTransform(), font);
        return prepared;
    }

    static int rowNumber(const QModelIndex &index)
    {
        bool ok = false;
        const int row = index.data(kRowRole).toInt(&ok);
        return ok ? row : -1;
    }

    mutable QHash<Key, QSize> m_sizes;
    mutable QHash<Key, CutText> m_texts;
    //! The places of the rows whose text fills the room beside the icon, per size.
    mutable QHash<Geometry, Places> m_sharedPlaces;
};


OrgSidebar::OrgSidebar(OrgStore &orgs, OrgConfigStore &configs, AuthStore &auth, SyncActivity &activity,
                       ManualRefresh &refresh, SidebarSources &sources, AvatarCache &avatars, Preferences &preferences,
                       QWidget *parent)
    : QWidget(parent), m_orgs(orgs), m_configs(configs), m_auth(auth), m_activity(activity), m_refresh(refresh),
      m_sources(sources), m_preferences(preferences), m_avatars(avatars)
{
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    resize(kIdealWidth, height());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_model = new SidebarModel(this);
    m_model->fill = [this](QStandardItem *item, const SidebarRow &row) { fillGroup(item, row); };
    m_list = new QTreeView(this);
    m_list->setModel(m_model);
    m_delegate = new SidebarRowDelegate(m_list);
    m_delegate->drawn = [this](const QModelIndex &index) { rowDrawn(index); };
    m_list->setItemDelegate(m_delegate);
    m_list->setHeaderHidden(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cut in the middle: boards, repositories and people often share the start of their names
    // ("Engineering Roadmap 2025", "Engineering Roadmap 2026"), and it is the end that tells them
    // apart.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setUniformRowHeights(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    kit::keepSelectionOnRightClick(m_list);
    m_list->setIndentation(theme::spacing::medium);
    m_list->setAutoFillBackground(true);
    kit::flatScrollBars(m_list);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, theme::color(ThemeColor::SidebarBackground));
    m_list->setPalette(listPalette);
    column->addWidget(m_list, 1);

    m_bottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // When the sync panel opens or closes, the rows here are laid out before the sidebar gives the
    // bottom its new height. The rows keep their natural heights, the bottom takes its new one at
    // once and they sit at its bottom edge meanwhile: they move instead of being squeezed or
    // stretched twice (their texts laid out again and all of them painted) on the way.
    bottom->setSizeConstraint(QLayout::SetMinimumSize);
    bottom->setAlignment(Qt::AlignBottom);
    m_footer = new SidebarFooter(orgs, configs, auth, avatars, m_bottom);
    keepNaturalHeight(m_footer);
    bottom->addWidget(m_footer);
    column->addWidget(m_bottom);

    connect(m_list, &QTreeView::expanded, this, [this](const QModelIndex &index) { expansionChanged(index, true); });
    connect(m_list, &QTreeView::collapsed, this, [this](const QModelIndex &index) { expansionChanged(index, false); });
    m_list->installEventFilter(this);
    m_typeAhead = new QTimer(this);
    m_typeAhead->setSingleShot(true);
    m_typeAhead->setInterval(typeAheadPauseMs);
    connect(m_typeAhead, &QTimer::timeout, this, &OrgSidebar::chooseTypedRow);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (m_building)
            return;
        const SidebarRow *row = rowAt(index);
        if (m_typingAhead) {
            // The row the letters found is marked at once; its page waits for them to pause.
            m_typedRow = row && row->tag ? row->tag : std::nullopt;
            m_typeAhead->start();
            return;
        }
        m_typeAhead->stop();
        m_typedRow.reset();
        if (row && row->tag)
            choose(*row->tag);
    });
    // Rows that act (a session brought forward) are not selections: a click hands them over.
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (const SidebarRow *row = rowAt(index); row && !row->action.isEmpty())
            m_sources.activate(row->action);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = contextMenu(m_list->indexAt(at));
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });

    connect(m_footer, &SidebarFooter::selectedOrgChanged, this, [this](const QString &login) {
        setSelectedOrg(login);
        Q_EMIT selectedOrgChanged(login);
    });
    connect(m_footer, &SidebarFooter::selectionChanged, this, [this](const SidebarItem &item) { choose(item); });
    connect(m_footer, &SidebarFooter::settingsWindowRequested, this, &OrgSidebar::settingsWindowRequested);

    connect(&m_orgs, &OrgStore::errorsChanged, this, &OrgSidebar::reload);
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org == m_selectedOrg)
            reload();
    });
    // The saved views are heard by following them; only their names and order show here.
    m_configs.follow<FieldViewSettings>(this, [this](const QString &org) {
        if (org != m_selectedOrg)
            return;
        QList<std::pair<QUuid, QString>> shown;
        for (const FieldView &view : std::as_const(m_input.fieldViews))
            shown.append({view.id, view.name});
        if (fieldviews::names(m_configs, org) != shown)
            reload();
        else // the rows stay; a duplicate made from the menu copies the view as it is now
            m_input.fieldViews = m_configs.config(org).get<FieldViewSettings>().fieldViews;
    });
    connect(&m_auth, &AuthStore::viewerChanged, this, &OrgSidebar::reload);
    connect(&m_sources, &SidebarSources::changed, this, [this](const QString &org) {
        if (org.isEmpty() || org == m_selectedOrg)
            reload();
    });
    connect(&m_preferences, &Preferences::changed, this, &OrgSidebar::preferenceChanged);
    connect(&m_avatars, &AvatarCache::loaded, this, &OrgSidebar::avatarLoaded);

    reload();
}

OrgSidebar::~OrgSidebar() = default;

void OrgSidebar::setSelectedOrg(const QString &login)
{
    if (login == m_selectedOrg)
        return;
    m_selectedOrg = login;
    m_footer->setSelectedOrg(login);
    for (const auto &followOrg : std::as_const(m_footRows))
        if (followOrg)
            followOrg(login);
    syncFooterFor(login);
    // The board list follows the organisation; its outcome arrives through the sources.
    if (!login.isEmpty())
        m_sources.loadBoards(login);
    reload();
}

void OrgSidebar::setSelection(const std::optional<SidebarItem> &selection)
{
    m_selection = selection;
    m_footer->setSelection(selection);
    markSelection();
}

void OrgSidebar::setOpenElsewhere(std::optional<OpenElsewhereAction> action)
{
    m_openElsewhere = action;
    m_footer->setOpenElsewhere(std::move(action));
}

void OrgSidebar::addFootRow(QWidget *row, std::function<void(const QString &)> followOrg)
{
    auto *bottom = static_cast<QVBoxLayout *>(m_bottom->layout());
    keepNaturalHeight(row);
    bottom->insertWidget(int(m_footRows.size()), row);
    if (followOrg)
        followOrg(m_selectedOrg);
    m_footRows.append(std::move(followOrg));
}

void OrgSidebar::syncFooterFor(const QString &org)
{
    if (org.isEmpty()) {
        if (m_syncFooter)
            m_syncFooter->hide();
        return;
    }
    if (!m_syncFooter) {
        m_syncFooter = new SyncFooter(m_activity, m_auth, m_refresh, org, m_bottom);
        m_syncFooter->setWindowDays(m_windowDays);
        static_cast<QVBoxLayout *>(m_bottom->layout())->insertWidget(int(m_footRows.size()), m_syncFooter);
    } else {
        m_syncFooter->setOrg(org);
    }
    kit::showChild(m_syncFooter);
}

void OrgSidebar::setWindowDays(int windowDays)
{
    m_windowDays = windowDays;
    if (m_syncFooter)
        m_syncFooter->setWindowDays(windowDays);
}

SidebarInput OrgSidebar::readInput() const
{
    SidebarInput input;
    input.expansion = SidebarExpansion::load(m_preferences);
    input.orgsError = m_orgs.error(OrgStore::orgsErrorKey);
    if (const std::optional<Viewer> &viewer = m_auth.viewer())
        input.viewerLogin = viewer->login;
    if (m_selectedOrg.isEmpty())
        return input;

    const QString &org = m_selectedOrg;
    input.selectedOrg = org;
    input.workload = m_sources.workload(org);
    if (input.workload && input.viewerLogin)
        input.inboxAttention = m_sources.inboxAttention(org, *input.viewerLogin);
    input.notOnBoard = m_sources.notOnBoardCount(org);
    input.boards = m_sources.boards(org);
    const OrgConfig &config = m_configs.config(org);
    input.fieldViews = config.get<FieldViewSettings>().fieldViews;
    input.fieldViewsProblem = fieldviews::readProblem(m_configs, org);
    input.hasHarness = !config.get<HarnessSettings>().harnesses().isEmpty();
    for (HarnessKind kind : {HarnessKind::plans, HarnessKind::requirements, HarnessKind::findings,
                             HarnessKind::skills, HarnessKind::prompts})
        input.harnessCounts[size_t(kind)] = m_sources.harnessCount(org, kind);
    input.waitingOnYou = m_sources.waitingOnYou(org);
    input.agentRows = m_sources.agentRows(org);
    for (const PageId &page : pages::all())
        if (const std::optional<int> count = m_sources.pageCount(org, page))
            input.pageCounts.insert(page, *count);
    return input;
}

void OrgSidebar::holdReloads(bool held)
{
    m_held = held;
    if (held)
        return;
    if (std::exchange(m_reloadWanted, false))
        reload();
    if (std::exchange(m_markWanted, false))
        markSelection();
}

void OrgSidebar::reload()
{
    if (m_held) {
        m_reloadWanted = true;
        return;
    }
    m_input = readInput();
    QList<SidebarRow> rows = sidebar::rows(m_input);
    if (!m_rowOf.isEmpty() && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend()))
        return;
    m_rows = std::move(rows);
    rebuildModel();
}

void OrgSidebar::rebuildModel()
{
    m_building = true;
    m_model->forgetWaiting();
    m_model->clear();
    m_model->setColumnCount(2);
    // The header is hidden: it asks for no room, rather than measuring its labels (in a bold font
    // nothing else on screen uses) whenever the counts column is sized to its contents.
    for (int column = 0; column < 2; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, QSize(0, 0), Qt::SizeHintRole);
    m_delegate->forget();
    m_rowOf.clear();
    m_itemOf.clear();
    m_waitingAvatars.clear();
    m_avatarOf.clear();
    // Each build asks once for the pictures it shows that are not kept yet (one that failed before
    // is tried again, as it was when every row asked).
    m_askedAvatars.clear();
    for (const SidebarRow &row : std::as_const(m_rows))
        appendRow(m_model->invisibleRootItem(), row, true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The counts column is as wide as the widest count of every row, those scrolled away and those
    // of closed groups included, measured once per build: a resize or a scroll costs nothing, and
    // no count is cut to "1…".
    m_list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_list->header()->resizeSection(1, countsWidth());
    applyExpansion(QModelIndex());
    markSelection();
    m_building = false;
}

int OrgSidebar::countsWidth() const
{
    QString widest;
    const QFontMetrics metrics(theme::font(TextStyle::Caption));
    int widestAdvance = 0;
    std::function<void(const QList<SidebarRow> &)> visit = [&](const QList<SidebarRow> &rows) {
        for (const SidebarRow &row : rows) {
            const QString text = !row.badgeText.isEmpty() ? row.badgeText : row.badge > 0 ? QString::number(row.badge) : QString();
            if (const int advance = metrics.horizontalAdvance(text); advance > widestAdvance) {
                widestAdvance = advance;
                widest = text;
            }
            visit(row.children);
        }
    };
    visit(m_rows);
    if (widest.isEmpty())
        return 0;
    // The size the list's style gives the cell, as the delegate asks it.
    QStyleOptionViewItem option;
    option.initFrom(m_list);
    option.font = theme::font(TextStyle::Caption);
    option.fontMetrics = metrics;
    option.text = widest;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    return m_list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_list).width();
}

void OrgSidebar::appendRow(QStandardItem *parent, const SidebarRow &row, bool shown)
{
    // Rows name people, repositories and boards from GitHub: the list cuts them to its width.
    auto *title = new QStandardItem(kit::outsideName(row.title, kit::wholeName));
    auto *badge = new QStandardItem(!row.badgeText.isEmpty() ? row.badgeText
                                    : row.badge > 0           ? QString::number(row.badge)
                                                              : QString());
    title->setData(int(m_rowOf.size()), kRowRole);
    badge->setData(int(m_rowOf.size()), kRowRole);
    if (row.cutAtEnd)
        title->setData(int(Qt::ElideRight), ElideRole);
    m_rowOf.append(&row);
    m_itemOf.append(title);

    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (row.tag)
        flags |= Qt::ItemIsSelectable;
    title->setFlags(flags);
    badge->setFlags(flags);
    badge->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    badge->setFont(theme::font(TextStyle::Caption));
    badge->setForeground(theme::color(ThemeColor::TextSecondary));
    if (!row.help.isEmpty()) {
        title->setToolTip(row.help);
        title->setData(row.help, kHelpRole);
        badge->setToolTip(row.help);
    } else if (row.title.size() > kit::outsideNameLength) {
        title->setToolTip(row.title);
    }

    switch (row.kind) {
    case SidebarRow::Kind::Section:
        title->setFont(theme::font(TextStyle::Subheadline, QFont::DemiBold));
        title->setForeground(theme::color(ThemeColor::TextSecondary));
        break;
    case SidebarRow::Kind::Error:
        title->setFont(theme::font(TextStyle::Caption));
        title->setForeground(theme::color(ThemeColor::Red));
        title->setIcon(Symbols::icon(row.symbol, theme::color(ThemeColor::Red)));
        break;
    case SidebarRow::Kind::Person:
        if (row.avatar) {
            const QUrl avatar = row.avatar->toUrl();
            if (const std::optional<QImage> image = m_avatars.cached(avatar)) {
                title->setIcon(pictureIcon(avatar, *image));
            } else {
                title->setIcon(Symbols::icon(u"person.crop.circle", theme::color(ThemeColor::TextTertiary)));
                if (shown)
                    Symbols::prepare(u"person.crop.circle", theme::color(ThemeColor::TextTertiary), iconBox(),
                                     m_list->devicePixelRatioF());
                // Fetched once the list draws the row (rowDrawn).
                m_waitingAvatars.insert(avatar, title);
                m_avatarOf.insert(int(m_rowOf.size()) - 1, avatar);
            }
        } else {
            title->setIcon(Symbols::icon(u"person.crop.circle", theme::color(ThemeColor::TextTertiary)));
        }
        break;
    default:
        if (!row.symbol.isEmpty()) {
            const QColor tint = row.symbolColor.isValid() ? row.symbolColor : theme::color(ThemeColor::Accent);
            if (row.symbolSize > 0) {
                const QSize box = iconBox();
                title->setIcon(symbolIcon(row.symbol, tint, std::min(row.symbolSize, box.height()), box,
                                          m_list->devicePixelRatioF()));
                title->setData(row.symbolSize, SymbolSizeRole);
            } else {
                title->setIcon(Symbols::icon(row.symbol, tint));
                // The rows on screen are drawn next: their symbols are drawn on workers meanwhile.
                if (shown)
                    Symbols::prepare(row.symbol, tint, iconBox(), m_list->devicePixelRatioF());
            }
        }
        if (row.secondary)
            title->setForeground(theme::color(ThemeColor::TextSecondary));
        break;
    }

    parent->appendRow({title, badge});
    // The counts column is as wide as the widest count or state of any row ("Commented"): a row
    // with none of its own gives its text that room rather than cut a name that fits.
    if (badge->text().isEmpty())
        m_list->setFirstColumnSpanned(title->row(), parent->index(), true);
    if (!row.expanded && !row.children.isEmpty()) {
        m_model->defer(title, row);
        return;
    }
    for (const SidebarRow &child : row.children)
        appendRow(title, child, shown && row.expanded);
}

void OrgSidebar::fillGroup(QStandardItem *item, const SidebarRow &row)
{
    const bool wasBuilding = std::exchange(m_building, true);
    const QModelIndex index = item->index();
    // Made because the list opens the group: its rows are drawn next.
    const bool shown = m_list->isExpanded(index);
    for (const SidebarRow &child : row.children)
        appendRow(item, child, shown);
    applyExpansion(index);
    m_building = wasBuilding;
}

QSize OrgSidebar::iconBox() const
{
    const QSize box = m_list->iconSize();
    if (box.isValid())
        return box;
    const int side = m_list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list);
    return QSize(side, side);
}

void OrgSidebar::applyExpansion(const QModelIndex &parent)
{
    for (int i = 0; i < m_model->rowCount(parent); ++i) {
        const QModelIndex index = m_model->index(i, 0, parent);
        const SidebarRow *row = rowAt(index);
        if (!row || row->children.isEmpty())
            continue;
        m_list->setExpanded(index, row->expanded);
        // A closed group's rows are not made yet: nothing under it to open.
        if (!m_model->waits(index))
            applyExpansion(index);
    }
}

const SidebarRow *OrgSidebar::rowAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    bool ok = false;
    const int at = index.data(kRowRole).toInt(&ok);
    return ok && at >= 0 && at < m_rowOf.size() ? m_rowOf[at] : nullptr;
}

QString OrgSidebar::drawnText(const QModelIndex &index) const
{
    return m_delegate->drawnText(index);
}

QModelIndex OrgSidebar::indexOf(const SidebarItem &item) const
{
    // The first row of the selection in the list's order; the closed groups on its way, whose rows
    // are made when they open, are made now.
    QList<const SidebarRow *> path;
    const std::function<bool(const QList<SidebarRow> &)> find = [&](const QList<SidebarRow> &rows) {
        for (const SidebarRow &row : rows) {
            path.append(&row);
            if ((row.tag && *row.tag == item) || find(row.children))
                return true;
            path.removeLast();
        }
        return false;
    };
    if (!find(m_rows))
        return {};
    for (const SidebarRow *row : std::as_const(path)) {
        const qsizetype at = m_rowOf.indexOf(row);
        if (at < 0)
            return {};
        const QModelIndex index = m_itemOf[at]->index();
        if (row == path.last())
            return index;
        m_model->fillNow(index);
    }
    return {};
}

void OrgSidebar::markSelection()
{
    if (m_held) {
        m_markWanted = true;
        return;
    }
    const bool wasBuilding = m_building;
    m_building = true;
    const QModelIndex index = m_selection ? indexOf(*m_selection) : QModelIndex();
    if (index.isValid())
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_list->selectionModel()->clear();
    m_building = wasBuilding;
}

bool OrgSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Letters find a row as the list's own search does, but the page opens only once they
        // pause: "Ev" for Everyone would otherwise build Epics on the way.
        if (!text.isEmpty() && text.at(0).isPrint() && key->key() != Qt::Key_Space
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            m_typingAhead = true;
            m_list->keyboardSearch(text);
            m_typingAhead = false;
            return true;
        }
        // Return opens what was typed without waiting.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_typeAhead->isActive()) {
            m_typeAhead->stop();
            chooseTypedRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OrgSidebar::chooseTypedRow()
{
    if (const std::optional<SidebarItem> item = std::exchange(m_typedRow, std::nullopt))
        choose(*item);
}

void OrgSidebar::choose(const SidebarItem &item)
{
    if (m_selection == item)
        return;
    m_selection = item;
    m_footer->setSelection(item);
    markSelection();
    Q_EMIT selectionChanged(item);
}

void OrgSidebar::expansionChanged(const QModelIndex &index, bool open)
{
    if (m_building)
        return;
    const SidebarRow *row = rowAt(index);
    if (!row)
        return;
    // Kept in the input at once, so that the preference's echo does not rebuild the list.
    if (!row->teamId.isEmpty()) {
        if (m_input.expansion.teams.contains(row->teamId) == open)
            return;
        if (open)
            m_input.expansion.teams.insert(row->teamId);
        else
            m_input.expansion.teams.remove(row->teamId);
        setTeamExpanded(row->teamId, open);
    } else if (bool *flag = flagOf(m_input.expansion, row->expansionKey); flag && *flag != open) {
        *flag = open;
        m_preferences.setValue(row->expansionKey, open);
    } else if (!flag && !row->expansionKey.isEmpty()) {
        // A group another feature added keeps its own preference.
        m_preferences.setValue(row->expansionKey, open);
    }
}

void OrgSidebar::setTeamExpanded(const QString &id, bool open)
{
    QSet<QString> ids = sidebar::parseTeamIds(m_preferences.stringValue(sidebar::expandedTeamsKey));
    if (open)
        ids.insert(id);
    else
        ids.remove(id);
    m_preferences.setValue(sidebar::expandedTeamsKey, sidebar::joinTeamIds(ids));
}

void OrgSidebar::preferenceChanged(const QString &key)
{
    if (!expansionKeys().contains(key))
        return;
    if (SidebarExpansion::load(m_preferences) != m_input.expansion)
        reload();
}

void OrgSidebar::rowDrawn(const QModelIndex &index)
{
    if (m_avatarOf.isEmpty())
        return;
    bool ok = false;
    const auto avatar = m_avatarOf.constFind(index.data(kRowRole).toInt(&ok));
    if (!ok || avatar == m_avatarOf.cend() || !m_waitingAvatars.contains(*avatar) || m_askedAvatars.contains(*avatar))
        return;
    m_askedAvatars.insert(*avatar);
    // Asked on the next turn of the event loop, not in the middle of the list's paint.
    if (m_avatarsToLoad.isEmpty())
        QTimer::singleShot(0, this, &OrgSidebar::loadDrawnAvatars);
    m_avatarsToLoad.append(*avatar);
}

void OrgSidebar::loadDrawnAvatars()
{
    const QList<QUrl> urls = std::exchange(m_avatarsToLoad, {});
    for (const QUrl &url : urls)
        if (m_waitingAvatars.contains(url))
            m_avatars.load(url);
}

QIcon OrgSidebar::pictureIcon(const QUrl &url, const QImage &image)
{
    // Kept across builds of the list, which come at every change of a count; every row of a person
    // shares one icon, which cuts the picture when a row of it is first drawn.
    KeptPicture &kept = m_pictureIcons[url];
    if (kept.image != image.cacheKey() || kept.icon.isNull()) {
        kept.image = image.cacheKey();
        kept.icon = Avatar::roundIcon(image);
    }
    return kept.icon;
}

void OrgSidebar::avatarLoaded(const QUrl &url, const QImage &image)
{
    const QList<QStandardItem *> items = m_waitingAvatars.values(url);
    if (items.isEmpty())
        return;
    m_waitingAvatars.remove(url);
    const QIcon icon = pictureIcon(url, image);
    for (QStandardItem *item : items)
        item->setIcon(icon);
}

QMenu *OrgSidebar::contextMenu(const QModelIndex &index)
{
    const SidebarRow *row = rowAt(index);
    if (row && !row->action.isEmpty()) {
        auto *menu = new QMenu(this);
        m_sources.addMenuItems(*menu, row->action);
        if (!menu->actions().isEmpty())
            return menu;
        delete menu;
        return nullptr;
    }
    if (!row || row->menu == SidebarRow::Menu::None || !row->tag)
        return nullptr;
    auto *menu = new QMenu(this);
    openelsewhere::addItems(*menu, m_openElsewhere, *row->tag);
    switch (row->menu) {
    case SidebarRow::Menu::FieldView: {
        const QUuid id = QUuid::fromString(row->tag->value);
        connect(menu->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this, [this, id] {
            for (const FieldView &view : std::as_const(m_input.fieldViews)) {
                if (view.id == id) {
                    duplicateFieldView(view);
                    return;
                }
            }
        });
        QAction *remove = menu->addAction(QStringLiteral("Delete"));
        remove->setIcon(Symbols::icon(u"trash", theme::color(ThemeColor::Red)));
        connect(remove, &QAction::triggered, this, [this, id] { deleteFieldView(id); });
        break;
    }
    case SidebarRow::Menu::Repository:
        orgmenus::addRepositoryItems(*menu, m_configs, m_orgs, row->tag->value, m_selectedOrg, m_openUrl);
        break;
    case SidebarRow::Menu::Person:
        orgmenus::addPersonItems(*menu, m_configs, m_orgs, row->tag->value, m_selectedOrg, m_openUrl);
        break;
    default:
        break;
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void OrgSidebar::duplicateFieldView(const FieldView &view)
{
    if (m_selectedOrg.isEmpty())
        return;
    const FieldView copy = sidebar::duplicate(view);
    m_configs.updateSlice<FieldViewSettings>(m_selectedOrg, [&copy](FieldViewSettings &views) { views.saveFieldView(copy); });
}

void OrgSidebar::deleteFieldView(const QUuid &id)
{
    if (m_selectedOrg.isEmpty())
        return;
    if (m_selection && *m_selection == pageids::fieldViewItem(id))
        choose(SidebarItem::forPage(pageids::views));
    m_configs.updateSlice<FieldViewSettings>(m_selectedOrg, [&id](FieldViewSettings &views) { views.removeFieldView(id); });
}
