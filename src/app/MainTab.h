#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "platform/WindowState.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppContext;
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
    //! The window values holding the top-level page (its raw value), the harness kind (its raw
    //! value), the board number (0 for none) and the field view's id (empty for none).
    static inline const QString selectedTabKey = QStringLiteral("selectedTab");
    static inline const QString harnessKindKey = QStringLiteral("harnessKind");
    static inline const QString selectedProjectKey = QStringLiteral("selectedProject");
    static inline const QString selectedFieldViewKey = QStringLiteral("selectedFieldView");

    //! A new window with an id of its own.
    explicit MainTab(AppContext &context, QWidget *parent = nullptr);
    //! The window known by `windowId`, coming back with the choices it saved.
    MainTab(AppContext &context, const QString &windowId, QWidget *parent = nullptr);

    //! The sidebar selection `state` remembers: the tab, or on the harness, projects and views
    //! tabs the kind, board or field view kept with it. Unreadable values read as their defaults.
    static SidebarItem savedSelection(const WindowState &state);
    //! Remembers the parts of `item` a window keeps (a person, repository or list is not kept).
    static void saveSelection(WindowState &state, const SidebarItem &item);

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
    //! What the tab is titled without a title of the user's: the place the window shows, else
    //! "Dovrin".
    QString automaticTitle() const;
    //! What the window shows under its title: the organisation's name, or its login while the
    //! list does not hold it; empty without an organisation.
    QString subtitle() const;
    //! Kept on one line with its ends trimmed; an empty or blank title goes back to the default.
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
    //! The frame chose another organisation or sidebar item: the window's place follows.
    void frameChoicesChanged();
    //! Writes the window's organisation and sidebar selection to its window values.
    void placeSaved();

    AppContext &m_context;
    WindowState m_state;
    WindowNavigation m_navigation;
    RootView *m_root = nullptr;
    bool m_shownOnce = false;
    std::function<void(const navigation::OpenTarget &)> m_openTarget;
};
