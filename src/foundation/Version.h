#pragma once

#include <QString>

//! The program's version, as set by the build.
QString dovrinVersion();
