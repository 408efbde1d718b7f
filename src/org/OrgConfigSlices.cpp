#include "org/OrgConfigSlices.h"

#include "org/FieldView.h"
#include "org/HarnessConfig.h"
#include "org/InvestmentConfig.h"
#include "org/IssueWorkflow.h"
#include "org/LeavePolicy.h"
#include "org/Measurable.h"
#include "org/MetricGoals.h"
#include "org/RecapCadence.h"
#include "org/RepoProject.h"
#include "org/WorkWeek.h"

namespace {

QStringList filterKeys()
{
    return std::apply(
        [](const auto &...f) { return QStringList{QString::fromUtf8(f.name.data(), qsizetype(f.name.size()))...}; },
        OrgFilters::fields);
}

} // namespace

bool OrgConfigSlices::add(Entry entry)
{
    const QStringList known = knownKeys();
    for (const QString &key : std::as_const(entry.keys)) {
        if (known.contains(key))
            return false;
    }
    if (contains(entry.id))
        return false;
    m_entries.append(std::move(entry));
    return true;
}

bool OrgConfigSlices::contains(orgconfig::SliceId id) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [id](const Entry &e) { return e.id == id; });
}

bool OrgConfigSlices::covers(const OrgConfig &config) const
{
    const QList<orgconfig::SliceId> held = config.heldSlices();
    return std::all_of(held.cbegin(), held.cend(), [this](orgconfig::SliceId id) { return contains(id); });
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
        for (const QString &key : entry.keys) {
            for (const OrgConfig::StoredMember &member : stored) {
                if (member.key == key)
                    writeStored(member);
            }
        }
    }
    for (const OrgConfig::StoredMember &member : stored) {
        if (std::none_of(m_entries.cbegin(), m_entries.cend(), [&member](const Entry &e) { return e.keys.contains(member.key); }))
            writeStored(member);
    }
    w.endObject();
    return w.take();
}

namespace orgsettings {

void registerSlices(OrgConfigSlices &slices)
{
    // Investment categories.
    slices.add<InvestmentSettings>();
    // Issue history.
    slices.add<IssueWorkflowSettings>();
    // People's dates and the working week.
    slices.add<WorkWeekSettings>();
    // Leave.
    slices.add<LeaveSettings>();
    // The harness repositories.
    slices.add<HarnessSettings>();
    // Field views.
    slices.add<FieldViewSettings>();
    // Delivery goals.
    slices.add<GoalSettings>();
    // Harness authoring.
    slices.add<AuthoringSettings>();
    // Recap.
    slices.add<RecapSettings>();
    // Repository projects: the organisation module's own.
    slices.add<RepoProjectSettings>();
    // Scorecard.
    slices.add<ScorecardSettings>();
}

} // namespace orgsettings
