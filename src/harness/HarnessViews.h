#pragma once

#include "shell/Registries.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessSelections.h"
#include "github/GitHubAPI.h"
#include "harness/HarnessTable.h"
#include "platform/Theme.h"

#include <QPointer>

#include <QString>
#include <QWidget>

#include <functional>

class Shell;
class AvatarCache;
class FilterMenu;
class FilterSearchField;
class OrgStore;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class StatsTable;
namespace kit {
class LinkButton;
}
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;
class QLabel;
class RowListView;
class MarkdownText;

//! The harness documents of one kind in the organisation's harnesses: a filter bar (search, a
//! harness, a menu per front-matter key, "Not Linked", "Clear All") over a sortable table whose
//! rows open a document beside the page; without an index, a panel saying why. Everything shown
//! is worked out once per change of the index, the issue history, the members or the filters.
class HarnessPage final : public QWidget
{
    Q_OBJECT

public:
    HarnessPage(HarnessStore &store, OrgConfigStore &configs, AvatarCache &avatars, QString org, HarnessKind kind,
                std::function<void(const DetailSelection &)> navigate, QWidget *parent = nullptr);

    //! The issue records the Issues column names titles from, and the members the Owner column
    //! names; either may be absent.
    void setSources(IssueStore *issues, OrgStore *orgs);
    //! What the new-document button does for a harness (requirements and findings); unset: no button.
    void setNewDocument(std::function<void(const HarnessConfig &)> write);
    //! What the new-document button does for plans ("Plan with Claude"); unset: no button there.
    void setPlanWithClaude(std::function<void()> plan);
    QPushButton *newDocumentButton() const { return m_newDocument; }

    HarnessKind kind() const { return m_kind; }
    //! Shows another kind: the chosen column values are emptied, the rest of the filters stay.
    void setKind(HarnessKind kind);
    const HarnessFilters &filters() const { return m_filters; }
    void setFilters(HarnessFilters filters);

    StatsTable *table() const { return m_table; }
    FilterSearchField *searchField() const { return m_search; }
    QList<FilterMenu *> filterMenus() const;
    QToolButton *notLinkedButton() const { return m_notLinked; }
    QPushButton *clearAllButton() const;
    QComboBox *harnessPicker() const { return m_harnessPicker; }
    //! The panel shown instead of the list, as "title · description · action"; empty while the
    //! list shows.
    QString panelText() const;
    //! The line the table stands in for when it is empty; empty when there are rows.
    QString emptyText() const;
    //! The line above the table after a failed refresh; empty without one.
    QString bannerText() const;
    //! What the line above the list says: loading, a failure, or why the list is empty.
    QString statusText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildMenus(const QStringList &keys, const QList<HarnessDocument> &searched, const QList<Person> &members);
    void panelAction();
    QList<Person> members() const;

    HarnessStore &m_store;
    OrgConfigStore &m_configs;
    QString m_org;
    HarnessKind m_kind;
    HarnessFilters m_filters;
    std::function<void(const DetailSelection &)> m_navigate;
    QPointer<IssueStore> m_issues;
    QPointer<OrgStore> m_orgs;

    QWidget *m_panel = nullptr;
    QLabel *m_panelTitle = nullptr;
    QLabel *m_panelDescription = nullptr;
    QPushButton *m_panelButton = nullptr;
    QWidget *m_listArea = nullptr;
    FilterSearchField *m_search = nullptr;
    QComboBox *m_harnessPicker = nullptr;
    QHBoxLayout *m_menuRow = nullptr;
    QMap<QString, FilterMenu *> m_menus;
    QToolButton *m_notLinked = nullptr;
    kit::LinkButton *m_clearAll = nullptr;
    QPushButton *m_newDocument = nullptr;
    std::function<void()> m_plan;
    std::function<void(const HarnessConfig &)> m_write;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    StatsTable *m_table = nullptr;
    QLabel *m_empty = nullptr;
    bool m_refreshing = false;
};

//! What the page knows of an issue or pull request a document names: from the organisation's
//! records, or as GitHub described it.
struct HarnessReferenceInfo
{
    QString title;
    bool isPullRequest = false;
    ThemeColor color = ThemeColor::TextTertiary;
};

//! One harness document: its title and facts, its summary, its body in foldable sections (with
//! a contents menu), the issues it is about, the documents it depends on, the files it touches,
//! the issues it mentions and its file. Links go through the safe-link rules and this page's
//! opener, never straight to the system.
class HarnessDocumentPage final : public QWidget
{
    Q_OBJECT

public:
    //! `openIssue` is handed the issue a reference link or row names.
    HarnessDocumentPage(const HarnessIndex &index, const HarnessDocument &document, const QUrl &webRoot,
                        std::function<void(const QString &repo, qint64 number)> openIssue, QWidget *parent = nullptr);

    //! Where a link to another document of the harness goes; without one it goes to the system.
    void setNavigate(std::function<void(const DetailSelection &)> navigate) { m_navigate = std::move(navigate); }
    //! How the reference rows learn titles and states; `changed` is the signal source (a store
    //! or cache) whose change draws them again.
    void setDescribe(std::function<std::optional<HarnessReferenceInfo>(const QString &repo, qint64 number)> describe);
    //! Draws the reference rows again.
    void refreshReferences();
    //! What "Draft Issues" does (plans and requirements only); unset: the button is not shown.
    void setDraftIssues(std::function<void()> draft);
    QPushButton *draftIssuesButton() const { return m_draftIssues; }
    //! What "Plan with Claude" does (every kind); unset: the button is not shown.
    void setPlanWithClaude(std::function<void()> plan);
    QPushButton *planButton() const { return m_planButton; }

    //! The first section's text.
    MarkdownText *body() const { return m_sections.isEmpty() ? nullptr : m_sections.first().text; }
    //! The body's sections in order: a title ("Overview" for the untitled opening) and whether open.
    QStringList sectionTitles() const;
    bool isFolded(int section) const;
    void setFolded(int section, bool folded);
    //! The contents menu; none with fewer than two titled sections.
    QToolButton *contentsButton() const { return m_contents; }
    //! The rows of the Issues and Mentions lists, as shown.
    QStringList issueRows() const;
    QStringList mentionRows() const;
    //! Where a link the body shows leads: an issue, another document of the harness, or the system.
    void openLink(const QUrl &url);

private:
    struct Section
    {
        QToolButton *header = nullptr;
        MarkdownText *text = nullptr;
    };
    QWidget *referenceList(const QList<HarnessReference> &references, QStringList *rows);

    HarnessIndex m_index;
    HarnessDocument m_document;
    std::function<void(const QString &, qint64)> m_openIssue;
    std::function<void(const DetailSelection &)> m_navigate;
    std::function<std::optional<HarnessReferenceInfo>(const QString &, qint64)> m_describe;
    QList<Section> m_sections;
    QToolButton *m_contents = nullptr;
    QPushButton *m_draftIssues = nullptr;
    std::function<void()> m_draft;
    QPushButton *m_planButton = nullptr;
    std::function<void()> m_plan;
    QWidget *m_issuesBox = nullptr;
    QWidget *m_mentionsBox = nullptr;
    QStringList m_issueRows;
    QStringList m_mentionRows;
};

//! The harness documents (written to the standards) that name an issue, subjects first: a row
//! per document opening its page. Shows nothing without an index, or, unless `showsEmpty`,
//! without a match; follows the store as indexes arrive.
class HarnessIssueSection final : public QWidget
{
    Q_OBJECT

public:
    HarnessIssueSection(HarnessStore &store, OrgConfigStore &configs, QString org, QString repo, qint64 number,
                        bool showsEmpty, std::function<void(const DetailSelection &)> navigate, QUrl webRoot,
                        QWidget *parent = nullptr);

    //! The rows as shown: title, path (and " · mentions it"), and the task count when any.
    QStringList rows() const { return m_rows; }
    QList<QPushButton *> rowButtons() const;
    QString heading() const;

private:
    void rebuild();

    HarnessStore &m_store;
    OrgConfigStore &m_configs;
    QString m_org;
    QString m_repo;
    qint64 m_number = 0;
    bool m_showsEmpty = false;
    std::function<void(const DetailSelection &)> m_navigate;
    QUrl m_web;
    QStringList m_rows;
    QWidget *m_content = nullptr;
};

//! The organisation's harness repositories in its settings: the primary first, each with its
//! reading state, one to add by "owner/name", and a remove button per harness.
class HarnessSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    HarnessSettingsSection(OrgConfigStore &configs, HarnessStore &store, QString org, QWidget *parent = nullptr);

    //! Adds the repository typed in; a text that is not "owner/name" is refused with a sentence.
    void add(const QString &repo);
    //! One line per harness as shown.
    QStringList lines() const;
    //! Offers creating a harness repository: the client at the moment of creating (none without a
    //! token), whether the organisation is a personal account, and the code repositories the
    //! layout lists.
    void setCreation(std::function<std::optional<GitHubAPI>()> api, bool personal, QStringList repos);
    //! Creates the harness named; a name that may not be used is refused with a sentence.
    void create(const QString &name);
    QString creationStatus() const;

private:
    void rebuild();

    OrgConfigStore &m_configs;
    HarnessStore &m_store;
    QString m_org;
    QWidget *m_rows = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_creating = nullptr;
    QLabel *m_creationStatus = nullptr;
    std::function<std::optional<GitHubAPI>()> m_api;
    bool m_personal = false;
    QStringList m_repos;
    bool m_busy = false;
};

namespace harnessviews {

//! The harness page for each kind, and the page of a harness document.
void registerViews(Shell &context);

} // namespace harnessviews
