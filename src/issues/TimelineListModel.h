#pragma once

#include "foundation/KeyedListModel.h"
#include "issues/StandupItem.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

namespace timelineroles {
enum : int {
    Identity = Qt::UserRole + 1, //!< the entry's identity (StandupItem::identity)
    Person, //!< the person's login, empty for none; writing anything opens the person
    Link, //!< the address of the issue or pull request; writing anything opens it
    Unfolded, //!< whether the commits are listed; writable where the row offers the fold
    Foldable, //!< whether the row offers to fold and unfold its commits
    Commit, //!< writing a commit's position in the row opens that commit
};
} // namespace timelineroles

//! One entry of a timeline list, as shown.
struct TimelineRow
{
    StandupItem item;
    //! Its commits are listed: every commit is shown, or the reader unfolded it.
    bool listsCommits = false;
    //! It offers the fold toggle: two or more commits while not every commit is shown.
    bool foldable = false;
    //! The title: a lone commit's message (unless every commit is listed anyway), a comment's text,
    //! else the title of the issue or pull request.
    QString title;
    //! The kind's words: "3 commits", "Approved".
    QString label;
    //! "api#7 · to 11:20": the subject's reference and notes (the time, the kind's words and the
    //! lines changed stand apart from it).
    QString detail;
    //! The time of day it happened (timelineTimeText), worked out once rather than at every paint.
    QString time;

    QString key() const { return item.identity(); }
    //! The name the row shows for its person: the login, else the name.
    QString personName() const;

    friend bool operator==(const TimelineRow &, const TimelineRow &) = default;
};

//! "09:00": the time of day of `at` in the local zone, as the rows show it.
QString timelineTimeText(const QDateTime &at);
//! "+1,204 -3": lines added and removed, in the locale's integer format.
QString linesText(qint64 added, qint64 removed);
//! The row's detail line (TimelineRow::detail).
QString timelineDetail(const StandupItem &item, bool showAllCommits);

//! Timeline entries, one row each in the order given. A commits entry lists its commits when every
//! commit is to be shown or the reader unfolded it; the fold toggle is offered only on entries of
//! two or more commits while not every commit is shown. Writing the person or the link asks for
//! them to be opened (personOpened, linkOpened); writing Unfolded folds or unfolds, which changes
//! that row alone. Display role: the title; tooltip role: the person's name.
class TimelineListModel final : public KeyedListModel<TimelineRow>
{
    Q_OBJECT

public:
    struct Options
    {
        bool showAllCommits = false;
        bool showAvatars = true;
        friend bool operator==(const Options &, const Options &) = default;
    };

    TimelineListModel(QList<StandupItem> items, Options options, QObject *parent = nullptr);

    const QList<StandupItem> &items() const { return m_items; }
    void setItems(QList<StandupItem> items);
    //! New entries and options at once: the rows that stay are changed in place.
    void setContent(QList<StandupItem> items, Options options);
    const Options &options() const { return m_options; }
    //! Identities of the entries the reader unfolded.
    const QSet<QString> &unfolded() const { return m_unfolded; }

    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void personOpened(const QString &login);
    //! The row's issue or pull request is to be opened.
    void subjectOpened(int row);
    //! Commit `position` of the row's commits is to be opened.
    void commitOpened(int row, int position);

private:
    void publish();

    QList<StandupItem> m_items;
    Options m_options;
    QSet<QString> m_unfolded;
};
