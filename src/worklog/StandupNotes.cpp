/*
 * Writes a finished Standup as Markdown notes and supplies the title, path, message and prompt
 * texts that go with them. The markdown function walks the entries in their given order and turns
 * each piece of work into a single line, while people without work are gathered into one closing
 * line. Names, titles, references and statuses go through escaped, so their characters are not
 * read as markup. Long dates come from formatters kept per locale behind one lock, which
 * prepareLongDate can fill ahead of time from a worker thread.
 */
#include "worklog/StandupNotes.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <map>
#include <memory>

namespace standupnotes {

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    // Both sides hold UTF-16, so the units are copied as they are. The length is passed because
    // the ICU buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString link(const QString &repo, qint64 number, const QUrl &url, const QString &title)
{
    // Only the short reference is the link's text; the title follows it as plain text.
    return u'[' + escaped(shortReference(repo, number)) + QStringLiteral("](") + url.toString(QUrl::FullyEncoded)
         + QStringLiteral(") ") + escaped(title);
}

QString commitsText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" commit") : QStringLiteral(" commits"));
}

} // namespace

namespace {

//! Each locale's formatter of the long date, made once: ICU's pattern generator and formatter
//! took tens of milliseconds to make, and the Standup page made them for every day it showed.
//! Shared by every thread under one lock; formatting a date takes microseconds.
struct LongDateFormats
{
    QMutex lock;
    //! By the locale's BCP 47 name; null where ICU could not make one.
    std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> formats;
};

LongDateFormats &longDateFormats()
{
    // Made on the first call, which the language guarantees happens once even when threads race,
    // and kept until the program ends.
    static LongDateFormats formats;
    return formats;
}

//! Made for `name`; null where ICU cannot. Called with the lock held.
std::unique_ptr<icu::SimpleDateFormat> makeLongDateFormat(const QString &name)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(name.toUtf8().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (!U_SUCCESS(status) || !generator)
        return nullptr;
    // The skeleton names the fields wanted, full weekday, day and full month without a year, and
    // the locale decides their order and punctuation: American English puts the month before the
    // day, British English the day first. A failure here stays in status, so the check after the
    // constructor covers both steps.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEEdMMMM"), status);
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (!U_SUCCESS(status))
        return nullptr;
    // The day's noon in UTC, formatted in UTC: the calendar day itself, whatever the zone.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
    return format;
}

//! The formatter of `name`, made on first use. Called with the lock held.
icu::SimpleDateFormat *longDateFormat(LongDateFormats &all, const QString &name)
{
    // A null result is stored too, so a locale that ICU cannot handle is tried once and not again
    // on every call.
    auto found = all.formats.find(name);
    if (found == all.formats.end())
        found = all.formats.emplace(name, makeLongDateFormat(name)).first;
    // The map keeps ownership. The pointer is to be used only while the lock is held, since other
    // threads share the formatter.
    return found->second.get();
}

} // namespace

QString longDate(QDate day, const QLocale &locale)
{
    LongDateFormats &all = longDateFormats();
    {
        // Held until the text has been formatted, not just for the lookup. The fallback below
        // touches nothing shared and runs without it.
        const QMutexLocker locked(&all.lock);
        if (icu::SimpleDateFormat *format = longDateFormat(all, locale.bcp47Name())) {
            // ICU's UDate is milliseconds since the same epoch Qt uses, as a double, so no scaling
            // is needed.
            const UDate noon = double(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
            icu::UnicodeString text;
            format->format(noon, text);
            return fromIcu(text);
        }
    }
    return locale.toString(day, QStringLiteral("dddd d MMMM"));
}

// Returns without waiting. If longDate asks for the same locale meanwhile, whichever takes the
// lock first makes the formatter and the other finds it. The name is copied into the task because
// the task may outlive the locale passed in.
void prepareLongDate(const QLocale &locale)
{
    // On a worker: the page that first shows a long date then finds its formatter made.
    (void)QtConcurrent::run([name = locale.bcp47Name()] {
        LongDateFormats &all = longDateFormats();
        const QMutexLocker locked(&all.lock);
        longDateFormat(all, name);
    });
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Puts a backslash before characters that Markdown could take as markup, so a_b becomes
        // a\_b. The backslash itself is in the list, or one already in the text would join with
        // the character after it.
        switch (c.unicode()) {
        case u'\\':
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'*':
        case u'_':
        case u'`':
        case u'<':
        case u'>':
        case u'!':
        case u'~':
        case u'|':
            out += u'\\';
            out += c;
            break;
        // A line break would end the heading or list item the text stands in, so it becomes a
        // space; a carriage return with a line feed gives two.
        case u'\n':
        case u'\r':
            out += u' ';
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString shortReference(const QString &repo, qint64 number)
{
    // For acme/widgets and 42 this gives widgets#42. Empty parts are skipped, so a trailing slash
    // does no harm, and an empty repository gives #42.
    const QStringList parts = repo.split(u'/', Qt::SkipEmptyParts);
    return (parts.isEmpty() ? QString() : parts.last()) + u'#' + QString::number(number);
}

QString markdown(const Standup &standup, const QTimeZone &zone, const QLocale &locale)
{
    QStringList lines;
    // The date is read in the given zone: a day starting at 22:00 UTC on the 4th is headed the 5th
    // at UTC+2.
    lines.append(QStringLiteral("# Standup, ") + longDate(standup.dayStart.toTimeZone(zone).date(), locale));
    lines.append(QString());
    QStringList idle;
    for (const StandupEntry &entry : standup.entries) {
        const QString name = escaped(standup::displayName(entry.person));
        if (!entry.hasWork()) {
            idle.append(name);
            continue;
        }
        lines.append(QStringLiteral("## ") + name);
        lines.append(QString());
        for (const StandupEntry::PullRequestWork &work : entry.pullRequests) {
            const QString item = link(work.pr.repo, work.pr.number, work.pr.url, work.pr.title);
            // One line per pull request, with the first verb that fits. One opened and merged the
            // same day with three commits reads as merged, without a count, and one opened and
            // closed the same day reads as opened.
            if (work.merged)
                lines.append(QStringLiteral("- Merged ") + item);
            else if (work.opened)
                lines.append(QStringLiteral("- Opened ") + item
                             + (work.commits.isEmpty() ? QString() : QStringLiteral(", ") + commitsText(work.commits.size())));
            else if (work.closedUnmerged)
                lines.append(QStringLiteral("- Closed ") + item + QStringLiteral(" without merging"));
            else if (!work.commits.isEmpty())
                lines.append(QStringLiteral("- Worked on ") + item + QStringLiteral(", ") + commitsText(work.commits.size()));
        }
        for (const StandupEntry::ReviewWork &work : entry.reviews) {
            const auto any = [&](const char *state) {
                return std::any_of(work.reviews.cbegin(), work.reviews.cend(),
                                   [state](const WorkLogReview &review) { return review.state == QLatin1String(state); });
            };
            // Looks at all of the person's reviews that day, whatever their order: a request for
            // changes at 10:00 and an approval at 15:00 read as approved.
            const QString verb = any("APPROVED")            ? QStringLiteral("Approved")
                               : any("CHANGES_REQUESTED") ? QStringLiteral("Asked for changes on")
                                                          : QStringLiteral("Reviewed");
            lines.append(QStringLiteral("- ") + verb + u' ' + link(work.pr.repo, work.pr.number, work.pr.url, work.pr.title));
        }
        for (const StandupEntry::IssueWork &work : entry.issues) {
            const QString item = link(work.record.repo, work.record.number, work.record.url.toUrl(), work.record.title);
            // Closing outranks moving, and moving outranks opening. Only the last move is named,
            // which is the latest because Standup::make sorted them.
            if (work.closed)
                lines.append(QStringLiteral("- Closed ") + item);
            else if (!work.moves.isEmpty())
                lines.append(QStringLiteral("- Moved ") + item + QStringLiteral(" to ") + escaped(work.moves.last().status));
            else if (work.opened)
                lines.append(QStringLiteral("- Opened ") + item);
        }
        // The blank line ends the list; without it Markdown would read the closing line about idle
        // people as part of the last item.
        lines.append(QString());
    }
    if (!idle.isEmpty()) {
        lines.append(QStringLiteral("Off, or nothing recorded: ") + idle.join(QStringLiteral(", ")));
        lines.append(QString());
    }
    // The last element is empty, so the joined text ends in a line break.
    return lines.join(u'\n');
}

QString title(QDate day, const QLocale &locale)
{
    return QStringLiteral("Standup notes, ") + longDate(day, locale);
}

QString path(QDate day)
{
    // The ISO form is the same in every locale, so a day maps to one path, and the file names sort
    // by date.
    return QStringLiteral("standups/") + day.toString(Qt::ISODate) + QStringLiteral(".md");
}

QString message(QDate day)
{
    return QStringLiteral("Dovrin: standup notes, ") + day.toString(Qt::ISODate);
}

QString rewritePrompt()
{
    return QStringLiteral("Rewrite these standup notes as a short summary per person of what they got done and what's in "
                          "flight, then anything the team should know.");
}

QString notLoadedText()
{
    return QStringLiteral("The work log hasn't loaded yet.");
}

} // namespace standupnotes
