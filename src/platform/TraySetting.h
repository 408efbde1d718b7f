#pragma once

#include "platform/Preferences.h"

//! Whether the tray icon and its menu are shown; edited in the general and the session settings.
inline const Setting<bool> showsMenuBarExtra{"showsMenuBarExtra", true};
