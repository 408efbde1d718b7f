#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HiddenStore;
class QGraphicsOpacityEffect;
class QLabel;
class QMenu;

//! The decoration every hideable list row carries: it holds the row's content, draws it dimmed
//! while the row's key is hidden with an "eye.slash" mark in the top trailing corner (the mark
//! itself not dimmed), and gives the row its context menu: the open-elsewhere items of the row's
//! page, "Hide" or "Unhide", the row's own items, and "Open on GitHub".
//!
//! It never removes its row: leaving hidden things out is each list's business.
class HideableRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HideableRow)

public:
    //! Adds items to the row's context menu (the open-elsewhere items, the row's own items).
    using MenuItems = std::function<void(QMenu &menu)>;
    //! Opens a web address; the default hands it to the system.
    using OpenUrl = std::function<bool(const QUrl &url)>;

    //! The opacity of a hidden row's content.
    static constexpr double hiddenOpacity = 0.45;

    //! Decorates `content` (which becomes the row's child) for the item or person of `key`. The
    //! store outlives the row.
    HideableRow(HiddenStore &hidden, QString key, QWidget *content, QWidget *parent = nullptr);
    ~HideableRow() override;

    //! The item's page on GitHub; without one there is no "Open on GitHub" item.
    void setUrl(std::optional<QUrl> url);
    //! The open-elsewhere items of the page the row stands for (openelsewhere::addItems bound to
    //! the window's action and the row's destination); without them the menu has none.
    void setOpenElsewhereItems(MenuItems items);
    //! Further items of the row, after "Hide" or "Unhide".
    void setExtraItems(MenuItems items);
    //! Replaces how web addresses are opened.
    void setOpenUrl(OpenUrl open);

    const QString &key() const { return m_key; }
    const std::optional<QUrl> &url() const { return m_url; }
    QWidget *content() const { return m_content; }
    //! Whether the store holds the row's key now.
    bool isHidden() const;
    //! The opacity the content is drawn at: hiddenOpacity while hidden, 1 otherwise.
    double contentOpacity() const;
    //! The hidden mark; shown only while the row is hidden.
    QLabel *hiddenMark() const { return m_mark; }

    //! Fills `menu` with the row's context-menu items, in the order the context menu shows them.
    void addMenuItems(QMenu &menu);
    //! The same items for a row a list view paints (no widget of its own): the open-elsewhere
    //! items, "Hide" or "Unhide" of `key`, the row's own items, "Open on GitHub".
    static void addMenuItems(QMenu &menu, HiddenStore &hidden, const QString &key, const MenuItems &openElsewhere,
                             const MenuItems &extra, const std::optional<QUrl> &url, const OpenUrl &openUrl);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateHidden();
    void updateMarkIcon();

    HiddenStore &m_hidden;
    QString m_key;
    QWidget *m_content;
    QLabel *m_mark;
    QGraphicsOpacityEffect *m_dimming;
    std::optional<QUrl> m_url;
    MenuItems m_openElsewhere;
    MenuItems m_extra;
    OpenUrl m_openUrl;
};
