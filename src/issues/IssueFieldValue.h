#pragma once

#include "foundation/Errors.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <variant>

//! One value of one board field on one issue: a text, a number, a date, a chosen option, an
//! iteration or several chosen options.
//!
//! Stored as an object with exactly one member named after its kind, holding the payload:
//!
//!     {"text":{"_0":"Blocked"}}            {"option":{"name":"High","position":0}}
//!     {"number":{"_0":5}}                  {"iteration":{"title":"Sprint 4","start":"2025-03-03T00:00:00Z"}}
//!     {"date":{"_0":"2025-03-12T00:00:00Z"}}  {"options":{"_0":["iOS","Web"]}}
//!
//! Members of other names are ignored on reading; none or more than one of the six fails with
//! "Invalid number of keys found, expected one.".
class IssueFieldValue final
{
public:
    //! The kinds, in the order they are declared (and hashed).
    enum class Kind : quint8
    {
        Text,
        Number,
        Date,
        Option,
        Iteration,
        Options
    };

    struct TextValue
    {
        QString text;
        friend bool operator==(const TextValue &, const TextValue &) = default;
        static constexpr auto fields = std::tuple{json::field("_0", &TextValue::text)};
    };
    struct NumberValue
    {
        double number = 0;
        // Compared as numbers: NaN never equals itself, as the record's equality says.
        friend bool operator==(const NumberValue &, const NumberValue &) = default;
        static constexpr auto fields = std::tuple{json::field("_0", &NumberValue::number)};
    };
    struct DateValue
    {
        QDateTime date;
        friend bool operator==(const DateValue &, const DateValue &) = default;
        static constexpr auto fields = std::tuple{json::field("_0", &DateValue::date)};
    };
    struct OptionValue
    {
        QString name;
        //! The option's place in its field's list, from 0; unknownPosition when it is not listed.
        qint64 position = 0;
        friend bool operator==(const OptionValue &, const OptionValue &) = default;
        static constexpr auto fields = std::tuple{json::field("name", &OptionValue::name, json::sharedText),
                                                  json::field("position", &OptionValue::position)};
        // A board's few options recur on thousands of issues.
        static constexpr json::Sharing sharing = json::Sharing::PerDocument;
    };
    struct IterationValue
    {
        QString title;
        QDateTime start;
        friend bool operator==(const IterationValue &, const IterationValue &) = default;
        static constexpr auto fields = std::tuple{json::field("title", &IterationValue::title, json::sharedText),
                                                  json::field("start", &IterationValue::start)};
        static constexpr json::Sharing sharing = json::Sharing::PerDocument;
    };
    struct OptionsValue
    {
        QStringList names;
        friend bool operator==(const OptionsValue &, const OptionsValue &) = default;
        static constexpr auto fields = std::tuple{json::field("_0", &OptionsValue::names, json::each(json::sharedText))};
    };

    //! The payload of each kind, in the order of Kind.
    using Payload = std::variant<TextValue, NumberValue, DateValue, OptionValue, IterationValue, OptionsValue>;

    //! The position of an option that its field does not list: after every listed one.
    static constexpr qint64 unknownPosition = std::numeric_limits<qint64>::max();

    //! An empty text.
    IssueFieldValue() = default;

    static IssueFieldValue text(QString text);
    static IssueFieldValue number(double number);
    static IssueFieldValue date(QDateTime date);
    static IssueFieldValue option(QString name, qint64 position);
    static IssueFieldValue iteration(QString title, QDateTime start);
    static IssueFieldValue options(QStringList names);

    Kind kind() const noexcept { return Kind(m_value.index()); }

    //! The payload of one kind, or null when the value is of another.
    const TextValue *asText() const { return std::get_if<TextValue>(&m_value); }
    const NumberValue *asNumber() const { return std::get_if<NumberValue>(&m_value); }
    const DateValue *asDate() const { return std::get_if<DateValue>(&m_value); }
    const OptionValue *asOption() const { return std::get_if<OptionValue>(&m_value); }
    const IterationValue *asIteration() const { return std::get_if<IterationValue>(&m_value); }
    const OptionsValue *asOptions() const { return std::get_if<OptionsValue>(&m_value); }

    //! What a cell shows: the text; a whole number below 1e15 without a decimal point, any other
    //! in its shortest exact form; a date as the calendar day it names, in the locale's abbreviated
    //! style, whatever the user's time zone; the option's name; the iteration's title; the options joined by ", ".
    QString displayText() const;

    //! Ascending order: numbers by value, dates and iterations by time, options by position; any
    //! other pair (texts, option lists, two different kinds) by display text, compared as file
    //! names are (letter case ignored, digits by their numeric value). Equal values never sort
    //! before each other.
    bool sortsBefore(const IssueFieldValue &other) const;

    friend bool operator==(const IssueFieldValue &, const IssueFieldValue &) = default;

private:
    friend void fromJson(const json::Value &v, IssueFieldValue &out);
    friend void toJson(json::Writer &w, const IssueFieldValue &value);
    friend size_t qHash(const IssueFieldValue &value, size_t seed) noexcept;

    Payload m_value;
};

//! A value that the stored form cannot hold (a number that is not finite): the history holding it
//! is not written.
class IssueEncodeError final : public AppError
{
public:
    using AppError::AppError;
};

void fromJson(const json::Value &v, IssueFieldValue &out);
//! Throws IssueEncodeError for a number that is not finite.
void toJson(json::Writer &w, const IssueFieldValue &value);

size_t qHash(const IssueFieldValue &value, size_t seed = 0) noexcept;
