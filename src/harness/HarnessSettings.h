#pragma once

#include "harness/HarnessConfig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class OrgConfigSlices;
class OrgConfigStore;

namespace harnesssettings {

//! Registers the harness repositories' slice (this device's own) and the drafting instructions'.
void registerSlices(OrgConfigSlices &slices);

// Each change is one update of the organisation settings; repository names compare without letter
// case.

//! The first harness becomes the primary one, a later one is appended.
void addHarness(OrgConfigStore &configs, const QString &org, const QString &repo);
void makePrimaryHarness(OrgConfigStore &configs, const QString &org, const QString &repo);
void removeHarness(OrgConfigStore &configs, const QString &org, const QString &repo);
void updateHarness(OrgConfigStore &configs, const QString &org, const QString &repo,
                   const std::function<void(HarnessConfig &)> &change);
//! Stores the instruction, or removes it when empty or equal to `builtIn`.
void setAuthoringPrompt(OrgConfigStore &configs, const QString &org, HarnessKind kind, const QString &text,
                        const QString &builtIn = {});
void resetAuthoringPrompt(OrgConfigStore &configs, const QString &org, HarnessKind kind);

// What the harness settings offer.

//! The organisation's repositories (none while not loaded) and every harness's, once each, sorted
//! without letter case as the user's language sorts.
QStringList repositoryChoices(const std::optional<QStringList> &loaded, const QList<HarnessConfig> &harnesses);
//! The branches a harness may be kept on besides the default: the repository's (none while not
//! loaded) and its own, once each, without the default branch, sorted as above.
QStringList offeredBranches(const QStringList &all, const std::optional<QString> &defaultBranch,
                            const std::optional<QString> &own);
//! A harness's repositories with a project's added: once each, sorted by character codes.
QStringList withProject(const QStringList &current, const QStringList &project);
//! A repository as typed, made "owner/name": spaces around it and around each part, and slashes
//! at either end or doubled, go. None when what is left is not two parts free of spaces.
std::optional<QString> typedRepository(const QString &typed);

} // namespace harnesssettings
