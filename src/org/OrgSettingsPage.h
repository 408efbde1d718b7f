#pragma once

#include "shell/Registries.h"
#include "org/OrgSettingsSections.h"
#include "org/SettingsPaneRows.h"
#include "platform/WindowState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class HiddenRowsModel;
class AvatarCache;
class HiddenStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class Shell;
class PersonRowsModel;
class QAbstractButton;
class QAbstractItemModel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;
class RepoProjectsSection;
class RepositoryRowsModel;
class SettingsHistorySource;
class UnreadableTeamFilesNotice;


//! One organisation's settings, a pane at a time: which repositories and people count, the
//! repository projects, the hidden items, and the sections of other features. Every change goes
//! straight to the settings store or the hidden-item store; there is no save button.
//!
//! While the stored settings cannot be read the page says so, offers to reset them, and takes no
//! edits until then (the store would refuse them anyway).
class OrgSettingsPage final : public QWidget
{
    Q_OBJECT
public:
    //! The window-scoped stored value that remembers the pane; its value is the pane's title.
    static inline const QString paneKey = QStringLiteral("orgSettingsPane");
    static constexpr std::array kPanes { OrgSettingsPane::Repositories, OrgSettingsPane::People,
        OrgSettingsPane::WorkingTime, OrgSettingsPane::Issues, OrgSettingsPane::Investments, OrgSettingsPane::Goals,
        OrgSettingsPane::Harness, OrgSettingsPane::Hidden };

    //! `sections` are the features' sections of each pane; every reference must outlive the page.
    //! With a `window`, the page opens on the pane that window last showed, remembers each pane
    //! the user picks there, and builds its sections for that window.
    OrgSettingsPage(OrgConfigStore &configs, OrgStore &orgs, QString org, HiddenStore &hidden,
        const OrgSettingsSectionRegistry &sections, AvatarCache &avatars, std::optional<WindowState> window = std::nullopt,
        QWidget *parent = nullptr);

    //! "Repositories", "People", "Working Time", …: the stored value and the switcher's title.
    static QString title(OrgSettingsPane pane);
    //! The pane a stored value names; Repositories for anything else.
    static OrgSettingsPane paneFromStored(const QString &stored);

    const QString &org() const { return m_org; }
    OrgSettingsPane pane() const { return m_pane; }
    //! Shows another pane and empties the filter.
    void setPane(OrgSettingsPane pane);

    //! The merged pull-request history from the delivery metrics, or none until they have synced.
    void setHistory(std::optional<MergedHistory> history);
    //! Takes the history from `source` now and again whenever it changes for this organisation;
    //! `source` outlives the page.
    void followHistory(const SettingsHistorySource &source);

    //! Whether the person counts as left out here: excluded by the settings, or hidden.
    bool isPersonLeftOut(const QString &login) const;

    //! The switcher that belongs in the centre of the window's toolbar.
    QWidget *paneSwitcher() const { return m_switcher; }
    QAbstractButton *paneButton(OrgSettingsPane pane) const;
    QLineEdit *filterField() const { return m_filter; }
    //! The message and the reset button shown while the stored settings cannot be read.
    QWidget *unreadableNotice() const { return m_notice; }
    QLabel *unreadableMessage() const { return m_noticeText; }
    QPushButton *resetButton() const { return m_reset; }
    //! The team files of the harness that did not read, and the choice to write over them.
    QWidget *unreadableTeamFilesNotice() const;
    QLabel *unreadableTeamFilesMessage() const;
    QPushButton *writeOverButton() const;
    //! The pane's content, built afresh when the pane changes.
    QWidget *paneContent() const { return m_content; }
    //! The list of the Repositories, People or Hidden pane: painted rows over the pane's model.
    //! Null on the other panes.
    QListView *rowList() const { return m_list; }
    //! The repository projects editor of the Repositories pane, or null on the other panes.
    RepoProjectsSection *projectsSection() const { return m_projects; }

Q_SIGNALS:
    //! The user picked another pane: the window stores it under paneKey.
    void paneChanged(OrgSettingsPane pane);

private:
    void buildPane();
    void clearPane();
    void updateNotice();
    void updateIntro();
    void updateEmptyMessage();
    void setExcludedCount(qsizetype count);
    QString organisationName() const;

    void buildIntro(QVBoxLayout *page, const QString &filterTitle);
    void buildHeader(QVBoxLayout *page, const QString &title);
    void buildList(QVBoxLayout *page, QAbstractItemModel *model, QString emptyText);
    void buildRepositories(QVBoxLayout *page);
    void buildPeople(QVBoxLayout *page);
    void buildHidden(QVBoxLayout *page);
    //! The features' sections of the current pane.
    void buildSections(QVBoxLayout *page);

    OrgConfigStore &m_configs;
    OrgStore &m_orgs;
    HiddenStore &m_hidden;
    const OrgSettingsSectionRegistry &m_sections;
    AvatarCache &m_avatars;
    QString m_org;
    std::optional<WindowState> m_window;
    OrgSettingsPane m_pane = OrgSettingsPane::Repositories;
    std::optional<MergedHistory> m_history;

    QWidget *m_notice;
    QLabel *m_noticeText;
    QPushButton *m_reset;
    UnreadableTeamFilesNotice *m_teamNotice;
    QWidget *m_switcher;
    QButtonGroup *m_paneButtons;
    // The filter field lives across panes so that typing keeps the keyboard; it is placed into the
    // Repositories and People panes.
    QLineEdit *m_filter;
    QWidget *m_content = nullptr;
    RepoProjectsSection *m_projects = nullptr;
    QVBoxLayout *m_contentLayout;

    // The pane shown. Its list is a model over the stores that updates its rows in place, so the
    // page itself is made again only when the pane changes.
    QLabel *m_intro = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QListView *m_list = nullptr;
    RepositoryRowsModel *m_repositories = nullptr;
    PersonRowsModel *m_people = nullptr;
    HiddenRowsModel *m_hiddenItems = nullptr;
};

namespace orgsettings {

//! The organisation settings page of the sidebar.
inline const PageId page{QStringLiteral("Settings")};

//! Registers the organisation settings as the "Settings" top-level page, whose panes follow the
//! merged history of `history` when given, and whose pane each window keeps in `preferences` when
//! given. The stores, the sections and the source must outlive every page built.
void registerPages(PageRegistry &pages, OrgConfigStore &configs, OrgStore &orgs, HiddenStore &hidden,
                   const OrgSettingsSectionRegistry &sections, AvatarCache &avatars,
                   const SettingsHistorySource *history = nullptr, Preferences *preferences = nullptr);
//! Stands in for the sections whose features are not built yet, each saying so ("Goals are not
//! available yet."); a feature's own section replaces its stand-in by registering the same id.
void registerPendingSections(OrgSettingsSectionRegistry &sections);
//! Both, over the stores and the sections' registry the shell provides, and provides the pages'
//! `SettingsHistorySource` for the delivery metrics to read through. Registered before the
//! features whose sections replace the stand-ins.
void registerFeature(Shell &shell);

} // namespace orgsettings
