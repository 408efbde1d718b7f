#pragma once

#include "foundation/Json.h"
#include "org/OrgConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <tuple>

//! The slices of the organisation settings that features registered, and the stored form they make
//! together: one JSON object holding the filters' keys, then each slice's keys in the order the
//! slices were registered, then the members no slice owns, as they were stored.
//!
//! A slice is a record type with its table (`static constexpr auto fields`); the keys of its table
//! are the top-level keys of the stored object it owns, and its value-initialised form is its
//! defaults. Reading a record fails when a present value of a filter or of a registered slice has the
//! wrong shape; the caller keeps such a record as it is (see OrgConfigStore).
class OrgConfigSlices
{
public:
    //! Registers the slice T. False, and nothing changes, when T is registered already or a key of
    //! its table is owned by a filter or by another slice.
    template<typename T>
    bool add()
    {
        static_assert(noExtraMembers<T>(), "a slice owns named keys only");
        return add(Entry{orgconfig::sliceId<T>(), keysOf<T>(), &decodeSlice<T>, &encodeSlice<T>});
    }

    bool contains(orgconfig::SliceId id) const;
    //! Whether every slice `config` holds is registered: one that is not would not be written.
    bool covers(const OrgConfig &config) const;
    //! Every key a filter or a registered slice owns, in the order they are written.
    QStringList knownKeys() const;

    //! The record stored as `json`. Throws json::DecodeError.
    OrgConfig decode(const QByteArray &json) const;
    OrgConfig decode(const json::Value &object) const;
    QByteArray encode(const OrgConfig &config) const;

private:
    struct Entry
    {
        orgconfig::SliceId id = nullptr;
        QStringList keys;
        void (*decode)(const json::Value &object, OrgConfig &out) = nullptr;
        void (*encode)(json::Writer &w, const OrgConfig &config) = nullptr;
    };

    bool add(Entry entry);

    template<typename T>
    static constexpr bool noExtraMembers()
    {
        return std::apply([](const auto &...f) { return ((std::remove_cvref_t<decltype(f)>::rule != json::Rule::Extra) && ...); },
                          T::fields);
    }
    template<typename T>
    static QStringList keysOf()
    {
        return std::apply([](const auto &...f) { return QStringList{QString::fromUtf8(f.name.data(), qsizetype(f.name.size()))...}; },
                          T::fields);
    }
    template<typename T>
    static void decodeSlice(const json::Value &object, OrgConfig &out)
    {
        T slice{};
        json::decodeFields(object, slice);
        out.set(std::move(slice));
    }
    template<typename T>
    static void encodeSlice(json::Writer &w, const OrgConfig &config)
    {
        json::encodeMembers(w, config.get<T>());
    }

    QList<Entry> m_entries;
};

namespace orgsettings {
//! Registers the slices whose code lives in the organisation module today, in the order of their
//! stored keys. A feature module that takes over one moves its line into its own registration.
void registerSlices(OrgConfigSlices &slices);
} // namespace orgsettings
