#pragma once

#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"
#include "org/OrgRecords.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

//! An organisation's members in GitHub's order, 100 a page, up to 1000. A personal account's only
//! member is the user itself, read with one look-up (progress (1, 1)); none when GitHub knows no
//! such user. An organisation GitHub does not resolve ends the read with what was read so far.
QCoro::Task<QList<Person>> fetchMembers(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx = {},
                                        GitHubAPI::ProgressCallback progress = {});

//! An organisation's teams with the logins of their first 100 members, 100 a page, up to 300.
//! A personal account has none: no request, no progress.
QCoro::Task<QList<Team>> fetchTeams(GitHubAPI api, QString login, OwnerKind owner, RequestContext ctx = {},
                                    GitHubAPI::ProgressCallback progress = {});
