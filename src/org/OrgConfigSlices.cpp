/*
 * Keeps the register of slices and uses it to turn a settings record into JSON and back. Adding an
 * entry checks its keys, id, file and place against those already there, and the rest of the code
 * relies on these checks. Decoding reads the filters, lets each entry read its slice and keeps
 * unclaimed members as raw text; encoding writes them back in the reverse roles. Entries with a
 * file path hold team data that is also read and written one file at a time, while the others
 * count as local.
 */
#include "org/OrgConfigSlices.h"

#include "org/RepoProject.h"

#include <algorithm>

namespace {

QStringList filterKeys()
{
    // Takes the names from the table of fields itself, so a filter added there is known here too,
    // the write-only "focusRepos" included.
    return std::apply(
        [](const auto &...f) { return QStringList{QString::fromUtf8(f.name.data(), qsizetype(f.name.size()))...}; },
        OrgFilters::fields);
}

} // namespace

bool OrgConfigSlices::add(Entry entry)
{
    const QStringList known = knownKeys();
    for (const QString &key : std::as_const(entry.keys)) {
        // A key has one owner: shared between two slices, or with a filter, it would be written
        // twice and read by both.
        if (known.contains(key))
            return false;
    }
    if (contains(entry.id))
        return false;
    const bool travels = !entry.file.path.isEmpty();
    // A team file holds one bare value, so its slice must have exactly one key, and a path may
    // lead to one slice alone. teamFileValue and readTeamFile take the first key on the strength
    // of this.
    if (travels && (entry.keys.size() != 1 || travellingIn(entry.file.path)))
        return false;
    if (!entry.place) {
        m_entries.append(std::move(entry));
        return true;
    }
    // Placed slices come first, in the order of their places.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                 [place = *entry.place](const Entry &e) { return !e.place || *e.place >= place; });
    // Stops at the first entry with an equal or later place, or with none. With 100 and 300 held,
    // 200 goes between them and a second 300 is refused.
    if (at != m_entries.end() && at->place == entry.place)
        return false;
    m_entries.insert(at, std::move(entry));
    return true;
}

const OrgConfigSlices::Entry *OrgConfigSlices::travellingIn(const QString &path) const
{
    for (const Entry &entry : m_entries) {
        if (!entry.file.path.isEmpty() && entry.file.path == path)
            return &entry;
    }
    return nullptr;
}

bool OrgConfigSlices::contains(orgconfig::SliceId id) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [id](const Entry &e) { return e.id == id; });
}

bool OrgConfigSlices::covers(const OrgConfig &config) const
{
    const QList<orgconfig::SliceId> held = config.heldSlices();
    // A held slice without an entry would be left out by encode, which walks the entries. A record
    // that holds no slice is covered.
    return std::all_of(held.cbegin(), held.cend(), [this](orgconfig::SliceId id) { return contains(id); });
}

bool OrgConfigSlices::isFollowedOnly(orgconfig::SliceId id) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [id](const Entry &e) { return e.id == id && e.followedOnly; });
}

QStringList OrgConfigSlices::knownKeys() const
{
    QStringList keys = filterKeys();
    for (const Entry &entry : m_entries)
        keys += entry.keys;
    return keys;
}

OrgConfig OrgConfigSlices::decode(const QByteArray &json) const
{
    const json::Document document = json::parse(json);
    return decode(document.root());
}

OrgConfig OrgConfigSlices::decode(const json::Value &object) const
{
    OrgConfig config;
    json::decodeFields(object, static_cast<OrgFilters &>(config));
    // A derived value: whatever a record says about it is not read.
    config.focusRepos.reset();
    for (const Entry &entry : m_entries)
        entry.decode(object, config);

    // Worked out before the loop because it builds a new list on each call. It includes the filter
    // keys, so a stored "focusRepos" is dropped rather than kept as an unknown member.
    const QStringList known = knownKeys();
    QList<OrgConfig::StoredMember> other;
    for (const json::Member &member : object.members()) {
        QString key = QString::fromUtf8(member.key.data(), qsizetype(member.key.size()));
        if (known.contains(key))
            continue;
        // A key written twice: the first counts, as for the keys a table reads.
        if (std::any_of(other.cbegin(), other.cend(), [&key](const OrgConfig::StoredMember &m) { return m.key == key; }))
            continue;
        other.append(OrgConfig::StoredMember{std::move(key), member.value.rawJson()});
    }
    config.setOtherMembers(std::move(other));
    return config;
}

QByteArray OrgConfigSlices::encode(const OrgConfig &config) const
{
    json::Writer w;
    w.beginObject();
    json::encodeMembers(w, static_cast<const OrgFilters &>(config));
    const auto writeStored = [&w](const OrgConfig::StoredMember &member) {
        w.key(member.key);
        w.writeRaw(std::string_view(member.json.constData(), std::size_t(member.json.size())));
    };
    const QList<OrgConfig::StoredMember> &stored = config.otherMembers();
    for (const Entry &entry : m_entries) {
        // A record read before its slice was registered holds the slice's keys as stored: they are
        // written as they were until the slice is set.
        const bool keptAsStored = !config.holds(entry.id)
            && std::any_of(stored.cbegin(), stored.cend(), [&entry](const auto &m) { return entry.keys.contains(m.key); });
        if (!keptAsStored) {
            entry.encode(w, config);
            continue;
        }
        // Follows the order of the entry's keys, not that of the record, and writes just those
        // keys that were stored.
        for (const QString &key : entry.keys) {
            for (const OrgConfig::StoredMember &member : stored) {
                if (member.key == key)
                    writeStored(member);
            }
        }
    }
    for (const OrgConfig::StoredMember &member : stored) {
        // Members owned by an entry were dealt with above; writing them here as well would repeat
        // their keys.
        if (std::none_of(m_entries.cbegin(), m_entries.cend(), [&member](const Entry &e) { return e.keys.contains(member.key); }))
            writeStored(member);
    }
    w.endObject();
    return w.take();
}

// --- Team data -----------------------------------------------------------------------------------

QList<OrgConfigSlices::TeamFile> OrgConfigSlices::teamFiles() const
{
    QList<TeamFile> files;
    for (const Entry &entry : m_entries) {
        if (!entry.file.path.isEmpty())
            files.append(entry.file);
    }
    return files;
}

std::optional<QByteArray> OrgConfigSlices::teamFileValue(const QString &path, const OrgConfig &config) const
{
    const Entry *entry = travellingIn(path);
    // A slice at its defaults gives no value, the same answer as for an unknown path.
    if (!entry || !config.holds(entry->id))
        return std::nullopt;
    json::Writer w;
    w.beginObject();
    entry->encode(w, config);
    w.endObject();
    // The entry can only write a whole member, so it is encoded into an object of its own and the
    // bare value is picked out again: {"key":[1]} gives [1].
    const json::Document document = json::parse(w.take());
    const std::optional<json::Value> value = document.root().find(entry->keys.first().toStdString());
    if (!value)
        return std::nullopt;
    return value->rawJson();
}

void OrgConfigSlices::readTeamFile(const QString &path, const QByteArray &value, OrgConfig &out) const
{
    const Entry *entry = travellingIn(path);
    if (!entry)
        return;
    // The file holds the value of the slice's one key: read it as the stored record would hold it.
    json::Writer w;
    w.beginObject();
    w.key(entry->keys.first());
    // The text goes in unparsed, so [1] becomes {"key":[1]} and is checked when the whole object
    // is parsed in the next step.
    w.writeRaw(std::string_view(value.constData(), std::size_t(value.size())));
    w.endObject();
    const json::Document document = json::parse(w.take());
    entry->decode(document.root(), out);
}

void OrgConfigSlices::copyTeamSlices(const OrgConfig &from, OrgConfig &to) const
{
    for (const Entry &entry : m_entries) {
        if (!entry.file.path.isEmpty())
            entry.copy(from, to);
    }
}

QStringList OrgConfigSlices::changedTeamFiles(const OrgConfig &before, const OrgConfig &after) const
{
    QStringList paths;
    for (const Entry &entry : m_entries) {
        // Compares the slices by value, so setting a slice to what it already held lists no file.
        // The paths come in the order of the entries.
        if (!entry.file.path.isEmpty() && !entry.same(before, after))
            paths.append(entry.file.path);
    }
    return paths;
}

OrgConfig OrgConfigSlices::seeded(const OrgConfig &config) const
{
    // Seeds are applied to a copy, so the record passed in keeps its state. Entries without a seed
    // are passed over.
    OrgConfig out = config;
    for (const Entry &entry : m_entries) {
        if (entry.seed)
            entry.seed(out);
    }
    return out;
}

bool OrgConfigSlices::localSlicesDiffer(const OrgConfig &a, const OrgConfig &b) const
{
    // Looks at registered slices without a file; differences in the filters, in team slices or in
    // unclaimed members do not count.
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&](const Entry &entry) { return entry.file.path.isEmpty() && !entry.same(a, b); });
}

void OrgConfigSlices::copyLocalSlices(const OrgConfig &from, OrgConfig &to) const
{
    for (const Entry &entry : m_entries) {
        // The counterpart of copyTeamSlices: the two conditions are opposites, so together they
        // cover each registered slice once.
        if (entry.file.path.isEmpty())
            entry.copy(from, to);
    }
}

namespace orgsettings {

void registerSlices(OrgConfigSlices &slices)
{
    // Naming a file makes this slice team data, and its place puts it ahead of entries that have
    // none.
    slices.add<RepoProjectSettings>({.place = 100,
                                     .file = QStringLiteral(".dovrin/repo-projects.json"),
                                     .label = QStringLiteral("projects")});
}

} // namespace orgsettings
