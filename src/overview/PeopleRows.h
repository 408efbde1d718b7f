#pragma once

#include "foundation/KeyedListModel.h"
#include "metrics/MetricStats.h"

#include <QList>
#include <QString>

#include <optional>

//! One person's author and reviewer numbers of a window, joined by login. At least one side is
//! present, and every present side carries the row's login.
struct PersonStatsRow
{
    Person person;
    std::optional<PersonMetrics> author;
    std::optional<ReviewerMetrics> reviewer;

    const QString &key() const { return person.login; }
    //! What the person did in the window: merged, reviews given, requests received and requests
    //! still pending, each 0 for a missing side.
    qint64 activityCount() const;

    //! One row per login of the window's authors and reviewers; the first entry of a repeated login
    //! wins. The person shown is the first present side (author first) that has a name (an empty
    //! one counts), else the author's, else the reviewer's. Rows come in no particular order.
    static QList<PersonStatsRow> makeRows(const OrgMetrics &metrics);

    friend bool operator==(const PersonStatsRow &, const PersonStatsRow &) = default;
};

//! The people of a window, most active first; equal activity by login ignoring case, then by the
//! login itself, so the order is total and stable across runs.
void sortByActivity(QList<PersonStatsRow> &rows);

//! The people rows of the window as a list model: the title is the person's name (or login), with
//! roles for the login, the activity count and each side's numbers as text. Each new set of
//! metrics tells the views only the rows that changed.
class PeopleRowsModel final : public KeyedListModel<PersonStatsRow>
{
    Q_OBJECT

public:
    enum Role {
        LoginRole = Qt::UserRole + 1,
        ActivityRole,
        //! "3 merged · 5 reviews · cycle 1.5d" or empty without an author side.
        AuthorTextRole,
        //! "4 requested · 1 pending · 2 answered" or empty without a reviewer side.
        ReviewerTextRole,
        AvatarUrlRole,
    };

    using KeyedListModel::KeyedListModel;

    //! Works the rows out again; none for no metrics.
    void setMetrics(const OrgMetrics *metrics);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
};
