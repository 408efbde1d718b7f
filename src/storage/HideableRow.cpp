/*
 * Wraps a row's content in a one-cell grid and follows the hidden store: keysChanged() runs
 * updateHidden(), which sets dimming and mark from the store's current answer. The row keeps no
 * hidden flag of its own; its menu item toggles the key in the store, and the look changes when
 * the signal comes back. The static addMenuItems() works from its arguments alone, so callers
 * without a row get the same menu.
 */
#include "storage/HideableRow.h"

#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "storage/HiddenStore.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>

HideableRow::HideableRow(HiddenStore &hidden, QString key, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_hidden(hidden)
    , m_key(std::move(key))
    , m_content(content)
    , m_mark(new QLabel(this))
    , m_dimming(new QGraphicsOpacityEffect(this))
    , m_openUrl([](const QUrl &url) { return desktop::openUrl(url); })
{
    // Content and mark share one cell, so the mark sits over the content's top trailing corner;
    // the mark is the row's child, not the content's, and so is never dimmed.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_content, 0, 0);
    layout->addWidget(m_mark, 0, 0, Qt::AlignTop | Qt::AlignRight);

    m_mark->setObjectName(QStringLiteral("hiddenMark"));
    m_mark->setToolTip(QStringLiteral("Hidden"));
    m_mark->setAccessibleName(QStringLiteral("Hidden"));
    // Clicks on the corner pass through the mark to what lies beneath it.
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->setFont(theme::font(TextStyle::Caption2));
    updateMarkIcon();

    // The content owns the effect from here on: giving the content another effect would delete
    // this one and leave m_dimming dangling.
    m_content->setGraphicsEffect(m_dimming);
    connect(&m_hidden, &HiddenStore::keysChanged, this, &HideableRow::updateHidden);
    // The signal tells later changes only, so the first state is set by hand.
    updateHidden();
}

HideableRow::~HideableRow() = default;

void HideableRow::setUrl(std::optional<QUrl> url)
{
    m_url = std::move(url);
}

void HideableRow::setOpenElsewhereItems(MenuItems items)
{
    m_openElsewhere = std::move(items);
}

void HideableRow::setExtraItems(MenuItems items)
{
    m_extra = std::move(items);
}

void HideableRow::setOpenUrl(OpenUrl open)
{
    m_openUrl = std::move(open);
}

bool HideableRow::isHidden() const
{
    return m_hidden.isHidden(m_key);
}

double HideableRow::contentOpacity() const
{
    // A disabled effect leaves the content as it is, whatever opacity it holds.
    return m_dimming->isEnabled() ? m_dimming->opacity() : 1.0;
}

void HideableRow::addMenuItems(QMenu &menu)
{
    addMenuItems(menu, m_hidden, m_key, m_openElsewhere, m_extra, m_url, m_openUrl);
}

void HideableRow::addMenuItems(QMenu &menu, HiddenStore &hidden, const QString &key, const MenuItems &openElsewhere,
                               const MenuItems &extra, const std::optional<QUrl> &url, const OpenUrl &openUrl)
{
    // Calling an empty std::function throws, so each optional group is tested first.
    if (openElsewhere)
        openElsewhere(menu);
    // The key is copied: the row may be gone (its list rebuilt) by the time the item runs.
    QAction *toggle = menu.addAction(hidden.isHidden(key) ? QStringLiteral("Unhide") : QStringLiteral("Hide"));
    HiddenStore *store = &hidden;
    // With the store as context, the connection depends on neither row nor its list, and ends with
    // the store.
    connect(toggle, &QAction::triggered, store, [store, key] { store->toggle(key); });
    if (extra)
        extra(menu);
    if (url) {
        QAction *open = menu.addAction(QStringLiteral("Open on GitHub"));
        // Opener and address are copied too, so the item needs nothing of the row.
        connect(open, &QAction::triggered, &menu, [openUrl, url = *url] {
            if (openUrl)
                openUrl(url);
            else
                desktop::openUrl(url);
        });
    }
}

void HideableRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    addMenuItems(menu);
    menu.exec(event->globalPos());
    event->accept();
}

void HideableRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The pixmap has its colour baked in, so a new palette needs a new one.
    if (event->type() == QEvent::PaletteChange)
        updateMarkIcon();
}

void HideableRow::updateHidden()
{
    const bool hidden = isHidden();
    // No effect at all while shown: an enabled effect renders the content through a pixmap.
    m_dimming->setOpacity(hidden ? hiddenOpacity : 1.0);
    m_dimming->setEnabled(hidden);
    m_mark->setVisible(hidden);
    // The content joined the row after the mark, which would otherwise lie beneath it.
    m_mark->raise();
}

void HideableRow::updateMarkIcon()
{
    const int size = theme::textSize(TextStyle::Caption2);
    m_mark->setPixmap(Symbols::icon(u"eye.slash", theme::color(ThemeColor::TextSecondary)).pixmap(size, size));
}
