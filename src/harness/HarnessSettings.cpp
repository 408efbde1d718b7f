#include "harness/HarnessSettings.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

#include <QCollator>

#include <algorithm>

QString authoringKey(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans:
        return QStringLiteral("plan");
    case HarnessKind::requirements:
        return QStringLiteral("requirement");
    case HarnessKind::findings:
        return QStringLiteral("finding");
    case HarnessKind::skills:
        return QStringLiteral("skill");
    case HarnessKind::prompts:
        return QStringLiteral("prompt");
    }
    return {};
}

QList<HarnessConfig> HarnessSettings::harnesses() const
{
    if (!harness)
        return otherHarnesses;
    QList<HarnessConfig> out { *harness };
    for (const HarnessConfig &other : otherHarnesses) {
        if (!names::same(other.repo, harness->repo))
            out.append(other);
    }
    return out;
}

std::optional<HarnessConfig> HarnessSettings::harnessForRepo(const QString &repo) const
{
    for (const HarnessConfig &h : harnesses()) {
        if (names::same(h.repo, repo))
            return h;
    }
    return std::nullopt;
}

std::optional<HarnessConfig> HarnessSettings::harnessCovering(const QStringList &repos) const
{
    const QList<HarnessConfig> all = harnesses();
    for (const QString &repo : repos) {
        const QString wanted = repo.toLower();
        const QStringList pieces = wanted.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString bare = pieces.isEmpty() ? QString() : pieces.last();
        for (const HarnessConfig &h : all) {
            for (const QString &entry : h.repos.value_or(QStringList())) {
                const QString e = entry.toLower();
                if (e == wanted || (!bare.isEmpty() && e == bare))
                    return h;
            }
        }
    }
    for (const HarnessConfig &h : all) {
        if (!h.repos || h.repos->isEmpty())
            return h;
    }
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

void HarnessSettings::removeHarness(const QString &repo)
{
    if (harness && names::same(harness->repo, repo)) {
        if (otherHarnesses.isEmpty())
            harness.reset();
        else
            harness = otherHarnesses.takeFirst();
        return;
    }
    otherHarnesses.removeIf([&repo](const HarnessConfig &h) { return names::same(h.repo, repo); });
}

void HarnessSettings::updateHarness(const QString &repo, const std::function<void(HarnessConfig &)> &change)
{
    if (harness && names::same(harness->repo, repo)) {
        change(*harness);
        return;
    }
    for (HarnessConfig &h : otherHarnesses) {
        if (names::same(h.repo, repo)) {
            change(h);
            return;
        }
    }
}

namespace harnesssettings {

void registerSlices(OrgConfigSlices &slices)
{
    // The harnesses are this device's own: which checkout serves which repositories.
    slices.add<HarnessSettings>({.place = 50});
    slices.add<AuthoringSettings>({.place = 80,
                                   .file = QStringLiteral(".dovrin/authoring.json"),
                                   .label = QStringLiteral("prompts for drafting harness documents")});
}

void addHarness(OrgConfigStore &configs, const QString &org, const QString &repo)
{
    configs.updateSlice<HarnessSettings>(org, [&repo](HarnessSettings &c) {
        HarnessConfig harness;
        harness.repo = repo;
        if (!c.harness)
            c.harness = harness;
        else
            c.otherHarnesses.append(harness);
    });
}

void makePrimaryHarness(OrgConfigStore &configs, const QString &org, const QString &repo)
{
    configs.updateSlice<HarnessSettings>(org, [&repo](HarnessSettings &c) {
        const auto it = std::find_if(c.otherHarnesses.begin(), c.otherHarnesses.end(),
            [&repo](const HarnessConfig &h) { return names::same(h.repo, repo); });
        if (it == c.otherHarnesses.end())
            return;
        const HarnessConfig promoted = *it;
        c.otherHarnesses.erase(it);
        if (c.harness)
            c.otherHarnesses.prepend(*c.harness);
        c.harness = promoted;
    });
}

void removeHarness(OrgConfigStore &configs, const QString &org, const QString &repo)
{
    configs.updateSlice<HarnessSettings>(org, [&repo](HarnessSettings &c) { c.removeHarness(repo); });
}

void updateHarness(OrgConfigStore &configs, const QString &org, const QString &repo, const std::function<void(HarnessConfig &)> &change)
{
    configs.updateSlice<HarnessSettings>(org, [&](HarnessSettings &c) { c.updateHarness(repo, change); });
}

namespace {

void removeAuthoring(AuthoringSettings &c, const QString &key)
{
    if (!c.authoring)
        return;
    c.authoring->remove(key);
    if (c.authoring->isEmpty())
        c.authoring.reset();
}

} // namespace

void setAuthoringPrompt(OrgConfigStore &configs, const QString &org, HarnessKind kind, const QString &text,
                        const QString &builtIn)
{
    const QString key = authoringKey(kind);
    configs.updateSlice<AuthoringSettings>(org, [&](AuthoringSettings &c) {
        if (!text.isEmpty() && text != builtIn) {
            if (!c.authoring)
                c.authoring.emplace();
            c.authoring->insert(key, text);
        } else {
            removeAuthoring(c, key);
        }
    });
}

void resetAuthoringPrompt(OrgConfigStore &configs, const QString &org, HarnessKind kind)
{
    const QString key = authoringKey(kind);
    configs.updateSlice<AuthoringSettings>(org, [&key](AuthoringSettings &c) { removeAuthoring(c, key); });
}

namespace {

QStringList onceSorted(QStringList names)
{
    names.removeDuplicates();
    const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

} // namespace

QStringList repositoryChoices(const std::optional<QStringList> &loaded, const QList<HarnessConfig> &harnesses)
{
    QStringList names = loaded.value_or(QStringList());
    for (const HarnessConfig &harness : harnesses)
        names.append(harness.repo);
    return onceSorted(names);
}

QStringList offeredBranches(const QStringList &all, const std::optional<QString> &defaultBranch, const std::optional<QString> &own)
{
    QStringList names = all;
    if (own)
        names.append(*own);
    if (defaultBranch)
        names.removeAll(*defaultBranch);
    return onceSorted(names);
}

std::optional<QString> typedRepository(const QString &typed)
{
    // Stored as typed, " /acme/handbook/" would be asked for under repos//acme/handbook/ and
    // fail at every refresh.
    QStringList parts;
    for (const QString &part : typed.split(u'/', Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (parts.size() != 2)
        return std::nullopt;
    for (const QString &part : std::as_const(parts))
        if (std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.isSpace(); }))
            return std::nullopt;
    return parts.join(u'/');
}

QStringList withProject(const QStringList &current, const QStringList &project)
{
    QStringList names = current + project;
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace harnesssettings
