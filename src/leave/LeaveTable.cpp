/*
 * Turns report rows into the leave table. Each column joins a fixed shape to two lambdas, one
 * giving the sort key from the raw value and one giving the cell shown, so sorting doesn't depend
 * on how a number is formatted. The columns read figures already held in the row's summary, and
 * the person column also works out an employment note for the given moment and zone.
 */
#include "leave/LeaveTable.h"

namespace leave {

namespace {

// The texts are read as Latin-1, one character per byte, so a literal with characters beyond ASCII
// saved as UTF-8 would show wrong letters.
StatsColumnShape shape(const char *id, const char *title, std::optional<QString> group, const char *help,
                       std::optional<double> width, double minWidth = 0)
{
    return StatsColumnShape{QString::fromLatin1(id), QString::fromLatin1(title), QString::fromLatin1(help), width,
                            minWidth, std::move(group)};
}

// The flag comes from the number, not from its text: 0 sets it, 0.5 does not.
StatsCell numberCell(double days)
{
    return StatsCell{NumberCell{formatLeaveDays(days), days == 0}, QString()};
}

} // namespace

QList<StatsColumn<ReportRow>> columns(const QDateTime &now, const QTimeZone &zone)
{
    const QString holiday = QStringLiteral("Holiday");
    const QString sick = QStringLiteral("Sick");
    return {
        {shape("person", "Person", std::nullopt, "Org members in view employed during the leave year", std::nullopt,
               200),
         [](const ReportRow &row) { return StatsSortKey::text(displayName(row.person).toLower()); },
         [now, zone](const ReportRow &row) {
             // The moment and zone are captured by value because the column outlives this call;
             // references would dangle once the cells are built.
             return StatsCell{PersonCell{row.person, false, employmentNote(row.dates, now, zone).value_or(QString())},
                              QString()};
         }},
        {shape("allowance", "Allowance", holiday, "Days for this leave year, pro-rated, plus carried over", 90),
         [](const ReportRow &row) { return StatsSortKey::number(row.summary.allowance); },
         [](const ReportRow &row) {
             // The symbol appears only on rows with an allowance note, while the explanation goes
             // with the cell on every row.
             TextCell cell{formatLeaveDays(row.summary.allowance), ThemeColor::TextPrimary, false};
             if (hasAllowanceNote(row))
                 cell.trailingSymbol = QStringLiteral("info.circle");
             return StatsCell{cell, explanation(row.summary)};
         }},
        {shape("taken", "Taken", holiday, "Holiday days up to today", 70),
         [](const ReportRow &row) { return StatsSortKey::number(row.summary.taken); },
         [](const ReportRow &row) { return numberCell(row.summary.taken); }},
        {shape("booked", "Booked", holiday, "Holiday days booked after today", 70),
         [](const ReportRow &row) { return StatsSortKey::number(row.summary.booked); },
         [](const ReportRow &row) { return numberCell(row.summary.booked); }},
        {shape("remaining", "Left", holiday, "Allowance less taken and booked", 150),
         [](const ReportRow &row) { return StatsSortKey::number(row.summary.left()); },
         [](const ReportRow &row) {
             const AllowanceBarParts bar = allowanceBar(row.summary);
             // Colour and help come from the same bar parts, so a red number and its explanation
             // can't disagree.
             TextCell cell{formatLeaveDays(row.summary.left()), bar.overdrawn ? ThemeColor::Red : ThemeColor::TextPrimary,
                           false};
             cell.digits = true;
             return StatsCell{cell, bar.help};
         }},
        {shape("sick", "Days", sick, "Sick days in the leave year, working days only", 64),
         [](const ReportRow &row) { return StatsSortKey::number(row.summary.sickDays); },
         [](const ReportRow &row) { return numberCell(row.summary.sickDays); }},
        {shape("spells", "Spells", sick, "Separate stretches of sickness in the leave year", 64),
         [](const ReportRow &row) { return StatsSortKey::number(double(row.summary.sickSpells)); },
         [](const ReportRow &row) {
             // Spells are a whole count, so they skip the day formatting; only the sort key turns
             // them into a double.
             return StatsCell{NumberCell{QString::number(row.summary.sickSpells), row.summary.sickSpells == 0},
                              QString()};
         }},
    };
}

StatsTableContent tableContent(QList<ReportRow> rows, const QDateTime &now, const QTimeZone &zone)
{
    // Rows are told apart by login, not by the display name the first column sorts on, which two
    // people may share.
    return statsTableContent(std::move(rows), columns(now, zone), [](const ReportRow &row) { return row.person.login; });
}

} // namespace leave
