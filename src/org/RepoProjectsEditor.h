#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

class OrgConfigStore;
class QLabel;
class QLineEdit;
class QMenu;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct RepoProject;

//! One project of the editor: its name field and remove button, then its repositories as chips
//! and the menu that adds one.
class RepoProjectRow final : public QWidget
{
    Q_OBJECT
public:
    RepoProjectRow(OrgConfigStore &configs, QString org, QUuid id, QWidget *parent = nullptr);

    //! Shows `project` offering `candidates`; the name field is left alone while it already reads
    //! the same, so typing is never disturbed.
    void showProject(const RepoProject &project, const QStringList &candidates);

    const QUuid &id() const { return m_id; }
    QLineEdit *nameField() const { return m_name; }
    QToolButton *removeButton() const { return m_remove; }
    QToolButton *addButton() const { return m_add; }
    //! The add menu: one item per repository the project does not hold yet.
    QMenu *addMenu() const { return m_addMenu; }
    //! The chips' labels, in the project's order; "No repos yet" shows when there are none.
    QStringList chipLabels() const;
    //! The remove button of the chip of `repo`, or null.
    QToolButton *chipRemoveButton(const QString &repo) const;
    bool showsNoReposYet() const;

private:
    OrgConfigStore &m_configs;
    QString m_org;
    QUuid m_id;
    QLineEdit *m_name;
    QToolButton *m_remove;
    QWidget *m_repoLine;
    QHBoxLayout *m_repoLayout;
    QToolButton *m_add;
    QMenu *m_addMenu;
};

//! The editor of an organisation's repository projects: create, name, fill and remove them. Reads
//! the projects from the settings store each time they change and writes every edit straight
//! through it, so a change made elsewhere shows at once.
class RepoProjectsSection final : public QWidget
{
    Q_OBJECT
public:
    //! `repos`: the repositories that may be added, in the order the repository list shows them.
    RepoProjectsSection(OrgConfigStore &configs, QString org, QStringList repos, QWidget *parent = nullptr);

    void setRepos(QStringList repos);
    const QStringList &repos() const { return m_repos; }

    QList<RepoProjectRow *> rows() const { return m_rows; }
    QPushButton *addProjectButton() const { return m_addProject; }
    //! Whether the introduction shown while there is no project is visible.
    bool showsIntroduction() const;

private:
    void refresh();

    OrgConfigStore &m_configs;
    QString m_org;
    QStringList m_repos;
    QLabel *m_intro;
    QVBoxLayout *m_rowsLayout;
    QList<RepoProjectRow *> m_rows;
    QPushButton *m_addProject;
};
