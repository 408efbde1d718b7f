#include "github/GitHubHosts.h"

#include "platform/OpenUrl.h"
#include "platform/Preferences.h"

#include <QtGlobal>

#include <optional>
#include <utility>

namespace github {

namespace {

const QString defaultWebUrl = QStringLiteral("https://github.com");
const QString defaultApiUrl = QStringLiteral("https://api.github.com/");

std::optional<QUrl> usableUrl(const QString &text)
{
    std::optional<QUrl> url = webAddress(text);
    if (url && !carriesTokenSafely(*url))
        return std::nullopt;
    return url;
}

// The environment's address, else the setting's (when there are settings), else `fallback`.
QUrl configuredUrl(const char *environment, const Preferences *preferences, const QString &setting,
                   const QString &fallback)
{
    if (std::optional<QUrl> url = usableUrl(qEnvironmentVariable(environment)))
        return *url;
    if (preferences)
        if (std::optional<QUrl> url = usableUrl(preferences->stringValue(setting)))
            return *url;
    return QUrl(fallback);
}

// The first web address the environment or the setting gives, safe or not: the one the user meant.
std::optional<QUrl> intendedUrl(const char *environment, const Preferences &preferences, const QString &setting)
{
    if (std::optional<QUrl> url = webAddress(qEnvironmentVariable(environment)))
        return url;
    return webAddress(preferences.stringValue(setting));
}

QString plainHttpReason()
{
    return QStringLiteral("Dovrin uses plain http only for this computer (127.0.0.1, ::1 or localhost): to "
                          "another server your GitHub token would travel unencrypted. Use an https address.");
}

QUrl withPath(QUrl url, QString path)
{
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

QUrl apiRoot(const Preferences *preferences)
{
    QUrl url = configuredUrl("DOVRIN_GITHUB_API_URL", preferences, apiUrlSetting, defaultApiUrl);
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    return withPath(std::move(url), path);
}

} // namespace

// An absolute http(s) address with a host, or nothing; whether it is safe for the token is
// another question (carriesTokenSafely).
std::optional<QUrl> webAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}


std::optional<QUrl> onWebHost(const std::optional<QUrl> &url, const QUrl &webHost)
{
    if (!url || !url->isValid() || url->isRelative() || url->host().isEmpty() || !url->userInfo().isEmpty())
        return std::nullopt;
    const auto portOf = [](const QUrl &u) { return u.port(u.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ? 80 : 443); };
    if (url->scheme().compare(webHost.scheme(), Qt::CaseInsensitive) != 0
        || url->host().compare(webHost.host(), Qt::CaseInsensitive) != 0 || portOf(*url) != portOf(webHost))
        return std::nullopt;
    return url;
}

bool openOnWebHost(const QUrl &url)
{
    const Preferences preferences;
    const std::optional<QUrl> checked = onWebHost(url, webUrl(preferences));
    return checked && desktop::openUrl(*checked);
}

QUrl webUrl(const Preferences &preferences)
{
    QUrl url = configuredUrl("DOVRIN_GITHUB_WEB_URL", &preferences, webUrlSetting, defaultWebUrl);
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    return withPath(std::move(url), path);
}

QUrl webUrl(const Preferences &preferences, const QString &path)
{
    QUrl root = webUrl(preferences);
    QString relative = path;
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    const QString base = root.path(QUrl::FullyDecoded);
    return withPath(std::move(root), base + u'/' + relative);
}

std::optional<QUrl> loginAvatarUrl(const QUrl &webRoot, const QString &login)
{
    if (login.isEmpty() || login.contains(u'/') || !webRoot.isValid() || webRoot.host().isEmpty()
        || webRoot.scheme().isEmpty())
        return std::nullopt;
    QUrl url = webRoot;
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    // The size is a query, never part of the path: "?" written into a path reaches GitHub as "%3F".
    url.setPath(path + login + QStringLiteral(".png"), QUrl::DecodedMode);
    url.setQuery(QStringLiteral("size=64"));
    url.setFragment(QString());
    return url;
}

std::optional<QUrl> loginAvatarUrl(const Preferences &preferences, const QString &login)
{
    return loginAvatarUrl(webUrl(preferences), login);
}

QUrl apiUrl(const Preferences &preferences)
{
    return apiRoot(&preferences);
}

QUrl apiUrlWithoutSettings()
{
    return apiRoot(nullptr);
}

QString clientId(const Preferences &preferences)
{
    const QString fromEnvironment = qEnvironmentVariable("DOVRIN_GITHUB_CLIENT_ID").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return preferences.stringValue(clientIdSetting).trimmed();
}

QUrl graphQLEndpoint(const QUrl &apiRoot)
{
    QUrl root = apiRoot;
    const QString path = root.path(QUrl::FullyDecoded);
    static const QString enterpriseRest = QStringLiteral("api/v3/");
    if (path.endsWith(enterpriseRest)) {
        const QString prefix = path.first(path.size() - enterpriseRest.size());
        return withPath(std::move(root), prefix + QStringLiteral("api/graphql"));
    }
    return withPath(std::move(root), path + QStringLiteral("graphql"));
}

bool carriesTokenSafely(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    return host == u"127.0.0.1" || host == u"::1" || host == u"localhost";
}

std::optional<QString> insecureAddressReason(const QString &address)
{
    const std::optional<QUrl> url = webAddress(address);
    if (!url || carriesTokenSafely(*url))
        return std::nullopt;
    return plainHttpReason();
}

std::optional<QString> refusedAddressMessage(const Preferences &preferences)
{
    for (const auto &[environment, setting] : {std::pair{"DOVRIN_GITHUB_WEB_URL", webUrlSetting},
                                               std::pair{"DOVRIN_GITHUB_API_URL", apiUrlSetting}}) {
        const std::optional<QUrl> url = intendedUrl(environment, preferences, setting);
        if (url && !carriesTokenSafely(*url))
            return QStringLiteral("Dovrin won't sign in through “%1”. %2").arg(url->toString(), plainHttpReason());
    }
    return std::nullopt;
}

} // namespace github
