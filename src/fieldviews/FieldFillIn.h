#pragma once

#include "boards/BoardModel.h"
#include "boards/FieldWrites.h"
#include "issues/IssueRecords.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// The fill-in: a walk through issues, one at a time, collecting options for the board fields they
// lack; its picks become field changes shown before anything is written.

//! What a fill-in works from: the fields to ask for, in order (none: pick them first), and the
//! issues to visit, in order. Every request has a new id.
struct FieldFillInRequest
{
    QUuid id;
    QStringList fields;
    QList<IssueRecord> issues;
};

namespace fieldfillin {

//! Whether the issue has no value of `field` (exact name) on the board; off the board it has none.
bool misses(const IssueRecord &issue, qint64 board, const QString &field);
//! The issues, in order, missing the field.
QList<IssueRecord> missing(const QList<IssueRecord> &issues, qint64 board, const QString &field);

//! The setup's choice: the issues missing any picked field, or all of them.
FieldFillInRequest start(const QStringList &picked, bool everyIssue, const QList<IssueRecord> &issues, qint64 board);
//! "3 missing", or "Every issue has one".
QString missingText(qsizetype n);
//! The picked names with `name` switched on (moved to the end) or off.
QStringList toggled(QStringList picked, const QString &name, bool on);

//! The issue's other values on the board beside the card: (field, value text), the requested
//! fields left out, by field name in plain string order.
QList<std::pair<QString, QString>> otherValues(const IssueRecord &issue, const Board &board, const QStringList &requested);
//! The card's summary: "Open" or "Closed", who opened it and when, its repository and number,
//! its type. `authorName` gives the author's name to show.
QStringList summary(const IssueRecord &issue, const QString &authorName,
                    const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());

//! The part of an issue's body the fill-in shows: its first `limit` characters, never cutting one
//! in two (a surrogate pair or a letter with its marks stays whole).
QString bodyExcerpt(const QString &body, qsizetype limit = 4000);

//! The walk's state and its rules.
class Walk
{
public:
    Walk(FieldFillInRequest request, std::optional<Board> board);

    const FieldFillInRequest &request() const { return m_request; }
    const std::optional<Board> &board() const { return m_board; }
    int index() const { return m_index; }
    //! Whether the walk is past its last issue.
    bool finished() const { return m_index >= m_request.issues.size(); }
    const IssueRecord *current() const;

    //! The issue's value of the field as text; none without the board, the issue on it or a value.
    std::optional<QString> currentValue(const IssueRecord &issue, const QString &field) const;
    std::optional<QString> pick(const IssueRecord &issue, const QString &field) const;
    bool isPending(const QString &field, const IssueRecord &issue) const;
    //! The first field still waiting on the issue.
    std::optional<QString> nextField(const IssueRecord &issue) const;
    //! The board's options of a field; empty without the board or the field.
    QList<BoardOption> options(const QString &field) const;

    void choose(const QString &option, const QString &field, const IssueRecord &issue);
    void skip(const QString &field, const IssueRecord &issue);
    void previous();
    void next();

    //! One change per picked field that differs from the issue's value, issue by issue, in order.
    QList<FieldChange> changes() const;
    //! "Fill In Status, Priority".
    QString title() const;
    //! "3 of 10".
    QString counter() const;
    //! "1 change to write", "2 changes to write"; empty for none.
    QString changesText() const;

private:
    void advance(const IssueRecord &issue);

    FieldFillInRequest m_request;
    std::optional<Board> m_board;
    int m_index = 0;
    QHash<QString, QHash<QString, QString>> m_chosen;
    QHash<QString, QSet<QString>> m_skipped;
};

} // namespace fieldfillin
