/*
 * Makes, shows, orders and encodes a board field's value, which is one of six kinds held in a
 * variant. The variant's alternatives, Kind and kindNames must keep one order: reading goes from a
 * member's name to a Kind and on to the alternative at that index, and writing looks the name up
 * by Kind. A new kind therefore goes in at the same place in all three. The display text doubles
 * as the sort key where two values have no better one in common.
 */
#include "issues/IssueFieldValue.h"

#include "foundation/CalendarDays.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// The member names of the six kinds, in the order of Kind.
constexpr std::string_view kindNames[] = {"text", "number", "date", "option", "iteration", "options"};

// The index found is cast straight to a Kind. An unknown name gives nothing, which lets fromJson
// pass over members it doesn't know.
std::optional<IssueFieldValue::Kind> kindNamed(std::string_view key)
{
    for (std::size_t i = 0; i < std::size(kindNames); ++i) {
        if (kindNames[i] == key)
            return IssueFieldValue::Kind(i);
    }
    return std::nullopt;
}

// The payload of the kind at `index`, read from its member's value (which carries its own path).
template <std::size_t... I>
IssueFieldValue::Payload readPayload(const json::Value &member, std::size_t index, std::index_sequence<I...>)
{
    IssueFieldValue::Payload out;
    ((index == I ? void(out = member.as<std::variant_alternative_t<I, IssueFieldValue::Payload>>()) : void()), ...);
    return out;
}

QString numberText(double number)
{
    // Whole numbers that a 64-bit integer holds exactly show without a decimal point (and -0 as 0).
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    if (std::isnan(number))
        return QStringLiteral("nan");
    // Fractions, infinities and whole numbers from 1e15 up end here, in the shortest form that
    // reads back as the same number: 0.1 stays 0.1.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}


// The comparison file lists sort by: letter case ignored, runs of digits by their value. The digit
// runs are compared here rather than by the collator's numeric mode, which some locales (the C
// locale among them) do not offer.
int compareAsFileNames(QStringView a, QStringView b)
{
    // Made once per thread, as sorting asks for every pair.
    thread_local const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    const auto runEnd = [](QStringView text, qsizetype from, bool digits) {
        while (from < text.size() && text[from].isDigit() == digits)
            ++from;
        return from;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digits = a[i].isDigit();
        // A digit run against a letter run has no common measure, so the rest of both names is
        // compared as plain text.
        if (digits != b[j].isDigit())
            return collator.compare(a.mid(i), b.mid(j));
        const qsizetype endA = runEnd(a, i, digits);
        const qsizetype endB = runEnd(b, j, digits);
        QStringView runA = a.mid(i, endA - i);
        QStringView runB = b.mid(j, endB - j);
        if (digits) {
            // Drops leading zeros but keeps the last digit, so "007" equals "7" and "000" is still
            // "0".
            while (runA.size() > 1 && runA.front().digitValue() == 0)
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front().digitValue() == 0)
                runB = runB.mid(1);
            // Without leading zeros the longer run is the larger number, which puts "file9" before
            // "file10". Nothing is converted to an integer, so long runs can't overflow.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            // At equal length the first differing digit decides, as in 128 against 131.
            for (qsizetype k = 0; k < runA.size(); ++k) {
                if (const int d = runA[k].digitValue() - runB[k].digitValue())
                    return d;
            }
        } else if (const int order = collator.compare(runA, runB)) {
            return order;
        }
        i = endA;
        j = endB;
    }
    // Everything up to the shorter end was equal, so the name with something left comes later:
    // "img2" against "img2b" gives 0 - 1 = -1. Two names that end together give 0.
    return int(i < a.size()) - int(j < b.size());
}

} // namespace

IssueFieldValue IssueFieldValue::text(QString text)
{
    IssueFieldValue value;
    value.m_value = TextValue{std::move(text)};
    return value;
}

IssueFieldValue IssueFieldValue::number(double number)
{
    IssueFieldValue value;
    value.m_value = NumberValue{number};
    return value;
}

IssueFieldValue IssueFieldValue::date(QDateTime date)
{
    IssueFieldValue value;
    value.m_value = DateValue{std::move(date)};
    return value;
}

IssueFieldValue IssueFieldValue::option(QString name, qint64 position)
{
    IssueFieldValue value;
    value.m_value = OptionValue{std::move(name), position};
    return value;
}

IssueFieldValue IssueFieldValue::iteration(QString title, QDateTime start)
{
    IssueFieldValue value;
    value.m_value = IterationValue{std::move(title), std::move(start)};
    return value;
}

IssueFieldValue IssueFieldValue::options(QStringList names)
{
    IssueFieldValue value;
    value.m_value = OptionsValue{std::move(names)};
    return value;
}

QString IssueFieldValue::displayText() const
{
    // Each case reads the accessor that belongs to its kind, which is why the pointers are used
    // without a null check.
    switch (kind()) {
    case Kind::Text:
        return asText()->text;
    case Kind::Number:
        return numberText(asNumber()->number);
    case Kind::Date:
        return dates::abbreviatedDayText(dates::calendarDayOf(asDate()->date));
    case Kind::Option:
        return asOption()->name;
    case Kind::Iteration:
        return asIteration()->title;
    case Kind::Options:
        return asOptions()->names.join(QStringLiteral(", "));
    }
    return {};
}

// Numbers, dates, options and iterations compare by their own value when both sides are of one
// kind; options go by position, not by name. Texts, lists of options and mixed kinds compare by
// display text, so the number 10 comes after the text "9". Equal values come before each other in
// neither direction, as sorting requires.
bool IssueFieldValue::sortsBefore(const IssueFieldValue &other) const
{
    if (kind() == other.kind()) {
        switch (kind()) {
        case Kind::Number:
            return asNumber()->number < other.asNumber()->number;
        case Kind::Date:
            return asDate()->date < other.asDate()->date;
        case Kind::Option:
            return asOption()->position < other.asOption()->position;
        case Kind::Iteration:
            return asIteration()->start < other.asIteration()->start;
        case Kind::Text:
        case Kind::Options:
            break;
        }
    }
    return compareAsFileNames(displayText(), other.displayText()) < 0;
}

void fromJson(const json::Value &v, IssueFieldValue &out)
{
    // A board's few values recur on thousands of items: each distinct one is read once.
    json::decodeShared(v, out, [](const json::Value &value, IssueFieldValue &decoded) {
        if (!value.isObject())
            value.fail(QStringLiteral("expected an object"));
        std::optional<IssueFieldValue::Kind> kind;
        json::Value payload;
        int found = 0;
        for (const json::Member &member : value.members()) {
            if (const auto named = kindNamed(member.key)) {
                kind = named;
                payload = member.value;
                ++found;
            }
        }
        // Counts known names only: an object with one of them and some unknown members is
        // accepted, while one with none, or with both "text" and "date", is refused.
        if (found != 1)
            value.fail(QStringLiteral("Invalid number of keys found, expected one."));
        decoded.m_value = readPayload(payload, std::size_t(*kind),
                                      std::make_index_sequence<std::variant_size_v<IssueFieldValue::Payload>>());
    });
}

void toJson(json::Writer &w, const IssueFieldValue &value)
{
    // JSON has no form for infinity or NaN. The check comes before beginObject(), so a refused
    // value leaves no half-written object behind.
    if (const auto *number = value.asNumber(); number && !std::isfinite(number->number))
        throw IssueEncodeError(QStringLiteral("A board field holds a number that cannot be saved."));
    w.beginObject();
    // The kind's name is the object's single key, which is the shape fromJson looks for.
    w.key(kindNames[std::size_t(value.kind())]);
    std::visit([&w](const auto &payload) { json::encodeFields(w, payload); }, value.m_value);
    w.endObject();
}

size_t qHash(const IssueFieldValue &value, size_t seed) noexcept
{
    // The kind goes in first, so that a text and an option with similar contents don't hash alike
    // merely for that.
    seed = json::detail::combineHash(seed, size_t(value.kind()));
    // Equal numbers hash alike, 0 and -0 included.
    if (const auto *number = value.asNumber())
        return qHash(number->number == 0 ? 0.0 : number->number, seed);
    // The other kinds hash their payload's fields, starting from the seed that already holds the
    // kind.
    return std::visit([seed](const auto &payload) { return json::hashFields(payload, seed); }, value.m_value);
}
