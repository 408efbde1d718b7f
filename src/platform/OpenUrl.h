#pragma once

class QUrl;

namespace desktop {

//! Whether `url` may be handed to the system: absolute web (https, http), mail (mailto) and the
//! program's own issue links (dovrin-issue). Schemes compare without regard to case.
bool isOpenableUrl(const QUrl &url);

//! Hands `url` to the system (default browser, mail program, or an in-process handler registered
//! for the scheme). Returns false, doing nothing, for a refused address or when the system could
//! not open it.
bool openUrl(const QUrl &url);

} // namespace desktop
