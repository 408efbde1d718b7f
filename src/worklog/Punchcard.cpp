/*
 * Turns the events of pull requests into a card per person, with counts by weekday and hour in
 * that person's local time, and words the cards for display. build() sorts the events by login and
 * finds each person's most frequent UTC offset; make() then places the events and works out the
 * out-of-hours total, the days off worked and the usual span. The caption and label methods only
 * read a finished card. DaysOffSummary sets a person's active days against their absences.
 */
#include "worklog/Punchcard.h"

#include "dates/PeopleDates.h"

#include <algorithm>

// Weekday numbers start at 1 for Sunday, rows at 0 for Monday: 1 becomes 6, 2 becomes 0 and 7
// becomes 5.
int Punchcard::dayIndex(int weekday)
{
    return weekday == 1 ? 6 : weekday - 2;
}

// The inverse of dayIndex(): 6 becomes 1, 0 becomes 2.
int Punchcard::weekdayNumber(int dayIndex)
{
    return dayIndex == 6 ? 1 : dayIndex + 2;
}

QList<Punchcard> Punchcard::build(const QList<WorkLogPullRequest> &pullRequests, const QList<Person> &people,
                                  const QDateTime &from, const QDateTime &to,
                                  const QHash<QString, WorkingCalendar> &calendars, const WorkWeek &week,
                                  const QTimeZone &viewerZone)
{
    QHash<QString, QHash<qint64, qint64>> offsetCounts;
    QHash<QString, QList<WorkLogEvent>> byLogin;
    for (const WorkLogPullRequest &pull : pullRequests) {
        for (WorkLogEvent &event : worklog::events(pull)) {
            // Skipped before anything is counted, so merges affect neither the usual offset nor
            // the card.
            if (event.kind == WorkLogEvent::Kind::Merged)
                continue;
            // Counted before the range is tested, so events outside it also help to find the
            // person's usual offset.
            if (event.utcOffset)
                ++offsetCounts[event.login][*event.utcOffset];
            // `to` is excluded, so an event at the boundary of two adjoining ranges counts in the
            // later one only. The event is moved away here, so this has to stay the last use of
            // it.
            if (event.at >= from && event.at < to)
                byLogin[event.login].append(std::move(event));
        }
    }
    QList<Punchcard> out;
    out.reserve(people.size());
    for (const Person &person : people) {
        std::optional<qint64> usual;
        qint64 best = 0;
        // Someone without recorded offsets gets an empty hash, and `usual` stays unset. Three
        // events at 3600 and one at 0 give 3600.
        const QHash<qint64, qint64> counts = offsetCounts.value(person.login);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > best) {
                best = it.value();
                usual = it.key();
            }
        const auto calendar = calendars.constFind(person.login);
        // The cards follow the order of `people`: a person without events still gets one, and
        // events of other logins are left out. Without a calendar the person gets the general
        // week, no holidays and no time zone.
        out.append(make(person, byLogin.value(person.login), usual,
                        calendar != calendars.cend() ? *calendar : WorkingCalendar{week, {}, std::nullopt}, viewerZone));
    }
    return out;
}

Punchcard Punchcard::make(const Person &person, const QList<WorkLogEvent> &events, std::optional<qint64> usualOffset,
                          const WorkingCalendar &calendar, const QTimeZone &viewerZone)
{
    Punchcard card;
    card.person = person;
    card.utcOffset = usualOffset;
    card.timeZone = calendar.timeZone;
    // What one local date gathered, with minutes counted from midnight. A record is made only when
    // an event is about to be added, so `minutes` is never empty and its smallest and largest can
    // be read below.
    struct DayRecord
    {
        int weekday = 0;
        bool holiday = false;
        QList<int> minutes;
    };
    QMap<QDate, DayRecord> days;
    for (const WorkLogEvent &event : events) {
        QDateTime local;
        // The calendar's zone comes first because it applies the offset valid on the event's own
        // date. Otherwise the event's offset, the person's usual one and the viewer's present one
        // are tried in turn. An event at 23:30 UTC with an offset of 7200 falls at 01:30 on the
        // next day.
        if (calendar.timeZone) {
            local = event.at.toTimeZone(*calendar.timeZone);
        } else {
            const qint64 offset = event.utcOffset  ? *event.utcOffset
                                : usualOffset      ? *usualOffset
                                                   : viewerZone.offsetFromUtc(QDateTime::currentDateTimeUtc());
            local = event.at.toOffsetFromUtc(int(offset));
        }
        ++card.total;
        // Taken in the viewer's zone, unlike the counts below, and stored as that day's midnight,
        // so that several events of a day make one entry.
        card.activeDays.insert(QDateTime(event.at.toTimeZone(viewerZone).date(), QTime(0, 0), viewerZone));
        const QDate date = local.date();
        const QTime time = local.time();
        if (!date.isValid() || !time.isValid())
            continue;
        // Qt numbers Monday 1 to Sunday 7. Sunday gives 7 % 7 + 1 = 1 and Monday 2, the numbering
        // dayIndex() expects.
        const int weekday = date.dayOfWeek() % 7 + 1;
        ++card.counts[Slot{dayIndex(weekday), time.hour()}][event.kind];
        const QString key = QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
        const bool holiday = calendar.holidays.contains(key);
        // On a holiday every hour is outside working hours, whatever the week says.
        if (holiday || !workweek::isWorking(calendar.week, weekday, time.hour()))
            ++card.outOfHours;
        auto record = days.find(date);
        if (record == days.end())
            record = days.insert(date, DayRecord{weekday, holiday, {}});
        // An event at 09:15 is stored as 555.
        record->minutes.append(time.hour() * 60 + time.minute());
    }
    QList<int> starts;
    QList<int> ends;
    for (const DayRecord &record : std::as_const(days)) {
        const bool worked = calendar.week.days.contains(record.weekday);
        // Counted once per date, however many events it has. Skipping the rest keeps work on a day
        // off from shifting the usual span.
        if (record.holiday || !worked) {
            ++card.daysOffWorked;
            continue;
        }
        starts.append(*std::min_element(record.minutes.cbegin(), record.minutes.cend()));
        ends.append(*std::max_element(record.minutes.cbegin(), record.minutes.cend()));
    }
    if (starts.size() > 2) {
        // With three working days or more, the middle value is taken after sorting: starts of 540,
        // 555 and 600 give index 1, so 555 or 09:15. For an even number it is the upper of the two
        // middle values.
        std::sort(starts.begin(), starts.end());
        std::sort(ends.begin(), ends.end());
        // The medians are taken apart, so days of one event each can make them meet: a span of no
        // length says nothing about when the day begins and ends, and is left out.
        if (const int start = starts[starts.size() / 2], end = ends[ends.size() / 2]; start < end)
            card.usualSpan = std::pair(start, end);
    }
    return card;
}

QString Punchcard::zoneLabel() const
{
    if (timeZone) {
        const QString id = QString::fromUtf8(timeZone->id());
        const QStringList pieces = id.split(u'/', Qt::SkipEmptyParts);
        // "America/New_York" becomes "New York". An id with no pieces is shown as it is.
        return pieces.isEmpty() ? id : QString(pieces.last()).replace(u'_', u' ');
    }
    if (!utcOffset)
        return QStringLiteral("Your time zone");
    if (*utcOffset == 0)
        return QStringLiteral("UTC");
    const QString sign = *utcOffset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    // The sign was taken before, as the absolute value loses it. 19800 seconds are 330 minutes and
    // read "UTC+5:30"; -18000 reads "UTC-5".
    const qint64 minutes = std::abs(*utcOffset) / 60;
    if (minutes % 60 != 0)
        return QStringLiteral("UTC") + sign + QString::asprintf("%lld:%02lld", minutes / 60, minutes % 60);
    return QStringLiteral("UTC") + sign + QString::number(minutes / 60);
}

std::optional<qint64> Punchcard::busiestSlotCount() const
{
    // Stays unset when the card has no counts, which tells an empty card from a number.
    std::optional<qint64> best;
    for (const auto &kinds : counts) {
        qint64 sum = 0;
        for (qint64 count : kinds)
            sum += count;
        if (!best || sum > *best)
            best = sum;
    }
    return best;
}

QString Punchcard::kindText(WorkLogEvent::Kind kind, qint64 count)
{
    if (count <= 0)
        return {};
    switch (kind) {
    case WorkLogEvent::Kind::Commit:
        return count == 1 ? QStringLiteral("1 commit") : QStringLiteral("%1 commits").arg(count);
    case WorkLogEvent::Kind::Review:
        return count == 1 ? QStringLiteral("1 review") : QStringLiteral("%1 reviews").arg(count);
    case WorkLogEvent::Kind::Opened:
        return count == 1 ? QStringLiteral("1 PR opened") : QStringLiteral("%1 PRs opened").arg(count);
    // build() leaves merges out, so they have no text.
    case WorkLogEvent::Kind::Merged:
        return {};
    }
    return {};
}

QStringList Punchcard::hourAxis()
{
    QStringList out;
    for (int hour : {0, 6, 12, 18})
        out.append(QString::asprintf("%02d:00", hour));
    return out;
}

QString Punchcard::caption(const std::optional<Slot> &hovered, const QLocale &locale) const
{
    const QString dot = QStringLiteral(" \u00B7 ");
    if (hovered) {
        // QLocale numbers days from 1 for Monday, so the row needs only 1 added; weekdayNumber()
        // would be a day off here. The last hour reads "23:00 - 24:00".
        QString text = locale.dayName(hovered->day + 1, QLocale::ShortFormat) + u' '
                     + QString::asprintf("%02d:00 - %02d:00", hovered->hour, hovered->hour + 1);
        const auto it = counts.constFind(*hovered);
        if (it == counts.cend())
            return text + dot + QStringLiteral("nothing");
        QStringList parts;
        // Going through allKinds keeps the parts in a fixed order. A kind without events has a
        // count of 0, gets an empty text and is dropped.
        for (WorkLogEvent::Kind kind : WorkLogEvent::allKinds)
            if (const QString part = kindText(kind, it->value(kind)); !part.isEmpty())
                parts.append(part);
        return text + dot + parts.join(QStringLiteral(", "));
    }
    // Has to come before the percentage, which divides by `total`.
    if (total < 1)
        return QStringLiteral("No activity in this range");
    QStringList parts;
    parts.append(total == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(total));
    // 3 of 8 events are 37.5, shown as 38%.
    parts.append(QString::number(qRound(double(outOfHours) * 100.0 / double(total))) + QStringLiteral("% outside hours"));
    if (daysOffWorked > 0)
        parts.append(daysOffWorked == 1 ? QStringLiteral("1 day off worked") : QStringLiteral("%1 days off worked").arg(daysOffWorked));
    if (usualSpan)
        parts.append(QStringLiteral("usually ")
                     + QString::asprintf("%02d:%02d - %02d:%02d", usualSpan->first / 60, usualSpan->first % 60,
                                         usualSpan->second / 60, usualSpan->second % 60));
    return parts.join(dot);
}

DaysOffSummary DaysOffSummary::of(const PersonDates &dates, const QDateTime &from, const QDateTime &to,
                                  const WorkingCalendar &calendar, const QSet<QDateTime> &activeDays, const QTimeZone &zone)
{
    const DaysOff days = peopledates::daysOff(dates, from, to, calendar, zone);
    DaysOffSummary summary{days.value(Absence::Kind::Holiday), days.value(Absence::Kind::Sick), 0};
    // The days are a set, so each counts at most once, and a status other than an absence is
    // passed over.
    for (const QDateTime &day : activeDays)
        if (const auto status = peopledates::dayStatus(dates, day, zone); status && status->kind == DayStatus::Kind::Absence)
            ++summary.activeWhileOff;
    return summary;
}

QString Punchcard::timeOffText(const DaysOffSummary &summary, const QLocale &locale)
{
    QStringList parts;
    if (summary.holiday > 0)
        parts.append(peopledates::daysText(summary.holiday, locale) + QStringLiteral(" holiday"));
    if (summary.sick > 0)
        parts.append(peopledates::daysText(summary.sick, locale) + QStringLiteral(" sick"));
    // Tested before the active days are added, because "of them" needs the days off in front of
    // it.
    if (parts.isEmpty())
        return {};
    if (summary.activeWhileOff > 0)
        parts.append(QStringLiteral("active on %1 of them").arg(summary.activeWhileOff));
    return parts.join(QStringLiteral(" \u00B7 "));
}
