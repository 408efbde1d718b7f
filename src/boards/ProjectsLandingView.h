#pragma once

#include "ui/RowList.h"

#include <QWidget>

#include <functional>

class ProjectStore;
class ProjectsLandingModel;

namespace kit {
class Label;
}

//! A board's row on the landing page: the board symbol, the title as stored, then "#12" and a
//! chevron at the trailing edge.
class ProjectsLandingRowDelegate final : public RowDelegate
{
    Q_OBJECT

public:
    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

//! The organisation's open boards, one row each, under the header "Project boards" (with a sentence
//! in place of the rows while none is known). Coming into view it asks the store for the list once;
//! a click anywhere on a row hands the board's number to `open`.
class ProjectsLandingView final : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(qint64 number)>;

    ProjectsLandingView(ProjectStore &store, AvatarCache &avatars, const QString &org, Open open,
                        QWidget *parent = nullptr);

    ProjectsLandingModel &model() const { return *m_model; }
    QListView *list() const { return m_list; }
    //! The sentence shown instead of rows; empty while rows are shown.
    QString emptyText() const;
    void setOrg(const QString &org);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rowsChanged();
    void open(const QModelIndex &index);

    ProjectsLandingModel *m_model = nullptr;
    RowListView *m_list = nullptr;
    kit::Label *m_empty = nullptr;
    Open m_open;
};
