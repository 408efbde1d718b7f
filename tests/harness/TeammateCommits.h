#pragma once

// Commits made straight to a harness of the simulated GitHub, as a teammate's would land, for
// tests of what the application does when the harness moved under it.

#include "GitHubSim.h"
#include "harness/HarnessGitHub.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace teammate {

//! The head commit of the default branch of acme/harness.
inline QString harnessHead(GitHubSim &sim, const QString &token)
{
    const auto reply = sim.graphql(harnessgithub::branchHeadQuery(false),
                                   {{u"owner"_qs, u"acme"_qs}, {u"name"_qs, u"harness"_qs}}, token);
    return reply.json()[u"data"_qs].toObject()[u"repository"_qs].toObject()[u"defaultBranchRef"_qs].toObject()
        [u"target"_qs].toObject()[u"oid"_qs].toString();
}

//! A teammate's commit to acme/harness; the new head, empty when it was refused.
inline QString commit(GitHubSim &sim, const QString &token, const QMap<QString, std::optional<QString>> &files)
{
    const QJsonObject input = harnessgithub::commitInput(u"acme/harness"_qs, u"main"_qs, harnessHead(sim, token),
                                                         {u"A teammate's change"_qs, files});
    const auto reply = sim.graphql(harnessgithub::createCommitMutation, {{u"input"_qs, input}}, token);
    return reply.json()[u"data"_qs].toObject()[u"createCommitOnBranch"_qs].toObject()[u"commit"_qs].toObject()
        [u"oid"_qs].toString();
}

} // namespace teammate
