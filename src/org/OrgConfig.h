#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"
#include "org/OrgConfigNames.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

//! What every feature leaves out of an organisation, and the focus on some of its repositories:
//! the part of the settings that belongs to no single feature.
struct OrgFilters
{
    //! Repositories left out everywhere.
    NameSet excludedRepos;
    //! Logins whose pull requests and reviews count nowhere.
    NameSet excludedAuthors;
    //! Bot logins brought back in (a bot counts as left out unless listed here).
    NameSet includedAuthors;
    //! Repositories whose pull requests may merge without a review.
    NameSet reposWithoutReview;
    //! The focused project's repositories: set only on the effective settings, never stored or read.
    std::optional<NameSet> focusRepos;

    //! Whether the person counts as left out: listed in excludedAuthors, or a bot login ("-bot" or
    //! "[bot]" at the end) that includedAuthors does not bring back.
    bool excludesAuthor(const QString &login) const;
    //! Flips whether the person counts as left out.
    void toggleExcludedAuthor(const QString &login);
    static bool isBotLogin(QStringView login);

    friend bool operator==(const OrgFilters &, const OrgFilters &) = default;

    //! The four name sets fall back to empty when missing or null and are always written;
    //! "focusRepos" is written when set and never read.
    static constexpr auto fields = std::tuple{json::defaulted("excludedRepos", &OrgFilters::excludedRepos),
                                              json::defaulted("excludedAuthors", &OrgFilters::excludedAuthors),
                                              json::defaulted("includedAuthors", &OrgFilters::includedAuthors),
                                              json::defaulted("reposWithoutReview", &OrgFilters::reposWithoutReview),
                                              json::writeOnly("focusRepos", &OrgFilters::focusRepos)};
};

namespace orgconfig {
//! Tells slice types apart without RTTI: the address of a per-type constant.
using SliceId = const void *;
template<typename T>
inline constexpr char sliceTag = 0;
template<typename T>
constexpr SliceId sliceId()
{
    return &sliceTag<T>;
}
} // namespace orgconfig

//! Everything Dovrin keeps about one organisation (or the personal account) apart from what it
//! fetches from GitHub. A plain value; an absent part stands for its defaults.
//!
//! The filters every feature applies are members (OrgFilters). Each feature's own settings are a
//! slice: a record type of the feature's with its own table of stored keys, read and written with
//! get<T>() and set() (or change<T>()), and registered once at start-up with OrgConfigSlices, which
//! reads and writes the stored form. Members of the stored object that no registered slice owns are
//! kept as they were stored and written back, so a record a newer build wrote loses nothing here.
//!
//! Repository names and logins compare without letter case (GitHub treats them so) and keep the
//! spelling they were stored with.
class OrgConfig : public OrgFilters
{
public:
    //! A stored member that no registered slice reads: its key and its JSON text.
    struct StoredMember
    {
        QString key;
        QByteArray json;
        friend bool operator==(const StoredMember &, const StoredMember &) = default;
    };

    //! The slice T: what was stored or set, else its defaults (a value-initialised T).
    template<typename T>
    const T &get() const
    {
        if (const Held *held = find(orgconfig::sliceId<T>()))
            return *static_cast<const T *>(held->value.get());
        static const T defaults{};
        return defaults;
    }
    //! Replaces the slice T; a slice equal to its defaults is not held.
    template<typename T>
    void set(T value)
    {
        if (value == T{}) {
            erase(orgconfig::sliceId<T>());
            return;
        }
        put(Held{orgconfig::sliceId<T>(), std::make_shared<const T>(std::move(value)), &sameAs<T>});
    }
    //! Applies `change` to a copy of the slice T and sets the result.
    template<typename T, typename Change>
    void change(Change &&change)
    {
        T value = get<T>();
        std::forward<Change>(change)(value);
        set(std::move(value));
    }

    //! Whether the slice with that id differs from its defaults.
    bool holds(orgconfig::SliceId id) const { return find(id) != nullptr; }
    //! The slices that differ from their defaults.
    QList<orgconfig::SliceId> heldSlices() const;
    //! The slices whose value differs between this record and `other` (in the order of their ids).
    QList<orgconfig::SliceId> differingSlices(const OrgConfig &other) const;

    //! The members no registered slice reads, in the order they were stored.
    const QList<StoredMember> &otherMembers() const { return m_other; }
    void setOtherMembers(QList<StoredMember> members) { m_other = std::move(members); }

    //! The filters are empty, every slice has its defaults and nothing else was stored (focusRepos
    //! is not looked at).
    bool isEmpty() const;

    friend bool operator==(const OrgConfig &a, const OrgConfig &b);

private:
    struct Held
    {
        orgconfig::SliceId id = nullptr;
        std::shared_ptr<const void> value;
        bool (*same)(const void *, const void *) = nullptr;
    };
    template<typename T>
    static bool sameAs(const void *a, const void *b)
    {
        return *static_cast<const T *>(a) == *static_cast<const T *>(b);
    }
    const Held *find(orgconfig::SliceId id) const;
    void put(Held held);
    void erase(orgconfig::SliceId id);

    // Few slices: a short list, kept in the order of their ids so that equal records hold equal lists.
    QList<Held> m_slices;
    QList<StoredMember> m_other;
};

//! The settings are coded only together with their registered slices (OrgConfigSlices::encode and
//! decode): coding the record alone would drop every slice.
template<>
struct json::Codec<OrgConfig>
{
};
