#pragma once

#include "issues/IssueReference.h"
#include "workload/ItemRowsModel.h"

#include <QHash>
#include <QListView>
#include <QUrl>

#include <functional>

class AvatarCache;
class ItemRowDelegate;
struct IssueRecord;
class QMenu;

//! The list view of the issues of the share the investments page shows, in the order given: a share
//! of thousands of issues is one view whose rows are painted as they scroll into sight. Each row is
//! the shared issue row: the title over "acme/api#12", "by ana", "· open" or "· completed" and when,
//! "· " and its first three labels, and the assignees' pictures. A click opens the issue, a secondary
//! click its menu; as tall as all its rows, which the page around it scrolls.
class InvestmentIssueList final : public QListView
{
    Q_OBJECT
public:
    //! Pictures come from `avatars`, which outlives the view.
    InvestmentIssueList(AvatarCache &avatars, std::function<void(const IssueReference &)> open,
                        std::function<void(QMenu &, const IssueReference &)> fillMenu, QWidget *parent = nullptr);

    //! Shows `ordered`, issues of `org`, with their assignees' `pictures`.
    void setIssues(const QString &org, const QList<IssueRecord> &ordered, const itemrows::LoginPictures &pictures);
    ItemRowsModel &issues() { return m_model; }
    ItemRowDelegate *delegate() const { return m_delegate; }
    //! What the row of `index` opens; null off the rows.
    const IssueReference *referenceAt(const QModelIndex &index) const;
    //! Fits the view's height to all its rows.
    void fitHeight();
    //! The height of a row: the shared row 6 points in above and below, and its divider.
    static int rowHeight();
    //! Where the shared row of the row in `rect` is painted.
    static QRect sharedRowRect(const QRect &rect);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ItemRowsModel m_model{nullptr};
    ItemRowDelegate *m_delegate;
    QHash<QString, IssueReference> m_references;
    std::function<void(const IssueReference &)> m_open;
    std::function<void(QMenu &, const IssueReference &)> m_fillMenu;
};
