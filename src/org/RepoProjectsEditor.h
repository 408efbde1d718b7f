#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include "ui/RowList.h"

#include <QWidget>

class OrgConfigStore;
class QLabel;
class QMenu;
class QPushButton;
class RepoProjectsModel;

//! Paints a repository project's row: its name as a field, the remove button, then its
//! repositories as chips (each with a button that takes it out, wrapping onto further lines as
//! needed), or "No repos yet", and the button that adds one. A click on the name opens the
//! delegate's editor, which renames the project at every keystroke; the buttons write into the
//! model; the add button asks for its menu (addMenuRequested).
class RepoProjectDelegate final : public FieldRowDelegate
{
    Q_OBJECT
public:
    explicit RepoProjectDelegate(QAbstractItemView *view);

    //! Where the parts of a row showing `repos` are drawn, within `rowRect`.
    struct Geometry
    {
        QRect name;
        QRect remove;
        //! One per repository, in the project's order: the chip and its remove button.
        QList<QRect> chips;
        QList<QRect> chipRemoves;
        QRect noRepos;
        QRect add;
        int height = 0;
    };
    Geometry layout(const QRect &rowRect, const QStringList &repos) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QRect fieldRect(const QRect &rowRect, const QModelIndex &index) const override;

Q_SIGNALS:
    //! The add button of the row of `index` was clicked; `below` is its bottom-left corner, global.
    void addMenuRequested(const QModelIndex &index, const QPoint &below);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    void prepareField(QLineEdit &field, const QModelIndex &index) const override;
};

//! The editor of an organisation's repository projects: create, name, fill and remove them, one
//! painted row per project over RepoProjectsModel.
class RepoProjectsSection final : public QWidget
{
    Q_OBJECT
public:
    //! `repos`: the repositories that may be added, in the order the repository list shows them.
    RepoProjectsSection(OrgConfigStore &configs, QString org, QStringList repos, QWidget *parent = nullptr);

    void setRepos(QStringList repos);
    const QStringList &repos() const;

    RepoProjectsModel *model() const { return m_model; }
    RowListView *list() const { return m_list; }
    RepoProjectDelegate *delegate() const { return m_delegate; }
    //! The add menu of the row it was last opened for: one item per repository the project does
    //! not hold yet.
    QMenu *addMenu() const { return m_addMenu; }
    QPushButton *addProjectButton() const { return m_addProject; }
    //! Whether the introduction shown while there is no project is visible.
    bool showsIntroduction() const;

    //! Where the parts of a row are drawn, in the list's viewport: for clicks and tests.
    RepoProjectDelegate::Geometry rowGeometry(int row) const;

private:
    void openAddMenu(const QModelIndex &index, const QPoint &below);

    RepoProjectsModel *m_model;
    QLabel *m_intro;
    RowListView *m_list;
    RepoProjectDelegate *m_delegate;
    QMenu *m_addMenu;
    QPushButton *m_addProject;
};
