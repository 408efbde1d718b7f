#include "platform/OpenUrl.h"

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

} // namespace desktop
