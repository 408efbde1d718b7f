#pragma once

#include "platform/Preferences.h"

#include <QString>

#include <optional>

namespace claude {

//! The command that reaches the server `claude` runs on when it is not on this computer
//! ("ssh dev", "ssh -p 2222 me@host {command}").
inline const Setting<QString> connectCommandSetting{"sessionsConnect", QString()};
//! The model `claude` is asked to use; empty: its own default.
inline const Setting<QString> modelSetting{"sessionsModel", QString()};

//! A setting's text without white space at its ends, or none when nothing is left.
std::optional<QString> trimmedSetting(const Setting<QString> &setting, const Preferences &preferences);

//! Whether `model` can be handed to `claude` as one model identifier: not empty, and without any
//! white space or control character inside (a pasted line break or a second word would otherwise
//! reach the command line).
bool isModelIdentifier(const QString &model);
//! The model every run of `claude` is started with: "sessionsModel" trimmed of white space and
//! line breaks at both ends; none when that leaves nothing (Claude Code's own default) or when
//! what is left is no model identifier.
std::optional<QString> configuredSessionModel(const Preferences &preferences);

} // namespace claude
