#pragma once

#include "issues/IssueRecords.h"
#include "investments/InvestmentConfig.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace triage {

//! A board field as the triage prompt offers it: its name, GitHub's type name and its options in
//! the board's order.
struct BoardField
{
    QString name = {};
    QString dataType = {};
    QStringList options = {};
};

//! Claude's suggestion for one issue.
struct Suggestion
{
    qint64 number = 0;
    std::optional<QString> repo = {};
    //! Board field name → option name; never an empty value.
    QMap<QString, QString> fields = {};
    std::optional<QString> category = {};
    std::optional<bool> agent = {};
    std::optional<QString> why = {};

    friend bool operator==(const Suggestion &, const Suggestion &) = default;
};

//! The fields offered to Claude: single-select fields with options, other than "Status" and the
//! field categories are tracked in (when they are).
QList<BoardField> triageFields(const QList<BoardField> &boardFields, const std::optional<QString> &categoryField);

QString fieldLine(const BoardField &field);
//! The issue's heading, its labels and the first 1500 characters of its description.
QString issueBlock(const IssueRecord &issue, const std::optional<QString> &body);

//! The whole prompt: instructions, fields (or "(none)"), categories, issue blocks and the reply
//! contract.
QString triagePrompt(const QList<BoardField> &fields, const QList<InvestmentCategory> &categories,
                     const QStringList &issueBlocks);

//! An issue number written as a JSON integer, or as text that is digits with at most one "#" in
//! front ("#42", "42"); anything else ("repo2#15", 42.5) is none.
std::optional<qint64> issueNumber(const QJsonValue &value);
//! A board field's value as text: a string as it is, a whole number as its digits, another number
//! in its shortest form, true and false as "Yes" and "No"; none for anything else.
std::optional<QString> fieldValue(const QJsonValue &value);
//! One element of the reply's list; none when it is no object or has no usable number.
std::optional<Suggestion> decodeSuggestion(const QJsonValue &value);
//! The suggestions of a reply, or none when it holds no list with at least one usable element.
std::optional<QList<Suggestion>> decodeSuggestions(const QString &reply);

//! Suggestions by issue id, and how many matched no issue of the sheet.
struct Matched
{
    QMap<QString, Suggestion> byIssue;
    int dropped = 0;
};

//! Matches each suggestion to the issue with its repository and number. One without a repository
//! matches only when exactly one issue has that number; a later suggestion for an issue replaces
//! an earlier one.
Matched matchSuggestions(const QList<Suggestion> &suggestions, const QList<IssueRecord> &issues);

//! The sentence for suggestions that matched nothing; empty when none was dropped.
QString droppedSentence(int dropped);

inline const QString notAListSentence =
    QStringLiteral("Claude's reply wasn't a list of suggestions. Try again, or see what it said below.");

} // namespace triage
