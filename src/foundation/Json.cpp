#include "foundation/Json.h"

#include "foundation/Dates.h"
#include "foundation/Memory.h"

#include <simdjson.h>

#include <QThread>
#include <QThreadPool>

#include <array>
#include <bit>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif


namespace dom = simdjson::dom;

// simdjson reads in blocks and may look that far past the end.
static_assert(json::roomForParse >= qsizetype(simdjson::SIMDJSON_PADDING));

namespace json {

namespace detail {
struct PathNode
{
    std::shared_ptr<const PathNode> parent;
    const char *key = nullptr;
    qsizetype segment = -1;
};

// What one document remembers of its own decoding, so that what recurs in it is decoded once: the
// records that are shared per document, and recurring texts. Both are open-addressed tables keyed by
// texts the memory keeps copies of (see keepText).
class DocumentMemo
{
public:
    // What tells one small object from another: its keys and strings, which lie side by side in
    // the document's string buffer, each after its length; the kinds of its places on the parse's
    // tape in order (which holds its shape: nested objects and arrays, nulls, booleans); and its
    // numbers as the parse stored them.
    struct FlatKey
    {
        std::string_view texts;
        // Four bits for each place, in tape order.
        std::array<quint64, 2> shape{};
        std::array<quint64, 2> numbers{};
        quint32 places = 0;
        bool operator==(const FlatKey &) const = default;
    };
    struct SharedRecord
    {
        std::size_t hash = 0;
        const void *type = nullptr; // null: an empty slot
        FlatKey key;
        std::shared_ptr<const void> value;
    };
    // A value made once per distinct text: a QString, or a parsed QUrl.
    template <typename T>
    struct SharedByText
    {
        std::size_t hash = 0;
        std::string_view text;
        T value;
        bool used = false;
    };
    using SharedText = SharedByText<QString>;
    using SharedUrl = SharedByText<QUrl>;

    // Finds the slot for an entry with `hash` that `same` accepts, or the empty slot to put it in.
    template <typename Slot, typename Same>
    static Slot &slotFor(std::vector<Slot> &slots, std::size_t hash, Same same)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = slots[i];
            if (!isUsed(slot) || (slot.hash == hash && same(slot)))
                return slot;
        }
    }

    // Keeps tables at most half full, so that probes stay short.
    template <typename Slot>
    static void makeRoom(std::vector<Slot> &slots, std::size_t &count)
    {
        if (slots.empty()) {
            slots.resize(64);
        } else if (2 * (count + 1) > slots.size()) {
            std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(slots.size() * 2));
            for (Slot &slot : old) {
                if (isUsed(slot))
                    slotFor(slots, slot.hash, [](const Slot &) { return false; }) = std::move(slot);
            }
        }
    }

    static bool isUsed(const SharedRecord &slot) { return slot.type != nullptr; }
    template <typename T>
    static bool isUsed(const SharedByText<T> &slot)
    {
        return slot.used;
    }

    std::vector<SharedRecord> records;
    std::size_t recordCount = 0;
    std::vector<SharedText> texts;
    std::size_t textCount = 0;
    // Copies of the texts the tables are keyed by, packed side by side: comparing a text with one
    // seen before reads these few hot lines instead of its first place in a large document.
    std::vector<std::unique_ptr<char[]>> textBlocks;
    std::size_t blockLeft = 0;
    char *blockAt = nullptr;

    std::string_view keepText(std::string_view text)
    {
        constexpr std::size_t blockSize = 16 * 1024;
        if (text.empty())
            return {};
        if (text.size() > blockLeft) {
            const std::size_t size = std::max(blockSize, text.size());
            textBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            blockAt = textBlocks.back().get();
            blockLeft = size;
        }
        char *at = blockAt;
        std::memcpy(at, text.data(), text.size());
        blockAt += text.size();
        blockLeft -= text.size();
        return {at, text.size()};
    }
    std::vector<SharedUrl> urls;
    std::size_t urlCount = 0;
    // Parsing an address costs far more than reading a record, so the threads of a walk do share
    // them: through the document's own table, locked, each thread keeping a copy of its own.
    std::mutex urlLock;

    // The memories of the threads that decode a large array or object of this document together
    // (see Value::forEachInRuns). A thread borrows one for each run it takes, so a memory is only
    // ever used by one thread at a time, and gives it back for the next run. A helper memory keeps
    // its own texts and records, asking no other memory: an equal text read by two threads is two
    // allocations, but no lock is taken and no reference count is touched from several processors
    // at once (on a large board, those cost more than the walk saved). Kept by the document's own
    // memory, as long as the document.
    DocumentMemo *owner = nullptr;

    DocumentMemo &root() { return owner ? *owner : *this; }

    DocumentMemo *borrowHelper()
    {
        const std::lock_guard lock(helperLock);
        if (!idleHelpers.empty()) {
            DocumentMemo *helper = idleHelpers.back();
            idleHelpers.pop_back();
            return helper;
        }
        helpers.push_back(std::make_unique<DocumentMemo>());
        helpers.back()->owner = this;
        return helpers.back().get();
    }

    void giveBackHelper(DocumentMemo *helper)
    {
        const std::lock_guard lock(helperLock);
        idleHelpers.push_back(helper);
    }

    // The helpers' memories, taken out of this one (which must be done with them).
    std::vector<std::unique_ptr<DocumentMemo>> takeHelpers()
    {
        const std::lock_guard lock(helperLock);
        idleHelpers.clear();
        return std::exchange(helpers, {});
    }

private:
    std::mutex helperLock;
    std::vector<std::unique_ptr<DocumentMemo>> helpers;
    std::vector<DocumentMemo *> idleHelpers;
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

// The kind of each element type; simdjson's types are the characters its tape marks them with.
constexpr std::array<Kind, 256> kinds = [] {
    std::array<Kind, 256> table{};
    table.fill(Kind::Null);
    table[static_cast<unsigned char>(dom::element_type::ARRAY)] = Kind::Array;
    table[static_cast<unsigned char>(dom::element_type::OBJECT)] = Kind::Object;
    table[static_cast<unsigned char>(dom::element_type::INT64)] = Kind::Integer;
    table[static_cast<unsigned char>(dom::element_type::UINT64)] = Kind::Integer;
    table[static_cast<unsigned char>(dom::element_type::DOUBLE)] = Kind::Double;
    table[static_cast<unsigned char>(dom::element_type::STRING)] = Kind::String;
    table[static_cast<unsigned char>(dom::element_type::BOOL)] = Kind::Bool;
    return table;
}();

Kind kindOf(const dom::element &element)
{
    return kinds[static_cast<unsigned char>(element.type())];
}

// The number of elements of a dom::array or members of a dom::object: simdjson keeps counts up to
// 0xFFFFFF; above that it has to count.
template <typename Container>
qsizetype elementCount(const Container &container)
{
    std::size_t count = container.size();
    if (count >= 0xFFFFFF) {
        count = 0;
        for (auto it = container.begin(); it != container.end(); ++it)
            ++count;
    }
    return qsizetype(count);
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

    const std::string_view inner = key.substr(lead, key.size() - lead - trail);
    // A key with no underscore inside is a name already, letter case and all.
    if (inner.find('_') == std::string_view::npos)
        return key == name;
    const std::size_t nameEnd = name.size() - trail;
    std::size_t j = lead;
    bool wordStart = false;
    for (char c : inner) {
        if (c == '_') {
            wordStart = true;
            continue;
        }
        // The first word in lower case; each later one with a capital and the rest in lower case.
        if (wordStart && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!wordStart && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        wordStart = false;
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


// UTF-8 text as a QString. Most texts of a document are ASCII, which is widened as it is, without
// the general conversion's work.
QString utf8Text(std::string_view text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    if (n == 0)
        return QString::fromUtf8(text.data(), 0);
    // Eight bytes at a time: is any of them outside ASCII?
    constexpr quint64 highBits = 0x8080808080808080ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        if (word & highBits)
            return QString::fromUtf8(text.data(), qsizetype(n));
    }
    for (; i < n; ++i) {
        if (bytes[i] & 0x80)
            return QString::fromUtf8(text.data(), qsizetype(n));
    }
    QString out(qsizetype(n), Qt::Uninitialized);
    char16_t *wide = reinterpret_cast<char16_t *>(out.data());
    i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(wide + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(wide + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < n; ++i)
        wide[i] = bytes[i];
    return out;
}

// A quick hash of a text: every word of a short one (the flat records' runs of keys and values
// differ in one or two digits of a date or a number, which sampling would miss and leave to long
// chains of comparisons), and four eight-byte words spread over a longer one, whose texts that
// differ only elsewhere collide and are told apart by comparing them.
std::size_t quickHash(std::string_view text)
{
    const std::size_t n = text.size();
    quint64 h = n * 0x9E3779B97F4A7C15ull;
    if (n >= 8 && n <= 96) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 word;
            std::memcpy(&word, text.data() + i, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        }
        if (i < n) {
            quint64 word; // the last eight bytes, overlapping the word before
            std::memcpy(&word, text.data() + n - 8, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        }
    } else if (n >= 8) {
        const std::size_t step = (n - 8) / 3;
        for (std::size_t i = 0; i < 4; ++i) {
            quint64 word;
            std::memcpy(&word, text.data() + i * step, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        }
    } else if (n > 0) {
        // Never for an empty text: its data may be null, which memcpy may not be given.
        quint64 word = 0;
        std::memcpy(&word, text.data(), n);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    }
    return std::size_t(h ^ (h >> 29));
}

// Whether two texts are the same; short ones (most keys and names) without a call.
bool sameText(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    if (n > 32)
        return std::memcmp(a.data(), b.data(), n) == 0;
    if (n > 16) {
        quint64 x[4];
        quint64 y[4];
        std::memcpy(&x[0], a.data(), 16);
        std::memcpy(&x[2], a.data() + n - 16, 16);
        std::memcpy(&y[0], b.data(), 16);
        std::memcpy(&y[2], b.data() + n - 16, 16);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
    }
    if (n >= 8) {
        quint64 x[2];
        quint64 y[2];
        std::memcpy(&x[0], a.data(), 8);
        std::memcpy(&x[1], a.data() + n - 8, 8);
        std::memcpy(&y[0], b.data(), 8);
        std::memcpy(&y[1], b.data() + n - 8, 8);
        return x[0] == y[0] && x[1] == y[1];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The key of a small object (at most 32 places and two numbers, strings packed as the parse
// packs them); false for any other, which is simply not shared. The texts are taken as one run of
// the parse's string buffer only when each string follows the last where the buffer's documented
// layout (length, bytes, terminator) puts it, so the run holds each text's length as well.
// The four-bit code of each kind of place a shared object may hold; 0 for any other.
constexpr std::array<quint8, 256> placeCodes = [] {
    std::array<quint8, 256> codes{};
    const char kinds[] = {'"', 'l', 'u', 'd', 'n', 't', 'f', '{', '}', '[', ']'};
    for (std::size_t i = 0; i < sizeof kinds; ++i)
        codes[static_cast<unsigned char>(kinds[i])] = quint8(i + 1);
    return codes;
}();

// Walks a small object in document order, place by place, into its key; stops at the first place
// past what a shared object may hold.
class FlatWalk final
{
public:
    explicit FlatWalk(detail::DocumentMemo::FlatKey &key)
        : m_key(key)
    {
    }

    bool object(const dom::object &object)
    {
        if (!place('{'))
            return false;
        for (const dom::key_value_pair member : object) {
            if (!text(member.key) || !element(member.value))
                return false;
        }
        return place('}');
    }

    void finish()
    {
        m_key.texts = m_start ? std::string_view(m_start, std::size_t(m_end - m_start)) : std::string_view();
        m_key.shape = m_shape;
        m_key.places = m_places;
    }

private:
    // At most as many words of the parse as places, a number taking two words and one place.
    static constexpr std::size_t mostWords = 32;

    bool place(char kind, std::size_t words = 1)
    {
        m_words += words;
        if (m_words > mostWords)
            return false;
        m_shape[m_places / 16] |= quint64(placeCodes[static_cast<unsigned char>(kind)]) << (4 * (m_places % 16));
        ++m_places;
        return true;
    }

    bool text(std::string_view text)
    {
        const char *at = text.data() - sizeof(quint32);
        if (!m_start)
            m_start = at;
        else if (at != m_end + 1)
            return false;
        m_end = text.data() + text.size();
        return place('"');
    }

    bool number(char kind, quint64 bits)
    {
        if (m_numbers == m_key.numbers.size())
            return false;
        m_key.numbers[m_numbers++] = bits;
        return place(kind, 2);
    }

    bool element(const dom::element &value)
    {
        switch (value.type()) {
        case dom::element_type::OBJECT: {
            const dom::object inner = value.get_object().value_unsafe();
            return object(inner);
        }
        case dom::element_type::ARRAY: {
            if (!place('['))
                return false;
            const dom::array array = value.get_array().value_unsafe();
            for (const dom::element item : array) {
                if (!element(item))
                    return false;
            }
            return place(']');
        }
        case dom::element_type::STRING:
            return text(value.get_string().value_unsafe());
        case dom::element_type::INT64:
            return number('l', std::bit_cast<quint64>(value.get_int64().value_unsafe()));
        case dom::element_type::UINT64:
            return number('u', value.get_uint64().value_unsafe());
        case dom::element_type::DOUBLE:
            return number('d', std::bit_cast<quint64>(value.get_double().value_unsafe()));
        case dom::element_type::BOOL:
            return place(value.get_bool().value_unsafe() ? 't' : 'f');
        case dom::element_type::NULL_VALUE:
            return place('n');
        }
        return false;
    }

    detail::DocumentMemo::FlatKey &m_key;
    const char *m_start = nullptr;
    const char *m_end = nullptr;
    std::size_t m_numbers = 0;
    std::size_t m_words = 0;
    quint32 m_places = 0;
    std::array<quint64, 2> m_shape{};
};

bool flatKey(const dom::element &object, detail::DocumentMemo::FlatKey &key)
{
    FlatWalk walk(key);
    const dom::object members = object.get_object().value_unsafe();
    if (!walk.object(members))
        return false;
    walk.finish();
    return true;
}

std::size_t flatHash(const detail::DocumentMemo::FlatKey &key)
{
    std::size_t hash = detail::combineHash(quickHash(key.texts), std::size_t(key.shape[0] * 0x9E3779B97F4A7C15ull));
    hash = detail::combineHash(hash, std::size_t(key.shape[1] + key.places));
    for (const quint64 number : key.numbers)
        hash = detail::combineHash(hash, std::size_t(number * 0x9E3779B97F4A7C15ull));
    return hash;
}

bool sameFlat(const detail::DocumentMemo::FlatKey &a, const detail::DocumentMemo::FlatKey &b)
{
    return a.places == b.places && a.shape == b.shape && a.numbers == b.numbers && sameText(a.texts, b.texts);
}

} // namespace

struct ValueAccess
{
    static Value make(const dom::element &element, KeyStyle style, detail::DocumentMemo *memo)
    {
        Value value;
        value.m_element = toHandle(element);
        value.m_kind = kindOf(element);
        value.m_style = style;
        value.m_memo = memo;
        return value;
    }
    static dom::element element(const Value &value) { return elementOf(value.m_element); }

    // A child with no path of its own, as the table decoder hands its members on: made once for a
    // walk, then set to each element or member in turn.
    static Value walker(KeyStyle style, detail::DocumentMemo *memo)
    {
        Value child;
        child.m_style = style;
        child.m_memo = memo;
        return child;
    }
    static void setChild(Value &child, const dom::element &element)
    {
        child.m_element = toHandle(element);
        child.m_kind = kindOf(element);
        child.m_hasHint = false;
    }
};

namespace {

// The value kept in `slots` for `text`, made by `make` the first time the text is seen.
template <typename T, typename Make>
T shareByText(detail::DocumentMemo &memo, std::vector<detail::DocumentMemo::SharedByText<T>> &slots,
              std::size_t &count, std::string_view text, Make make)
{
    using Slot = detail::DocumentMemo::SharedByText<T>;
    const std::size_t hash = quickHash(text);
    const auto same = [&](const Slot &seen) { return sameText(seen.text, text); };
    if (!slots.empty()) {
        Slot &slot = detail::DocumentMemo::slotFor(slots, hash, same);
        if (slot.used)
            return slot.value;
        // While the table has room, the empty slot the search ended on is where the text goes:
        // no second search for a text seen the first time.
        if (2 * (count + 1) <= slots.size()) {
            T value = make();
            slot = {hash, memo.keepText(text), std::move(value), true};
            ++count;
            return slot.value;
        }
    }
    T value = make();
    detail::DocumentMemo::makeRoom(slots, count);
    Slot &slot = detail::DocumentMemo::slotFor(slots, hash, same);
    slot = {hash, memo.keepText(text), std::move(value), true};
    ++count;
    return slot.value;
}

QString shareText(detail::DocumentMemo &memo, std::string_view text)
{
    return shareByText(memo, memo.texts, memo.textCount, text, [&] { return utf8Text(text); });
}

using SharedRecordSlot = detail::DocumentMemo::SharedRecord;

// The record `memo` keeps under `type` for an object whose key is `key`, or null.
const std::shared_ptr<const void> *findRecord(detail::DocumentMemo &memo, std::size_t hash,
                                              const detail::DocumentMemo::FlatKey &key, const void *type)
{
    if (memo.records.empty())
        return nullptr;
    const SharedRecordSlot &slot = detail::DocumentMemo::slotFor(
        memo.records, hash, [&](const SharedRecordSlot &seen) { return seen.type == type && sameFlat(seen.key, key); });
    return slot.type ? &slot.value : nullptr;
}

// Keeps `value` in `memo` unless it keeps one already; the one kept either way.
std::shared_ptr<const void> putRecord(detail::DocumentMemo &memo, std::size_t hash, detail::DocumentMemo::FlatKey key,
                                      const void *type, std::shared_ptr<const void> value)
{
    detail::DocumentMemo::makeRoom(memo.records, memo.recordCount);
    SharedRecordSlot &slot = detail::DocumentMemo::slotFor(
        memo.records, hash, [&](const SharedRecordSlot &seen) { return seen.type == type && sameFlat(seen.key, key); });
    if (slot.type)
        return slot.value;
    key.texts = memo.keepText(key.texts);
    slot = {hash, type, key, std::move(value)};
    ++memo.recordCount;
    return slot.value;
}

} // namespace

bool detail::keyMatches(KeyStyle style, std::string_view key, std::string_view name)
{
    return style == KeyStyle::Plain ? key == name : snakeMatches(key, name);
}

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
// afresh for every document (and faulting their pages in) costs several times the parse itself, so
// each thread keeps one parser for its next document, whatever its size: the stores' workers read
// one cache after another, and a fresh parser made a 30 MB cache's parse four times as long as the
// parse itself. What a large cache's parser pins (about four times the file) goes with its thread,
// and a pool thread ends once it has been idle for a while. (Handing its pages back to the kernel
// lazily with MADV_FREE made the next parse up to ten times slower again.)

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
    if (!parser || t_threadEnding || t_spareParser)
        return;
    t_spareParserOwner.armed = true; // the first touch has the spare freed with the thread
    t_spareParser = parser.release();
}

// Makes `parser` ready for a document of `size` bytes. A parser that grows gets its buffers fresh,
// and faulting them in page by page as the parse fills them cost more than the parse itself (about
// 1,300 faults for a 2 MB cache, ~14,000 for a 30 MB one). So the blocks large enough to be the C
// library's own mappings are given huge pages: the tape, eight bytes per byte of the document, is
// from a 1 MB document on; the sizes advised are the least simdjson allocates for that capacity.
// (Bringing the pages a document fills in ahead, in one call per block, saved the parse a little
// but held the process's memory map meanwhile: the main thread's own allocations waited on it.)
void prepareParser(dom::parser &parser, std::size_t size)
{
    if (size < memory::hugePagesFrom / sizeof(uint64_t) || parser.capacity() >= size)
        return;
    if (parser.allocate(size) != simdjson::SUCCESS || parser.doc.allocate(size) != simdjson::SUCCESS)
        return; // the parse asks again and reports the failure
    const auto advise = [](const void *block, std::size_t bytes) {
        if (bytes >= memory::hugePagesFrom)
            memory::adviseHugePages(block, bytes);
    };
    advise(parser.implementation->structural_indexes.get(), size * sizeof(uint32_t));
    advise(parser.doc.tape.get(), size * sizeof(uint64_t));
    advise(parser.doc.string_buf.get(), 5 * size / 3);
}

void forgetHelpersLater(std::vector<std::unique_ptr<detail::DocumentMemo>> helpers);

} // namespace

struct Document::State
{
    ~State()
    {
        giveBackParser(std::move(parser));
        forgetHelpersLater(memo.takeHelpers());
    }

    std::unique_ptr<dom::parser> parser = takeParser();
    dom::element root;
    KeyStyle style = KeyStyle::Plain;
    detail::DocumentMemo memo;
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
    return ValueAccess::make(m_state->root, m_state->style, &m_state->memo);
}

void reserveForParse(QByteArray &json)
{
    json.reserve(json.size() + roomForParse);
}

Document parse(const QByteArray &json, KeyStyle style)
{
    // The room behind the last byte is asked of the array's block: capacity() also counts room in
    // front of the data. Qt 6.4 has no const data_ptr(); the call only reads.
    return parse(PaddedBytes{json, const_cast<QByteArray &>(json).data_ptr().freeSpaceAtEnd()}, style);
}

Document parse(PaddedBytes json, KeyStyle style)
{
    auto state = std::make_unique<Document::State>();
    state->style = style;
    const bool padded = json.roomBehind >= qsizetype(simdjson::SIMDJSON_PADDING);
    prepareParser(*state->parser, std::size_t(json.bytes.size()));
    // A view of an empty array may have no bytes at all; the parser copies from what it is given.
    const char *bytes = json.bytes.data() ? json.bytes.data() : "";
    const simdjson::error_code error
        = state->parser->parse(bytes, std::size_t(json.bytes.size()), !padded).get(state->root);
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
        child = ValueAccess::make(it.value(), m_style, m_memo);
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
    Value child = ValueAccess::make(element, m_style, m_memo);
    child.m_parent = asParent();
    child.m_segment = index;
    return child;
}

qsizetype Value::size() const
{
    if (m_kind == Kind::Array)
        return elementCount(elementOf(m_element).get_array().value_unsafe());
    if (m_kind == Kind::Object)
        return elementCount(elementOf(m_element).get_object().value_unsafe());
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
    range.m_begin.m_memo = m_memo;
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
    range.m_begin.m_memo = m_memo;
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
    return utf8Text(toUtf8());
}

QDateTime Value::toDateTime() const
{
    QDateTime instant;
    readDateTime(instant);
    return instant;
}

void Value::readDateTime(QDateTime &out) const
{
    if (m_kind != Kind::String || !dates::readIso8601(elementOf(m_element).get_string().value_unsafe(), out))
        fail(QStringLiteral("expected a date"));
}

QUrl Value::toUrl() const
{
    if (m_kind != Kind::String)
        fail(QStringLiteral("expected a URL"));
    const std::string_view text = elementOf(m_element).get_string().value_unsafe();
    if (text.empty())
        return {};
    QUrl url(utf8Text(text), QUrl::StrictMode);
    if (!url.isValid())
        fail(QStringLiteral("expected a URL"));
    // Qt keeps a "#" inside the fragment as it is but writes it as "%23", which reads back as
    // another URL. Such a text is read as it will be written, so that a cache reads back its own.
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos
        && text.find('#', hash + 1) != std::string_view::npos)
        url = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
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

// --- Walking a large array or object on several threads ------------------------------------------

namespace {

// Below this many tape places (about 1 MB of a cache's JSON) a walk stays on one thread: handing
// runs to other threads costs more than it saves (the snapshot's lists of a thousand pull requests
// loaded slower split than whole on a busy machine).
constexpr std::size_t defaultParallelFrom = 128 * 1024;
// A run is at least about this many places, so that taking one costs little beside reading it.
constexpr std::size_t leastRunPlaces = 8 * 1024;

std::atomic<std::size_t> g_parallelFrom{defaultParallelFrom};
std::atomic<quint64> g_walksInRuns{0};

// Set while this thread walks a run: what is inside an element is walked by the same thread, so that
// a run never waits for other runs (and a helper thread never waits for the pool it belongs to).
thread_local bool t_inRun = false;

// The places `element` takes in its document's parse, inside it included (see setParallelFrom): how
// much decoding it holds. Counted up to `atMost` places past which nobody asks how many more: an
// array knows its own, an object is added up member by member.
std::size_t tapePlaces(const dom::element &element, std::size_t atMost = std::numeric_limits<std::size_t>::max())
{
    switch (element.type()) {
    case dom::element_type::ARRAY: {
        const dom::array array = element.get_array().value_unsafe();
        return array.number_of_slots() + 1;
    }
    case dom::element_type::OBJECT: {
        std::size_t places = 2;
        const dom::object object = element.get_object().value_unsafe();
        for (const dom::key_value_pair member : object) {
            places += 1 + tapePlaces(member.value, atMost - std::min(atMost, places));
            if (places >= atMost)
                break;
        }
        return places;
    }
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return 2;
    default:
        return 1;
    }
}

// The threads that help decode large arrays and objects, beside the thread that decodes. Kept apart
// from the global pool, whose threads may be busy with long work; a walk only takes the threads that
// are free (QThreadPool::tryStart) and does the rest of its runs itself, so it never waits in a
// queue. Threads left idle end after the pool's usual expiry.
class HelperPool final : public QThreadPool
{
public:
    HelperPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
};
Q_GLOBAL_STATIC(HelperPool, helperPool)

// One walk in runs, shared by the threads that take part: the decoding thread, which waits for the
// others, and helpers, which may start only once every run is taken, and then find nothing to do.
struct RunsWalk
{
    struct Run
    {
        // An array or object iterator at the run's first element or member; in a walk in pieces, the
        // member's value itself when the run is a whole member.
        detail::Handle start;
        // In a walk in pieces, -1 for a whole member.
        qsizetype first = 0;
        qsizetype count = 0;
        // In a walk in pieces: the member the run reads, and its key; for a run of a split member's
        // elements, the member's cursor (see Cursor) and which of its runs this is.
        qsizetype member = 0;
        std::string_view key;
        std::size_t cursor = 0;
        std::size_t part = 0;
    };
    // Where a split member's elements have been walked to. Its runs are cut by count, and the thread
    // that takes one finds where it starts by walking the elements before it (from where the last
    // one stopped), so that the decoding thread does not touch every element before any thread
    // starts, and each element is stepped over once.
    struct Cursor
    {
        std::mutex lock;
        detail::Handle array; // the member's value
        detail::Handle at; // an array iterator at the start of run `firstRun + walked`
        std::size_t firstRun = 0;
        std::size_t walked = 0;
        // Whether the member has been visited whole, for room for its elements.
        bool prepared = false;
    };

    std::vector<Run> runs;
    std::unique_ptr<Cursor[]> cursors;
    // The order in which runs are taken, when not their own.
    std::vector<std::size_t> order;
    bool array = true;
    KeyStyle style = KeyStyle::Plain;
    void (*visit)(void *context, qsizetype run, qsizetype index, std::string_view key, const Value &child) = nullptr;
    // Set instead of `visit` in a walk in pieces.
    void (*visitPiece)(void *context, qsizetype member, std::string_view key, qsizetype element,
                       const Value &child) = nullptr;
    void *context = nullptr;
    detail::DocumentMemo *root = nullptr;

    std::atomic<std::size_t> next{0};
    // The earliest run that failed: later ones need not be read.
    std::atomic<std::size_t> firstFailed{std::numeric_limits<std::size_t>::max()};
    std::vector<std::exception_ptr> failures;

    // Helpers still to be called.
    std::atomic<int> helpersLeft{0};

    std::mutex lock;
    std::condition_variable allDone;
    std::size_t done = 0;
};

void walkRun(RunsWalk &walk, std::size_t index, detail::DocumentMemo *memo)
{
    const RunsWalk::Run &run = walk.runs[index];
    Value child = ValueAccess::walker(walk.style, memo);
    const auto runIndex = qsizetype(index);
    if (walk.visitPiece) {
        if (run.first < 0) {
            ValueAccess::setChild(child, fromHandle<dom::element>(run.start));
            walk.visitPiece(walk.context, run.member, run.key, -1, child);
            return;
        }
        dom::array::iterator it;
        {
            RunsWalk::Cursor &cursor = walk.cursors[run.cursor];
            const std::lock_guard lock(cursor.lock);
            if (!cursor.prepared) {
                ValueAccess::setChild(child, fromHandle<dom::element>(cursor.array));
                walk.visitPiece(walk.context, run.member, run.key, -1, child);
                cursor.prepared = true;
            }
            while (cursor.walked < run.part) {
                auto at = fromHandle<dom::array::iterator>(cursor.at);
                for (qsizetype i = walk.runs[cursor.firstRun + cursor.walked].count; i > 0; --i)
                    ++at;
                cursor.at = toHandle(at);
                ++cursor.walked;
                walk.runs[cursor.firstRun + cursor.walked].start = cursor.at;
            }
            it = fromHandle<dom::array::iterator>(run.start);
        }
        for (qsizetype i = 0; i < run.count; ++i, ++it) {
            ValueAccess::setChild(child, *it);
            walk.visitPiece(walk.context, run.member, run.key, run.first + i, child);
        }
    } else if (walk.array) {
        auto it = fromHandle<dom::array::iterator>(run.start);
        for (qsizetype i = 0; i < run.count; ++i, ++it) {
            ValueAccess::setChild(child, *it);
            walk.visit(walk.context, runIndex, run.first + i, {}, child);
        }
    } else {
        auto it = fromHandle<dom::object::iterator>(run.start);
        for (qsizetype i = 0; i < run.count; ++i, ++it) {
            ValueAccess::setChild(child, it.value());
            walk.visit(walk.context, runIndex, run.first + i, it.key(), child);
        }
    }
}

// Takes runs until none is left, each with a memory borrowed from the document's.
void takeRuns(RunsWalk &walk)
{
    const bool wasInRun = std::exchange(t_inRun, true);
    // Borrowed at the first run and kept for the others this thread takes: handed from thread to
    // thread at every run, its tables and the counts of what it keeps would move between
    // processors with it.
    detail::DocumentMemo *memo = nullptr;
    std::size_t taken = walk.next.fetch_add(1);
    while (taken < walk.runs.size()) {
        const std::size_t index = walk.order.empty() ? taken : walk.order[taken];
        if (index < walk.firstFailed.load()) {
            if (!memo)
                memo = walk.root->borrowHelper();
            try {
                walkRun(walk, index, memo);
            } catch (...) {
                walk.failures[index] = std::current_exception();
                std::size_t failed = walk.firstFailed.load();
                while (index < failed && !walk.firstFailed.compare_exchange_weak(failed, index)) {
                }
            }
        }
        // The next run is taken before this one is counted, and the memory given back before the
        // last one is: once every run is counted the decoding thread goes on, and its document
        // (with the memories) may go away.
        taken = walk.next.fetch_add(1);
        if (taken >= walk.runs.size() && memo)
            walk.root->giveBackHelper(memo);
        const std::lock_guard lock(walk.lock);
        if (++walk.done == walk.runs.size())
            walk.allDone.notify_all();
    }
    t_inRun = wasInRun;
}

// Calls up to two helpers, each of which calls two more before it takes runs: waking every helper
// from the decoding thread would keep it from its own runs (and on a busy machine, a woken thread
// may take its processor). A helper the pool has no thread for is not called.
void callHelpers(const std::shared_ptr<RunsWalk> &walk)
{
    for (int i = 0; i < 2 && walk->helpersLeft.fetch_sub(1) > 0; ++i) {
        if (!helperPool()->tryStart([walk] {
                callHelpers(walk);
                takeRuns(*walk);
            }))
            return;
    }
}

} // namespace

std::size_t setParallelFrom(std::size_t values)
{
    return g_parallelFrom.exchange(values);
}

quint64 detail::walksInRuns()
{
    return g_walksInRuns.load();
}

qsizetype Value::runCount() const
{
    // Asked of every list and map a document holds, nearly all of them small: their size first.
    if ((m_kind != Kind::Array && m_kind != Kind::Object) || !m_memo)
        return 0;
    const std::size_t from = g_parallelFrom.load(std::memory_order_relaxed);
    // An object's places are added up member by member: not at all while nothing is split.
    if (from == std::numeric_limits<std::size_t>::max() || t_inRun || helperPool.isDestroyed())
        return 0;
    const std::size_t places = tapePlaces(elementOf(m_element), from);
    if (places < from)
        return 0;
    const qsizetype count = size();
    // Four runs for each thread, so that one that finishes early takes another, and none shorter than
    // is worth taking.
    const qsizetype threads = qsizetype(helperPool()->maxThreadCount()) + 1;
    const qsizetype runs
        = std::min({count, 4 * threads, std::max(qsizetype(2), qsizetype(places / leastRunPlaces))});
    return runs > 1 ? runs : 0;
}

namespace {

// Runs `walk`'s runs on this thread and on the helpers that are free, and returns once every run is
// done, rethrowing the failure of the earliest run that failed.
void runWalk(const std::shared_ptr<RunsWalk> &walk)
{
    g_walksInRuns.fetch_add(1, std::memory_order_relaxed);
    walk->failures.resize(walk->runs.size());
    walk->helpersLeft = int(std::min(walk->runs.size() - 1, std::size_t(helperPool()->maxThreadCount())));
    callHelpers(walk);
    takeRuns(*walk);
    {
        std::unique_lock lock(walk->lock);
        walk->allDone.wait(lock, [&] { return walk->done == walk->runs.size(); });
    }
    for (const std::exception_ptr &failure : walk->failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace

namespace {

// Frees the memories of the threads that helped decode a document on one of those threads if one is
// free, else here. They hold copies of every text and record those threads shared, whose freeing
// (thousands of counts, many of them last touched on other processors) would otherwise keep the
// decoded value from its caller a while longer; nothing in them points into the document.
void forgetHelpersLater(std::vector<std::unique_ptr<detail::DocumentMemo>> helpers)
{
    if (helpers.empty())
        return;
    auto held = std::make_shared<std::vector<std::unique_ptr<detail::DocumentMemo>>>(std::move(helpers));
    if (!helperPool.isDestroyed())
        helperPool()->tryStart([held] { held->clear(); });
}

} // namespace

void Value::forEachInRuns(qsizetype runs, RunVisitor visit, void *context) const
{
    Q_ASSERT(runs > 1 && m_memo && (m_kind == Kind::Array || m_kind == Kind::Object));
    const auto walk = std::make_shared<RunsWalk>();
    walk->array = m_kind == Kind::Array;
    walk->style = m_style;
    walk->visit = visit;
    walk->context = context;
    walk->root = &m_memo->root();

    // The runs: consecutive elements or members, as even in number as they can be.
    const qsizetype count = size();
    walk->runs.resize(std::size_t(runs));
    const auto cut = [&](auto it) {
        qsizetype first = 0;
        for (qsizetype r = 0; r < runs; ++r) {
            RunsWalk::Run &run = walk->runs[std::size_t(r)];
            run.start = toHandle(it);
            run.first = first;
            run.count = count / runs + (r < count % runs ? 1 : 0);
            for (qsizetype i = 0; i < run.count; ++i)
                ++it;
            first += run.count;
        }
    };
    if (walk->array)
        cut(elementOf(m_element).get_array().value_unsafe().begin());
    else
        cut(elementOf(m_element).get_object().value_unsafe().begin());
    runWalk(walk);
}

void Value::forEachMemberInPieces(const quint8 *split, PieceVisitor visit, void *context) const
{
    Q_ASSERT(m_memo && m_kind == Kind::Object);
    const auto walk = std::make_shared<RunsWalk>();
    walk->array = false;
    walk->style = m_style;
    walk->visitPiece = visit;
    walk->context = context;
    walk->root = &m_memo->root();

    // A split member's elements are cut into runs of about this many places (as even in number as
    // they can be): four for each thread in all, so that one that finishes early takes another.
    const std::size_t threads = std::size_t(helperPool()->maxThreadCount()) + 1;
    const std::size_t piece = std::max<std::size_t>(1, tapePlaces(elementOf(m_element)) / (4 * threads));
    std::vector<std::size_t> places;
    std::size_t cursors = 0;
    std::vector<detail::Handle> arrays;
    qsizetype member = 0;
    const dom::object object = elementOf(m_element).get_object().value_unsafe();
    for (auto it = object.begin(); it != object.end(); ++it, ++member) {
        const dom::element value = it.value();
        if (!split[member] || value.type() != dom::element_type::ARRAY) {
            walk->runs.push_back({toHandle(value), -1, 1, member, it.key()});
            places.push_back(tapePlaces(value));
            continue;
        }
        const dom::array array = value.get_array().value_unsafe();
        const qsizetype count = elementCount(array);
        const std::size_t total = tapePlaces(value);
        // An empty list is one run of no elements, for the visit that makes room for them.
        const qsizetype parts = std::max(qsizetype(1), std::min(count, qsizetype((total + piece - 1) / piece)));
        const std::size_t firstRun = walk->runs.size();
        for (qsizetype part = 0; part < parts; ++part) {
            const qsizetype first = count * part / parts;
            const qsizetype next = count * (part + 1) / parts;
            walk->runs.push_back({{}, first, next - first, member, it.key(), cursors, std::size_t(part)});
            places.push_back(total / std::size_t(parts));
        }
        walk->runs[firstRun].start = toHandle(array.begin());
        arrays.push_back(toHandle(value));
        ++cursors;
    }
    walk->cursors = std::make_unique<RunsWalk::Cursor[]>(cursors);
    for (std::size_t r = 0, c = 0; r < walk->runs.size(); ++r) {
        if (walk->runs[r].first >= 0 && walk->runs[r].part == 0) {
            walk->cursors[c].array = arrays[c];
            walk->cursors[c].at = walk->runs[r].start;
            walk->cursors[c].firstRun = r;
            ++c;
        }
    }
    if (walk->runs.empty())
        return;
    // The largest first: the thread that takes the largest is then not the last to start.
    walk->order.resize(walk->runs.size());
    std::iota(walk->order.begin(), walk->order.end(), std::size_t(0));
    std::stable_sort(walk->order.begin(), walk->order.end(),
                     [&](std::size_t a, std::size_t b) { return places[a] > places[b]; });
    runWalk(walk);
}

void Value::forEachMember(MemberVisitor visit, void *context) const
{
    const dom::object object = elementOf(m_element).get_object().value_unsafe();
    // One child for every member: only what differs is set.
    Value child;
    child.m_style = m_style;
    child.m_memo = m_memo;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const dom::element value = it.value();
        child.m_element = toHandle(value);
        child.m_kind = kindOf(value);
        child.m_hasHint = false;
        visit(context, it.key(), child);
    }
}

void Value::forEachElement(ElementVisitor visit, void *context) const
{
    const dom::array array = elementOf(m_element).get_array().value_unsafe();
    Value child;
    child.m_style = m_style;
    child.m_memo = m_memo;
    qsizetype index = 0;
    for (auto it = array.begin(); it != array.end(); ++it, ++index) {
        const dom::element value = *it;
        child.m_element = toHandle(value);
        child.m_kind = kindOf(value);
        child.m_hasHint = false;
        visit(context, index, child);
    }
}

const void *Value::sharedValue(const void *type) const
{
    if (!m_memo || m_kind != Kind::Object || m_memo->records.empty())
        return nullptr;
    detail::DocumentMemo::FlatKey key;
    if (!flatKey(elementOf(m_element), key))
        return nullptr;
    const std::size_t hash = flatHash(key);
    const std::shared_ptr<const void> *kept = findRecord(*m_memo, hash, key, type);
    return kept ? kept->get() : nullptr;
}

const void *Value::keepShared(const void *type, std::shared_ptr<const void> value) const
{
    if (!m_memo || m_kind != Kind::Object)
        return nullptr;
    detail::DocumentMemo::FlatKey key;
    if (!flatKey(elementOf(m_element), key))
        return nullptr;
    return putRecord(*m_memo, flatHash(key), key, type, std::move(value)).get();
}

QString Value::sharedString() const
{
    const std::string_view text = toUtf8();
    if (!m_memo)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return shareText(*m_memo, text);
}

QString Value::sharedText(std::string_view text) const
{
    if (!m_memo)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return shareText(*m_memo, text);
}

QUrl Value::sharedUrl() const
{
    if (!m_memo || m_kind != Kind::String)
        return toUrl();
    // A text that is not an address fails here each time it is read, and is never kept.
    const std::string_view text = elementOf(m_element).get_string().value_unsafe();
    const auto make = [&] { return toUrl(); };
    detail::DocumentMemo *const owner = m_memo->owner;
    if (!owner)
        return shareByText(*m_memo, m_memo->urls, m_memo->urlCount, text, make);
    return shareByText(*m_memo, m_memo->urls, m_memo->urlCount, text, [&] {
        QUrl url;
        {
            const std::lock_guard lock(owner->urlLock);
            url = shareByText(*owner, owner->urls, owner->urlCount, text, make);
        }
        // Its own copy, so that the thread's later copies touch no count another thread touches.
        url.detach();
        return url;
    });
}

ExtraMembers Value::membersOtherThan(const std::string_view *names, std::size_t count) const
{
    Writer w;
    bool any = false;
    for (const Member &member : members()) {
        // An empty name stands for no member (the entry that keeps the others).
        const bool named = std::any_of(names, names + count, [&](std::string_view name) {
            return !name.empty() && detail::keyMatches(m_style, member.key, name);
        });
        if (named)
            continue;
        if (!any)
            w.beginObject();
        any = true;
        w.key(member.key);
        const QByteArray raw = member.value.rawJson();
        w.writeRaw(std::string_view(raw.constData(), std::size_t(raw.size())));
    }
    if (!any)
        return {};
    w.endObject();
    return {w.take()};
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

void Value::rethrowWithin(const DecodeError &error, std::string_view key, qsizetype index) const
{
    QString path = pathText();
    appendSegment(path, key.data(), qsizetype(key.size()));
    appendSegment(path, nullptr, index);
    throw DecodeError(joinPath(std::move(path), error.path()), error.reason());
}

// --- Iterators ----------------------------------------------------------------------------------

Value ElementIterator::operator*() const
{
    Value value = ValueAccess::make(*fromHandle<dom::array::iterator>(m_it), m_style, m_memo);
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
    Member member{it.key(), ValueAccess::make(it.value(), m_style, m_memo)};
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

// --- Records and codings ------------------------------------------------------------------------

void detail::writeExtraMembers(Writer &w, const ExtraMembers &extra)
{
    if (extra.object.isEmpty())
        return;
    const Document document = parse(extra.object);
    for (const Member &member : document.root().members()) {
        w.key(member.key);
        const QByteArray raw = member.value.rawJson();
        w.writeRaw(std::string_view(raw.constData(), std::size_t(raw.size())));
    }
}

void UuidText::decode(const Value &v, QUuid &out) const
{
    const QString text = v.toString();
    if (lenient) {
        out = QUuid::fromString(text);
        if (out.isNull())
            v.fail(QStringLiteral("expected a UUID"));
        return;
    }
    // Only the bare 36-character form is stored; braces or other shapes are not ours.
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (id.isNull() && text.compare(QStringLiteral("00000000-0000-0000-0000-000000000000")) != 0)
        v.fail(QStringLiteral("expected a UUID"));
    out = id;
}

void UuidText::encode(Writer &w, const QUuid &id) const
{
    w.writeString(id.toString(QUuid::WithoutBraces).toUpper());
}

void ReferenceDate::decode(const Value &v, QDateTime &out) const
{
    if (!v.isNumber())
        v.fail(QStringLiteral("expected a date"));
    out = dates::fromReferenceSeconds(v.toDouble());
    if (!out.isValid())
        v.fail(QStringLiteral("expected a date"));
}

void ReferenceDate::encode(Writer &w, const QDateTime &instant) const
{
    w.writeDouble(dates::toReferenceSeconds(instant));
}

void detail::failNotOneOf(const Value &v, std::span<const std::string_view> names)
{
    QString reason = QStringLiteral("expected one of ");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            reason += QStringLiteral(", ");
        reason += QString::fromUtf8(names[i].data(), qsizetype(names[i].size()));
    }
    v.fail(reason);
}

void OneOf::decode(const Value &v, QString &out) const
{
    const std::string_view text = v.toUtf8();
    if (std::find(names, names + count, text) == names + count)
        detail::failNotOneOf(v, std::span<const std::string_view>(names, count));
    out = QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void OneOf::encode(Writer &w, const QString &text) const
{
    w.writeString(text);
}

void ObjectText::decode(const Value &v, RawJson &out) const
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
    out.text = v.rawJson();
}

void ObjectText::encode(Writer &w, const RawJson &value) const
{
    Codec<RawJson>::encode(w, value);
}

} // namespace json
