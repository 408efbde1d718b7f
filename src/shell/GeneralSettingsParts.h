#pragma once

#include "foundation/Registry.h"

#include <QString>

#include <functional>

class QWidget;

//! A section a feature adds to the settings window's General tab (the code editor and saved
//! prompts of the sessions), placed below the tab's own sections in registration order. The
//! settings feature provides the registry through the shell; `make` builds the section each time
//! a settings window is made.
struct GeneralSettingsPart
{
    //! Its own name; registering the id again replaces the part in its place.
    QString id;
    std::function<QWidget *()> make;
};
using GeneralSettingsParts = Registry<GeneralSettingsPart, &GeneralSettingsPart::id>;
