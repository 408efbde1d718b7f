#pragma once

#include "foundation/Json.h"
#include "org/OrgConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

//! How a feature's slice of the organisation settings is kept, beside its type (whose table names
//! its stored keys and whose value-initialised form is its defaults).
template<typename T>
struct SliceKeeping
{
    //! Where its keys go among the stored members, lowest first, so that a record is written in the
    //! same order whatever order the features register in. Places are unique; a new slice takes one
    //! above every other. None: after every placed slice, in the order of registration.
    std::optional<int> place = {};
    //! The team-data file it travels in (".dovrin/goals.json"); empty: it stays on this device. The
    //! file holds the value of the slice's one key, and there is none while the slice has its
    //! defaults.
    QString file = {};
    //! What a change of the file is called in change lines and commit messages ("delivery goals").
    QString label = {};
    //! The keys of the file's value that hold dates: the file writes them as days or ISO 8601.
    QStringList dateKeys = {};
    //! What moving the settings into a harness writes while the slice has its defaults; none: nothing.
    T (*seed)() = nullptr;
    //! A change of it alone is told only to those that follow it (OrgConfigStore::follow), not to
    //! every listener of the whole settings: for a slice that changes often (a view's layout at a
    //! click) and that few read, each of which follows it.
    bool followedOnly = false;
};

//! The slices of the organisation settings that features registered, and the stored form they make
//! together: one JSON object holding the filters' keys, then each slice's keys in the order of their
//! places, then the members no slice owns, as they were stored. Team data takes each slice's file
//! from here.
//!
//! A slice is a record type with its table (`static constexpr auto fields`); the keys of its table
//! are the top-level keys of the stored object it owns, and its value-initialised form is its
//! defaults. Reading a record fails when a present value of a filter or of a registered slice has the
//! wrong shape; the caller keeps such a record as it is (see OrgConfigStore).
class OrgConfigSlices
{
public:
    //! Registers the slice T. False, and nothing changes, when T is registered already, a key of its
    //! table is owned by a filter or by another slice, its place or its file is taken, or it has a
    //! file but not exactly one key.
    template<typename T>
    bool add(SliceKeeping<T> keeping = {})
    {
        static_assert(noExtraMembers<T>(), "a slice owns named keys only");
        Entry entry{.id = orgconfig::sliceId<T>(),
                    .keys = keysOf<T>(),
                    .place = keeping.place,
                    .decode = &decodeSlice<T>,
                    .encode = &encodeSlice<T>,
                    .copy = &copySlice<T>,
                    .same = &sameSlice<T>,
                    .file = TeamFile{std::move(keeping.file), std::move(keeping.label), std::move(keeping.dateKeys)},
                    .seed = {},
                    .followedOnly = keeping.followedOnly};
        if (keeping.seed)
            entry.seed = [seed = keeping.seed](OrgConfig &config) {
                if (config.get<T>() == T{})
                    config.set(seed());
            };
        return add(std::move(entry));
    }

    bool contains(orgconfig::SliceId id) const;
    //! Whether the slice was registered as heard by its followers only (SliceKeeping::followedOnly).
    bool isFollowedOnly(orgconfig::SliceId id) const;
    //! Whether every slice `config` holds is registered: one that is not would not be written.
    bool covers(const OrgConfig &config) const;
    //! Every key a filter or a registered slice owns, in the order they are written.
    QStringList knownKeys() const;

    //! The record stored as `json`. Throws json::DecodeError.
    OrgConfig decode(const QByteArray &json) const;
    OrgConfig decode(const json::Value &object) const;
    QByteArray encode(const OrgConfig &config) const;

    // --- Team data -------------------------------------------------------------------------------

    //! A team-data file that a slice travels in.
    struct TeamFile
    {
        QString path;
        QString label;
        QStringList dateKeys;
    };
    //! The files of the registered slices, in the order of their places.
    QList<TeamFile> teamFiles() const;
    //! The JSON value the file at `path` holds for `config`; none when the slice has its defaults
    //! (no file), or no slice travels there.
    std::optional<QByteArray> teamFileValue(const QString &path, const OrgConfig &config) const;
    //! Sets the slice of the file at `path` in `out` from the file's JSON value. Throws
    //! json::DecodeError; does nothing when no slice travels there.
    void readTeamFile(const QString &path, const QByteArray &value, OrgConfig &out) const;
    //! `to` with every slice that travels in a file taken from `from`.
    void copyTeamSlices(const OrgConfig &from, OrgConfig &to) const;
    //! The files whose slices differ between the two.
    QStringList changedTeamFiles(const OrgConfig &before, const OrgConfig &after) const;
    //! `config` with every slice that has a seed and its defaults set to its seed.
    OrgConfig seeded(const OrgConfig &config) const;
    //! Whether a slice that stays on this device differs between the two.
    bool localSlicesDiffer(const OrgConfig &a, const OrgConfig &b) const;
    //! `to` with every slice that stays on this device taken from `from`.
    void copyLocalSlices(const OrgConfig &from, OrgConfig &to) const;

private:
    struct Entry
    {
        orgconfig::SliceId id = nullptr;
        QStringList keys;
        std::optional<int> place;
        void (*decode)(const json::Value &object, OrgConfig &out) = nullptr;
        void (*encode)(json::Writer &w, const OrgConfig &config) = nullptr;
        void (*copy)(const OrgConfig &from, OrgConfig &to) = nullptr;
        bool (*same)(const OrgConfig &a, const OrgConfig &b) = nullptr;
        TeamFile file;
        std::function<void(OrgConfig &)> seed;
        bool followedOnly = false;
    };

    bool add(Entry entry);
    const Entry *travellingIn(const QString &path) const;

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
    template<typename T>
    static void copySlice(const OrgConfig &from, OrgConfig &to)
    {
        to.set(from.get<T>());
    }
    template<typename T>
    static bool sameSlice(const OrgConfig &a, const OrgConfig &b)
    {
        return a.get<T>() == b.get<T>();
    }

    // In the order of their places.
    QList<Entry> m_entries;
};

namespace orgsettings {
//! Registers the organisation module's own slice: the repository projects a window can focus on.
void registerSlices(OrgConfigSlices &slices);
} // namespace orgsettings
