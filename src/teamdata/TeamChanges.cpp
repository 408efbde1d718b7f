/*
 * Turns pending edits of team files into short lines for people to read, and those lines into a
 * commit message. describe() walks the edits by path and passes each to describeFile(), which
 * gives a label line for a settings file and hands a person's file, decoded before and after, to
 * describePersonDates(). That one pairs absences by id and words each difference with its days
 * from datesText(). commitMessage() takes the finished lines and needs no knowledge of files.
 * Nothing here keeps state: labels, zone and locale come in with the call.
 */
#include "teamdata/TeamChanges.h"

#include "foundation/Dates.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace teamchanges {

namespace {

QString kindWord(const Absence &absence)
{
    return absence.kind == Absence::Kind::Sick ? QStringLiteral("sick") : QStringLiteral("time off");
}

// A missing file and a text that does not read both come out as empty dates. So a removed file is
// described as the removal of every absence it held, and a new file as the addition of each.
PersonDates decoded(const std::optional<QString> &text, const QTimeZone &zone)
{
    if (!text)
        return {};
    return teamfiles::readPerson(*text, zone).value_or(PersonDates{});
}

QHash<QUuid, Absence> byId(const QList<Absence> &absences)
{
    QHash<QUuid, Absence> out;
    for (const Absence &absence : absences) {
        // Of two absences with one id the first wins, because a plain insert would replace it with
        // the later one.
        if (!out.contains(absence.id))
            out.insert(absence.id, absence);
    }
    return out;
}

QString fullDate(const QDate &day, const QLocale &locale)
{
    return dates::abbreviatedDayMonth(day, locale);
}

// User-perceived characters, as the headline's limit counts them.
qsizetype graphemes(const QString &text)
{
    // A letter followed by a combining accent counts once, although it is two code units. The
    // finder starts at position 0 and reports the end of each character, so "abc" gives 1, 2, 3
    // and then -1, a count of 3; an empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QString fileLabel(const QString &path, const FileLabels &labels)
{
    return labels.value(path, path);
}

QStringList describe(const PendingTeamFiles &files, const FileLabels &labels, const QTimeZone &zone,
                     const QLocale &locale)
{
    QStringList lines;
    // QMap keeps its paths in ascending order of their UTF-16 code units.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        lines += describeFile(it.key(), it.value(), labels, zone, locale);
    return lines;
}

QStringList describeFile(const QString &path, const PendingTeamFile &edit, const FileLabels &labels,
                         const QTimeZone &zone, const QLocale &locale)
{
    // An edit that only lays the file out anew changes nothing, and is not committed.
    if (teamfiles::sameContent(path, edit.base, edit.ours, zone))
        return {};
    // Tested before the removal case below, so deleting a person's file lists the absences that
    // went and not "back to the default".
    if (const std::optional<QString> login = teamfiles::personLogin(path))
        return describePersonDates(*login, decoded(edit.base, zone), decoded(edit.ours, zone), zone, locale);
    if (!edit.ours)
        return {fileLabel(path, labels) + QStringLiteral(" back to the default")};
    return {fileLabel(path, labels)};
}

// Goes through the new absences in their own order for what was added, approved or changed, then
// through the old ones for what was removed. Two equal lists in a different order therefore give
// no line.
QStringList describePersonDates(const QString &login, const PersonDates &before, const PersonDates &after,
                                const QTimeZone &zone, const QLocale &locale)
{
    QStringList lines;
    const QHash<QUuid, Absence> beforeById = byId(before.absences);
    const QHash<QUuid, Absence> afterById = byId(after.absences);
    const QString forLogin = QStringLiteral(" for ") + login + QStringLiteral(", ");
    for (const Absence &absence : after.absences) {
        const auto old = beforeById.constFind(absence.id);
        if (old == beforeById.constEnd()) {
            const QString word = absence.approval ? QStringLiteral("time off requested") : kindWord(absence);
            lines.append(word + forLogin + datesText(absence, zone, locale));
        } else if (*old == absence) {
            continue;
        } else if (old->approval && !absence.approval && old->start == absence.start && old->end == absence.end) {
            // A request counts as approved when its approval entry is gone and its days are the
            // same. If the days moved in the same edit, the line says "changed" instead.
            lines.append(QStringLiteral("time off approved") + forLogin + datesText(absence, zone, locale));
        } else {
            lines.append(kindWord(absence) + QStringLiteral(" changed") + forLogin + datesText(absence, zone, locale));
        }
    }
    for (const Absence &absence : before.absences) {
        if (!afterById.contains(absence.id))
            lines.append(kindWord(absence) + QStringLiteral(" removed") + forLogin + datesText(absence, zone, locale));
    }
    // With the absences emptied on both copies, the comparison sees only the remaining fields, so
    // an edit of absences alone does not add this general line as well.
    PersonDates beforeRest = before;
    PersonDates afterRest = after;
    beforeRest.absences.clear();
    afterRest.absences.clear();
    if (!(beforeRest == afterRest))
        lines.append(QStringLiteral("dates for ") + login);
    return lines;
}

QString datesText(const Absence &absence, const QTimeZone &zone, const QLocale &locale)
{
    const QDate start = dates::localDate(absence.start, zone);
    const QDate end = dates::localDate(absence.end, zone);
    if (start == end)
        return fullDate(start, locale);
    // The year is compared too: 28 March of one year to 3 March of the next shares the month
    // number but must name both dates in full.
    if (start.year() == end.year() && start.month() == end.month())
        return locale.toString(start.day()) + QStringLiteral(" to ") + fullDate(end, locale);
    return fullDate(start, locale) + QStringLiteral(" to ") + fullDate(end, locale);
}

QString commitMessage(const QStringList &lines)
{
    const QString prefix = QStringLiteral("Dovrin: ");
    if (lines.isEmpty())
        return prefix + QStringLiteral("team data");
    if (lines.size() == 1)
        return prefix + lines.first();
    // "views" and "dates for mara" give "Dovrin: views; dates for mara", 29 characters, which
    // stays. Three lines that join to more than 72 become the first line and ", and 2 more"; the
    // body below still lists all three.
    QString headline = prefix + lines.join(QStringLiteral("; "));
    if (graphemes(headline) > 72)
        headline = prefix + lines.first() + QStringLiteral(", and ") + QString::number(lines.size() - 1)
            + QStringLiteral(" more");
    QStringList body;
    for (const QString &line : lines)
        body.append(QStringLiteral("- ") + line);
    return headline + QStringLiteral("\n\n") + body.join(u'\n');
}

} // namespace teamchanges
