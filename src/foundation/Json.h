#pragma once

#include "foundation/Errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

//! The JSON codec: simdjson reads, a small writer of ours writes.
//!
//! A record gets one decode/encode pair, written next to it and found by argument-dependent lookup.
//! The field helpers make the pair read like the record's table:
//!
//!     struct RawIssue
//!     {
//!         qint64 number = 0;
//!         QString title;
//!         std::optional<QString> body;           // absent or null: none
//!         int comments = 0;                      // absent or null: 0
//!         json::Presence<QDateTime> closedAt;    // absent, null and a date are three answers
//!         QList<RawLabel> labels;                // a label of an unexpected kind is dropped
//!     };
//!
//!     void fromJson(const json::Value &v, RawIssue &out)
//!     {
//!         out.number = v.required<qint64>("number");
//!         out.title = v.required<QString>("title");
//!         out.body = v.optional<QString>("body");
//!         out.comments = v.value<int>("comments", 0);
//!         out.closedAt = v.presence<QDateTime>("closedAt");
//!         out.labels = v.lossyList<RawLabel>("labels");
//!     }
//!
//!     void toJson(json::Writer &w, const RawIssue &r)
//!     {
//!         w.beginObject();
//!         w.field("number", r.number);
//!         w.field("title", r.title);
//!         w.field("body", r.body);         // left out when none; fieldOrNull() writes null instead
//!         w.field("comments", r.comments);
//!         w.field("closedAt", r.closedAt); // absent: left out; null: null
//!         w.field("labels", r.labels);
//!         w.endObject();
//!     }
//!
//!     RawIssue issue = json::decode<RawIssue>(reply, json::KeyStyle::SnakeCase);
//!     QByteArray bytes = json::encode(issue);
//!
//! `fromJson` receives a default-constructed record, so member initialisers are the defaults of
//! fields it does not set. A failure throws json::DecodeError naming the key path and the reason:
//! "issues[3].statusChanges[0].at: expected a date". Paths are kept as links to the document and
//! are only spelled out when something fails, so decoding pays nothing for them.
//!
//! Built-in types: bool, every integer type (64-bit at most, range-checked), double, float,
//! QString, QByteArray and std::string (UTF-8 text), QDateTime (whole-second ISO 8601, UTC),
//! QUrl, std::optional, json::Presence, json::Lossy, QList (so QStringList), std::vector,
//! QMap / std::map / QHash keyed by QString, json::Value and json::RawJson. A type from another
//! library gets coded by specialising json::Codec<T>.
namespace json {

//! How object keys are matched against the names the decoder asks for.
enum class KeyStyle : quint8 {
    //! Keys are the field names.
    Plain,
    //! REST replies: a key is turned from snake_case into lowerCamelCase before it is compared, so
    //! "total_count" answers to "totalCount". Leading and trailing underscores are kept as they are
    //! ("_links" answers to "_links"); each run of inner underscores goes, and the letter after it
    //! is upper-cased. Keys without underscores compare as written.
    SnakeCase,
};

//! What a JSON value is. Integers that fit 64 bits are Integer; any number with a fraction or an
//! exponent is Double.
enum class Kind : quint8 { Null, Bool, Integer, Double, String, Array, Object };

//! A document that could not be read, or a value that is not what the record needs. The message
//! is "<key path>: <reason>", or only the reason when the failure is at the top of the document.
class DecodeError final : public AppError
{
public:
    DecodeError(QString path, QString reason);

    //! Where the failure is, as "issues[3].statusChanges[0].at"; empty at the top of the document.
    const QString &path() const noexcept { return m_path; }
    //! What went wrong, as "expected a date" or "missing".
    const QString &reason() const noexcept { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

class Value;
class Writer;

//! How values of type T are read and written. Records do not specialise this: the primary template
//! calls the record's own `fromJson(const json::Value &, T &)` and `toJson(json::Writer &, const T &)`
//! (found by argument-dependent lookup, so they live next to the record, in its namespace).
template <typename T>
struct Codec;

template <typename T>
concept Decodable = requires(const Value &v, T &out) { Codec<T>::decode(v, out); };

//! A value that may be left out, written as null, or set: PATCH bodies and replies in which
//! "not sent" and "cleared" mean different things.
template <typename T>
class Presence final
{
public:
    //! Left out.
    Presence() = default;
    //! Null.
    Presence(std::nullptr_t)
        : m_state(State::Null)
    {
    }
    Presence(T value)
        : m_state(State::Set)
        , m_value(std::move(value))
    {
    }

    bool isAbsent() const noexcept { return m_state == State::Absent; }
    bool isNull() const noexcept { return m_state == State::Null; }
    bool hasValue() const noexcept { return m_state == State::Set; }

    const T &value() const
    {
        Q_ASSERT(hasValue());
        return *m_value;
    }
    //! The value, or none when absent or null.
    const std::optional<T> &toOptional() const noexcept { return m_value; }

    friend bool operator==(const Presence &, const Presence &) = default;

private:
    enum class State : quint8 { Absent, Null, Set };
    State m_state = State::Absent;
    std::optional<T> m_value;
};

//! An element that may fail to decode: a failure leaves `value` empty and keeps the reason in
//! `error`, instead of failing the whole list. Only decoding failures are caught.
template <typename T>
struct Lossy
{
    std::optional<T> value;
    QString error;

    friend bool operator==(const Lossy &, const Lossy &) = default;
};

//! JSON text carried through as it is, minified: for caches that keep a part of a reply they do not
//! read. Empty text is written as null.
struct RawJson
{
    QByteArray text;

    friend bool operator==(const RawJson &, const RawJson &) = default;
};

namespace detail {
struct PathNode;
// Room for one simdjson DOM handle (a document pointer and a tape index), so that this header does
// not pull in simdjson. Json.cpp checks the size.
struct alignas(8) Handle
{
    unsigned char bytes[16] = {};
};
} // namespace detail

class ElementRange;
class MemberRange;

//! A value inside a Document. Cheap to copy; valid while its Document lives. A Value is not meant to
//! be used from two threads at once (it remembers where its last key was found, so that fields read
//! in document order are found at once).
class Value final
{
public:
    //! A null value that belongs to no document.
    Value() = default;

    Kind kind() const noexcept { return m_kind; }
    bool isNull() const noexcept { return m_kind == Kind::Null; }
    bool isBool() const noexcept { return m_kind == Kind::Bool; }
    bool isNumber() const noexcept { return m_kind == Kind::Integer || m_kind == Kind::Double; }
    bool isString() const noexcept { return m_kind == Kind::String; }
    bool isArray() const noexcept { return m_kind == Kind::Array; }
    bool isObject() const noexcept { return m_kind == Kind::Object; }

    KeyStyle keyStyle() const noexcept { return m_style; }
    //! The same value, with its keys (and those of everything inside it) matched in `style`.
    Value withKeyStyle(KeyStyle style) const;

    // --- Navigating ---------------------------------------------------------------------------

    //! Whether this object has a member called `name` (null or not). Throws unless an object.
    bool contains(std::string_view name) const;
    //! The member called `name`, or none when there is none. Throws unless an object.
    std::optional<Value> find(std::string_view name) const;
    //! The member called `name`. Throws "missing" when there is none, and unless an object.
    Value operator[](std::string_view name) const;
    //! The element at `index`. Throws unless an array with that element.
    Value operator[](qsizetype index) const;
    //! Number of elements of an array or members of an object. Throws for anything else.
    qsizetype size() const;
    //! The elements of an array, each knowing its index for error paths. Throws unless an array.
    ElementRange elements() const;
    //! The members of an object in document order. Throws unless an object.
    MemberRange members() const;

    //! This value as minified JSON text.
    QByteArray rawJson() const;

    // --- Decoding -----------------------------------------------------------------------------

    //! This value as a T.
    template <Decodable T>
    T as() const
    {
        T out{};
        Codec<T>::decode(*this, out);
        return out;
    }

    //! Member `name` as a T; "missing" when absent. Null is only accepted by a T that takes it
    //! (std::optional, Presence, Lossy, Value, RawJson).
    template <Decodable T>
    T required(std::string_view name) const
    {
        Value child;
        std::string_view key;
        if (!lookup(name, child, key))
            failMissing(name);
        T out{};
        try {
            Codec<T>::decode(child, out);
        } catch (const DecodeError &error) {
            rethrowWithin(error, key);
        }
        return out;
    }

    //! Member `name` as a T, or none when absent or null.
    template <Decodable T>
    std::optional<T> optional(std::string_view name) const
    {
        Value child;
        std::string_view key;
        if (!lookup(name, child, key) || child.isNull())
            return std::nullopt;
        std::optional<T> out(std::in_place);
        try {
            Codec<T>::decode(child, *out);
        } catch (const DecodeError &error) {
            rethrowWithin(error, key);
        }
        return out;
    }

    //! Member `name` as a T, or `fallback` when absent or null.
    template <Decodable T>
    T value(std::string_view name, const std::type_identity_t<T> &fallback) const
    {
        Value child;
        std::string_view key;
        if (!lookup(name, child, key) || child.isNull())
            return fallback;
        T out{};
        try {
            Codec<T>::decode(child, out);
        } catch (const DecodeError &error) {
            rethrowWithin(error, key);
        }
        return out;
    }

    //! Member `name` as absent, null, or a T.
    template <Decodable T>
    Presence<T> presence(std::string_view name) const
    {
        Value child;
        std::string_view key;
        if (!lookup(name, child, key))
            return {};
        if (child.isNull())
            return nullptr;
        T out{};
        try {
            Codec<T>::decode(child, out);
        } catch (const DecodeError &error) {
            rethrowWithin(error, key);
        }
        return Presence<T>(std::move(out));
    }

    //! Member `name`, an array, as the elements that decode as T; the others are dropped. Absent or
    //! null gives an empty list; anything else that is not an array is a failure.
    template <Decodable T>
    QList<T> lossyList(std::string_view name) const;

    // --- For codecs ---------------------------------------------------------------------------

    bool toBool() const;
    //! Integers only: a number with a fraction or an exponent is "expected an integer".
    qint64 toInt64() const;
    quint64 toUInt64() const;
    //! Any number.
    double toDouble() const;
    //! The text of a string, as UTF-8 inside the document.
    std::string_view toUtf8() const;
    QString toString() const;
    //! A whole-second ISO 8601 instant ("2024-03-01T10:00:00Z", or with an offset), in UTC.
    QDateTime toDateTime() const;
    QUrl toUrl() const;

    //! Throws DecodeError at this value's path.
    [[noreturn]] void fail(const QString &reason) const;
    //! Throws `error`, which happened inside this value's member `key` (or element `index`), again
    //! with the path from here.
    [[noreturn]] void rethrowWithin(const DecodeError &error, std::string_view key) const;
    [[noreturn]] void rethrowWithin(const DecodeError &error, qsizetype index) const;

private:
    friend class ElementIterator;
    friend class MemberIterator;
    friend struct ValueAccess;

    // Finds member `name` and sets `child` to it (with no path of its own: the field helpers add the
    // key when something fails inside it) and `key` to the key as the document spells it.
    bool lookup(std::string_view name, Value &child, std::string_view &key) const;
    [[noreturn]] void failMissing(std::string_view name) const;
    QString pathText() const;
    // The path link a child of this value hangs from.
    std::shared_ptr<const detail::PathNode> asParent() const;

    detail::Handle m_element;
    mutable detail::Handle m_hint;
    // This value's place: the link to its parent, and its own key (m_key, m_segment = length) or
    // index (m_key null, m_segment >= 0). A value with neither is where paths start.
    std::shared_ptr<const detail::PathNode> m_parent;
    const char *m_key = nullptr;
    qsizetype m_segment = -1;
    Kind m_kind = Kind::Null;
    KeyStyle m_style = KeyStyle::Plain;
    mutable bool m_hasHint = false;
};

class ElementIterator final
{
public:
    using value_type = Value;
    using difference_type = std::ptrdiff_t;

    Value operator*() const;
    ElementIterator &operator++();
    bool operator==(const ElementIterator &other) const noexcept
    {
        return std::memcmp(m_it.bytes, other.m_it.bytes, sizeof m_it.bytes) == 0;
    }

private:
    friend class Value;
    friend class ElementRange;
    detail::Handle m_it;
    std::shared_ptr<const detail::PathNode> m_parent;
    qsizetype m_index = 0;
    KeyStyle m_style = KeyStyle::Plain;
};

class ElementRange final
{
public:
    ElementIterator begin() const { return m_begin; }
    ElementIterator end() const { return m_end; }
    //! The number of elements; exact up to 16 million, a lower bound above.
    qsizetype sizeHint() const noexcept { return m_sizeHint; }

private:
    friend class Value;
    ElementIterator m_begin;
    ElementIterator m_end;
    qsizetype m_sizeHint = 0;
};

struct Member
{
    //! The key as the document spells it (UTF-8).
    std::string_view key;
    Value value;
};

class MemberIterator final
{
public:
    using value_type = Member;
    using difference_type = std::ptrdiff_t;

    Member operator*() const;
    MemberIterator &operator++();
    bool operator==(const MemberIterator &other) const noexcept
    {
        return std::memcmp(m_it.bytes, other.m_it.bytes, sizeof m_it.bytes) == 0;
    }

private:
    friend class Value;
    friend class MemberRange;
    detail::Handle m_it;
    std::shared_ptr<const detail::PathNode> m_parent;
    KeyStyle m_style = KeyStyle::Plain;
};

class MemberRange final
{
public:
    MemberIterator begin() const { return m_begin; }
    MemberIterator end() const { return m_end; }
    qsizetype sizeHint() const noexcept { return m_sizeHint; }

private:
    friend class Value;
    MemberIterator m_begin;
    MemberIterator m_end;
    qsizetype m_sizeHint = 0;
};

//! A parsed document. Owns the parse; every Value from it is valid while it lives. Movable.
class Document final
{
public:
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    Value root() const;

private:
    friend Document parse(const QByteArray &json, KeyStyle style);
    struct State;
    explicit Document(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

//! Parses `json` (UTF-8). Throws DecodeError when it is not valid JSON. The parser reads a little
//! past the end; when `json` has that room (see reserveForParse) it is read in place, otherwise it is
//! copied once. The Document does not keep `json`.
Document parse(const QByteArray &json, KeyStyle style = KeyStyle::Plain);

//! Makes room behind `json` so that parse() reads it in place: worth it for large files.
void reserveForParse(QByteArray &json);

//! Parses `json` and decodes the whole document as a T.
template <Decodable T>
T decode(const QByteArray &json, KeyStyle style = KeyStyle::Plain)
{
    const Document document = parse(json, style);
    return document.root().as<T>();
}

//! `array`'s elements that decode as T; the others are dropped. Throws unless an array.
template <Decodable T>
QList<T> decodeLossy(const Value &array)
{
    QList<T> out;
    const ElementRange range = array.elements();
    out.reserve(range.sizeHint());
    for (const Value &element : range) {
        T item{};
        try {
            Codec<T>::decode(element, item);
        } catch (const DecodeError &) {
            continue;
        }
        out.push_back(std::move(item));
    }
    return out;
}

template <Decodable T>
QList<T> Value::lossyList(std::string_view name) const
{
    Value child;
    std::string_view key;
    if (!lookup(name, child, key) || child.isNull())
        return {};
    try {
        return decodeLossy<T>(child);
    } catch (const DecodeError &error) {
        rethrowWithin(error, key);
    }
}

//! Streams JSON into a QByteArray: compact, keys in the order they are written, strings escaped
//! (quote, backslash and control characters; other text passes through as UTF-8), doubles in the
//! shortest form that reads back to the same double, non-finite doubles as null.
class Writer final
{
public:
    Writer() = default;
    explicit Writer(qsizetype expectedBytes) { m_out.reserve(expectedBytes); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    //! The next member's name, inside an object.
    void key(std::string_view utf8);
    void key(QStringView name);

    void writeNull();
    void writeBool(bool value);
    void writeInt(qint64 value);
    void writeUInt(quint64 value);
    void writeDouble(double value);
    void writeString(QStringView text);
    void writeUtf8(std::string_view text);
    //! "yyyy-MM-ddTHH:mm:ssZ" in UTC, milliseconds dropped; null for an invalid instant or one
    //! outside the years 1 to 9999.
    void writeDateTime(const QDateTime &instant);
    //! Text that already is JSON, written as it is.
    void writeRaw(std::string_view json);

    //! Any codable value.
    template <typename T>
    void value(const T &value)
    {
        Codec<T>::encode(*this, value);
    }

    //! A member: its name, then its value.
    template <typename T>
    void field(std::string_view name, const T &value)
    {
        key(name);
        Codec<T>::encode(*this, value);
    }
    //! A member that is left out when it is none.
    template <typename T>
    void field(std::string_view name, const std::optional<T> &value)
    {
        if (!value)
            return;
        key(name);
        Codec<T>::encode(*this, *value);
    }
    //! A member that is left out when absent, null when null.
    template <typename T>
    void field(std::string_view name, const Presence<T> &value)
    {
        if (value.isAbsent())
            return;
        key(name);
        Codec<Presence<T>>::encode(*this, value);
    }
    //! A member that is written as null when it is none.
    template <typename T>
    void fieldOrNull(std::string_view name, const std::optional<T> &value)
    {
        key(name);
        Codec<std::optional<T>>::encode(*this, value);
    }

    const QByteArray &bytes() const noexcept { return m_out; }
    //! The text written so far; the writer is empty afterwards.
    QByteArray take();

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    QByteArray m_out;
    // Open brackets, to check in debug builds that keys and values come where they may.
    QVarLengthArray<char, 32> m_open;
    bool m_needComma = false;
    bool m_afterKey = false;
};

//! `value` as JSON text.
template <typename T>
QByteArray encode(const T &value)
{
    Writer writer;
    writer.value(value);
    return writer.take();
}

//! One name of an enumeration as it is written in JSON; see decodeEnum.
template <typename E>
struct EnumName
{
    E value;
    std::string_view name;
};

//! A string that must be one of `names`:
//!
//!     constexpr json::EnumName<IssueState> issueStates[] = {{IssueState::Open, "OPEN"},
//!                                                            {IssueState::Closed, "CLOSED"}};
//!     void fromJson(const json::Value &v, IssueState &out) { out = json::decodeEnum(v, issueStates); }
//!     void toJson(json::Writer &w, IssueState s) { w.writeUtf8(json::enumName(s, issueStates)); }
template <typename E, std::size_t N>
E decodeEnum(const Value &v, const EnumName<E> (&names)[N])
{
    const std::string_view text = v.toUtf8();
    for (const EnumName<E> &entry : names) {
        if (entry.name == text)
            return entry.value;
    }
    QString reason = QStringLiteral("expected one of ");
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            reason += QStringLiteral(", ");
        reason += QString::fromUtf8(names[i].name.data(), qsizetype(names[i].name.size()));
    }
    v.fail(reason);
}

template <typename E, std::size_t N>
std::string_view enumName(E value, const EnumName<E> (&names)[N])
{
    for (const EnumName<E> &entry : names) {
        if (entry.value == value)
            return entry.name;
    }
    Q_ASSERT_X(false, "json::enumName", "value missing from the table");
    return {};
}

// --- Codecs -------------------------------------------------------------------------------------

template <typename T>
concept HasFromJson = requires(const Value &v, T &out) { fromJson(v, out); };
template <typename T>
concept HasToJson = requires(Writer &w, const T &value) { toJson(w, value); };

template <typename T>
struct Codec
{
    static void decode(const Value &v, T &out)
        requires HasFromJson<T>
    {
        fromJson(v, out);
    }
    static void encode(Writer &w, const T &value)
        requires HasToJson<T>
    {
        toJson(w, value);
    }
};

template <>
struct Codec<bool>
{
    static void decode(const Value &v, bool &out) { out = v.toBool(); }
    static void encode(Writer &w, bool value) { w.writeBool(value); }
};

template <std::integral T>
    requires(!std::same_as<T, bool> && sizeof(T) <= 8)
struct Codec<T>
{
    static void decode(const Value &v, T &out)
    {
        if constexpr (std::is_signed_v<T>) {
            const qint64 n = v.toInt64();
            if (n < qint64(std::numeric_limits<T>::min()) || n > qint64(std::numeric_limits<T>::max()))
                v.fail(QStringLiteral("integer out of range"));
            out = T(n);
        } else {
            const quint64 n = v.toUInt64();
            if (n > quint64(std::numeric_limits<T>::max()))
                v.fail(QStringLiteral("integer out of range"));
            out = T(n);
        }
    }
    static void encode(Writer &w, T value)
    {
        if constexpr (std::is_signed_v<T>)
            w.writeInt(qint64(value));
        else
            w.writeUInt(quint64(value));
    }
};

template <std::floating_point T>
struct Codec<T>
{
    static void decode(const Value &v, T &out) { out = T(v.toDouble()); }
    static void encode(Writer &w, T value) { w.writeDouble(double(value)); }
};

template <>
struct Codec<QString>
{
    static void decode(const Value &v, QString &out) { out = v.toString(); }
    static void encode(Writer &w, const QString &value) { w.writeString(value); }
};

template <>
struct Codec<QStringView>
{
    static void encode(Writer &w, QStringView value) { w.writeString(value); }
};

//! UTF-8 text.
template <>
struct Codec<QByteArray>
{
    static void decode(const Value &v, QByteArray &out)
    {
        const std::string_view text = v.toUtf8();
        out = QByteArray(text.data(), qsizetype(text.size()));
    }
    static void encode(Writer &w, const QByteArray &value)
    {
        w.writeUtf8(std::string_view(value.constData(), std::size_t(value.size())));
    }
};

template <>
struct Codec<std::string>
{
    static void decode(const Value &v, std::string &out) { out = std::string(v.toUtf8()); }
    static void encode(Writer &w, const std::string &value) { w.writeUtf8(value); }
};

template <>
struct Codec<std::string_view>
{
    static void encode(Writer &w, std::string_view value) { w.writeUtf8(value); }
};

template <>
struct Codec<const char *>
{
    static void encode(Writer &w, const char *value) { w.writeUtf8(value ? std::string_view(value) : ""); }
};

template <std::size_t N>
struct Codec<char[N]>
{
    static void encode(Writer &w, const char (&value)[N]) { w.writeUtf8(std::string_view(value)); }
};

template <>
struct Codec<std::nullptr_t>
{
    static void encode(Writer &w, std::nullptr_t) { w.writeNull(); }
};

template <>
struct Codec<QDateTime>
{
    static void decode(const Value &v, QDateTime &out) { out = v.toDateTime(); }
    static void encode(Writer &w, const QDateTime &value) { w.writeDateTime(value); }
};

template <>
struct Codec<QUrl>
{
    static void decode(const Value &v, QUrl &out) { out = v.toUrl(); }
    static void encode(Writer &w, const QUrl &value)
    {
        const QByteArray text = value.toEncoded();
        w.writeUtf8(std::string_view(text.constData(), std::size_t(text.size())));
    }
};

template <>
struct Codec<Value>
{
    static void decode(const Value &v, Value &out) { out = v; }
    static void encode(Writer &w, const Value &value)
    {
        const QByteArray text = value.rawJson();
        w.writeRaw(std::string_view(text.constData(), std::size_t(text.size())));
    }
};

template <>
struct Codec<RawJson>
{
    static void decode(const Value &v, RawJson &out) { out.text = v.rawJson(); }
    static void encode(Writer &w, const RawJson &value)
    {
        if (value.text.isEmpty())
            w.writeNull();
        else
            w.writeRaw(std::string_view(value.text.constData(), std::size_t(value.text.size())));
    }
};

template <typename T>
struct Codec<std::optional<T>>
{
    static void decode(const Value &v, std::optional<T> &out)
    {
        if (v.isNull())
            out.reset();
        else
            Codec<T>::decode(v, out.emplace());
    }
    static void encode(Writer &w, const std::optional<T> &value)
    {
        if (value)
            Codec<T>::encode(w, *value);
        else
            w.writeNull();
    }
};

//! As a value (not a field) there is no leaving out: absent is written as null.
template <typename T>
struct Codec<Presence<T>>
{
    static void decode(const Value &v, Presence<T> &out)
    {
        if (v.isNull()) {
            out = nullptr;
        } else {
            T value{};
            Codec<T>::decode(v, value);
            out = Presence<T>(std::move(value));
        }
    }
    static void encode(Writer &w, const Presence<T> &value)
    {
        if (value.hasValue())
            Codec<T>::encode(w, value.value());
        else
            w.writeNull();
    }
};

template <typename T>
struct Codec<Lossy<T>>
{
    static void decode(const Value &v, Lossy<T> &out)
    {
        out = {};
        T value{};
        try {
            Codec<T>::decode(v, value);
        } catch (const DecodeError &error) {
            out.error = error.message();
            return;
        }
        out.value = std::move(value);
    }
    static void encode(Writer &w, const Lossy<T> &value)
    {
        if (value.value)
            Codec<T>::encode(w, *value.value);
        else
            w.writeNull();
    }
};

namespace detail {
template <typename List>
void decodeList(const Value &v, List &out)
{
    using T = typename List::value_type;
    out.clear();
    const ElementRange range = v.elements();
    out.reserve(range.sizeHint());
    for (const Value &element : range)
        Codec<T>::decode(element, out.emplace_back());
}

template <typename List>
void encodeList(Writer &w, const List &list)
{
    using T = typename List::value_type;
    w.beginArray();
    for (const T &element : list)
        Codec<T>::encode(w, element);
    w.endArray();
}

template <typename Map>
void decodeMap(const Value &v, Map &out)
{
    using T = typename Map::mapped_type;
    out.clear();
    for (const Member &member : v.members()) {
        T value{};
        Codec<T>::decode(member.value, value);
        out[QString::fromUtf8(member.key.data(), qsizetype(member.key.size()))] = std::move(value);
    }
}
} // namespace detail

template <typename T>
struct Codec<QList<T>>
{
    static void decode(const Value &v, QList<T> &out) { detail::decodeList(v, out); }
    static void encode(Writer &w, const QList<T> &value) { detail::encodeList(w, value); }
};

template <typename T>
struct Codec<std::vector<T>>
{
    static void decode(const Value &v, std::vector<T> &out) { detail::decodeList(v, out); }
    static void encode(Writer &w, const std::vector<T> &value) { detail::encodeList(w, value); }
};

template <typename T>
struct Codec<std::map<QString, T>>
{
    static void decode(const Value &v, std::map<QString, T> &out) { detail::decodeMap(v, out); }
    static void encode(Writer &w, const std::map<QString, T> &value)
    {
        w.beginObject();
        for (const auto &[name, element] : value) {
            w.key(name);
            Codec<T>::encode(w, element);
        }
        w.endObject();
    }
};

template <typename T>
struct Codec<QMap<QString, T>>
{
    static void decode(const Value &v, QMap<QString, T> &out) { detail::decodeMap(v, out); }
    static void encode(Writer &w, const QMap<QString, T> &value)
    {
        w.beginObject();
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            w.key(it.key());
            Codec<T>::encode(w, it.value());
        }
        w.endObject();
    }
};

//! Written with its keys sorted, so that the same map always gives the same text.
template <typename T>
struct Codec<QHash<QString, T>>
{
    static void decode(const Value &v, QHash<QString, T> &out) { detail::decodeMap(v, out); }
    static void encode(Writer &w, const QHash<QString, T> &value)
    {
        QList<QString> names = value.keys();
        std::sort(names.begin(), names.end());
        w.beginObject();
        for (const QString &name : names) {
            w.key(name);
            Codec<T>::encode(w, *value.constFind(name));
        }
        w.endObject();
    }
};

} // namespace json
