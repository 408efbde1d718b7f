#pragma once

#include "foundation/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QSet>
#include <QStringView>
#include <QUrl>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

//! The JSON codec: simdjson reads, a small writer of ours writes.
//!
//! A record lists its fields once, in a table beside its members, and that table drives decoding,
//! encoding, hashing (qHash) and the key paths of errors:
//!
//!     struct RawIssue
//!     {
//!         qint64 number = 0;
//!         QString title;
//!         std::optional<QString> body;           // absent or null: none; none is left out
//!         int comments = 0;                      // absent or null: stays 0
//!         json::Presence<QDateTime> closedAt;    // absent, null and a date are three answers
//!         QList<RawLabel> labels;                // a label of an unexpected kind is dropped
//!         QUuid id;                              // written upper-case without braces
//!
//!         static constexpr auto fields = std::tuple{
//!             json::field("number", &RawIssue::number),
//!             json::field("title", &RawIssue::title),
//!             json::optional("body", &RawIssue::body),
//!             json::defaulted("comments", &RawIssue::comments),
//!             json::presence("closedAt", &RawIssue::closedAt),
//!             json::lossy("labels", &RawIssue::labels),
//!             json::field("id", &RawIssue::id, json::uuidText)};
//!     };
//!
//!     RawIssue issue = json::decode<RawIssue>(reply, json::KeyStyle::SnakeCase);
//!     QByteArray bytes = json::encode(issue);
//!     size_t hash = qHash(issue);
//!
//! Members are written in the table's order. A field's third argument is a coding: how one value is
//! read and written when its type's own codec is not the stored form (json::uuidText,
//! json::referenceDate, json::oneOf, json::each, or a record's own). A record whose coding is
//! irregular in part writes `fromJson(const json::Value &, T &)` / `toJson(json::Writer &, const T &)`
//! (found by argument-dependent lookup) around json::decodeFields / json::encodeFields; a type that is
//! not a record (an enumeration, a set) just writes the pair, with the reading helpers of Value
//! (required, optional, value, presence, lossyList) and the Writer's field().
//!
//! Decoding starts from a default-constructed record, so member initialisers are the defaults of
//! fields that are absent. A failure throws json::DecodeError naming the key path and the reason:
//! "issues[3].statusChanges[0].at: expected a date". Paths are kept as links to the document and
//! are only spelled out when something fails, so decoding pays nothing for them.
//!
//! Built-in types: bool, every integer type (64-bit at most, range-checked), double, float,
//! QString, QByteArray and std::string (UTF-8 text), QDateTime (whole-second ISO 8601, UTC),
//! QUrl, std::optional, json::Presence, json::Lossy, QList (so QStringList), std::vector, QSet
//! (written sorted), QMap / std::map / QHash keyed by QString, json::Value and json::RawJson. A type
//! from another library gets coded by specialising json::Codec<T>.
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

//! The members of an object that its record's table does not name, kept verbatim so that a record
//! written back keeps what a later version put there (see json::extra).
struct ExtraMembers
{
    //! A JSON object holding just those members, or empty when there are none.
    QByteArray object;

    friend bool operator==(const ExtraMembers &, const ExtraMembers &) = default;
};

namespace detail {
struct PathNode;
struct FieldAccess;
class DocumentMemo;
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
    //! The same text, shared with every equal text of this document read this way: one allocation
    //! for a text that recurs thousands of times (outside a document, a fresh QString).
    QString sharedString() const;
    //! `text`, a key or string of this value's document, shared in the same way.
    QString sharedText(std::string_view text) const;
    //! toUrl(), parsed once per distinct text of this document and shared by every equal text.
    QUrl sharedUrl() const;
    //! A whole-second ISO 8601 instant ("2024-03-01T10:00:00Z", or with an offset), in UTC.
    QDateTime toDateTime() const;
    //! The same into `out`.
    void readDateTime(QDateTime &out) const;
    QUrl toUrl() const;

    //! Throws DecodeError at this value's path.
    [[noreturn]] void fail(const QString &reason) const;
    //! Throws `error`, which happened inside this value's member `key` (or element `index`), again
    //! with the path from here.
    [[noreturn]] void rethrowWithin(const DecodeError &error, std::string_view key) const;
    [[noreturn]] void rethrowWithin(const DecodeError &error, qsizetype index) const;
    //! The same for element `index` of this object's member `key`.
    [[noreturn]] void rethrowWithin(const DecodeError &error, std::string_view key, qsizetype index) const;

private:
    friend class ElementIterator;
    friend class MemberIterator;
    friend struct ValueAccess;
    friend struct detail::FieldAccess;

    // Finds member `name` and sets `child` to it (with no path of its own: the field helpers add the
    // key when something fails inside it) and `key` to the key as the document spells it.
    bool lookup(std::string_view name, Value &child, std::string_view &key) const;
    [[noreturn]] void failMissing(std::string_view name) const;
    // Calls `visit` with each member of this object in document order, for the table decoder: its
    // key and its value (with no path of its own, like lookup's).
    using MemberVisitor = void (*)(void *context, std::string_view key, const Value &child);
    void forEachMember(MemberVisitor visit, void *context) const;
    // The same for each element of this array, with its index.
    using ElementVisitor = void (*)(void *context, qsizetype index, const Value &child);
    void forEachElement(ElementVisitor visit, void *context) const;
    // A large array or object is walked on several threads: its elements or members are split into
    // runs of consecutive ones, which the threads take one at a time. runCount() is how many runs
    // this array or object would be split into, or 0 when one thread walks it better (a small one,
    // or one inside a run already). forEachInRuns() calls `visit` with each element (empty key) or
    // member, its run and its index, on whichever thread took the run, with a child that shares
    // texts and records only with the others that thread reads; it returns once every run is done,
    // and rethrows the failure of the earliest run that failed, so the first in document order.
    using RunVisitor = void (*)(void *context, qsizetype run, qsizetype index, std::string_view key, const Value &child);
    qsizetype runCount() const;
    void forEachInRuns(qsizetype runs, RunVisitor visit, void *context) const;
    // A large record's members side by side (see Decoding::MembersSideBySide): each member is a run
    // of its own, but a member that `split` marks (by its index; it must be an array) is cut into
    // runs of its elements, so that one long list does not keep the others waiting. `visit` is called
    // with each whole member (`element` -1), and for a split one, first with the whole array
    // (`element` -1, by the thread that takes its first run, to make room for its elements) and
    // then with each element; otherwise as forEachInRuns calls it. The runs that hold the most
    // are taken first.
    using PieceVisitor = void (*)(void *context, qsizetype member, std::string_view key, qsizetype element,
                                  const Value &child);
    void forEachMemberInPieces(const quint8 *split, PieceVisitor visit, void *context) const;
    // Decoding a record once per document (see json::Sharing): the decoded value kept for a small
    // object equal to this one (the same members, texts and numbers in the same order), under
    // `type`, or null. keepShared() keeps `value` for it and returns the value kept (null when it
    // keeps nothing). A thread that decodes runs of a walk keeps its own (see forEachInRuns).
    const void *sharedValue(const void *type) const;
    const void *keepShared(const void *type, std::shared_ptr<const void> value) const;
    // The members of this object not named in `names`, as one object (empty when none).
    ExtraMembers membersOtherThan(const std::string_view *names, std::size_t count) const;
    QString pathText() const;
    // The path link a child of this value hangs from.
    std::shared_ptr<const detail::PathNode> asParent() const;

    detail::Handle m_element;
    mutable detail::Handle m_hint;
    // The per-document memory of shared decodings; null outside a document.
    detail::DocumentMemo *m_memo = nullptr;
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
    detail::DocumentMemo *m_memo = nullptr;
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
    detail::DocumentMemo *m_memo = nullptr;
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

//! Bytes to parse and how many readable bytes lie behind them (which the parser may read).
struct PaddedBytes
{
    QByteArrayView bytes;
    qsizetype roomBehind = 0;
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
    friend Document parse(PaddedBytes json, KeyStyle style);
    struct State;
    explicit Document(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

//! Parses `json` (UTF-8). Throws DecodeError when it is not valid JSON. The parser reads a little
//! past the end; when `json` has that room (see reserveForParse) it is read in place, otherwise it is
//! copied once. The Document does not keep `json`.
Document parse(const QByteArray &json, KeyStyle style = KeyStyle::Plain);
//! Parses bytes that say how much readable room lies behind them (a mapped file's, see
//! files::mapFile), as parse() above: read in place when the room is at least roomForParse.
Document parse(PaddedBytes json, KeyStyle style = KeyStyle::Plain);

//! The room behind a document's last byte that lets parse() read it in place.
inline constexpr qsizetype roomForParse = 64;

//! Makes room behind `json` so that parse() reads it in place: worth it for large files (better
//! still, read them with the room behind, see files::readIfPresent).
void reserveForParse(QByteArray &json);

//! Arrays and objects that take at least `values` places in their document's parse (one for each
//! string, boolean or null, two for each number and each array or object) are decoded on several
//! threads at once when they hold records, lists or maps; smaller ones on the thread that decodes.
//! Returns the threshold it replaces. For tests and benchmarks that compare both ways.
std::size_t setParallelFrom(std::size_t values);

namespace detail {
//! How many arrays and objects have been decoded on several threads so far, for tests.
quint64 walksInRuns();
} // namespace detail

//! Parses `json` and decodes the whole document as a T.
template <Decodable T>
T decode(const QByteArray &json, KeyStyle style = KeyStyle::Plain)
{
    const Document document = parse(json, style);
    return document.root().as<T>();
}

//! Parses `json` and decodes the whole document as a T.
template <Decodable T>
T decode(PaddedBytes json, KeyStyle style = KeyStyle::Plain)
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

namespace detail {
//! "expected one of a, b, c" at `v`.
[[noreturn]] void failNotOneOf(const Value &v, std::span<const std::string_view> names);
} // namespace detail

//! A string that must be one of `names`. An enumeration is coded this way by giving it a table and
//! a function that returns it, found by argument-dependent lookup:
//!
//!     constexpr json::EnumName<IssueState> issueStates[] = {{IssueState::Open, "OPEN"},
//!                                                            {IssueState::Closed, "CLOSED"}};
//!     std::span<const json::EnumName<IssueState>> enumNames(IssueState) { return issueStates; }
template <typename E>
E decodeEnum(const Value &v, std::span<const EnumName<E>> names)
{
    const std::string_view text = v.toUtf8();
    for (const EnumName<E> &entry : names) {
        if (entry.name == text)
            return entry.value;
    }
    QVarLengthArray<std::string_view, 16> texts;
    for (const EnumName<E> &entry : names)
        texts.push_back(entry.name);
    detail::failNotOneOf(v, std::span<const std::string_view>(texts.constData(), std::size_t(texts.size())));
}

template <typename E, std::size_t N>
E decodeEnum(const Value &v, const EnumName<E> (&names)[N])
{
    return decodeEnum(v, std::span<const EnumName<E>>(names));
}

template <typename E>
std::string_view enumName(E value, std::span<const EnumName<E>> names)
{
    for (const EnumName<E> &entry : names) {
        if (entry.value == value)
            return entry.name;
    }
    Q_ASSERT_X(false, "json::enumName", "value missing from the table");
    return {};
}

template <typename E, std::size_t N>
std::string_view enumName(E value, const EnumName<E> (&names)[N])
{
    return enumName(value, std::span<const EnumName<E>>(names));
}

//! An enumeration with a table of its names: `enumNames(E)` (found by argument-dependent lookup)
//! returns it.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { enumNames(e) } -> std::convertible_to<std::span<const EnumName<E>>>;
};

// --- Codecs -------------------------------------------------------------------------------------

template <typename T>
concept HasFromJson = requires(const Value &v, T &out) { fromJson(v, out); };
template <typename T>
concept HasToJson = requires(Writer &w, const T &value) { toJson(w, value); };

//! A record: a type with a table of its fields (`static constexpr auto fields = std::tuple{...}`).
template <typename T>
concept Record = requires { typename std::tuple_size<std::remove_cvref_t<decltype(T::fields)>>::type; };

//! Reads `v`, an object, into `out` field by field as its table says.
template <Record T>
void decodeFields(const Value &v, T &out);
//! Writes `value` as an object, field by field as its table says.
template <Record T>
void encodeFields(Writer &w, const T &value);
//! Writes the fields of `value` as members of the object being written, without braces of its own:
//! for a record that keeps its fields beside others' in one object.
template <Record T>
void encodeMembers(Writer &w, const T &value);
//! A hash of every field of `value`, agreeing with a member-wise ==.
template <Record T>
size_t hashFields(const T &value, size_t seed) noexcept;

//! A record's own fromJson / toJson when it has them (an irregular part), else its table.
template <typename T>
struct Codec
{
    static void decode(const Value &v, T &out)
        requires HasFromJson<T> || Record<T>
    {
        if constexpr (HasFromJson<T>)
            fromJson(v, out);
        else
            decodeFields(v, out);
    }
    static void encode(Writer &w, const T &value)
        requires HasToJson<T> || Record<T>
    {
        if constexpr (HasToJson<T>)
            toJson(w, value);
        else
            encodeFields(w, value);
    }
};

template <NamedEnum E>
struct Codec<E>
{
    static void decode(const Value &v, E &out) { out = decodeEnum(v, std::span<const EnumName<E>>(enumNames(E{}))); }
    static void encode(Writer &w, E value) { w.writeUtf8(enumName(value, std::span<const EnumName<E>>(enumNames(E{})))); }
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
    static void decode(const Value &v, QDateTime &out) { v.readDateTime(out); }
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

//! A value coded as its type's Codec says: the coding of a field that names none.
struct AsIs
{
    template <typename T>
    void decode(const Value &v, T &out) const
    {
        Codec<T>::decode(v, out);
    }
    template <typename T>
    void encode(Writer &w, const T &value) const
    {
        Codec<T>::encode(w, value);
    }
};

namespace detail {

// The one door the table code has into Value's lookups.
struct FieldAccess
{
    static void forEachMember(const Value &v, Value::MemberVisitor visit, void *context)
    {
        v.forEachMember(visit, context);
    }
    static void forEachElement(const Value &v, Value::ElementVisitor visit, void *context)
    {
        v.forEachElement(visit, context);
    }
    static qsizetype runCount(const Value &v) { return v.runCount(); }
    static void forEachInRuns(const Value &v, qsizetype runs, Value::RunVisitor visit, void *context)
    {
        v.forEachInRuns(runs, visit, context);
    }
    static void forEachMemberInPieces(const Value &v, const quint8 *split, Value::PieceVisitor visit, void *context)
    {
        v.forEachMemberInPieces(split, visit, context);
    }
    [[noreturn]] static void failMissing(const Value &v, std::string_view name) { v.failMissing(name); }
    static const void *shared(const Value &v, const void *type) { return v.sharedValue(type); }
    static const void *keep(const Value &v, const void *type, std::shared_ptr<const void> value)
    {
        return v.keepShared(type, std::move(value));
    }
    static ExtraMembers others(const Value &v, const std::string_view *names, std::size_t count)
    {
        return v.membersOtherThan(names, count);
    }
};

// Containers walk their elements and members without giving each a path of its own, as the table
// decoder walks a record's members: the index or key is added only when something inside fails.
// A path given up front costs an allocation for every element that is itself a container. Only
// what keeps a failure or a value with its place (Lossy, Value) is given its path as it is read.
template <typename T>
struct KeepsOwnPath : std::is_same<T, Value>
{
};
template <typename T>
struct KeepsOwnPath<Lossy<T>> : std::true_type
{
};

// Lists, which a record decoded side by side may split (see splitsIntoElements).
template <typename T>
struct IsList : std::false_type
{
};
template <typename T>
struct IsList<QList<T>> : std::true_type
{
};
template <typename T>
struct IsList<std::vector<T>> : std::true_type
{
};

// What a container's walk hands each element or member.
template <typename Container, typename Coding>
struct ContainerWalk
{
    const Value &v;
    Container &out;
    const Coding &coding;
};

template <typename List, typename Coding = AsIs>
void decodeList(const Value &v, List &out, const Coding &coding = {})
{
    out.clear();
    if constexpr (KeepsOwnPath<typename List::value_type>::value) {
        const ElementRange range = v.elements();
        if (range.sizeHint() > 0)
            out.reserve(range.sizeHint());
        for (const Value &element : range)
            coding.decode(element, out.emplace_back());
        return;
    }
    if (!v.isArray())
        v.fail(QStringLiteral("expected an array"));
    const qsizetype size = v.size();
    if constexpr (!std::is_same_v<List, std::vector<bool>>) {
        if (const qsizetype runs = FieldAccess::runCount(v); runs > 1) {
            // Each element is decoded straight into its place, by whichever thread takes its run.
            out.resize(size);
            struct Runs
            {
                const Value &v;
                typename List::value_type *elements;
                const Coding &coding;
            };
            Runs runsWalk{v, out.data(), coding};
            FieldAccess::forEachInRuns(
                v, runs,
                [](void *context, qsizetype, qsizetype index, std::string_view, const Value &element) {
                    Runs &w = *static_cast<Runs *>(context);
                    try {
                        w.coding.decode(element, w.elements[index]);
                    } catch (const DecodeError &error) {
                        w.v.rethrowWithin(error, index);
                    }
                },
                &runsWalk);
            return;
        }
    }
    if (size > 0)
        out.reserve(size);
    using Walk = ContainerWalk<List, Coding>;
    Walk walk{v, out, coding};
    FieldAccess::forEachElement(
        v,
        [](void *context, qsizetype index, const Value &element) {
            Walk &w = *static_cast<Walk *>(context);
            try {
                w.coding.decode(element, w.out.emplace_back());
            } catch (const DecodeError &error) {
                w.v.rethrowWithin(error, index);
            }
        },
        &walk);
}

template <typename List, typename Coding = AsIs>
void encodeList(Writer &w, const List &list, const Coding &coding = {})
{
    w.beginArray();
    for (const auto &element : list)
        coding.encode(w, element);
    w.endArray();
}

// Keys recur across a document's maps (logins, dates), so they are shared (among the texts `v` is
// read with). A map written from a sorted one comes in order, so each key is put at the end, where it
// is looked for first; a key written twice keeps its last value.
template <typename Map, typename T>
void putLast(const Value &v, Map &out, std::string_view key, T &&value)
{
    if constexpr (requires { out.insert_or_assign(out.cend(), v.sharedText(key), std::move(value)); })
        out.insert_or_assign(out.cend(), v.sharedText(key), std::move(value));
    else
        out[v.sharedText(key)] = std::move(value);
}

// Member `key` of the map `v`, read with `coding`; a failure inside it names the key.
template <typename T, typename Coding>
T decodeMapValue(const Value &v, std::string_view key, const Value &member, const Coding &coding)
{
    T value{};
    try {
        coding.decode(member, value);
    } catch (const DecodeError &error) {
        v.rethrowWithin(error, key);
    }
    return value;
}

// The maps read from the runs of one object (see Value::forEachInRuns), joined in document order
// into `out`: nodes are handed over, not copied, and a key written twice keeps its last value, as
// when one thread reads the whole object.
template <typename Map>
void joinRuns(Map &out, std::vector<Map> &parts)
{
    out = std::move(parts.front());
    for (std::size_t i = 1; i < parts.size(); ++i) {
        Map &part = parts[i];
        while (!part.empty()) {
            typename Map::node_type node = part.extract(part.begin());
            // A node whose key is there already stays with `node`.
            const auto at = out.insert(out.end(), std::move(node));
            if (!node.empty())
                at->second = std::move(node.mapped());
        }
    }
}

// A QMap is read into a std::map, which takes its keys and values by moving them, and then handed
// over whole.
template <typename Map, typename Coding = AsIs>
void decodeMap(const Value &v, Map &out, const Coding &coding = {})
{
    using T = typename Map::mapped_type;
    if constexpr (std::is_same_v<Map, QMap<QString, T>>) {
        std::map<QString, T> map;
        decodeMap(v, map, coding);
        // An empty QMap holds nothing, where one made from a map holds an empty one.
        if (map.empty())
            out.clear();
        else
            out = QMap<QString, T>(std::move(map));
    } else {
        out.clear();
        if constexpr (KeepsOwnPath<T>::value) {
            for (const Member &member : v.members()) {
                T value{};
                coding.decode(member.value, value);
                putLast(v, out, member.key, std::move(value));
            }
            return;
        }
        if (!v.isObject())
            v.fail(QStringLiteral("expected an object"));
        if constexpr (std::is_same_v<Map, std::map<QString, T>>) {
            if (const qsizetype runs = FieldAccess::runCount(v); runs > 1) {
                // Each run into a map of its own, joined at the end.
                std::vector<Map> parts(static_cast<std::size_t>(runs));
                struct Runs
                {
                    const Value &v;
                    std::vector<Map> &parts;
                    const Coding &coding;
                };
                Runs runsWalk{v, parts, coding};
                FieldAccess::forEachInRuns(
                    v, runs,
                    [](void *context, qsizetype run, qsizetype, std::string_view key, const Value &member) {
                        Runs &w = *static_cast<Runs *>(context);
                        putLast(member, w.parts[std::size_t(run)], key, decodeMapValue<T>(w.v, key, member, w.coding));
                    },
                    &runsWalk);
                joinRuns(out, parts);
                return;
            }
        }
        using Walk = ContainerWalk<Map, Coding>;
        Walk walk{v, out, coding};
        FieldAccess::forEachMember(
            v,
            [](void *context, std::string_view key, const Value &member) {
                Walk &w = *static_cast<Walk *>(context);
                putLast(w.v, w.out, key, decodeMapValue<T>(w.v, key, member, w.coding));
            },
            &walk);
    }
}

// QHash is written with its keys sorted, so that the same map always gives the same text.
template <typename Map, typename Coding = AsIs>
void encodeMap(Writer &w, const Map &map, const Coding &coding = {})
{
    w.beginObject();
    if constexpr (std::is_same_v<Map, QHash<QString, typename Map::mapped_type>>) {
        QList<QString> names = map.keys();
        std::sort(names.begin(), names.end());
        for (const QString &name : names) {
            w.key(name);
            coding.encode(w, *map.constFind(name));
        }
    } else {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if constexpr (requires { it.key(); }) {
                w.key(it.key());
                coding.encode(w, it.value());
            } else {
                w.key(it->first);
                coding.encode(w, it->second);
            }
        }
    }
    w.endObject();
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

//! An array; written sorted, so that the same set always gives the same text.
template <typename T>
struct Codec<QSet<T>>
{
    static void decode(const Value &v, QSet<T> &out)
    {
        out.clear();
        const ElementRange range = v.elements();
        out.reserve(range.sizeHint());
        for (const Value &element : range) {
            T value{};
            Codec<T>::decode(element, value);
            out.insert(std::move(value));
        }
    }
    static void encode(Writer &w, const QSet<T> &value)
    {
        QList<T> sorted(value.cbegin(), value.cend());
        std::sort(sorted.begin(), sorted.end());
        detail::encodeList(w, sorted);
    }
};

//! Maps keyed by QString are objects.
template <typename Map>
    requires std::is_same_v<Map, std::map<QString, typename Map::mapped_type>>
    || std::is_same_v<Map, QMap<QString, typename Map::mapped_type>>
    || std::is_same_v<Map, QHash<QString, typename Map::mapped_type>>
struct Codec<Map>
{
    static void decode(const Value &v, Map &out) { detail::decodeMap(v, out); }
    static void encode(Writer &w, const Map &value) { detail::encodeMap(w, value); }
};

// --- Records declared once ----------------------------------------------------------------------

//! How a field of a record's table is read and written.
enum class Rule : quint8 {
    //! Must be there ("missing" otherwise); null only for a type that takes it.
    Required,
    //! A std::optional: absent or null is none; none is left out.
    Optional,
    //! A std::optional: absent or null is none; none is written as null.
    OrNull,
    //! A json::Presence: absent, null and a value are three answers; absent is left out.
    Presence,
    //! Absent or null leaves the member as it was initialised; always written.
    Defaulted,
    //! A list whose elements that do not decode are dropped; absent or null is an empty list.
    Lossy,
    //! A std::optional that is written like Optional but never read: a value derived elsewhere.
    WriteOnly,
    //! json::ExtraMembers: every member the table does not name, in document order, written last.
    Extra,
};

//! One entry of a record's table: the JSON name, the member, the rule and the coding of its value.
template <Rule R, typename RecordType, typename Member, typename Coding>
struct Field
{
    static constexpr Rule rule = R;
    using MemberType = Member;
    using CodingType = Coding;
    std::string_view name;
    Member RecordType::*member;
    [[no_unique_address]] Coding coding;
};

namespace detail {
template <typename T>
struct OptionalValue;
template <typename T>
struct OptionalValue<std::optional<T>>
{
    using type = T;
};
template <typename T>
struct PresenceValue;
template <typename T>
struct PresenceValue<Presence<T>>
{
    using type = T;
};
template <typename T>
struct IsQList : std::false_type
{
};
template <typename T>
struct IsQList<QList<T>> : std::true_type
{
};
} // namespace detail

//! Makes the table entries of one rule: `json::optional("name", &Record::name)`, with a coding as an
//! optional third argument (for a std::optional or json::Presence, the inner value's coding).
template <Rule R>
struct FieldMaker
{
    template <typename RecordType, typename Member, typename Coding = AsIs>
    constexpr Field<R, RecordType, Member, Coding> operator()(std::string_view name, Member RecordType::*member,
                                                              Coding coding = {}) const
    {
        if constexpr (R == Rule::Optional || R == Rule::OrNull || R == Rule::WriteOnly)
            static_assert(requires { typename detail::OptionalValue<Member>::type; }, "this rule is for a std::optional");
        if constexpr (R == Rule::Presence)
            static_assert(requires { typename detail::PresenceValue<Member>::type; }, "this rule is for a json::Presence");
        if constexpr (R == Rule::Lossy)
            static_assert(detail::IsQList<Member>::value && std::is_same_v<Coding, AsIs>, "this rule is for a QList");
        return {name, member, coding};
    }
};

//! A member that must be there.
inline constexpr FieldMaker<Rule::Required> field{};
//! A std::optional member: absent or null reads as none, none is left out.
inline constexpr FieldMaker<Rule::Optional> optional{};
//! A std::optional member written as null when it is none.
inline constexpr FieldMaker<Rule::OrNull> orNull{};
//! A json::Presence member: left out when absent, null when null.
inline constexpr FieldMaker<Rule::Presence> presence{};
//! A member that keeps its initial value when absent or null.
inline constexpr FieldMaker<Rule::Defaulted> defaulted{};
//! A QList member whose elements that do not decode are dropped.
inline constexpr FieldMaker<Rule::Lossy> lossy{};
//! A std::optional member that is written when set but never read back.
inline constexpr FieldMaker<Rule::WriteOnly> writeOnly{};

//! Where the members the table does not name are kept, to be written back after the others.
template <typename RecordType>
constexpr Field<Rule::Extra, RecordType, ExtraMembers, AsIs> extra(ExtraMembers RecordType::*member)
{
    return {{}, member, {}};
}

//! Whether a record is decoded once per document and shared by every place that holds an equal
//! object (see Record::sharing).
enum class Sharing : quint8 { None, PerDocument };

//! How a record's members are decoded: all by the thread that reads the record, or side by side on
//! several threads when the record is large (see setParallelFrom) and not inside a walk that is
//! split already. For a record whose members are long lists of their own (a cache's top level),
//! each of which one thread reads best whole (see Record::decoding).
enum class Decoding : quint8 { OneThread, MembersSideBySide };

// --- Codings ------------------------------------------------------------------------------------

//! A QUuid as text: written upper-case without braces; read in either case, as the bare
//! 36-character form only (the nil UUID included). `lenient` also reads braces, but not the nil
//! UUID, as QUuid::fromString does.
struct UuidText
{
    bool lenient = false;

    void decode(const Value &v, QUuid &out) const;
    void encode(Writer &w, const QUuid &id) const;
};
inline constexpr UuidText uuidText{};
inline constexpr UuidText lenientUuidText{true};

//! A QDateTime as a number of seconds since 2001-01-01 00:00:00 UTC, the form in which the object
//! store keeps dates.
struct ReferenceDate
{
    void decode(const Value &v, QDateTime &out) const;
    void encode(Writer &w, const QDateTime &instant) const;
};
inline constexpr ReferenceDate referenceDate{};

//! A text that must be one of a fixed list, exactly (letter case included): an enumeration kept as
//! its stored text.
struct OneOf
{
    const std::string_view *names = nullptr;
    std::size_t count = 0;

    void decode(const Value &v, QString &out) const;
    void encode(Writer &w, const QString &text) const;
};
template <std::size_t N>
constexpr OneOf oneOf(const std::string_view (&names)[N])
{
    return {names, N};
}

//! JSON text kept as it is, which must be an object.
struct ObjectText
{
    void decode(const Value &v, RawJson &out) const;
    void encode(Writer &w, const RawJson &value) const;
};
inline constexpr ObjectText objectText{};

//! A text that recurs throughout a document (a repository, a state, a label): every equal text read
//! from one document shares one QString, instead of one allocation each.
struct SharedText
{
    void decode(const Value &v, QString &out) const { out = v.sharedString(); }
    void encode(Writer &w, const QString &text) const { w.writeString(text); }
};
inline constexpr SharedText sharedText{};

//! An address that recurs throughout a document (a person's picture): every equal text read from
//! one document is parsed once and shares one QUrl.
struct SharedUrl
{
    void decode(const Value &v, QUrl &out) const { out = v.sharedUrl(); }
    void encode(Writer &w, const QUrl &url) const { Codec<QUrl>::encode(w, url); }
};
inline constexpr SharedUrl sharedUrl{};

//! A record that recurs throughout a document but is not shared wherever it is read (a label, kept
//! whole elsewhere): every equal object read from one document with this coding is decoded once, as
//! Sharing::PerDocument does. Written as the record's own codec writes it.
struct SharedRecord
{
    template <typename T>
    void decode(const Value &v, T &out) const
    {
        decodeShared(v, out, [](const Value &value, T &decoded) { Codec<T>::decode(value, decoded); });
    }
    template <typename T>
    void encode(Writer &w, const T &value) const
    {
        Codec<T>::encode(w, value);
    }
};
inline constexpr SharedRecord sharedRecord{};

//! Applies `coding` to every element of a list or every value of a map keyed by QString.
template <typename Coding>
struct Each
{
    Coding coding;

    template <typename Container>
    void decode(const Value &v, Container &out) const
    {
        if constexpr (requires { typename Container::mapped_type; })
            detail::decodeMap(v, out, coding);
        else
            detail::decodeList(v, out, coding);
    }
    template <typename Container>
    void encode(Writer &w, const Container &container) const
    {
        if constexpr (requires { typename Container::mapped_type; })
            detail::encodeMap(w, container, coding);
        else
            detail::encodeList(w, container, coding);
    }
};
template <typename Coding>
constexpr Each<Coding> each(Coding coding)
{
    return {coding};
}

// --- Decoding, encoding and hashing by the table ------------------------------------------------

namespace detail {

template <typename T>
inline constexpr char typeTag = 0;

void writeExtraMembers(Writer &w, const ExtraMembers &extra);

template <typename T>
concept SharedPerDocument = requires {
    { T::sharing } -> std::convertible_to<Sharing>;
} && T::sharing == Sharing::PerDocument;

template <typename T>
concept MembersSideBySide = requires {
    { T::decoding } -> std::convertible_to<Decoding>;
} && T::decoding == Decoding::MembersSideBySide;

//! Whether a key of a document in `style` names the field `name` (see KeyStyle).
bool keyMatches(KeyStyle style, std::string_view key, std::string_view name);

template <typename Coding, typename T>
void decodeMember(const Value &object, std::string_view key, const Value &child, const Coding &coding, T &out)
{
    try {
        coding.decode(child, out);
    } catch (const DecodeError &error) {
        object.rethrowWithin(error, key);
    }
}

// A member the table names was found: reads it as the field's rule says.
template <typename F, typename RecordType>
void decodePresent(const Value &v, std::string_view key, const Value &child, RecordType &out, const F &f)
{
    if constexpr (F::rule != Rule::WriteOnly && F::rule != Rule::Extra) {
        auto &member = out.*(f.member);
        if constexpr (F::rule == Rule::Required) {
            decodeMember(v, key, child, f.coding, member);
        } else if constexpr (F::rule == Rule::Optional || F::rule == Rule::OrNull) {
            // Emplaced from a value rather than from nothing: clang takes a record nested in the
            // one that holds it as not default-constructible while the outer is being defined.
            using Held = typename std::remove_cvref_t<decltype(member)>::value_type;
            if (child.isNull())
                member.reset();
            else
                decodeMember(v, key, child, f.coding, member.emplace(Held{}));
        } else if constexpr (F::rule == Rule::Presence) {
            if (child.isNull()) {
                member = nullptr;
            } else {
                typename PresenceValue<std::remove_cvref_t<decltype(member)>>::type value{};
                decodeMember(v, key, child, f.coding, value);
                member = std::move(value);
            }
        } else if constexpr (F::rule == Rule::Defaulted) {
            if (!child.isNull())
                decodeMember(v, key, child, f.coding, member);
        } else if constexpr (F::rule == Rule::Lossy) {
            using T = typename std::remove_cvref_t<decltype(member)>::value_type;
            if (child.isNull())
                member.clear();
            else
                try {
                    member = decodeLossy<T>(child);
                } catch (const DecodeError &error) {
                    v.rethrowWithin(error, key);
                }
        }
    }
}

// No member for the field: what its rule makes of that.
template <typename F, typename RecordType>
void decodeAbsent(const Value &v, RecordType &out, const F &f)
{
    if constexpr (F::rule == Rule::Required)
        FieldAccess::failMissing(v, f.name);
    else if constexpr (F::rule == Rule::Optional || F::rule == Rule::OrNull)
        (out.*(f.member)).reset();
    else if constexpr (F::rule == Rule::Presence)
        out.*(f.member) = {};
    else if constexpr (F::rule == Rule::Lossy)
        (out.*(f.member)).clear();
}

template <typename RecordType>
using PresentDecoder = void (*)(const Value &, std::string_view, const Value &, RecordType &);
template <typename RecordType>
using AbsentDecoder = void (*)(const Value &, RecordType &);

template <typename RecordType, std::size_t... I>
constexpr auto presentDecoders(std::index_sequence<I...>)
{
    return std::array<PresentDecoder<RecordType>, sizeof...(I)>{
        [](const Value &v, std::string_view key, const Value &child, RecordType &out) {
            decodePresent(v, key, child, out, std::get<I>(RecordType::fields));
        }...};
}

template <typename RecordType, std::size_t... I>
constexpr auto absentDecoders(std::index_sequence<I...>)
{
    return std::array<AbsentDecoder<RecordType>, sizeof...(I)>{
        [](const Value &v, RecordType &out) { decodeAbsent(v, out, std::get<I>(RecordType::fields)); }...};
}

// Moves a decoded field from one record into another (see Decoding::MembersSideBySide).
template <typename F, typename RecordType>
void moveField(RecordType &from, RecordType &to, const F &f)
{
    if constexpr (F::rule != Rule::WriteOnly && F::rule != Rule::Extra)
        to.*(f.member) = std::move(from.*(f.member));
}

template <typename RecordType>
using FieldMove = void (*)(RecordType &, RecordType &);

template <typename RecordType, std::size_t... I>
constexpr auto fieldMoves(std::index_sequence<I...>)
{
    return std::array<FieldMove<RecordType>, sizeof...(I)>{
        [](RecordType &from, RecordType &to) { moveField(from, to, std::get<I>(RecordType::fields)); }...};
}

// Whether a field is a list of values read as their own codec reads them, whose elements a record
// decoded side by side may hand to several threads (see Value::forEachMemberInPieces).
template <typename F>
constexpr bool splitsIntoElements()
{
    using M = typename F::MemberType;
    if constexpr (F::rule != Rule::Required && F::rule != Rule::Defaulted)
        return false;
    else if constexpr (!std::is_same_v<typename F::CodingType, AsIs> || !IsList<M>::value)
        return false;
    else
        return !std::is_same_v<M, std::vector<bool>> && !KeepsOwnPath<typename M::value_type>::value;
}

// Makes a split field's list as long as the array `child`, of default elements, for its elements to
// be decoded in place.
template <typename RecordType>
using ListSizer = void (*)(const Value &child, RecordType &out);
// Decodes element `index`, `element`, of the split field under `key` of `v` in place.
template <typename RecordType>
using ElementDecoder = void (*)(const Value &v, std::string_view key, qsizetype index, const Value &element,
                                RecordType &out);

template <typename RecordType, std::size_t... I>
constexpr auto listSizers(std::index_sequence<I...>)
{
    return std::array<ListSizer<RecordType>, sizeof...(I)>{[]() -> ListSizer<RecordType> {
        using F = std::tuple_element_t<I, std::remove_cvref_t<decltype(RecordType::fields)>>;
        if constexpr (splitsIntoElements<F>()) {
            return [](const Value &child, RecordType &out) {
                auto &list = out.*(std::get<I>(RecordType::fields).member);
                list.clear();
                list.resize(child.size());
            };
        } else {
            return nullptr;
        }
    }()...};
}

template <typename RecordType, std::size_t... I>
constexpr auto elementDecoders(std::index_sequence<I...>)
{
    return std::array<ElementDecoder<RecordType>, sizeof...(I)>{[]() -> ElementDecoder<RecordType> {
        using F = std::tuple_element_t<I, std::remove_cvref_t<decltype(RecordType::fields)>>;
        if constexpr (splitsIntoElements<F>()) {
            return [](const Value &v, std::string_view key, qsizetype index, const Value &element, RecordType &out) {
                auto &list = out.*(std::get<I>(RecordType::fields).member);
                try {
                    Codec<typename F::MemberType::value_type>::decode(element, list.data()[index]);
                } catch (const DecodeError &error) {
                    v.rethrowWithin(error, key, index);
                }
            };
        } else {
            return nullptr;
        }
    }()...};
}

// Whether a key is a field's name: a test per member of every record, so two or four overlapping
// word loads instead of a call.
[[gnu::always_inline]] inline bool sameName(std::string_view key, std::string_view name)
{
    const std::size_t n = key.size();
    if (n != name.size())
        return false;
    const char *a = key.data();
    const char *b = name.data();
    const auto same = [&](std::size_t at, auto word) {
        decltype(word) x;
        decltype(word) y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (n >= 16)
        return same(0, quint64()) && same(8, quint64()) && same(n - 16, quint64()) && same(n - 8, quint64())
            && (n <= 32 || std::memcmp(a, b, n) == 0);
    if (n >= 8)
        return same(0, quint64()) && same(n - 8, quint64());
    if (n >= 4)
        return same(0, quint32()) && same(n - 4, quint32());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

template <typename F, typename RecordType>
void encodeField(Writer &w, const RecordType &value, const F &f)
{
    const auto &member = value.*(f.member);
    if constexpr (F::rule == Rule::Required || F::rule == Rule::Defaulted) {
        w.key(f.name);
        f.coding.encode(w, member);
    } else if constexpr (F::rule == Rule::Optional || F::rule == Rule::WriteOnly) {
        if (member) {
            w.key(f.name);
            f.coding.encode(w, *member);
        }
    } else if constexpr (F::rule == Rule::OrNull) {
        w.key(f.name);
        if (member)
            f.coding.encode(w, *member);
        else
            w.writeNull();
    } else if constexpr (F::rule == Rule::Presence) {
        if (member.isAbsent())
            return;
        w.key(f.name);
        if (member.hasValue())
            f.coding.encode(w, member.value());
        else
            w.writeNull();
    } else if constexpr (F::rule == Rule::Lossy) {
        w.field(f.name, member);
    } else if constexpr (F::rule == Rule::Extra) {
        writeExtraMembers(w, member);
    }
}

template <typename F, typename RecordType, std::size_t N>
void decodeExtra(const Value &v, RecordType &out, const F &f, const std::array<std::string_view, N> &names)
{
    if constexpr (F::rule == Rule::Extra)
        out.*(f.member) = FieldAccess::others(v, names.data(), N);
}

// The names of a table's fields, for telling the members it does not name.
template <typename RecordType>
constexpr auto fieldNames()
{
    return std::apply(
        [](const auto &...f) {
            return std::array<std::string_view, sizeof...(f)>{f.name...};
        },
        RecordType::fields);
}

template <typename RecordType>
constexpr bool hasExtraField()
{
    return std::apply([](const auto &...f) { return ((std::remove_cvref_t<decltype(f)>::rule == Rule::Extra) || ...); },
                      RecordType::fields);
}

inline size_t combineHash(size_t seed, size_t hash) noexcept
{
    return seed ^ (hash + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

template <typename T>
struct IsMap : std::false_type
{
};
template <typename K, typename T>
struct IsMap<QMap<K, T>> : std::true_type
{
};
template <typename K, typename T>
struct IsMap<std::map<K, T>> : std::true_type
{
};

// One member's part of a record's hash. Absent and empty values hash apart, as they compare apart.
template <typename T>
size_t hashValue(const T &value, size_t seed) noexcept
{
    if constexpr (Record<T>) {
        return hashFields(value, seed);
    } else if constexpr (requires { typename OptionalValue<T>::type; }) {
        seed = combineHash(seed, value.has_value());
        return value ? hashValue(*value, seed) : seed;
    } else if constexpr (requires { typename PresenceValue<T>::type; }) {
        seed = combineHash(seed, size_t(value.isAbsent()) + 2 * size_t(value.isNull()));
        return value.hasValue() ? hashValue(value.value(), seed) : seed;
    } else if constexpr (std::is_same_v<T, RawJson>) {
        return qHash(value.text, seed);
    } else if constexpr (std::is_same_v<T, ExtraMembers>) {
        return qHash(value.object, seed);
    } else if constexpr (IsList<T>::value) {
        seed = combineHash(seed, size_t(value.size()));
        for (const auto &element : value)
            seed = hashValue(element, seed);
        return seed;
    } else if constexpr (IsMap<T>::value) {
        // Both kinds of map keep their keys sorted, so walking them gives the same order.
        seed = combineHash(seed, size_t(value.size()));
        for (auto it = value.begin(); it != value.end(); ++it) {
            if constexpr (std::is_same_v<T, std::map<typename T::key_type, typename T::mapped_type>>) {
                seed = hashValue(it->first, seed);
                seed = hashValue(it->second, seed);
            } else {
                seed = hashValue(it.key(), seed);
                seed = hashValue(it.value(), seed);
            }
        }
        return seed;
    } else if constexpr (std::is_enum_v<T> && !requires { qHash(value, seed); }) {
        return qHash(std::underlying_type_t<T>(value), seed);
    } else {
        return qHash(value, seed);
    }
}

} // namespace detail

template <Record T>
void decodeFields(const Value &v, T &out)
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
    if constexpr (detail::SharedPerDocument<T>) {
        if (const void *seen = detail::FieldAccess::shared(v, &detail::typeTag<T>)) {
            out = *static_cast<const T *>(seen);
            return;
        }
    }

    // One walk over the members, in document order: each is matched to its field, first trying the
    // field after the last one found, as members mostly come in the table's order. A field absent
    // from the document costs nothing until the end.
    static constexpr auto names = detail::fieldNames<T>();
    static constexpr std::size_t count = names.size();
    static constexpr auto present = detail::presentDecoders<T>(std::make_index_sequence<count>());
    static constexpr auto absent = detail::absentDecoders<T>(std::make_index_sequence<count>());
    struct Walk
    {
        const Value &v;
        T &out;
        std::array<bool, count> found{};
        std::size_t next = 0;
        bool plain = true;

        // Inlined: it is called for every member of every record, often more than once.
        [[gnu::always_inline]] bool matches(std::string_view key, std::string_view name) const
        {
            return !name.empty() && (plain ? detail::sameName(key, name) : detail::keyMatches(v.keyStyle(), key, name));
        }

        // The field `key` names, now found; `count` for a key that is not a field, and for a key
        // written twice (the first counts).
        std::size_t take(std::string_view key)
        {
            std::size_t index = count;
            if (next < count && matches(key, names[next])) {
                index = next;
            } else {
                for (std::size_t i = 0; i < count; ++i) {
                    if (matches(key, names[i])) {
                        index = i;
                        break;
                    }
                }
            }
            if (index == count || found[index])
                return count;
            found[index] = true;
            next = index + 1;
            return index;
        }
    };
    Walk walk{v, out};
    walk.plain = v.keyStyle() == KeyStyle::Plain;
    const auto visit = [](void *context, std::string_view key, const Value &child) {
        Walk &w = *static_cast<Walk *>(context);
        if (const std::size_t index = w.take(key); index < count)
            present[index](w.v, key, child, w.out);
    };
    qsizetype runs = 0;
    if constexpr (detail::MembersSideBySide<T>)
        runs = detail::FieldAccess::runCount(v);
    if (runs > 1) {
        // The members are matched to fields here, in document order as above, then decoded on
        // several threads at once. A list the table reads as its elements' own codec does is made as
        // long as its array by the first thread to reach it (making a thousand records costs as much
        // as reading a tenth of them), and its elements are decoded in place, in runs of their own. Any
        // other member decodes into a record of its own, made by the thread that reads it, and is
        // moved into `out` afterwards: members side by side in `out` share cache lines, which the
        // threads would otherwise take from each other at every element they add to a list.
        struct Matching
        {
            Walk &walk;
            std::vector<quint8> fieldOf;
            std::vector<quint8> split;
            std::vector<std::unique_ptr<T>> parts;
        };
        static_assert(count < 255, "a field index must fit a byte");
        static constexpr auto moves = detail::fieldMoves<T>(std::make_index_sequence<count>());
        static constexpr auto sizers = detail::listSizers<T>(std::make_index_sequence<count>());
        static constexpr auto elements = detail::elementDecoders<T>(std::make_index_sequence<count>());
        Matching matching{walk, {}, {}, {}};
        const qsizetype size = v.size();
        matching.fieldOf.reserve(std::size_t(size));
        matching.split.reserve(std::size_t(size));
        matching.parts.resize(std::size_t(size));
        detail::FieldAccess::forEachMember(
            v,
            [](void *context, std::string_view key, const Value &child) {
                Matching &m = *static_cast<Matching *>(context);
                const std::size_t field = m.walk.take(key);
                const bool split = field < count && sizers[field] && child.isArray();
                m.fieldOf.push_back(quint8(field));
                m.split.push_back(split);
            },
            &matching);
        detail::FieldAccess::forEachMemberInPieces(
            v, matching.split.data(),
            [](void *context, qsizetype member, std::string_view key, qsizetype element, const Value &child) {
                Matching &m = *static_cast<Matching *>(context);
                const std::size_t field = m.fieldOf[std::size_t(member)];
                if (field >= count)
                    return;
                if (element >= 0) {
                    elements[field](m.walk.v, key, element, child, m.walk.out);
                } else if (m.split[std::size_t(member)]) {
                    sizers[field](child, m.walk.out);
                } else {
                    std::unique_ptr<T> &part = m.parts[std::size_t(member)];
                    part = std::make_unique<T>();
                    present[field](m.walk.v, key, child, *part);
                }
            },
            &matching);
        for (std::size_t i = 0; i < matching.fieldOf.size(); ++i) {
            if (const std::size_t field = matching.fieldOf[i]; field < count && !matching.split[i])
                moves[field](*matching.parts[i], out);
        }
    } else {
        detail::FieldAccess::forEachMember(v, visit, &walk);
    }
    const std::array<bool, count> &found = walk.found;
    for (std::size_t i = 0; i < count; ++i) {
        if (!found[i])
            absent[i](v, out);
    }

    if constexpr (detail::hasExtraField<T>())
        std::apply([&](const auto &...f) { (detail::decodeExtra(v, out, f, names), ...); }, T::fields);
    if constexpr (detail::SharedPerDocument<T>) {
        auto decoded = std::make_shared<const T>(out);
        const T *made = decoded.get();
        if (const void *kept = detail::FieldAccess::keep(v, &detail::typeTag<T>, std::move(decoded)); kept && kept != made)
            out = *static_cast<const T *>(kept);
    }
}

//! Decodes the object `v` into `out` with `decode(v, out)` once per document for every equal object
//! (the same members, texts and numbers in the same order): what Sharing::PerDocument does for a
//! record, for a type that reads itself with its own fromJson. `decode` must make the same value of
//! equal objects; anything but a small object is always decoded.
template <typename T, typename Decode>
void decodeShared(const Value &v, T &out, Decode decode)
{
    if (const void *seen = detail::FieldAccess::shared(v, &detail::typeTag<T>)) {
        out = *static_cast<const T *>(seen);
        return;
    }
    decode(v, out);
    auto decoded = std::make_shared<const T>(out);
    const T *made = decoded.get();
    if (const void *kept = detail::FieldAccess::keep(v, &detail::typeTag<T>, std::move(decoded)); kept && kept != made)
        out = *static_cast<const T *>(kept);
}

template <Record T>
void encodeFields(Writer &w, const T &value)
{
    w.beginObject();
    encodeMembers(w, value);
    w.endObject();
}

template <Record T>
void encodeMembers(Writer &w, const T &value)
{
    std::apply([&](const auto &...f) { (detail::encodeField(w, value, f), ...); }, T::fields);
}

template <Record T>
size_t hashFields(const T &value, size_t seed) noexcept
{
    std::apply([&](const auto &...f) { ((seed = detail::hashValue(value.*(f.member), seed)), ...); }, T::fields);
    return seed;
}

} // namespace json

//! Every record hashes by its table. Only the one-argument form: Qt adds the seeded one for any type
//! that has it, and a second seeded form would make every seeded call ambiguous. Records live in
//! the global namespace; one declared inside another namespace is hashed after `using ::qHash;`
//! there, since argument-dependent lookup only looks where the record is.
template <json::Record T>
size_t qHash(const T &value) noexcept
{
    return json::hashFields(value, 0);
}
