#pragma once

#include <QHashFunctions>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>

struct PageTitles;

//! The window of its own a kind of detail page may open in (pull requests and issues), and the
//! key ("owner/repo#12") when the selection carries one.
struct OwnWindow
{
    enum class Kind : quint8 { PullRequest, Issue };

    Kind kind = Kind::PullRequest;
    std::optional<QString> key;
};

namespace detailselection {

//! What every kind of selection value gives: equality, a hash, what it is (describe(), for
//! placeholders and logs), and whether it opens beside the pages rather than on the page stack.
//! It may also give its page title (`QString title(const PageTitles &) const`) and the window of
//! its own it opens in (`std::optional<OwnWindow> ownWindow() const`).
template<typename T>
concept Value = std::copy_constructible<T> && std::equality_comparable<T> && requires(const T &value) {
    { value.describe() } -> std::convertible_to<QString>;
    { qHash(value, size_t(0)) } -> std::convertible_to<size_t>;
    { T::opensInDrawer } -> std::convertible_to<bool>;
};

//! The operations of one kind, filled in once per type at compile time.
struct Kind
{
    bool (*equal)(const void *, const void *);
    size_t (*hash)(const void *, size_t);
    QString (*describe)(const void *);
    std::optional<QString> (*title)(const void *, const PageTitles &);
    std::optional<OwnWindow> (*ownWindow)(const void *);
    bool opensInDrawer;
    bool countsByWindow;
};

template<Value T>
inline constexpr Kind kindOf{
    [](const void *a, const void *b) { return *static_cast<const T *>(a) == *static_cast<const T *>(b); },
    [](const void *value, size_t seed) -> size_t { return qHash(*static_cast<const T *>(value), seed); },
    [](const void *value) -> QString { return static_cast<const T *>(value)->describe(); },
    [](const void *value, const PageTitles &titles) -> std::optional<QString> {
        if constexpr (requires(const T &t) { t.title(titles); })
            return static_cast<const T *>(value)->title(titles);
        else
            return std::nullopt;
    },
    [](const void *value) -> std::optional<OwnWindow> {
        if constexpr (requires(const T &t) { t.ownWindow(); })
            return static_cast<const T *>(value)->ownWindow();
        else
            return std::nullopt;
    },
    bool(T::opensInDrawer),
    [] {
        if constexpr (requires { T::countsByWindow; })
            return bool(T::countsByWindow);
        else
            return false;
    }(),
};

} // namespace detailselection

//! One page opened on top of a window's root page, and the unit of every request to open
//! something. It holds one small value of the feature that shows the page (a person, a pull
//! request, a harness document): any feature adds a kind by writing such a value; equality,
//! hashing, describing, its title and where it opens come from the value itself. Empty only when
//! default-made (as a value in transit); an empty selection equals only another empty one.
class DetailSelection final
{
public:
    DetailSelection() = default;
    // The kind is checked only for other types: asking whether a selection is a kind would ask how
    // it converts from itself.
    template<typename T>
        requires(!std::same_as<std::remove_cvref_t<T>, DetailSelection> && detailselection::Value<T>)
    DetailSelection(T value) // NOLINT(google-explicit-constructor): every kind converts, as to a variant
        : m_kind(&detailselection::kindOf<T>), m_value(std::make_shared<const T>(std::move(value)))
    {
    }

    //! The value when it is of kind `T`, else null.
    template<detailselection::Value T>
    const T *as() const
    {
        return m_kind == &detailselection::kindOf<T> ? static_cast<const T *>(m_value.get()) : nullptr;
    }
    template<detailselection::Value T>
    bool is() const
    {
        return m_kind == &detailselection::kindOf<T>;
    }
    //! Whether it is of the kind whose operations are `kind`.
    bool is(const detailselection::Kind *kind) const { return m_kind == kind; }
    bool isEmpty() const { return !m_kind; }
    //! Whether both are of the same kind.
    bool sameKind(const DetailSelection &other) const { return m_kind == other.m_kind; }

    QString describe() const { return m_kind ? m_kind->describe(m_value.get()) : QString(); }
    bool opensInDrawer() const { return m_kind && m_kind->opensInDrawer; }
    //! Whether its page counts by the window's delivery window, so the toolbar offers the window
    //! picker over it (a kind says so with `static constexpr bool countsByWindow = true`).
    bool countsByWindow() const { return m_kind && m_kind->countsByWindow; }
    //! The page's title from the window's lookups; none when the kind gives no title of its own.
    std::optional<QString> title(const PageTitles &titles) const
    {
        return m_kind ? m_kind->title(m_value.get(), titles) : std::nullopt;
    }
    std::optional<OwnWindow> ownWindow() const { return m_kind ? m_kind->ownWindow(m_value.get()) : std::nullopt; }

    // Templates of exactly this type: found by argument lookup for anything that names it (an
    // iterator over selections), a plain friend would offer to convert that too.
    template<std::same_as<DetailSelection> Selection>
    friend bool operator==(const Selection &a, const Selection &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        return !a.m_kind || a.m_value == b.m_value || a.m_kind->equal(a.m_value.get(), b.m_value.get());
    }
    //! By kind, then by the kind's own fields.
    // The seed is not optional: with a one-argument form, Qt's own two-argument template would
    // stand beside this one.
    template<std::same_as<DetailSelection> Selection>
    friend size_t qHash(const Selection &selection, size_t seed)
    {
        seed = qHashMulti(seed, quintptr(selection.m_kind));
        return selection.m_kind ? selection.m_kind->hash(selection.m_value.get(), seed) : seed;
    }

private:
    const detailselection::Kind *m_kind = nullptr;
    // Shared and never changed: copies along a page path cost a reference count.
    std::shared_ptr<const void> m_value;
};

//! Pull requests, issues, references to either and harness documents open beside the page.
inline bool opensInDrawer(const DetailSelection &selection)
{
    return selection.opensInDrawer();
}
