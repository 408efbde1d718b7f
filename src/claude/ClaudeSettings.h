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

} // namespace claude
