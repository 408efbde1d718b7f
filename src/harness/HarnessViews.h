#pragma once

#include "shell/Registries.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessSelections.h"
#include "github/GitHubAPI.h"
#include "harness/HarnessTable.h"
#include "platform/Theme.h"

#include <QPointer>
#include <QSet>

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class Shell;
class AvatarCache;
class Banner;
class FilterMenu;
class FilterSearchField;
class OrgStore;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class StatsTable;
class SearchablePicker;
class HarnessTeamStore;
class CreateHarnessSheet;
class SectionHeader;
class DisclosureRow;
namespace kit {
class LinkButton;
class SymbolView;
}
class HarnessStore;
class IssueStore;
class IssueLookup;
class OrgConfigStore;
class PageTitleSources;
struct PageTitles;
class Preferences;
class QLabel;
class QProgressBar;
class QBoxLayout;
class QMenu;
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
    //! What the new-document button does for plans ("Plan with Claude") in a harness; unset: no
    //! button there.
    void setPlanWithClaude(std::function<void(const HarnessConfig &)> plan);
    QPushButton *newDocumentButton() const { return m_newDocument; }
    //! What the rows' "Edit Skill" and "Edit Prompt" do, given the harness that holds the document
    //! and the document as its own index has it.
    void setEdit(std::function<void(const HarnessConfig &, const HarnessDocument &)> edit);
    //! A listed document's harness and the document as that harness's index holds it.
    std::optional<std::pair<HarnessConfig, HarnessDocument>> harnessAndDocument(const QString &listedPath) const;
    //! The GitHub web host, for "Open on GitHub" in a row's menu.
    void setWebRoot(QUrl webRoot) { m_webRoot = std::move(webRoot); }
    //! A row's own context-menu items: "Edit Skill" or "Edit Prompt", then "Open on GitHub".
    void fillRowMenu(QMenu &menu, const QString &listedPath);
    //! The window's items that open a row's document in a new tab or window, put first in the
    //! row's menu; unset: the menu has only the row's own items.
    void setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add) { m_addOpenElsewhere = std::move(add); }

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
    //! That line, a banner with a retry; null without one.
    Banner *errorBanner() const { return m_errorBanner; }
    //! What the line above the list says: loading, a failure, or why the list is empty.
    QString statusText() const;

private:
    void refresh();
    //! The issues the Issues column names, for the store's history as it stands or, while a
    //! worker makes that, as it stood.
    std::shared_ptr<const IssueLookup> issueLookup();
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
    QHBoxLayout *m_panelBar = nullptr;
    QHBoxLayout *m_filterBar = nullptr;
    kit::SymbolView *m_panelSymbol = nullptr;
    QLabel *m_panelTitle = nullptr;
    QLabel *m_panelDescription = nullptr;
    QPushButton *m_panelButton = nullptr;
    QProgressBar *m_panelProgress = nullptr;
    QWidget *m_listArea = nullptr;
    FilterSearchField *m_search = nullptr;
    QComboBox *m_harnessPicker = nullptr;
    QHBoxLayout *m_menuRow = nullptr;
    QMap<QString, FilterMenu *> m_menus;
    QToolButton *m_notLinked = nullptr;
    kit::LinkButton *m_clearAll = nullptr;
    QPushButton *m_newDocument = nullptr;
    //! What the new-document control does for the page's kind: planning for plans, else writing.
    const std::function<void(const HarnessConfig &)> &newDocumentAction() const;

    std::function<void(const HarnessConfig &)> m_plan;
    std::function<void(const HarnessConfig &)> m_write;
    std::function<void(const HarnessConfig &, const HarnessDocument &)> m_edit;
    std::function<void(QMenu &, const DetailSelection &)> m_addOpenElsewhere;
    QUrl m_webRoot;
    //! Holds the banner of the last failed refresh of the shown harness, made anew for each
    //! sentence.
    QWidget *m_banner = nullptr;
    Banner *m_errorBanner = nullptr;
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
    //! What "Open in Window" does; unset (no way to open elsewhere): the button is not shown. The
    //! page is closed first when its host can close it.
    void setOpenInWindow(std::function<void()> open);
    QPushButton *openInWindowButton() const { return m_openInWindow; }
    //! How the host closes the page (a drawer beside the pages): "Done" and Escape; unset (a page
    //! of the stack): neither, and no "Open as Page".
    void setClose(std::function<void()> close);
    QPushButton *doneButton() const { return m_done; }
    //! What "Open as Page" does once the page is closed; shown only while the host can close it.
    void setOpenAsPage(std::function<void()> open);
    QPushButton *openAsPageButton() const { return m_openAsPage; }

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

    //! The organisation's members, for the owner's name; without them the owner shows as written.
    void setMembers(const QList<Person> &members);
    //! The facts, one "Label: value" line each.
    QString factsText() const;
    //! Where the owner's picture comes from; unset: the owner's row shows the name alone.
    void setAvatars(AvatarCache *avatars);
    //! The form of facts, and the row of the contents menu and the text size.
    QWidget *factsForm() const { return m_facts; }
    QWidget *toolbar() const { return m_toolbar; }
    //! Where the reading size is kept ("harnessReadingSize", shared by every document page).
    void setPreferences(Preferences *preferences);
    double readingSize() const { return m_size; }
    //! Shows `size` and keeps it, so that the other open document pages follow.
    void setReadingSize(double size);
    QToolButton *smallerButton() const { return m_smaller; }
    QToolButton *biggerButton() const { return m_bigger; }
    //! The side sections' headings as shown ("Issues  2", "Requirement", "Depends on  1", ...).
    QStringList sideHeadings() const;
    //! The rows of the Requirement and Depends on sections, as shown.
    QStringList linkRows() const { return m_linkRows; }

    //! From this width on, the facts and links stand beside the text, in a panel this wide.
    static constexpr int twoColumnWidth = 900;
    static constexpr int sideWidth = 340;
    static constexpr int readingMinimumWidth = 480;
    //! The least width the title keeps beside the header's buttons; with less they go under it.
    static constexpr int titleLeastWidth = 360;
    //! The row of the header's buttons, beside the title or under it.
    QWidget *headerActions() const { return m_headingButtons; }
    QLabel *titleLabel() const { return m_title; }
    //! Lays the page out for `width` (what a resize does).
    void setWidth(int width);
    bool twoColumns() const { return m_width >= twoColumnWidth; }
    QWidget *sideColumn() const { return m_sideColumn; }
    QWidget *readingColumn() const { return m_readingColumn; }

    static constexpr double defaultReadingSize = 14;
    static constexpr double smallestReadingSize = 11;
    static constexpr double biggestReadingSize = 20;

private:
    struct Section
    {
        DisclosureRow *header = nullptr;
        MarkdownText *text = nullptr;
    };
    QWidget *referenceList(const QList<HarnessReference> &references, QStringList *rows);
    //! A row that opens another document of the harness, or its path when the index lacks it.
    QWidget *documentLink(const QString &path, QWidget *parent);
    void refreshFacts();
    void resizeEvent(QResizeEvent *event) override;
    QLabel *sideHeading(const QString &text, QWidget *parent);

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
    QPushButton *m_openInWindow = nullptr;
    std::function<void()> m_openWindow;
    QPushButton *m_openAsPage = nullptr;
    std::function<void()> m_openPage;
    QPushButton *m_done = nullptr;
    std::function<void()> m_close;
    //! Shows "Open as Page" and "Done" as the close and open-as-page actions allow.
    void showHostActions();
    //! Puts the header's buttons beside the title or under it, as the width allows.
    void arrangeHeading();
    QBoxLayout *m_heading = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_headingButtons = nullptr;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QWidget *m_issuesBox = nullptr;
    QWidget *m_mentionsBox = nullptr;
    QStringList m_issueRows;
    QStringList m_mentionRows;
    QStringList m_linkRows;
    QList<Person> m_members;
    QUrl m_webRoot;
    AvatarCache *m_avatars = nullptr;
    QWidget *m_facts = nullptr;
    QStringList m_factLines;
    QWidget *m_toolbar = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_issuesHeading = nullptr;
    QLabel *m_mentionsHeading = nullptr;
    QList<QLabel *> m_sideHeadings;
    //! Draws the text at `size` without keeping it.
    void showReadingSize(double size);

    Preferences *m_preferences = nullptr;
    double m_size = defaultReadingSize;
    QToolButton *m_smaller = nullptr;
    QToolButton *m_bigger = nullptr;
    // The page's last width: two columns from the start.
    int m_width = 1000;
    QBoxLayout *m_columns = nullptr;
    QWidget *m_readingColumn = nullptr;
    QWidget *m_sideColumn = nullptr;
    QWidget *m_columnDivider = nullptr;
};

//! One document's page as the organisation's harness index holds it: the page while the index has
//! the path, "Not in the harness" until then (or once a refresh drops it), drawn again when the
//! document changes. Keeps the organisation's harnesses loaded while it is shown.
class HarnessDocumentHost final : public QWidget
{
public:
    using Make = std::function<HarnessDocumentPage *(const std::shared_ptr<const HarnessIndex> &, const HarnessDocument &,
                                                     QWidget *parent)>;
    HarnessDocumentHost(HarnessStore &store, OrgConfigStore &configs, QString org, QString path, Make make,
                        QWidget *parent = nullptr);

    //! The page, or none while the path is not in the index.
    HarnessDocumentPage *page() const { return m_page; }
    //! The "Not in the harness" panel's title and description; empty while the page shows.
    QString panelText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();

    HarnessStore &m_store;
    OrgConfigStore &m_configs;
    QString m_org;
    QString m_path;
    Make m_make;
    QWidget *m_shown = nullptr;
    HarnessDocumentPage *m_page = nullptr;
    std::optional<HarnessDocument> m_document;
    QList<HarnessConfig> m_harnesses;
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
    //! The title, two spaces and the count, as read from its header.
    QString heading() const;
    SectionHeader *headerView() const;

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
    //! layout lists, asked each time the sheet opens (the snapshot and history load meanwhile).
    void setCreation(std::function<std::optional<GitHubAPI>()> api, bool personal, std::function<QStringList()> repos);
    //! The sheet "Create Harness" opens; none until the section is told how to create.
    CreateHarnessSheet *creationSheet();
    //! "Harness", or "Harnesses" with two or more.
    QString heading() const;
    QString footerText() const;
    //! What an organisation without a harness is told; empty with one.
    QString emptyText() const;
    //! The organisation's repositories and its harnesses', sorted.
    QStringList repositoryChoices() const;
    //! "Add Harness": the repository choices that are not a harness yet.
    QToolButton *addMenu() const { return m_addMenu; }
    //! The parts of each harness's row, in harness order.
    struct RowParts
    {
        QToolButton *menu = nullptr;
        SearchablePicker *branch = nullptr;
        //! Each served repository's capsule, and the button on it that removes it.
        QList<QWidget *> chips;
        QList<QToolButton *> chipRemovers;
        QToolButton *addRepos = nullptr;
    };
    QList<RowParts> rowParts() const { return m_rowParts; }
    //! Where "Keep Team Data Here" copies the team's data through; without one the item only
    //! switches the primary.
    void setTeamStore(HarnessTeamStore *team) { m_team = team; }
    //! For tests: answers the move question (title, message, action) instead of asking.
    void setConfirm(std::function<bool(const QString &, const QString &, const QString &)> confirm) { m_confirm = std::move(confirm); }
    //! "Keep Team Data Here": asks, then copies the team's data (when there is some) and makes
    //! `to` the primary; a failed copy leaves the primary and says why.
    void keepTeamDataIn(const HarnessConfig &to);
    //! The last failed copy's sentence; empty without one.
    QString moveError() const;
    bool isMoving() const { return m_isMoving; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void fillAddMenu();
    //! Starts reading the branches of each harness repository not asked for since the section
    //! came on screen.
    void loadBranches();

    OrgConfigStore &m_configs;
    HarnessStore &m_store;
    //! The repositories whose branches were asked for in this showing.
    QSet<QString> m_branchesAsked;
    QString m_org;
    QWidget *m_rows = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_emptyText = nullptr;
    QLabel *m_footer = nullptr;
    QToolButton *m_addMenu = nullptr;
    QList<RowParts> m_rowParts;
    HarnessTeamStore *m_team = nullptr;
    std::function<bool(const QString &, const QString &, const QString &)> m_confirm;
    bool m_isMoving = false;
    QLabel *m_moveError = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_creating = nullptr;
    std::function<std::optional<GitHubAPI>()> m_api;
    bool m_personal = false;
    std::function<QStringList()> m_repos;
};

//! Makes the page of one of an organisation's harness documents, its links handed to `navigate`:
//! the one maker behind the main window's document pages and every other place that shows one.
struct HarnessDocumentPages
{
    std::function<HarnessDocumentPage *(const QString &org, const std::function<void(const DetailSelection &)> &navigate,
                                        const std::shared_ptr<const HarnessIndex> &index, const HarnessDocument &document,
                                        QWidget *parent)>
        make;
};

namespace harnessviews {

//! The harness page for each kind, and the page of a harness document; provides the
//! HarnessDocumentPages maker.
void registerViews(Shell &context);

//! Titles the pages of harness documents by the documents' own titles, as the organisation's
//! harnesses hold them together; the titles are told again whenever an index changes.
void addPageTitles(PageTitleSources &sources, HarnessStore &store, OrgConfigStore &configs);

//! Keeps the organisation's harness indexes loaded (without forcing a fetch) whenever `view` is
//! shown, and again while it is shown when the list of harnesses changes, as the Harness page
//! does.
void loadWhileShown(QWidget *view, HarnessStore &store, OrgConfigStore &configs, const QString &org);

} // namespace harnessviews
