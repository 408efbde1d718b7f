#pragma once

#include "harness/HarnessConfig.h"
#include "harness/HarnessPromptLibrary.h"
#include "issues/ItemSelections.h"
#include "sessions/CodeSession.h"

#include <optional>

class Preferences;
class SessionStore;

namespace reviews {

//! The pull request's one review session: the existing one (archived or not, left as it is) with
//! its tab opened, else a new reviewer in the harness checkout at `harnessPath` with the team's
//! review prompts (`choice`, or the harness's defaults for the repository), its brief written to
//! its folder (a failure there is passed over), stored and its tab opened.
//!
//! The reviewer is told not to edit files and runs without Claude Code's editing tools; it keeps
//! Bash, which it reads the pull request with, and is never started with permission prompts
//! bypassed or with Bash allowed ahead: what it runs still asks the user.
CodeSession startReview(SessionStore &store, const PullRequestReference &reference, const HarnessConfig &harness,
                        const QString &harnessPath, const std::optional<PromptChoice> &choice = std::nullopt);

//! The harness checkout a review of the organisation's harness runs in: the server path while a
//! connect command is set (none when it has none), else the one on this computer.
std::optional<QString> checkoutPath(const QString &org, const HarnessConfig &harness, const Preferences &preferences);

//! Why "Review with Claude" cannot start: none with two or more harnesses (the launch sheet
//! picks), else the sessions' setup problem of the covering harness for "Reviews".
std::optional<QString> setupProblem(const HarnessSettings &harnesses, const PullRequestReference &reference,
                                    const Preferences &preferences);

} // namespace reviews
