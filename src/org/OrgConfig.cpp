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

void fromJson(const json::Value &v, OrgConfig &out)
{
    orgjson::requireObject(v);
    out.excludedRepos = v.value<NameSet>("excludedRepos", {});
    out.excludedAuthors = v.value<NameSet>("excludedAuthors", {});
    out.includedAuthors = v.value<NameSet>("includedAuthors", {});
    out.reposWithoutReview = v.value<NameSet>("reposWithoutReview", {});
    out.investments = v.optional<InvestmentConfig>("investments");
    out.issueWorkflow = v.optional<IssueWorkflow>("issueWorkflow");
    out.workWeek = v.optional<WorkWeek>("workWeek");
    out.leave = v.optional<LeavePolicy>("leave");
    out.harness = v.optional<HarnessConfig>("harness");
    out.otherHarnesses = v.value<QList<HarnessConfig>>("otherHarnesses", {});
    out.fieldViews = v.value<QList<FieldView>>("fieldViews", {});
    out.goals = v.optional<MetricGoals>("goals");
    out.authoring = v.optional<QMap<QString, QString>>("authoring");
    out.recap = v.optional<RecapCadence>("recap");
    out.repoProjects = v.value<QList<RepoProject>>("repoProjects", {});
    out.focusRepos.reset(); // derived, never read back
    out.scorecard = v.optional<QList<Measurable>>("scorecard");
}

void toJson(json::Writer &w, const OrgConfig &c)
{
    w.beginObject();
    w.field("excludedRepos", c.excludedRepos);
    w.field("excludedAuthors", c.excludedAuthors);
    w.field("includedAuthors", c.includedAuthors);
    w.field("reposWithoutReview", c.reposWithoutReview);
    w.field("investments", c.investments);
    w.field("issueWorkflow", c.issueWorkflow);
    w.field("workWeek", c.workWeek);
    w.field("leave", c.leave);
    w.field("harness", c.harness);
    w.field("otherHarnesses", c.otherHarnesses);
    w.field("fieldViews", c.fieldViews);
    w.field("goals", c.goals);
    w.field("authoring", c.authoring);
    w.field("recap", c.recap);
    w.field("repoProjects", c.repoProjects);
    w.field("focusRepos", c.focusRepos);
    w.field("scorecard", c.scorecard);
    w.endObject();
}
