#pragma once

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

//! The words of a relative date ("yesterday", "3 hours ago", "in 2 weeks") and when they go stale.
//! Everything takes "now", the zone and the first day of the week as arguments, so a test pins them.
namespace relative {

//! `date` as seen from `now`, in English with wide units and named days where English has them:
//! "now", "30 seconds ago", "in 5 minutes", "2 hours ago", "yesterday", "tomorrow", "3 days ago",
//! "last week", "in 2 weeks", "next month", "last year".
//!
//! Hours, minutes and seconds count elapsed time and round the largest unit by the next one
//! ("1 hour 30 minutes" is "2 hours"). Days and longer count calendar boundaries in `zone`: 26 hours
//! before 10:00 is "yesterday", 35 hours before is "2 days ago". Weeks start on `firstDayOfWeek`.
//! An invalid date gives an empty text.
QString dateText(const QDateTime &date, const QDateTime &now, const QTimeZone &zone,
                 Qt::DayOfWeek firstDayOfWeek = Qt::Sunday);

//! The hover text: `date` in `zone` with an abbreviated date and a short time, "Jun 10, 2020 at
//! 10:00 AM" in American English; month names and the time's form come from `locale`.
QString helpText(const QDateTime &date, const QTimeZone &zone, const QLocale &locale);

//! How soon the text of `date` may change when seen from `now`: every second within the first
//! minute, every ten seconds within the first hour, every minute after that (which also catches the
//! change of day at midnight).
std::chrono::milliseconds refreshInterval(const QDateTime &date, const QDateTime &now);

//! The texts of dates as dateText() gives them from one "now" in the system's zone, each made once:
//! a table asks for the same cells' texts at every paint, and each text reads the calendar.
class DateTexts final
{
public:
    //! Texts made from another moment are dropped.
    void setNow(const QDateTime &now);
    const QDateTime &now() const { return m_now; }
    //! dateText(date, now(), the system's zone).
    QString text(const QDateTime &date) const;
    //! How many texts were made since the last change of now() (those asked for again are kept).
    qsizetype made() const { return m_texts.size(); }

private:
    QDateTime m_now;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    mutable QHash<qint64, QString> m_texts;
};

//! The texts of dates as dateText() gives them in the system's zone, seen from a "now" that moves
//! (the clock at each paint), each kept until it may read otherwise (refreshInterval): a list
//! painted again, or a row seen again, reads the calendar for none of them.
class KeptDateTexts final
{
public:
    QString text(const QDateTime &date, const QDateTime &now) const;

private:
    struct Kept
    {
        QString text;
        QDateTime madeAt;
    };
    mutable QHash<qint64, Kept> m_texts;
};

//! The current time the views count from: the clock, unless a test has pinned it.
QDateTime now();

//! Pins now() for its lifetime (tests); setting it again moves the pinned time.
class ScopedNowOverride final
{
public:
    explicit ScopedNowOverride(QDateTime pinned);
    ~ScopedNowOverride();
    ScopedNowOverride(const ScopedNowOverride &) = delete;
    ScopedNowOverride &operator=(const ScopedNowOverride &) = delete;
    void set(QDateTime pinned);

private:
    std::optional<QDateTime> m_previous;
};

} // namespace relative
