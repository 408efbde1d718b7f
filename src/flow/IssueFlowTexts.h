#pragma once

#include "flow/IssueMetrics.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// What the issue flow page says about a window's numbers: its eight tiles, the in-progress list's
// order options, where an issue sits on the board field the list is ordered by, and the list's
// filtering and order. Worked out from one IssueMetrics; no widgets.
namespace issueflow {

//! One number tile.
struct Tile
{
    QString title;
    QString value;
    std::optional<QString> detail;

    friend bool operator==(const Tile &, const Tile &) = default;
};

//! A share as a whole percent in `locale`: 0.126 is "13%".
QString percentText(double share, const QLocale &locale = QLocale());

//! Completed, cycle time, lead time, in progress, not planned, reopened, flow efficiency and scope
//! creep; a missing number reads "-".
QList<Tile> tiles(const IssueMetrics &metrics, const QLocale &locale = QLocale());

//! A choice of the in-progress list's order: "" for time in progress, else "<board>|<field>".
struct OrderOption
{
    QString key;
    QString label;

    friend bool operator==(const OrderOption &, const OrderOption &) = default;
};

//! The board fields that at least one issue in progress has a value for, labelled "<board> › <field>",
//! by label.
QList<OrderOption> orderOptions(const IssueMetrics &metrics);

//! Where an issue sits on the board field the list is ordered by.
struct Placement
{
    struct Empty
    {
        friend bool operator==(const Empty &, const Empty &) = default;
    };
    struct NotOnBoard
    {
        friend bool operator==(const NotOnBoard &, const NotOnBoard &) = default;
    };
    std::variant<IssueFieldValue, Empty, NotOnBoard> where;
    QString boardTitle;
    QString field;

    //! 0 with a value, 1 on the board without one, 2 off the board.
    int rank() const { return int(where.index()); }
    //! The chip's text: "Priority: P1", "No Priority", "Not in Roadmap".
    QString chipText() const;

    friend bool operator==(const Placement &, const Placement &) = default;
};

//! The board and field an order key names: "<number>|<field>", split at the first bar only, the
//! number a decimal integer with an optional sign; none for "" or any other text.
std::optional<std::pair<qint64, QString>> boardField(const QString &key);

//! Where `record` sits under `key`; none when the key names no board field. An issue not on the
//! board gets `boardTitle(number)` as the board's title.
std::optional<Placement> placement(const IssueRecord &record, const QString &key,
                                   const std::function<QString(qint64)> &boardTitle);

//! The title of board `number` as any issue of the history records it, else "the board".
QString boardTitle(const QMap<QString, IssueRecord> *issues, qint64 number);

//! The in-progress issues of `inProgress` that match `search`, in the order they come (an ordered
//! list stays ordered): all of them for an empty search.
QList<IssueTiming> matchingInProgress(const QList<IssueTiming> &inProgress, const QString &search);

//! `inProgress` as sortedInProgress orders it, with no search.
QList<IssueTiming> orderedInProgress(const QList<IssueTiming> &inProgress, const QString &key, bool descending,
                                     const QDateTime &now, const std::function<QString(qint64)> &boardTitle);

//! The in-progress issues that match `search`, by when they entered progress (earliest first, or
//! reversed when descending), then, under a board-field key, by placement: values in value order
//! (reversed when descending), then issues without a value, then issues off the board.
QList<IssueTiming> sortedInProgress(const QList<IssueTiming> &inProgress, const QString &search, const QString &key,
                                    bool descending, const QDateTime &now,
                                    const std::function<QString(qint64)> &boardTitle);

//! The second line of an in-progress row: "acme/api#12", "by ana", "· In Progress", "· PR #3 open".
QStringList rowCaption(const IssueTiming &timing);

//! The loading row's window phrase: "the last 30 days", "this month".
QString windowPhrase(const MetricsWindow &window);

//! The hover read-out of an opened-and-closed bucket: "Week of 12 May: 3 opened, 1 closed, 9 open
//! at the end".
QString bucketReadout(const IssueMetrics::Bucket &bucket, Granularity granularity, const QLocale &locale = QLocale(),
                      const QTimeZone &zone = IsoCalendar::shared().zone);
inline const QString bucketHint = QStringLiteral("Hover for values. Closed counts completed and not planned alike.");

//! The scatter's read-out of one issue: "acme/api#12 Fix the login · 2.5d in progress".
QString scatterReadout(const IssueTiming &timing);
//! What the scatter says while nothing is hovered; a click pushes the issue's page in the main
//! window and opens its window elsewhere.
inline const QString scatterHint = QStringLiteral("Each dot is a completed issue. Hover for detail, click to open it.");

} // namespace issueflow
