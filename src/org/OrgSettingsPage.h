#pragma once

#include "app/Registries.h"
#include "org/SettingsPaneRows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class HiddenStore;
class OrgConfigStore;
class OrgStore;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RepoProjectsSection;

//! The panes of the organisation settings page, in the order of its switcher.
enum class OrgSettingsPane : quint8 { Repositories, People, WorkingTime, Issues, Investments, Goals, Harness, Hidden };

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

    OrgSettingsPage(OrgConfigStore &configs, OrgStore &orgs, QString org, HiddenStore &hidden,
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
    //! The pane's content, built afresh whenever what it shows changes.
    QWidget *paneContent() const { return m_content; }
    //! The repository projects editor of the Repositories pane, or null on the other panes.
    RepoProjectsSection *projectsSection() const { return m_projects; }

Q_SIGNALS:
    //! The user picked another pane: the window stores it under paneKey.
    void paneChanged(OrgSettingsPane pane);

private:
    void scheduleRebuild();
    void rebuild();
    bool refreshInPlace();
    QList<RepositoryOption> shownRepositories(QString &shape) const;
    QList<PersonOption> shownPeople(QString &shape) const;
    void updateNotice();
    QString organisationName() const;
    const OrgSnapshot *snapshot() const;

    void buildIntro(QVBoxLayout *page, const QString &text, const QString &filterTitle);
    QLabel *buildHeader(QVBoxLayout *page, const QString &title, qsizetype count);
    void buildRepositories(QVBoxLayout *page);
    void buildPeople(QVBoxLayout *page);
    void buildHidden(QVBoxLayout *page);
    void buildPending(QVBoxLayout *page, const QStringList &sections);
    void setPersonIncluded(const QString &login, bool on);

    OrgConfigStore &m_configs;
    OrgStore &m_orgs;
    HiddenStore &m_hidden;
    QString m_org;
    OrgSettingsPane m_pane = OrgSettingsPane::Repositories;
    std::optional<MergedHistory> m_history;
    bool m_rebuildPending = false;

    QWidget *m_notice;
    QLabel *m_noticeText;
    QPushButton *m_reset;
    QWidget *m_switcher;
    QButtonGroup *m_paneButtons;
    // The filter field lives across rebuilds so that typing keeps the keyboard; it is placed
    // into the Repositories and People panes.
    QLineEdit *m_filter;
    QWidget *m_content = nullptr;
    RepoProjectsSection *m_projects = nullptr;
    QVBoxLayout *m_contentLayout;

    // What the rows of the pane shown stand for, so that a change of settings alone (a toggle)
    // updates the controls in place rather than making every row again.
    QString m_shape;
    QLabel *m_countLabel = nullptr;
    struct RowToggles
    {
        QString key;
        QCheckBox *included;
        QCheckBox *needsReview;
    };
    QList<RowToggles> m_toggles;
};

namespace orgsettings {

//! Registers the organisation settings as the "Settings" top-level page. The stores must outlive
//! every page built.
void registerPages(PageRegistry &pages, OrgConfigStore &configs, OrgStore &orgs, HiddenStore &hidden);

} // namespace orgsettings
