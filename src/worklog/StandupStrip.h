#pragma once

#include "dates/BankHolidays.h"
#include "dates/WorkWeek.h"
#include "worklog/Standup.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>
#include <utility>

//! What the stand-up's rows and team strip draw: the hour axis of the day, the legend's counts, the
//! ticks of an entry on the strip and the working hours shaded under them.
namespace standupstrip {

//! The colour roles of the stand-up's kinds.
enum class Tone : quint8 { Commit, Review, Opened, Merged, Issue, Fallback };

struct Tick
{
    QDateTime at;
    Tone tone = Tone::Commit;
    QString label;
    friend bool operator==(const Tick &, const Tick &) = default;
};

struct LegendRow
{
    QString icon;
    Tone tone = Tone::Commit;
    QString text;
    friend bool operator==(const LegendRow &, const LegendRow &) = default;
};

//! Hours after the day's start: 6 or 7 through 19 to 22 as the entries' times need.
std::pair<double, double> hourRange(const QList<StandupEntry> &entries, const QDateTime &dayStart);
//! The counts of the entries' work, one row for each that is not zero.
QList<LegendRow> legend(const QList<StandupEntry> &entries, const QLocale &locale = QLocale());
//! The lines added and removed across the entries' commits; none without commits.
std::optional<std::pair<qint64, qint64>> lineTotals(const QList<StandupEntry> &entries);
//! The marks one entry puts on the strip, in the order they are made.
QList<Tick> ticks(const StandupEntry &entry);
//! A tick's hour on the axis, held 0.05 inside its ends.
double tickHour(const QDateTime &at, const QDateTime &dayStart, std::pair<double, double> range);
//! The axis labels every three hours from the lower bound: (hour, "06:00").
QList<std::pair<int, QString>> hourLabels(std::pair<double, double> range);
//! The person's working hours on the day: none on a day off or a bank holiday.
std::optional<WorkWeek::Hours> workingHours(const WorkingCalendar *calendar, const QDateTime &dayStart, const QTimeZone &zone);

} // namespace standupstrip

#include "foundation/KeyedListModel.h"

//! One person of the stand-up as its list shows them.: one row per person, keyed by login, in the stand-up's
//! order, with what the row and the "Off" and "Nothing recorded" groups show. Each new stand-up
//! tells the views only the rows that changed.
struct StandupPersonRow
{
    Person person;
    bool hasWork = false;
    std::optional<TimelineMark> mark;
    //! "4 commits", "1 PR opened", … of the day.
    QStringList counts;

    const QString &key() const { return person.login; }
    friend bool operator==(const StandupPersonRow &, const StandupPersonRow &) = default;
};

//! The stand-up's people as a list model: one row per person, keyed by login, in the stand-up's
//! order, with what the row and the "Off" and "Nothing recorded" groups show. Each new stand-up
//! tells the views only the rows that changed.
class StandupPeopleModel final : public KeyedListModel<StandupPersonRow>
{
    Q_OBJECT
public:
    using Row = StandupPersonRow;

    enum Role { LoginRole = Qt::UserRole + 1, MarkRole, CountsRole, HasWorkRole };

    using KeyedListModel::KeyedListModel;

    void setStandup(const Standup &standup, const QLocale &locale = QLocale());
    //! Those with nothing on the day: with a mark ("Off") or without ("Nothing recorded").
    QList<Row> off() const;
    QList<Row> nothingRecorded() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
};
