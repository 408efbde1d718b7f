#include "foundation/Json.h"

#include "foundation/Dates.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>

namespace dom = simdjson::dom;

namespace json {

namespace detail {
struct PathNode
{
    std::shared_ptr<const PathNode> parent;
    const char *key = nullptr;
    qsizetype segment = -1;
};
} // namespace detail

namespace {

static_assert(sizeof(dom::element) <= sizeof(detail::Handle) && std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::object::iterator) <= sizeof(detail::Handle)
              && std::is_trivially_copyable_v<dom::object::iterator>);
static_assert(sizeof(dom::array::iterator) <= sizeof(detail::Handle)
              && std::is_trivially_copyable_v<dom::array::iterator>);

template <typename T>
detail::Handle toHandle(const T &value)
{
    detail::Handle handle;
    std::memcpy(handle.bytes, &value, sizeof value);
    return handle;
}

template <typename T>
T fromHandle(const detail::Handle &handle)
{
    T value;
    std::memcpy(static_cast<void *>(&value), handle.bytes, sizeof value);
    return value;
}

// A handle of all zero bytes never points into a document: a default Value.
bool isEmptyHandle(const detail::Handle &handle)
{
    static constexpr detail::Handle empty;
    return std::memcmp(handle.bytes, empty.bytes, sizeof handle.bytes) == 0;
}

Kind kindOf(const dom::element &element)
{
    switch (element.type()) {
    case dom::element_type::ARRAY:
        return Kind::Array;
    case dom::element_type::OBJECT:
        return Kind::Object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
        return Kind::Integer;
    case dom::element_type::DOUBLE:
        return Kind::Double;
    case dom::element_type::STRING:
        return Kind::String;
    case dom::element_type::BOOL:
        return Kind::Bool;
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Kind::Null;
}

void appendSegment(QString &path, const char *key, qsizetype segment)
{
    if (key) {
        if (!path.isEmpty())
            path += u'.';
        path += QString::fromUtf8(key, segment);
    } else if (segment >= 0) {
        path += u'[';
        path += QString::number(segment);
        path += u']';
    }
}

QString joinPath(QString prefix, const QString &rest)
{
    if (rest.isEmpty())
        return prefix;
    if (!prefix.isEmpty() && !rest.startsWith(u'['))
        prefix += u'.';
    prefix += rest;
    return prefix;
}

// Whether `key`, a snake_case key of a REST reply, names the lowerCamelCase field `name`.
bool snakeMatches(std::string_view key, std::string_view name)
{
    std::size_t lead = 0;
    while (lead < key.size() && key[lead] == '_')
        ++lead;
    if (lead == key.size())
        return key == name;
    std::size_t trail = 0;
    while (key[key.size() - 1 - trail] == '_')
        ++trail;
    if (name.size() < lead + trail)
        return false;
    if (name.substr(0, lead) != key.substr(0, lead) || name.substr(name.size() - trail) != key.substr(key.size() - trail))
        return false;

    const std::size_t nameEnd = name.size() - trail;
    std::size_t j = lead;
    bool upper = false;
    for (std::size_t i = lead; i < key.size() - trail; ++i) {
        char c = key[i];
        if (c == '_') {
            upper = true;
            continue;
        }
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        upper = false;
        if (j >= nameEnd || name[j] != c)
            return false;
        ++j;
    }
    return j == nameEnd;
}

dom::element elementOf(const detail::Handle &handle)
{
    return fromHandle<dom::element>(handle);
}

} // namespace

struct ValueAccess
{
    static Value make(const dom::element &element, KeyStyle style)
    {
        Value value;
        value.m_element = toHandle(element);
        value.m_kind = kindOf(element);
        value.m_style = style;
        return value;
    }
    static dom::element element(const Value &value) { return elementOf(value.m_element); }
};

// --- DecodeError --------------------------------------------------------------------------------

DecodeError::DecodeError(QString path, QString reason)
    : AppError(path.isEmpty() ? reason : path + QStringLiteral(": ") + reason)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

// --- Document -----------------------------------------------------------------------------------

namespace {

// A parser keeps buffers of about fourteen bytes per byte of its largest document. Getting them
// afresh for every reply (and faulting their pages in) costs several times the parse itself, so each
// thread keeps one parser for its next document, unless it grew past the size of an ordinary reply:
// memory pinned for the sake of a rare large cache is better given back.
constexpr std::size_t keptParserCapacity = 2 * 1024 * 1024;

// Plain pointers so that a Document that outlives its thread's locals finds them still readable.
thread_local dom::parser *t_spareParser = nullptr;
thread_local bool t_threadEnding = false;

struct SpareParserOwner
{
    bool armed = false;
    ~SpareParserOwner()
    {
        delete t_spareParser;
        t_spareParser = nullptr;
        t_threadEnding = true;
    }
};
thread_local SpareParserOwner t_spareParserOwner;

std::unique_ptr<dom::parser> takeParser()
{
    if (t_spareParser)
        return std::unique_ptr<dom::parser>(std::exchange(t_spareParser, nullptr));
    return std::make_unique<dom::parser>();
}

void giveBackParser(std::unique_ptr<dom::parser> parser)
{
    if (!parser || t_threadEnding || t_spareParser || parser->capacity() > keptParserCapacity)
        return;
    t_spareParserOwner.armed = true; // the first touch has the spare freed with the thread
    t_spareParser = parser.release();
}

} // namespace

struct Document::State
{
    ~State() { giveBackParser(std::move(parser)); }

    std::unique_ptr<dom::parser> parser = takeParser();
    dom::element root;
    KeyStyle style = KeyStyle::Plain;
};

Document::Document(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

Value Document::root() const
{
    return ValueAccess::make(m_state->root, m_state->style);
}

void reserveForParse(QByteArray &json)
{
    // simdjson reads in blocks and may look up to SIMDJSON_PADDING bytes past the end.
    json.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING));
}

Document parse(const QByteArray &json, KeyStyle style)
{
    auto state = std::make_unique<Document::State>();
    state->style = style;
    // The room behind the last byte is asked of the array's block: capacity() also counts room in
    // front of the data. Qt 6.4 has no const data_ptr(); the call only reads.
    const bool padded = const_cast<QByteArray &>(json).data_ptr().freeSpaceAtEnd()
        >= qsizetype(simdjson::SIMDJSON_PADDING);
    const simdjson::error_code error
        = state->parser->parse(json.constData(), std::size_t(json.size()), !padded).get(state->root);
    if (error != simdjson::SUCCESS) {
        throw DecodeError(QString(),
                          QStringLiteral("not valid JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(error))));
    }
    return Document(std::move(state));
}

// --- Value --------------------------------------------------------------------------------------

Value Value::withKeyStyle(KeyStyle style) const
{
    Value copy = *this;
    copy.m_style = style;
    return copy;
}

bool Value::lookup(std::string_view name, Value &child, std::string_view &key) const
{
    if (m_kind != Kind::Object)
        fail(QStringLiteral("expected an object"));
    const dom::object object = elementOf(m_element).get_object().value_unsafe();
    const dom::object::iterator begin = object.begin();
    const dom::object::iterator end = object.end();
    // Fields are mostly asked for in the order they are written, so the search starts after the
    // last hit and wraps around.
    const dom::object::iterator start = m_hasHint ? fromHandle<dom::object::iterator>(m_hint) : begin;

    const auto matches = [&](const dom::object::iterator &it) {
        return m_style == KeyStyle::Plain ? it.key_equals(name) : snakeMatches(it.key(), name);
    };
    const auto hit = [&](dom::object::iterator it) {
        key = it.key();
        child = ValueAccess::make(it.value(), m_style);
        ++it;
        m_hint = toHandle(it);
        m_hasHint = true;
        return true;
    };
    for (dom::object::iterator it = start; it != end; ++it) {
        if (matches(it))
            return hit(it);
    }
    for (dom::object::iterator it = begin; it != start; ++it) {
        if (matches(it))
            return hit(it);
    }
    return false;
}

bool Value::contains(std::string_view name) const
{
    Value child;
    std::string_view key;
    return lookup(name, child, key);
}

std::optional<Value> Value::find(std::string_view name) const
{
    Value child;
    std::string_view key;
    if (!lookup(name, child, key))
        return std::nullopt;
    child.m_parent = asParent();
    child.m_key = key.data();
    child.m_segment = qsizetype(key.size());
    return child;
}

Value Value::operator[](std::string_view name) const
{
    std::optional<Value> child = find(name);
    if (!child)
        failMissing(name);
    return *std::move(child);
}

Value Value::operator[](qsizetype index) const
{
    if (m_kind != Kind::Array)
        fail(QStringLiteral("expected an array"));
    dom::element element;
    if (index < 0
        || elementOf(m_element).get_array().value_unsafe().at(std::size_t(index)).get(element) != simdjson::SUCCESS) {
        QString path = pathText();
        appendSegment(path, nullptr, index);
        throw DecodeError(path, QStringLiteral("missing"));
    }
    Value child = ValueAccess::make(element, m_style);
    child.m_parent = asParent();
    child.m_segment = index;
    return child;
}

qsizetype Value::size() const
{
    // simdjson keeps counts up to 0xFFFFFF; above that it has to count.
    constexpr std::size_t saturated = 0xFFFFFF;
    if (m_kind == Kind::Array) {
        const dom::array array = elementOf(m_element).get_array().value_unsafe();
        std::size_t count = array.size();
        if (count >= saturated) {
            count = 0;
            for (auto it = array.begin(); it != array.end(); ++it)
                ++count;
        }
        return qsizetype(count);
    }
    if (m_kind == Kind::Object) {
        const dom::object object = elementOf(m_element).get_object().value_unsafe();
        std::size_t count = object.size();
        if (count >= saturated) {
            count = 0;
            for (auto it = object.begin(); it != object.end(); ++it)
                ++count;
        }
        return qsizetype(count);
    }
    fail(QStringLiteral("expected an array or an object"));
}

ElementRange Value::elements() const
{
    if (m_kind != Kind::Array)
        fail(QStringLiteral("expected an array"));
    const dom::array array = elementOf(m_element).get_array().value_unsafe();
    ElementRange range;
    range.m_begin.m_it = toHandle(array.begin());
    range.m_begin.m_parent = asParent();
    range.m_begin.m_style = m_style;
    range.m_end.m_it = toHandle(array.end());
    range.m_sizeHint = qsizetype(array.size());
    return range;
}

MemberRange Value::members() const
{
    if (m_kind != Kind::Object)
        fail(QStringLiteral("expected an object"));
    const dom::object object = elementOf(m_element).get_object().value_unsafe();
    MemberRange range;
    range.m_begin.m_it = toHandle(object.begin());
    range.m_begin.m_parent = asParent();
    range.m_begin.m_style = m_style;
    range.m_end.m_it = toHandle(object.end());
    range.m_sizeHint = qsizetype(object.size());
    return range;
}

QByteArray Value::rawJson() const
{
    if (isEmptyHandle(m_element))
        return QByteArrayLiteral("null");
    const std::string text = simdjson::minify(elementOf(m_element));
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool Value::toBool() const
{
    if (m_kind != Kind::Bool)
        fail(QStringLiteral("expected a boolean"));
    return elementOf(m_element).get_bool().value_unsafe();
}

qint64 Value::toInt64() const
{
    if (m_kind != Kind::Integer)
        fail(QStringLiteral("expected an integer"));
    const dom::element element = elementOf(m_element);
    if (element.type() == dom::element_type::UINT64)
        fail(QStringLiteral("integer out of range"));
    return element.get_int64().value_unsafe();
}

quint64 Value::toUInt64() const
{
    if (m_kind != Kind::Integer)
        fail(QStringLiteral("expected an integer"));
    const dom::element element = elementOf(m_element);
    if (element.type() == dom::element_type::UINT64)
        return element.get_uint64().value_unsafe();
    const qint64 value = element.get_int64().value_unsafe();
    if (value < 0)
        fail(QStringLiteral("integer out of range"));
    return quint64(value);
}

double Value::toDouble() const
{
    const dom::element element = elementOf(m_element);
    switch (m_kind) {
    case Kind::Double:
        return element.get_double().value_unsafe();
    case Kind::Integer:
        if (element.type() == dom::element_type::UINT64)
            return double(element.get_uint64().value_unsafe());
        return double(element.get_int64().value_unsafe());
    default:
        fail(QStringLiteral("expected a number"));
    }
}

std::string_view Value::toUtf8() const
{
    if (m_kind != Kind::String)
        fail(QStringLiteral("expected a string"));
    return elementOf(m_element).get_string().value_unsafe();
}

QString Value::toString() const
{
    const std::string_view text = toUtf8();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QDateTime Value::toDateTime() const
{
    if (m_kind != Kind::String)
        fail(QStringLiteral("expected a date"));
    const std::string_view text = elementOf(m_element).get_string().value_unsafe();
    // Dates are short ASCII: widen them on the stack rather than build a QString for each.
    std::array<char16_t, 32> wide;
    if (text.size() <= wide.size()) {
        for (std::size_t i = 0; i < text.size(); ++i)
            wide[i] = char16_t(static_cast<unsigned char>(text[i]));
        if (std::optional<QDateTime> instant = dates::parseIso8601(QStringView(wide.data(), qsizetype(text.size()))))
            return *std::move(instant);
    }
    fail(QStringLiteral("expected a date"));
}

QUrl Value::toUrl() const
{
    if (m_kind != Kind::String)
        fail(QStringLiteral("expected a URL"));
    const QString text = toString();
    if (text.isEmpty())
        return {};
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        fail(QStringLiteral("expected a URL"));
    return url;
}

QString Value::pathText() const
{
    QVarLengthArray<std::pair<const char *, qsizetype>, 16> segments;
    segments.push_back({m_key, m_segment});
    for (const detail::PathNode *node = m_parent.get(); node; node = node->parent.get())
        segments.push_back({node->key, node->segment});
    QString path;
    for (auto it = segments.crbegin(); it != segments.crend(); ++it)
        appendSegment(path, it->first, it->second);
    return path;
}

std::shared_ptr<const detail::PathNode> Value::asParent() const
{
    if (!m_key && m_segment < 0)
        return m_parent;
    return std::make_shared<const detail::PathNode>(detail::PathNode{m_parent, m_key, m_segment});
}

void Value::fail(const QString &reason) const
{
    throw DecodeError(pathText(), reason);
}

void Value::failMissing(std::string_view name) const
{
    QString path = pathText();
    appendSegment(path, name.data(), qsizetype(name.size()));
    throw DecodeError(path, QStringLiteral("missing"));
}

void Value::rethrowWithin(const DecodeError &error, std::string_view key) const
{
    QString path = pathText();
    appendSegment(path, key.data(), qsizetype(key.size()));
    throw DecodeError(joinPath(std::move(path), error.path()), error.reason());
}

void Value::rethrowWithin(const DecodeError &error, qsizetype index) const
{
    QString path = pathText();
    appendSegment(path, nullptr, index);
    throw DecodeError(joinPath(std::move(path), error.path()), error.reason());
}

// --- Iterators ----------------------------------------------------------------------------------

Value ElementIterator::operator*() const
{
    Value value = ValueAccess::make(*fromHandle<dom::array::iterator>(m_it), m_style);
    value.m_parent = m_parent;
    value.m_segment = m_index;
    return value;
}

ElementIterator &ElementIterator::operator++()
{
    auto it = fromHandle<dom::array::iterator>(m_it);
    ++it;
    m_it = toHandle(it);
    ++m_index;
    return *this;
}

Member MemberIterator::operator*() const
{
    const auto it = fromHandle<dom::object::iterator>(m_it);
    Member member{it.key(), ValueAccess::make(it.value(), m_style)};
    member.value.m_parent = m_parent;
    member.value.m_key = member.key.data();
    member.value.m_segment = qsizetype(member.key.size());
    return member;
}

MemberIterator &MemberIterator::operator++()
{
    auto it = fromHandle<dom::object::iterator>(m_it);
    ++it;
    m_it = toHandle(it);
    return *this;
}

// --- Writer -------------------------------------------------------------------------------------

namespace {

// Bytes an ASCII character grows by when escaped: 1 for the two-character forms, 5 for \u00XX.
constexpr std::array<quint8, 128> escapeGrowth = [] {
    std::array<quint8, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[std::size_t(c)] = 5;
    for (char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'})
        table[std::size_t(c)] = 1;
    return table;
}();

char *writeEscaped(char *out, char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    *out++ = '\\';
    switch (c) {
    case '"':
        *out++ = '"';
        break;
    case '\\':
        *out++ = '\\';
        break;
    case '\b':
        *out++ = 'b';
        break;
    case '\f':
        *out++ = 'f';
        break;
    case '\n':
        *out++ = 'n';
        break;
    case '\r':
        *out++ = 'r';
        break;
    case '\t':
        *out++ = 't';
        break;
    default:
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = hex[(c >> 4) & 0xF];
        *out++ = hex[c & 0xF];
        break;
    }
    return out;
}

// Makes room for `extra` bytes at the end of `out` and returns where they start; the caller trims
// what it did not use.
char *grow(QByteArray &out, qsizetype extra)
{
    const qsizetype old = out.size();
    out.resize(old + extra);
    return out.data() + old;
}

void appendQuotedUtf8(QByteArray &out, std::string_view text)
{
    std::size_t growth = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            growth += escapeGrowth[byte];
    }
    char *p = grow(out, qsizetype(text.size() + growth + 2));
    *p++ = '"';
    if (growth == 0) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    } else {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80 && escapeGrowth[byte] != 0)
                p = writeEscaped(p, c);
            else
                *p++ = c;
        }
    }
    *p = '"';
}

void appendQuotedUtf16(QByteArray &out, QStringView text)
{
    // Worst case per UTF-16 unit: six bytes (\u00XX); a surrogate pair gives four bytes for two units.
    char *p = grow(out, text.size() * 6 + 2);
    *p++ = '"';
    const char16_t *it = text.utf16();
    const char16_t *const end = it + text.size();
    while (it != end) {
        const char32_t c = *it++;
        if (c < 0x80) {
            if (escapeGrowth[c] != 0)
                p = writeEscaped(p, char(c));
            else
                *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            char32_t code = c;
            if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && it != end && *it >= 0xDC00 && *it <= 0xDFFF)
                    code = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*it++) - 0xDC00);
                else
                    code = 0xFFFD; // a lone surrogate is not text
            }
            if (code < 0x10000) {
                *p++ = char(0xE0 | (code >> 12));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } else {
                *p++ = char(0xF0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3F));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            }
        }
    }
    *p++ = '"';
    out.resize(p - out.constData());
}

} // namespace

void Writer::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    Q_ASSERT_X(m_open.isEmpty() || m_open.back() == '[', "json::Writer", "a member needs a key first");
    Q_ASSERT_X(!m_open.isEmpty() || m_out.isEmpty(), "json::Writer", "only one value at the top");
    if (m_needComma)
        m_out.append(',');
}

void Writer::open(char bracket)
{
    beforeValue();
    m_out.append(bracket);
    m_open.push_back(bracket);
    m_needComma = false;
}

void Writer::close(char bracket)
{
    Q_ASSERT_X(!m_open.isEmpty() && m_open.back() == (bracket == '}' ? '{' : '['), "json::Writer",
               "closing a bracket that is not open");
    Q_ASSERT_X(!m_afterKey, "json::Writer", "a key without a value");
    m_open.pop_back();
    m_out.append(bracket);
    m_needComma = true;
}

void Writer::beginObject()
{
    open('{');
}

void Writer::endObject()
{
    close('}');
}

void Writer::beginArray()
{
    open('[');
}

void Writer::endArray()
{
    close(']');
}

void Writer::key(std::string_view utf8)
{
    Q_ASSERT_X(!m_open.isEmpty() && m_open.back() == '{' && !m_afterKey, "json::Writer",
               "a key outside an object, or two keys in a row");
    if (m_needComma)
        m_out.append(',');
    appendQuotedUtf8(m_out, utf8);
    m_out.append(':');
    m_afterKey = true;
}

void Writer::key(QStringView name)
{
    Q_ASSERT_X(!m_open.isEmpty() && m_open.back() == '{' && !m_afterKey, "json::Writer",
               "a key outside an object, or two keys in a row");
    if (m_needComma)
        m_out.append(',');
    appendQuotedUtf16(m_out, name);
    m_out.append(':');
    m_afterKey = true;
}

void Writer::writeNull()
{
    beforeValue();
    m_out.append("null", 4);
    m_needComma = true;
}

void Writer::writeBool(bool value)
{
    beforeValue();
    if (value)
        m_out.append("true", 4);
    else
        m_out.append("false", 5);
    m_needComma = true;
}

void Writer::writeInt(qint64 value)
{
    beforeValue();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, result.ptr - buffer);
    m_needComma = true;
}

void Writer::writeUInt(quint64 value)
{
    beforeValue();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, result.ptr - buffer);
    m_needComma = true;
}

void Writer::writeDouble(double value)
{
    if (!std::isfinite(value)) {
        writeNull();
        return;
    }
    beforeValue();
    if (value == 0 && std::signbit(value)) {
        // "-0" would read back as the integer 0; keep it a double.
        m_out.append("-0.0", 4);
    } else {
        // Without a precision, to_chars gives the shortest text that reads back to the same double.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_out.append(buffer, result.ptr - buffer);
    }
    m_needComma = true;
}

void Writer::writeString(QStringView text)
{
    beforeValue();
    appendQuotedUtf16(m_out, text);
    m_needComma = true;
}

void Writer::writeUtf8(std::string_view text)
{
    beforeValue();
    appendQuotedUtf8(m_out, text);
    m_needComma = true;
}

void Writer::writeDateTime(const QDateTime &instant)
{
    const QString text = dates::toIso8601(instant);
    if (text.isEmpty())
        writeNull();
    else
        writeString(text);
}

void Writer::writeRaw(std::string_view json)
{
    beforeValue();
    m_out.append(json.data(), qsizetype(json.size()));
    m_needComma = true;
}

QByteArray Writer::take()
{
    Q_ASSERT_X(m_open.isEmpty() && !m_afterKey, "json::Writer", "taking text with brackets still open");
    m_open.clear();
    m_needComma = false;
    m_afterKey = false;
    return std::exchange(m_out, QByteArray());
}

} // namespace json
