#pragma once

#include "harness/HarnessConfig.h"

#include <QString>

#include <functional>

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

} // namespace harnesssettings
