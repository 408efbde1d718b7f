#pragma once

#include "shell/DetailSelection.h"
#include "issues/TimelineListModel.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class AvatarCache;
class QMenu;
class RowDelegate;
class RowListView;

//! Timeline entries, one painted row each in the order given (TimelineListModel): who (their
//! picture, which opens them), the kind's symbol, a title that opens the or pull request's
//! page, when and what they did (the kind's words, the reference, its notes, the lines changed), a
//! pull request's review verdict, and a commits entry's commits while listed, with the fold
//! toggle where the model offers it. As tall as its rows.
class StandupTimelineList final : public QWidget
{
    Q_OBJECT
public:
    using Options = TimelineListModel::Options;

    StandupTimelineList(QString org, QList<StandupItem> items, Options options, AvatarCache &avatars,
                        QWidget *parent = nullptr);

    const QString &org() const { return m_org; }
    const QList<StandupItem> &items() const { return m_model->items(); }
    //! Shows other entries or options in the same list; rows that stay keep their place.
    void setContent(QList<StandupItem> items, Options options) { m_model->setContent(std::move(items), options); }
    TimelineListModel *model() const { return m_model; }
    RowListView *list() const { return m_list; }
    RowDelegate *delegate() const { return m_delegate; }
    //! Identities of the entries the reader unfolded.
    const QSet<QString> &unfolded() const { return m_model->unfolded(); }

    //! The page a row's subject opens: its pull request's or its issue's.
    static DetailSelection destination(const QString &org, const StandupItem &item);

    void setNavigate(std::function<void(const DetailSelection &)> navigate) { m_navigate = std::move(navigate); }
    void setUrlOpener(std::function<void(const QUrl &)> open) { m_open = std::move(open); }
    //! Puts the items that open a page in another tab or window into the context menus of the
    //! person's picture and the subject; unset: they have none.
    using OpenElsewhere = std::function<void(QMenu &menu, const DetailSelection &destination)>;
    void setOpenElsewhere(OpenElsewhere add) { m_openElsewhere = std::move(add); }

private:
    QString m_org;
    TimelineListModel *m_model;
    RowListView *m_list;
    RowDelegate *m_delegate;
    std::function<void(const DetailSelection &)> m_navigate;
    std::function<void(const QUrl &)> m_open;
    OpenElsewhere m_openElsewhere;
};
