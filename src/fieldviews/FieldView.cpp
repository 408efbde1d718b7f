/*
 * Reads and writes field views as JSON, and supplies the display labels, stored texts and hash of
 * their parts. Reading first splits a view into raw members, then decodes them one by one, so that
 * list elements or a sort that cannot be decoded are set aside on the view instead of failing it.
 * Writing puts what was set aside back in its place, so such data survives a round trip. Keys and
 * sort criteria are stored as an object with one member named after the case, while the simple
 * enums are stored as fixed texts. The name and text tables at the top drive both directions and
 * so define the stored format.
 */
#include "fieldviews/FieldView.h"

namespace {

// A name's position is the number of its FieldKey::Case: reading casts the index to the case, and
// writing indexes by it. The order must therefore follow the enum, and changing a name makes
// stored keys that use it unreadable.
constexpr std::array<std::string_view, FieldKey::caseCount> keyNames{
    "field",  "repository", "issueType", "assignee", "label",     "milestone",   "author", "linkedPullRequest",
    "parent", "subIssues",  "created",   "closed",   "attention", "ageInStatus", "plan",   "requirement"};

// Positions match FieldSortBy::Case in the same way as keyNames match FieldKey::Case.
constexpr std::array<std::string_view, 6> sortNames{"created", "title", "number", "timeInStatus", "inProgress", "key"};

const QString oneCaseOnly = QStringLiteral("Invalid number of keys found, expected one.");

// The one member of `v` named after a case of `names`: its case and value. Other members are
// ignored; none or several fail.
template <std::size_t N>
std::pair<std::size_t, json::Value> singleCase(const json::Value &v, const std::array<std::string_view, N> &names)
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
    // N is one past the table and means nothing was found, so the count has to be checked before
    // the index is used.
    std::size_t found = N;
    int count = 0;
    json::Value payload;
    for (const json::Member &member : v.members()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (member.key == names[i]) {
                found = i;
                payload = member.value;
                ++count;
            }
        }
    }
    // With keyNames, {"label": {}, "x": 1} has one match and gives index 4, while {"label": {},
    // "author": {}} has two and fails.
    if (count != 1)
        v.fail(oneCaseOnly);
    // The payload must be an object even for cases that carry nothing, which is why the writers
    // below emit an empty one.
    if (!payload.isObject())
        payload.fail(QStringLiteral("expected an object"));
    return {found, payload};
}

// Pairs each enum value with its stored text. The first entry is also the fallback that
// rawTextOrFirst returns, so its position matters.
template <typename E, std::size_t N>
struct RawTexts
{
    std::array<std::pair<E, const char *>, N> entries;
};

// These texts are what stored views contain. Changing one makes views saved with the old text read
// as the table's first entry.
constexpr RawTexts<FieldViewState, 3> stateTexts{{{{FieldViewState::open, "Open"},
                                                    {FieldViewState::closed, "Closed"},
                                                    {FieldViewState::all, "All"}}}};
constexpr RawTexts<FieldViewLayout, 5> layoutTexts{{{{FieldViewLayout::outline, "Outline"},
                                                     {FieldViewLayout::board, "Board"},
                                                     {FieldViewLayout::table, "Table"},
                                                     {FieldViewLayout::grid, "Grid"},
                                                     {FieldViewLayout::aging, "Aging"}}}};
constexpr RawTexts<FieldMeasure, 3> measureTexts{{{{FieldMeasure::count, "Count"},
                                                   {FieldMeasure::ageInStatus, "Time in status"},
                                                   {FieldMeasure::inProgress, "Time in progress"}}}};
constexpr RawTexts<FieldGroupOrder, 3> groupOrderTexts{{{{FieldGroupOrder::value, "Board order"},
                                                         {FieldGroupOrder::count, "Count"},
                                                         {FieldGroupOrder::measure, "Measure"}}}};

// The argument only selects the table by its type; its value is ignored, so callers pass E{}. An
// enum needs an overload here before the templates below accept it.
constexpr const auto &textsOf(FieldViewState) { return stateTexts; }
constexpr const auto &textsOf(FieldViewLayout) { return layoutTexts; }
constexpr const auto &textsOf(FieldMeasure) { return measureTexts; }
constexpr const auto &textsOf(FieldGroupOrder) { return groupOrderTexts; }

template <typename E>
QString textOf(E value)
{
    for (const auto &[each, text] : textsOf(E{}).entries) {
        if (each == value)
            return QString::fromUtf8(text);
    }
    // Reached only by a value that its table does not list.
    return {};
}

// The members of a stored view, each taken as it stands so that a bad one costs only itself.
struct StoredView
{
    std::optional<json::Value> id;
    std::optional<json::Value> name;
    std::optional<json::Value> projectNumber;
    std::optional<json::Value> dimensions;
    std::optional<json::Value> filters;
    std::optional<json::Value> state;
    std::optional<json::Value> layout;
    std::optional<json::Value> measure;
    std::optional<json::Value> sort;
    std::optional<json::Value> groupOrder;
    std::optional<json::Value> shownFields;
    // Holds the members not named above, so that toJson can write them back.
    ExtraMembers extra;

    static constexpr auto fields = std::tuple{json::optional("id", &StoredView::id),
                                              json::optional("name", &StoredView::name),
                                              json::optional("projectNumber", &StoredView::projectNumber),
                                              json::optional("dimensions", &StoredView::dimensions),
                                              json::optional("filters", &StoredView::filters),
                                              json::optional("state", &StoredView::state),
                                              json::optional("layout", &StoredView::layout),
                                              json::optional("measure", &StoredView::measure),
                                              json::optional("sort", &StoredView::sort),
                                              json::optional("groupOrder", &StoredView::groupOrder),
                                              json::optional("shownFields", &StoredView::shownFields),
                                              json::extra(&StoredView::extra)};
};

// The elements of a stored list this build can read; the others, and a member that is no list,
// go to `unread` with their places.
template <typename T>
QList<T> readableElements(const std::optional<json::Value> &value, UnreadElements &unread)
{
    // Clears what an earlier reading may have left, since the caller passes in a member of the
    // view.
    unread = {};
    // A missing member and a null both read as an empty list with nothing to restore.
    if (!value || value->isNull())
        return {};
    if (!value->isArray()) {
        // The text of a member that is not a list is kept as a whole, because there are no places
        // to record.
        unread.whole = json::RawJson{value->rawJson()};
        return {};
    }
    QList<T> out;
    qsizetype index = 0;
    for (const json::Value element : value->elements()) {
        try {
            // Only a DecodeError is caught, so one bad element costs itself and the loop goes on.
            // From [A, bad, C] the list becomes A, C and `unread` gets (1, bad).
            out.append(element.as<T>());
        } catch (const json::DecodeError &) {
            unread.elements.append({index, json::RawJson{element.rawJson()}});
        }
        // Counts unreadable elements too, so the recorded places are those of the stored list and
        // not of the shorter result.
        ++index;
    }
    return out;
}

// The list with what was set aside put back at the places it stood at.
template <typename T>
void writeWithUnread(json::Writer &w, std::string_view name, const QList<T> &list, const UnreadElements &unread)
{
    w.key(name);
    // The set-aside member is restored only while the list is still empty; once something has been
    // added, the new list takes its place.
    if (list.isEmpty() && unread.whole) {
        w.value(*unread.whole);
        return;
    }
    w.beginArray();
    // Counts the elements written so far from both sources. For the list A, C with (1, bad) set
    // aside: A is written, the place becomes 1, the flush writes bad, then C follows, which
    // restores A, bad, C.
    qsizetype place = 0;
    auto next = unread.elements.cbegin();
    // Everything set aside that stood at or before the place reached goes first.
    const auto flush = [&] {
        // Relies on ascending places, the order in which readableElements records them.
        while (next != unread.elements.cend() && next->first <= place) {
            w.value(next->second);
            ++next;
            ++place;
        }
    };
    for (const T &element : list) {
        flush();
        w.value(element);
        ++place;
    }
    // If the list has become shorter, some recorded places lie beyond its end; those elements are
    // appended here rather than lost.
    while (next != unread.elements.cend()) {
        w.value(next->second);
        ++next;
    }
    w.endArray();
}

// Mixes in each place along with its text, so the same unreadable element at another position
// generally changes the hash.
size_t hashUnread(const UnreadElements &unread, size_t seed)
{
    for (const auto &[index, raw] : unread.elements)
        seed = qHashMulti(seed, index, raw.text);
    return qHashMulti(seed, unread.whole ? unread.whole->text : QByteArray());
}

// Made from the stored text of a view that has no id, so that every reading gives it the same one.
const QUuid idlessViewNamespace(QStringLiteral("{5d0c64a2-7a39-4c55-9a57-2f1b0c3e8d41}"));

// A missing member, one that is not a string and an unknown text all give the table's first value,
// so a layout of "Gantt" reads as outline.
template <typename E>
E rawTextOrFirst(const std::optional<json::Value> &value)
{
    if (value && value->isString()) {
        if (const auto known = fieldview::fromRawText<E>(value->toString()))
            return *known;
    }
    return textsOf(E{}).entries.front().first;
}

template <typename E>
void writeRawText(json::Writer &w, std::string_view name, E value)
{
    w.field(name, textOf(value));
}

} // namespace

// The text for display, separate from the stored names in keyNames. Only a board field supplies
// its own name.
QString FieldKey::label() const
{
    switch (kind) {
    case Case::field:
        return name;
    case Case::repository:
        return QStringLiteral("Repository");
    case Case::issueType:
        return QStringLiteral("Type");
    case Case::assignee:
        return QStringLiteral("Assignee");
    case Case::label:
        return QStringLiteral("Label");
    case Case::milestone:
        return QStringLiteral("Milestone");
    case Case::author:
        return QStringLiteral("Opened by");
    case Case::linkedPullRequest:
        return QStringLiteral("Linked PR");
    case Case::parent:
        return QStringLiteral("Parent issue");
    case Case::subIssues:
        return QStringLiteral("Sub-issues");
    case Case::created:
        return QStringLiteral("Created");
    case Case::closed:
        return QStringLiteral("Closed");
    case Case::attention:
        return QStringLiteral("Attention");
    case Case::ageInStatus:
        return QStringLiteral("Time in status");
    case Case::plan:
        return QStringLiteral("Plan");
    case Case::requirement:
        return QStringLiteral("Requirement");
    }
    return {};
}

QString FieldSortBy::label() const
{
    switch (kind) {
    case Case::created:
        return QStringLiteral("Created");
    case Case::title:
        return QStringLiteral("Title");
    case Case::number:
        return QStringLiteral("Number");
    case Case::timeInStatus:
        return QStringLiteral("Time in status");
    case Case::inProgress:
        return QStringLiteral("Time in progress");
    case Case::key:
        // Sorting by a key takes over that key's label, so for a board field it is the field's
        // name.
        return key.label();
    }
    return {};
}

namespace fieldview {

QString rawText(FieldViewState state) { return textOf(state); }
QString rawText(FieldViewLayout layout) { return textOf(layout); }
QString rawText(FieldMeasure measure) { return textOf(measure); }
QString rawText(FieldGroupOrder order) { return textOf(order); }

// The match is exact, letter case included: "Board" is known, "board" is not.
template <typename E>
std::optional<E> fromRawText(QStringView text)
{
    for (const auto &[each, raw] : textsOf(E{}).entries) {
        if (text == QLatin1String(raw))
            return each;
    }
    return std::nullopt;
}

// The template's body is visible only in this file, so other files can link only to the
// instantiations listed here. A further enum needs its own line.
template std::optional<FieldViewState> fromRawText<FieldViewState>(QStringView);
template std::optional<FieldViewLayout> fromRawText<FieldViewLayout>(QStringView);
template std::optional<FieldMeasure> fromRawText<FieldMeasure>(QStringView);
template std::optional<FieldGroupOrder> fromRawText<FieldGroupOrder>(QStringView);

QString systemImage(FieldViewLayout layout)
{
    switch (layout) {
    case FieldViewLayout::outline:
        return QStringLiteral("list.bullet.indent");
    case FieldViewLayout::board:
        return QStringLiteral("rectangle.split.3x1");
    case FieldViewLayout::table:
        return QStringLiteral("tablecells");
    case FieldViewLayout::grid:
        return QStringLiteral("square.grid.3x3");
    case FieldViewLayout::aging:
        return QStringLiteral("chart.dots.scatter");
    }
    return {};
}

} // namespace fieldview

// Must stay in step with the view's equality: anything hashed here has to be compared there too,
// or equal views could hash differently.
size_t qHash(const FieldView &view, size_t seed)
{
    // The extra has_value() tells a view without a project number from one whose number is -1.
    seed = qHashMulti(seed, view.id, view.name, view.projectNumber.value_or(-1), view.projectNumber.has_value());
    seed = qHashRange(view.dimensions.cbegin(), view.dimensions.cend(), seed);
    seed = qHashRange(view.filters.cbegin(), view.filters.cend(), seed);
    seed = qHashMulti(seed, int(view.state), int(view.layout), int(view.measure), view.sort, int(view.groupOrder));
    seed = qHashRange(view.shownFields.cbegin(), view.shownFields.cend(), seed);
    // The three calls are nested so that each result seeds the next, which makes it matter which
    // of the lists an unread element belongs to.
    seed = hashUnread(view.unreadDimensions, hashUnread(view.unreadFilters, hashUnread(view.unreadShownFields, seed)));
    return qHashMulti(seed, view.extra.object, view.unreadSort ? view.unreadSort->text : QByteArray());
}

// {"field": {"_0": "Priority"}} gives the case field with the name "Priority"; for the other cases
// the payload's content is ignored.
void fromJson(const json::Value &v, FieldKey &out)
{
    const auto [index, payload] = singleCase(v, keyNames);
    out.kind = FieldKey::Case(index);
    // `out` may hold an earlier key, and a leftover name would make otherwise equal keys differ.
    out.name.clear();
    if (out.kind == FieldKey::Case::field)
        out.name = payload.required<QString>("_0");
}

// A key without a name is written with an empty payload, such as {"label": {}}, which is the form
// singleCase requires.
void toJson(json::Writer &w, const FieldKey &key)
{
    w.beginObject();
    w.key(keyNames[std::size_t(key.kind)]);
    w.beginObject();
    if (key.kind == FieldKey::Case::field)
        w.field("_0", key.name);
    w.endObject();
    w.endObject();
}

// The key case nests a whole key in its payload: {"key": {"_0": {"label": {}}}} sorts by label.
void fromJson(const json::Value &v, FieldSortBy &out)
{
    const auto [index, payload] = singleCase(v, sortNames);
    out.kind = FieldSortBy::Case(index);
    out.key = {};
    if (out.kind == FieldSortBy::Case::key)
        out.key = payload.required<FieldKey>("_0");
}

void toJson(json::Writer &w, const FieldSortBy &by)
{
    w.beginObject();
    w.key(sortNames[std::size_t(by.kind)]);
    w.beginObject();
    if (by.kind == FieldSortBy::Case::key)
        w.field("_0", by.key);
    w.endObject();
    w.endObject();
}

// Both members are required. When either is missing inside a view, the view's reader catches the
// error and sets the whole sort aside.
void fromJson(const json::Value &v, FieldSort &out)
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
    out.by = v.required<FieldSortBy>("by");
    out.descending = v.required<bool>("descending");
}

void toJson(json::Writer &w, const FieldSort &sort)
{
    w.beginObject();
    w.field("by", sort.by);
    w.field("descending", sort.descending);
    w.endObject();
}

// Fails as a unit: one bad key or value makes the view's reader set the entire filter aside,
// rather than apply a filter with a part missing.
void fromJson(const json::Value &v, FieldFilter &out)
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
    json::uuidText.decode(v.required<json::Value>("id"), out.id);
    out.key = v.required<FieldKey>("key");
    out.values = {};
    // A null among the values stands for issues without a value, so it is kept apart from an empty
    // string.
    const auto values = v.required<QList<std::optional<QString>>>("values");
    for (const std::optional<QString> &name : values)
        out.values.insert(name);
}

void toJson(json::Writer &w, const FieldFilter &filter)
{
    w.beginObject();
    w.key("id");
    json::uuidText.encode(w, filter.id);
    w.field("key", filter.key);
    w.key("values");
    w.beginArray();
    // Sorted so that the same set of names gives the same text, in whatever order the container
    // yields them. The names b and a together with no value are written as ["a", "b", null].
    QStringList names(filter.values.names.cbegin(), filter.values.names.cend());
    names.sort();
    for (const QString &name : std::as_const(names))
        w.writeString(name);
    if (filter.values.includesNoValue)
        w.writeNull();
    w.endArray();
    w.endObject();
}

// Members differ in how they tolerate bad data: lists and sort set it aside, the enum texts fall
// back to their first value, and a DecodeError from the id, name or project number is passed on to
// the caller.
void fromJson(const json::Value &v, FieldView &out)
{
    StoredView stored;
    json::decodeFields(v, stored);

    // Starts from a fresh view, so that absent members get their defaults and not what `out` held
    // before.
    out = FieldView{};
    // Only a missing id is replaced by a derived one. That one depends on the view's whole stored
    // text, so two views without an id and with identical text get the same id.
    if (stored.id) {
        QUuid id;
        json::uuidText.decode(*stored.id, id);
        out.id = id;
    } else {
        // The same id at every reading: pages, the sidebar and the settings find the view by it
        // until it is written back with it.
        out.id = QUuid::createUuidV5(idlessViewNamespace, v.rawJson());
    }
    if (stored.name)
        out.name = stored.name->as<QString>();
    if (stored.projectNumber)
        out.projectNumber = stored.projectNumber->as<qint64>();
    // Each list gets its own store for unread elements, which toJson must pair with the same list
    // again.
    out.dimensions = readableElements<FieldKey>(stored.dimensions, out.unreadDimensions);
    out.filters = readableElements<FieldFilter>(stored.filters, out.unreadFilters);
    out.shownFields = readableElements<FieldKey>(stored.shownFields, out.unreadShownFields);
    out.state = rawTextOrFirst<FieldViewState>(stored.state);
    out.layout = rawTextOrFirst<FieldViewLayout>(stored.layout);
    out.measure = rawTextOrFirst<FieldMeasure>(stored.measure);
    out.groupOrder = rawTextOrFirst<FieldGroupOrder>(stored.groupOrder);
    if (stored.sort) {
        try {
            out.sort = stored.sort->as<FieldSort>();
        } catch (const json::DecodeError &) {
            // The view works with the default sort while the raw text waits in unreadSort. A null
            // is not kept, as it holds nothing to restore.
            out.sort = FieldSort{};
            if (!stored.sort->isNull())
                out.unreadSort = json::RawJson{stored.sort->rawJson()};
        }
    }
    out.extra = stored.extra;
}

void toJson(json::Writer &w, const FieldView &view)
{
    w.beginObject();
    w.key("id");
    json::uuidText.encode(w, view.id);
    w.field("name", view.name);
    w.field("projectNumber", view.projectNumber);
    writeWithUnread(w, "dimensions", view.dimensions, view.unreadDimensions);
    writeWithUnread(w, "filters", view.filters, view.unreadFilters);
    writeRawText(w, "state", view.state);
    writeRawText(w, "layout", view.layout);
    writeRawText(w, "measure", view.measure);
    // A sort still at its default means that nothing replaced the unreadable one, so its raw text
    // is written back. Any other sort wins over it.
    if (view.unreadSort && view.sort == FieldSort{}) {
        w.key("sort");
        w.value(*view.unreadSort);
    } else {
        w.field("sort", view.sort);
    }
    writeRawText(w, "groupOrder", view.groupOrder);
    writeWithUnread(w, "shownFields", view.shownFields, view.unreadShownFields);
    // Written inside the view's own object, beside the known members, where reading will find them
    // again.
    json::detail::writeExtraMembers(w, view.extra);
    w.endObject();
}
