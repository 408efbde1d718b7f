#pragma once

#include "app/Navigation.h"
#include "foundation/Registry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;
class TeamChoice;
struct Person;

//! What a top-level page is built with: the window's organisation, the way to open a detail page on
//! top of it and the window's own stored values.
struct PageEnvironment
{
    QString org;
    std::function<void(const DetailSelection &)> navigate;
    //! The window's id for its window-scoped values (WindowState); empty where the window keeps
    //! none.
    QString windowId = {};
    //! The kind of harness document the sidebar chose, for the harness page.
    std::optional<HarnessKind> harnessKind = {};
    //! Selects another sidebar item of the window (a section's "Open …" link); unset where the
    //! window offers none.
    std::function<void(const SidebarItem &)> showSidebarItem = {};
    //! The board the sidebar chose, for the projects page; 0: none, the list of boards.
    qint64 project = 0;
    //! The team the window narrows the organisation to; it outlives the window's pages. Null where
    //! the window offers no choice of team (the whole organisation).
    const TeamChoice *team = nullptr;
};

//! A top-level page a feature contributes: the sidebar tab it is shown for, and the factory that
//! builds its view (parented to `parent`). A tab nobody registered shows the "not available yet"
//! page.
struct TopLevelPage
{
    WorkloadTab tab = WorkloadTab::Dashboard;
    std::function<QWidget *(const PageEnvironment &, QWidget *parent)> make;
};
using PageRegistry = Registry<TopLevelPage, &TopLevelPage::tab>;

//! The page of one of the sidebar's issue lists besides "All issues" (the issues page itself): a
//! list nobody registered shows the "cannot be shown" page.
struct IssueListPage
{
    IssueList list = IssueList::NotOnBoard;
    std::function<QWidget *(const PageEnvironment &, QWidget *parent)> make;
};
using IssueListRegistry = Registry<IssueListPage, &IssueListPage::list>;

//! What shows one issue, built by the feature that owns issues: the content of the issue's own
//! window (`isEmbedded` false, no parent) and the page that shows one issue at a time (`isEmbedded`
//! true, opening further pages through `navigate`), and the sheet beside a page. Until a feature sets
//! them, they are stand-ins.
struct IssueViews
{
    std::function<QWidget *(const IssueReference &reference, bool isEmbedded,
                            const std::function<void(const DetailSelection &)> &navigate, QWidget *parent)>
        make;

    //! What the buttons of an issue shown beside a page do. Unset: the button is not offered
    //! (previous and next) or does nothing more than close.
    struct SheetActions
    {
        std::function<void(const DetailSelection &)> navigate;
        std::function<void(const DetailSelection &)> openAsPage;
        std::function<void(const IssueReference &)> openWindow;
        std::function<void()> close;
        std::function<void()> previous;
        std::function<void()> next;
        //! Two columns side by side rather than one form.
        bool isWide = false;
    };
    //! The issue beside a page that stays in view; unset: it is shown as a page there too.
    std::function<QWidget *(const IssueReference &reference, const SheetActions &actions, QWidget *parent)>
        makeSheet;

    //! The issue's board fields, placed among the window's and the sheet's sections; unset until
    //! the boards feature provides them.
    std::function<QWidget *(const QString &org, const QString &issueId, QWidget *parent)> makeBoardFields;
    //! What another feature puts under an issue's header (the sessions' "Work on This"); unset:
    //! nothing.
    std::function<QWidget *(const IssueReference &reference, QWidget *parent)> makeHeaderAccessory;
    //! Asks Claude to triage the organisation's issues (by id) in a sheet over `parent`; unset
    //! until the Claude feature provides it, and then no list offers it.
    std::function<void(const QString &org, const QStringList &issueIds, QWidget *parent)> triage;
};

//! What shows a harness document, set by the harness feature; unset or null: a stand-in page.
struct HarnessViews
{
    std::function<QWidget *(const HarnessDocumentSelection &selection, const QString &org,
                            const std::function<void(const DetailSelection &)> &navigate, QWidget *parent)>
        makeDocument;
};

//! What the dates feature shows of a person on their page: their dates sections (the time-off
//! part's details) and the items it adds to their menu ("Dates and Time Off"). Unset until it
//! provides them, and then the page offers neither.
struct PersonViews
{
    std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)> makeDates;
    std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent)> addMenuItems;
};

//! A page of the settings window: its tab title and symbol, and the factory of its view.
struct SettingsSection
{
    QString title;
    QString symbol;
    std::function<QWidget *()> make;
};
using SettingsSectionRegistry = Registry<SettingsSection, &SettingsSection::title>;
