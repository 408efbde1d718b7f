#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>
#include <span>
#include <string_view>

// A saved field view: which board's issues it takes, which of them it keeps, how it groups, orders
// and measures them, and which layout draws it. Views travel between copies of Dovrin through the
// harness's views file, so their stored form is exact: enumerations with a value are objects with
// one member named after the case ("_0" holding the value), the others their display text.

//! What a view groups, filters, sorts or shows by.
struct FieldKey
{
    //! In stored order; only `field` carries a value (the board field's name).
    enum class Case : quint8
    {
        field,
        repository,
        issueType,
        assignee,
        label,
        milestone,
        author,
        linkedPullRequest,
        parent,
        subIssues,
        created,
        closed,
        attention,
        ageInStatus,
        plan,
        requirement
    };
    static constexpr std::size_t caseCount = 16;

    Case kind = Case::repository;
    //! The board field's name, for `field` only.
    QString name;

    static FieldKey boardField(QString name) { return FieldKey{Case::field, std::move(name)}; }
    static FieldKey of(Case kind) { return FieldKey{kind, {}}; }

    //! "Repository", "Opened by", …; a board field's own name.
    QString label() const;

    friend bool operator==(const FieldKey &a, const FieldKey &b)
    {
        return a.kind == b.kind && (a.kind != Case::field || a.name == b.name);
    }
    friend size_t qHash(const FieldKey &key, size_t seed = 0)
    {
        return key.kind == Case::field ? qHashMulti(seed, int(key.kind), key.name) : qHashMulti(seed, int(key.kind));
    }
};

//! A set of value names in which the absent entry ("No value") may stand too.
struct FieldValueNames
{
    QSet<QString> names;
    bool includesNoValue = false;

    bool isEmpty() const { return names.isEmpty() && !includesNoValue; }
    bool contains(const std::optional<QString> &name) const { return name ? names.contains(*name) : includesNoValue; }
    void insert(const std::optional<QString> &name)
    {
        if (name)
            names.insert(*name);
        else
            includesNoValue = true;
    }

    friend bool operator==(const FieldValueNames &, const FieldValueNames &) = default;
    friend size_t qHash(const FieldValueNames &set, size_t seed = 0)
    {
        return qHashMulti(seed, qHashRangeCommutative(set.names.cbegin(), set.names.cend()), set.includesNoValue);
    }
};

//! One condition of a view: an issue passes when one of its values for `key` is among `values`
//! (an empty set places no condition).
struct FieldFilter
{
    QUuid id;
    FieldKey key;
    FieldValueNames values;

    friend bool operator==(const FieldFilter &, const FieldFilter &) = default;
    friend size_t qHash(const FieldFilter &filter, size_t seed = 0)
    {
        return qHashMulti(seed, filter.id, filter.key, filter.values);
    }
};

//! What a view's issues are ordered by; only `key` carries a value.
struct FieldSortBy
{
    enum class Case : quint8
    {
        created,
        title,
        number,
        timeInStatus,
        inProgress,
        key
    };

    Case kind = Case::created;
    FieldKey key;

    static FieldSortBy of(Case kind) { return FieldSortBy{kind, {}}; }
    static FieldSortBy byKey(FieldKey key) { return FieldSortBy{Case::key, std::move(key)}; }

    QString label() const;

    friend bool operator==(const FieldSortBy &a, const FieldSortBy &b)
    {
        return a.kind == b.kind && (a.kind != Case::key || a.key == b.key);
    }
    friend size_t qHash(const FieldSortBy &by, size_t seed = 0)
    {
        return by.kind == Case::key ? qHashMulti(seed, int(by.kind), by.key) : qHashMulti(seed, int(by.kind));
    }
};

struct FieldSort
{
    FieldSortBy by;
    bool descending = true;

    friend bool operator==(const FieldSort &, const FieldSort &) = default;
    friend size_t qHash(const FieldSort &sort, size_t seed = 0) { return qHashMulti(seed, sort.by, sort.descending); }
};

enum class FieldViewState : quint8
{
    open,
    closed,
    all
};

enum class FieldViewLayout : quint8
{
    outline,
    board,
    table,
    grid,
    aging
};

enum class FieldMeasure : quint8
{
    count,
    ageInStatus,
    inProgress
};

enum class FieldGroupOrder : quint8
{
    value,
    count,
    measure
};

//! The display text of each case, which is also its stored form; and every case in order.
namespace fieldview {
QString rawText(FieldViewState state);
QString rawText(FieldViewLayout layout);
QString rawText(FieldMeasure measure);
QString rawText(FieldGroupOrder order);

//! The case whose text is exactly `text`, or none ("open" is no state: the stored text is "Open").
template <typename E>
std::optional<E> fromRawText(QStringView text);

inline constexpr std::array allStates{FieldViewState::open, FieldViewState::closed, FieldViewState::all};
inline constexpr std::array allLayouts{FieldViewLayout::outline, FieldViewLayout::board, FieldViewLayout::table,
                                       FieldViewLayout::grid, FieldViewLayout::aging};
inline constexpr std::array allMeasures{FieldMeasure::count, FieldMeasure::ageInStatus, FieldMeasure::inProgress};
inline constexpr std::array allGroupOrders{FieldGroupOrder::value, FieldGroupOrder::count, FieldGroupOrder::measure};

//! The symbol shown beside a layout.
QString systemImage(FieldViewLayout layout);
} // namespace fieldview

//! What a stored list held that this build cannot read: each element with the place it stood
//! at, or the whole member when it was no list. Written back where it stood, so that a view
//! saved by this build keeps what a later build put in it.
struct UnreadElements
{
    QList<std::pair<qsizetype, json::RawJson>> elements;
    std::optional<json::RawJson> whole;

    bool isEmpty() const { return elements.isEmpty() && !whole; }
    friend bool operator==(const UnreadElements &, const UnreadElements &) = default;
};

//! A saved field view. Identified by `id`; equal only when every field is, `id` included.
struct FieldView
{
    QUuid id;
    QString name = QStringLiteral("View");
    //! The board whose issues the view takes; none for every board.
    std::optional<qint64> projectNumber;
    //! Outermost first.
    QList<FieldKey> dimensions;
    QList<FieldFilter> filters;
    FieldViewState state = FieldViewState::open;
    FieldViewLayout layout = FieldViewLayout::outline;
    FieldMeasure measure = FieldMeasure::count;
    FieldSort sort;
    FieldGroupOrder groupOrder = FieldGroupOrder::value;
    QList<FieldKey> shownFields;
    //! Members a later build wrote, kept so that writing the view back does not drop them.
    ExtraMembers extra;
    //! The elements of the three lists this build could not read, kept for writing back.
    UnreadElements unreadDimensions;
    UnreadElements unreadFilters;
    UnreadElements unreadShownFields;
    //! A stored sort this build could not read; written back while `sort` is still the default
    //! it was read as.
    std::optional<json::RawJson> unreadSort;

    //! A view with that identity and name, everything else at its defaults.
    static FieldView named(QUuid id, QString name)
    {
        FieldView view;
        view.id = id;
        view.name = std::move(name);
        return view;
    }

    friend bool operator==(const FieldView &, const FieldView &) = default;
};

size_t qHash(const FieldView &view, size_t seed = 0);

// The stored form. Reading a view is lenient member by member (a list keeps the elements it can
// read and sets the others aside for writing back; an unknown text or sort reads as its default);
// only "id", "name" and "projectNumber" of the wrong kind, or a view that is no object, fail it.
// A view stored without an id takes one made from its stored text, the same at every reading.
// The inner types read strictly.
void fromJson(const json::Value &v, FieldKey &out);
void toJson(json::Writer &w, const FieldKey &key);
void fromJson(const json::Value &v, FieldSortBy &out);
void toJson(json::Writer &w, const FieldSortBy &by);
void fromJson(const json::Value &v, FieldSort &out);
void toJson(json::Writer &w, const FieldSort &sort);
void fromJson(const json::Value &v, FieldFilter &out);
void toJson(json::Writer &w, const FieldFilter &filter);
void fromJson(const json::Value &v, FieldView &out);
void toJson(json::Writer &w, const FieldView &view);

//! The saved field views, in display order; a slice of the organisation's settings.
struct FieldViewSettings
{
    QList<FieldView> fieldViews;

    //! Replaces the first view with the same id, or appends the view.
    void saveFieldView(const FieldView &view);
    void removeFieldView(const QUuid &id);

    friend bool operator==(const FieldViewSettings &, const FieldViewSettings &) = default;

    static constexpr auto fields = std::tuple{json::defaulted("fieldViews", &FieldViewSettings::fieldViews)};
};
