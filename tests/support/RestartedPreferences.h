#pragma once

#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

//! The preferences as the next launch reads them: the domain's file, written now, copied into
//! `folder` and opened from there. Qt keeps a file it has open in a per-process cache that keeps
//! each value's type; only a path it has not seen is read back from disk, where a bool is the text
//! "true" or "false", as after a restart. Null when the copy fails.
inline std::unique_ptr<Preferences> restartedPreferences(Preferences &preferences, const QString &folder)
{
    if (!preferences.sync())
        return nullptr;
    const QString copy = folder + u'/' + preferences.organisation() + u'/' + preferences.application()
                         + QStringLiteral(".ini");
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile::remove(copy);
    if (!QFile::copy(preferences.fileName(), copy))
        return nullptr;
    return std::make_unique<Preferences>(preferences.organisation(), preferences.application(), folder);
}
