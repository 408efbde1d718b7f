#pragma once

#include "shell/Registries.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessSelections.h"

#include <QString>
#include <QWidget>

#include <functional>

class Shell;
class AvatarCache;
class HarnessDocumentListModel;
class HarnessStore;
class IssueStore;
class OrgConfigStore;
class Preferences;
class QLabel;
class RowListView;
class MarkdownText;

//! The harness documents of one kind in the organisation's harnesses: a painted list whose rows
//! open a document beside the page. Reading the harnesses starts when the page shows.
class HarnessPage final : public QWidget
{
    Q_OBJECT

public:
    HarnessPage(HarnessStore &store, OrgConfigStore &configs, AvatarCache &avatars, QString org, HarnessKind kind,
                std::function<void(const DetailSelection &)> navigate, QWidget *parent = nullptr);

    HarnessDocumentListModel &model() const { return *m_model; }
    RowListView *list() const { return m_list; }
    //! What the line above the list says: loading, a failure, or why the list is empty.
    QString statusText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateStatus();

    HarnessStore &m_store;
    OrgConfigStore &m_configs;
    QString m_org;
    HarnessDocumentListModel *m_model = nullptr;
    RowListView *m_list = nullptr;
    QLabel *m_status = nullptr;
};

//! One harness document: its title, status and body, Markdown shown with the safe-link rules;
//! issue references open the issue, other addresses the system's browser.
class HarnessDocumentPage final : public QWidget
{
    Q_OBJECT

public:
    //! `openIssue` is handed the issue a reference link names.
    HarnessDocumentPage(const HarnessIndex &index, const HarnessDocument &document, const QUrl &webRoot,
                        std::function<void(const QString &repo, qint64 number)> openIssue, QWidget *parent = nullptr);

    MarkdownText *body() const { return m_body; }
    //! Where a link the body shows leads: to the issue, or to the system's browser.
    void openLink(const QUrl &url);

private:
    std::function<void(const QString &, qint64)> m_openIssue;
    MarkdownText *m_body = nullptr;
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

private:
    void rebuild();

    OrgConfigStore &m_configs;
    HarnessStore &m_store;
    QString m_org;
    QWidget *m_rows = nullptr;
    QLabel *m_message = nullptr;
};

namespace harnessviews {

//! The harness page for each kind, and the page of a harness document.
void registerViews(Shell &context);

} // namespace harnessviews
