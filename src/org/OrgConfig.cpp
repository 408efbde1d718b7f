#include "org/OrgConfig.h"

#include <algorithm>

bool OrgConfig::isEmpty() const
{
    return excludedRepos.isEmpty() && excludedAuthors.isEmpty() && includedAuthors.isEmpty()
        && reposWithoutReview.isEmpty() && !investments && !issueWorkflow && !workWeek && !leave && !harness
        && otherHarnesses.isEmpty() && fieldViews.isEmpty() && !goals && !authoring && !recap
        && repoProjects.isEmpty() && !scorecard;
}

QList<HarnessConfig> OrgConfig::harnesses() const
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

std::optional<HarnessConfig> OrgConfig::harnessForRepo(const QString &repo) const
{
    for (const HarnessConfig &h : harnesses()) {
        if (names::same(h.repo, repo))
            return h;
    }
    return std::nullopt;
}

std::optional<HarnessConfig> OrgConfig::harnessCovering(const QStringList &repos) const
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

bool OrgConfig::isBotLogin(QStringView login)
{
    return login.endsWith(QLatin1String("-bot"), Qt::CaseInsensitive)
        || login.endsWith(QLatin1String("[bot]"), Qt::CaseInsensitive);
}

bool OrgConfig::excludesAuthor(const QString &login) const
{
    if (excludedAuthors.contains(login))
        return true;
    return isBotLogin(login) && !includedAuthors.contains(login);
}

void OrgConfig::toggleExcludedAuthor(const QString &login)
{
    const bool bot = isBotLogin(login);
    if (excludesAuthor(login)) {
        excludedAuthors.remove(login);
        if (bot)
            includedAuthors.insert(login);
    } else {
        includedAuthors.remove(login);
        if (!bot)
            excludedAuthors.insert(login);
    }
}

void OrgConfig::saveFieldView(const FieldView &view)
{
    const auto it = std::find_if(
        fieldViews.begin(), fieldViews.end(), [&view](const FieldView &v) { return v.id == view.id; });
    if (it == fieldViews.end())
        fieldViews.append(view);
    else
        *it = view;
}

void OrgConfig::removeFieldView(const QUuid &id)
{
    fieldViews.removeIf([&id](const FieldView &v) { return v.id == id; });
}

void OrgConfig::removeHarness(const QString &repo)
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

void OrgConfig::updateHarness(const QString &repo, const std::function<void(HarnessConfig &)> &change)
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
