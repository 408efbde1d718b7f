/*
 * Joins a window's author and reviewer numbers into rows, sorts them and hands them to views as
 * list-model roles. setMetrics drives the chain: makeRows builds the rows, sortByActivity orders
 * them, and setRows of the base class takes them over. The sort has to come before setRows,
 * because makeRows walks a QSet, whose order is arbitrary. data() then reads a row back through
 * rowAt and turns it into text or numbers.
 */
#include "overview/PeopleRows.h"

#include "metrics/DurationFormat.h"

#include <QSet>

#include <algorithm>

namespace {

// The contains check lets the first entry win, since insert alone would replace the earlier one:
// "ann" with 3 merged followed by "ann" with 5 keeps the 3.
template<typename Side> QHash<QString, Side> firstByLogin(const QList<Side> &sides)
{
    QHash<QString, Side> byLogin;
    for (const Side &side : sides)
        if (!byLogin.contains(side.person.login))
            byLogin.insert(side.person.login, side);
    return byLogin;
}

} // namespace

// The reviewer's answered count stays out of the sum. 3 merged, 5 reviews given, 4 requested and 1
// pending make 13.
qint64 PersonStatsRow::activityCount() const
{
    qint64 count = 0;
    if (author)
        count += author->merged + author->reviewsGiven;
    if (reviewer)
        count += reviewer->requested + reviewer->pending;
    return count;
}

QList<PersonStatsRow> PersonStatsRow::makeRows(const OrgMetrics &metrics)
{
    const QHash<QString, PersonMetrics> authors = firstByLogin(metrics.people);
    const QHash<QString, ReviewerMetrics> reviewers = firstByLogin(metrics.reviewers);
    // The union of both key sets: a login on one side still gets a row, and a login on both sides
    // gets a single one.
    QSet<QString> logins;
    for (auto it = authors.cbegin(); it != authors.cend(); ++it)
        logins.insert(it.key());
    for (auto it = reviewers.cbegin(); it != reviewers.cend(); ++it)
        logins.insert(it.key());

    QList<PersonStatsRow> rows;
    rows.reserve(logins.size());
    for (const QString &login : logins) {
        PersonStatsRow row;
        if (const auto found = authors.constFind(login); found != authors.cend())
            row.author = *found;
        if (const auto found = reviewers.constFind(login); found != reviewers.cend())
            row.reviewer = *found;
        // This tests that a name is present, not that it has text; data() falls back to the login
        // for an empty one. The last branch may read the reviewer unchecked, because the login
        // came from one of the two hashes.
        if (row.author && row.author->person.name)
            row.person = row.author->person;
        else if (row.reviewer && row.reviewer->person.name)
            row.person = row.reviewer->person;
        else
            row.person = row.author ? row.author->person : row.reviewer->person;
        rows.append(std::move(row));
    }
    return rows;
}

void sortByActivity(QList<PersonStatsRow> &rows)
{
    // std::sort keeps no order among equals, so ties are settled here. With equal activity, "Bob"
    // and "bob" fold to the same login, and the exact comparison puts "Bob" first.
    std::sort(rows.begin(), rows.end(), [](const PersonStatsRow &a, const PersonStatsRow &b) {
        const qint64 activityA = a.activityCount(), activityB = b.activityCount();
        if (activityA != activityB)
            return activityA > activityB;
        if (const int folded = a.person.login.compare(b.person.login, Qt::CaseInsensitive); folded != 0)
            return folded < 0;
        return a.person.login < b.person.login;
    });
}

void PeopleRowsModel::setMetrics(const OrgMetrics *metrics)
{
    // Null metrics become an empty list, which goes the same way as a filled one and so clears the
    // model.
    QList<PersonStatsRow> rows = metrics ? PersonStatsRow::makeRows(*metrics) : QList<PersonStatsRow>{};
    sortByActivity(rows);
    setRows(std::move(rows));
}

QVariant PeopleRowsModel::data(const QModelIndex &index, int role) const
{
    const PersonStatsRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->person.name && !row->person.name->isEmpty() ? *row->person.name : row->person.login;
    case LoginRole:
        return row->person.login;
    case ActivityRole:
        return row->activityCount();
    case AuthorTextRole: {
        if (!row->author)
            return QString();
        QString text = QStringLiteral("%1 merged · %2 reviews").arg(row->author->merged).arg(row->author->reviewsGiven);
        // A median of zero is still shown; the cycle part is left out only when there is no
        // median.
        if (row->author->cycleTime.median)
            text += QStringLiteral(" · cycle ") + formatDuration(*row->author->cycleTime.median);
        return text;
    }
    case ReviewerTextRole:
        if (!row->reviewer)
            return QString();
        return QStringLiteral("%1 requested · %2 pending · %3 answered")
            .arg(row->reviewer->requested)
            .arg(row->reviewer->pending)
            .arg(row->reviewer->answered);
    case AvatarUrlRole:
        // Without an avatar the value is an invalid QVariant, unlike the text roles, which give an
        // empty string.
        return row->person.avatarUrl ? QVariant(*row->person.avatarUrl) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> PeopleRowsModel::roleNames() const
{
    // Starting from the base's names keeps its roles readable beside the ones added here.
    QHash<int, QByteArray> names = KeyedListModel::roleNames();
    names.insert(LoginRole, "login");
    names.insert(ActivityRole, "activity");
    names.insert(AuthorTextRole, "authorText");
    names.insert(ReviewerTextRole, "reviewerText");
    names.insert(AvatarUrlRole, "avatarUrl");
    return names;
}
