#pragma once

#include "fieldnotes/FieldNotes.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueRecords.h"
#include "platform/Theme.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>

class OrgConfig;

namespace fieldnotes {

//! A shipped issue with the investment category it falls in, if any.
struct Shipped
{
    IssueRecord record;
    std::optional<InvestmentCategory> category;
};

//! What the prioritisation summary reads, gathered by the page from its stores.
struct PrioritisationInputs
{
    //! The organisation's issues, open and closed (none without a history); they outlive the
    //! figures, which point into them.
    QList<const IssueRecord *> issues;
    //! The organisation's effective settings.
    const OrgConfig *config = nullptr;
    QSet<QString> hiddenKeys;
    QList<FieldNote> notes;
    //! The board whose "Status" and committed-date fields are read.
    qint64 board = 0;
    QString dateField;
    QDateTime now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QLocale locale;
};

//! The summary's figures for one moment. Worked out afresh each time; nothing is kept.
struct PrioritisationFigures
{
    QDateTime todayStart;
    QDateTime previousDayStart;
    QList<const IssueRecord *> scopedIssues;
    QList<const IssueRecord *> openScopedIssues;
    //! Completed since previousDayStart, latest first.
    QList<IssueRecord> shippedIssues;
    int shippedCount = 0;
    QList<Shipped> earlierShipped;
    QList<Shipped> todayShipped;
    QString dayLabel;
    QString earlierDateText;
    QString todayTitle;
    int inProgressCount = 0;
    int waitingForTriageCount = 0;
    int overdueCount = 0;
    int dueThisWeekCount = 0;
    int openBugCount = 0;
    QList<FieldNote> openFieldNotes;
    int urgentFieldNoteCount = 0;
};

//! The day of the month and the month's name (full or abbreviated) in the locale's order.
QString dayAndMonth(QDate day, const QLocale &locale, bool fullMonth);

PrioritisationFigures prioritisationFigures(const PrioritisationInputs &inputs);

//! What the page shows for one moment, made of copies so that it can be worked out on a worker and
//! outlive the history it came from: the figures (without their lists into the history) and, of the
//! open issues in scope for the team, the triage list, the committed-date list and the date fields.
struct PrioritisationWork
{
    qint64 board = 0;
    QString dateField;
    bool hasHistory = false;
    PrioritisationFigures figures;
    //! Newest created first; with each, whether it is on the board (without a Status).
    QList<IssueRecord> triage;
    QList<bool> triageOnBoard;
    //! Earliest date first.
    QList<std::pair<IssueRecord, QDateTime>> committed;
    QStringList dateChoices;
};
//! The figures and lists of `history` (none yet: empty ones) under `config`; `inputs` says the
//! rest (its issues are taken from the history), `teamMembers` narrows the lists to a team.
PrioritisationWork prioritisationWork(const IssueHistory *history, const OrgConfig &config, PrioritisationInputs inputs,
                                      const std::optional<QSet<QString>> &teamMembers);

//! One figure tile of the summary: its title, count, caption and the colour of its count.
//! The colour a tile's count is drawn in: the application's shared done green, active blue and
//! alert red, the standard orange, or the primary text colour (for a count that asks for no notice).
enum class TileColour { Primary, DoneGreen, ActiveBlue, Orange, AlertRed };

struct OverviewTile
{
    QString title;
    int value = 0;
    QString caption;
    TileColour color = TileColour::Primary;
    friend bool operator==(const OverviewTile &, const OverviewTile &) = default;
};
//! "Shipped", "In progress", "Waiting for triage", "Committed", "Open bugs", "From the field".
QList<OverviewTile> overviewTiles(const PrioritisationFigures &figures);

//! The issue the page looks at: not in an excluded (or unfocused) repository, not hidden.
bool inScope(const IssueRecord &issue, const OrgConfig &config, const QSet<QString> &hiddenKeys);
//! The issue's "Status" on `board`, or none when it is off the board or has no status there.
std::optional<QString> boardStatus(const IssueRecord &issue, qint64 board);
//! Off the board, or on it without a status.
bool waitsForTriage(const IssueRecord &issue, qint64 board);
//! The date value of `field` on `board`; none for any other kind of value or none at all.
std::optional<QDateTime> committedDate(const IssueRecord &issue, qint64 board, const QString &field);
//! Its type or one of its labels contains "bug", letter case aside.
bool isBug(const IssueRecord &issue);

} // namespace fieldnotes
