#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

class QUrl;

namespace desktop {

//! Whether `url` may be handed to the system: absolute web (https, http), mail (mailto) and the
//! program's own issue links (dovrin-issue). Schemes compare without regard to case.
bool isOpenableUrl(const QUrl &url);

//! Hands `url` to the system (default browser, mail program, or an in-process handler registered
//! for the scheme). Returns false, doing nothing, for a refused address or when the system could
//! not open it.
bool openUrl(const QUrl &url);

//! The desktop's file manager service, which shows items selected in their folder.
inline const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
inline const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

//! Shows the file or folder at `path` selected in its folder, through the file manager service on
//! `bus`. Without one that answers, `fallback` is handed the item's own address (by default, it is
//! opened as any local folder is). Returns at once; the answer comes later.
void revealInFileManager(const QString &path, QDBusConnection bus = QDBusConnection::sessionBus(),
                         std::function<void(const QUrl &)> fallback = {});

} // namespace desktop
