#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QPointer>

#include <functional>

class Preferences;
class QMenu;
class QSystemTrayIcon;
class QWidget;

//! The tray icon with Dovrin's menu, present exactly while the preference "showsMenuBarExtra" is
//! on; it follows the preference while the program runs.
class MenuBarExtra final : public QObject
{
    Q_OBJECT

public:
    //! `menu` is what the icon offers; the extra takes it. Follows "showsMenuBarExtra" in
    //! `preferences`.
    MenuBarExtra(QMenu *menu, Preferences &preferences, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    bool isShown() const;
    //! What waits on the user: the icon carries the count and the tooltip says it; 0 shows the
    //! symbol alone.
    void setBadgeCount(int count);
    int badgeCount() const { return m_badgeCount; }
    //! What the icon shows: "checklist" while nothing waits, "checklist.unchecked" followed by
    //! the count once something does.
    static QString labelSymbol(int count);
    //! The icon's picture for `count` in `ink`, `side` pixels square: the symbol alone, or the
    //! symbol at the left and the count beside it.
    static QImage labelImage(int count, const QColor &ink, int side = 64);
    //! How wide the symbol stands in a picture of `side` that carries a count.
    static int labelSymbolSide(int side);
    //! "Dovrin", or "Dovrin: 1 session waiting on you", "Dovrin: 2 sessions waiting on you".
    static QString toolTip(int count);
    //! The same with the review watcher's work added: "Dovrin: 3 things waiting on you" once the
    //! watcher counts anything.
    static QString toolTip(int sessions, int work);
    //! The sessions waiting and the watcher's work on the icon: the count is their sum.
    void setCounts(int sessions, int work);
    //! What a click on the icon opens beside it: the panel of the user's work (made afresh each
    //! time, a popup that goes when it loses focus); unset, the click does nothing.
    void setPanel(std::function<QWidget *()> make);
    //! Where the panel of `size` goes beside the icon at `icon` on a screen whose free area is
    //! `screen`: under the icon, or above it when the tray is at the screen's foot, and kept on
    //! the screen.
    static QPoint panelPosition(const QRect &icon, const QSize &size, const QRect &screen);
    QSystemTrayIcon *trayIcon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void drawLabel();

    Preferences &m_preferences;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    int m_badgeCount = 0;
    std::function<QWidget *()> m_makePanel;
    QPointer<QWidget> m_panel;
};
