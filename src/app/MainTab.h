#pragma once

#include "app/Navigation.h"
#include "platform/WindowState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class MainFrame;
class QShowEvent;
class RootView;

//! One main window in the sense the rest of the program knows: a tab of a TabbedMainWindow with
//! its own root view, its own place and its own title. It takes the pending navigation request
//! when it is first shown.
class MainTab final : public QWidget
{
    Q_OBJECT

public:
    //! The window value holding the user's own title.
    static inline const QString customTitleKey = QStringLiteral("customTitle");
    //! The window value holding the window's organisation.
    static inline const QString selectedOrgKey = QStringLiteral("selectedOrg");

    explicit MainTab(AppStores &stores, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }
    //! The main content while signed in, else null.
    MainFrame *frame() const;
    const WindowNavigation &navigation() const { return m_navigation; }
    WindowState &state() { return m_state; }

    //! The user's own title, or empty.
    QString customTitle() const;
    //! What the tab and the window are titled: the custom title, else the place the window shows,
    //! else "Dovrin".
    QString title() const;
    //! An empty or blank title goes back to the default.
    void setCustomTitle(const QString &title);

    //! Applies `request` as if it had been waiting when the tab was shown.
    void receive(std::optional<NavigationRequest> request);

    //! Where the window's open-elsewhere action sends what it works out (set by the window group).
    void setOpenTarget(std::function<void(const navigation::OpenTarget &)> openTarget);
    //! The window's open-elsewhere action, or none without an open target: details open on top of
    //! the window's place, sidebar items at the window's organisation.
    std::optional<OpenElsewhereAction> openElsewhere() const;

Q_SIGNALS:
    void titleChanged();
    void settingsWindowRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeChanged();

    AppStores &m_stores;
    WindowState m_state;
    WindowNavigation m_navigation;
    RootView *m_root = nullptr;
    bool m_shownOnce = false;
    std::function<void(const navigation::OpenTarget &)> m_openTarget;
};
