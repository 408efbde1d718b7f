#include "platform/OpenUrl.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

#include <array>

namespace desktop {

namespace {

// Everything else (file:, javascript:, ssh:, custom handlers of other programs) could run or
// reveal something on this machine when a link in fetched text is clicked.
constexpr std::array<QLatin1StringView, 4> kOpenableSchemes{
    QLatin1StringView("https"), QLatin1StringView("http"), QLatin1StringView("mailto"),
    QLatin1StringView("dovrin-issue")};

} // namespace

bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    for (QLatin1StringView allowed : kOpenableSchemes) {
        if (scheme == allowed) {
            // A web address without a host ("https:foo") opens nothing useful.
            if ((scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http")) && url.host().isEmpty())
                return false;
            return true;
        }
    }
    return false;
}

bool openUrl(const QUrl &url)
{
    if (!isOpenableUrl(url))
        return false;
    return QDesktopServices::openUrl(url);
}

void revealInFileManager(const QString &path, QDBusConnection bus, std::function<void(const QUrl &)> fallback)
{
    const QUrl item = QUrl::fromLocalFile(path);
    if (!fallback)
        fallback = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!bus.isConnected()) {
        fallback(item);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerService,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    // Asked without waiting: a file manager that is slow to start must not hold the window up.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [item, fallback = std::move(fallback)](QDBusPendingCallWatcher *done) {
                         if (done->isError())
                             fallback(item);
                         done->deleteLater();
                     });
}

} // namespace desktop
