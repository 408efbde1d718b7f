/*
 * Decides which GitHub web and API addresses are used and whether the token may travel to them.
 * webAddress() parses and carriesTokenSafely() judges, and the address choices rest on those two.
 * The web host comes from configuredUrl(), which passes over an unusable source and tries the
 * next; the API root comes from namedAddress() and apiRoot(), which stop at the first source that
 * names anything and give none if that is unusable. The functions that explain a refusal make the
 * same selection through namedAddress(), so message and behaviour agree. Nothing is cached between
 * calls.
 */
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

// Joins both tests, so a web host on plain http to another computer is passed over too, not only
// such an API root.
std::optional<QUrl> usableUrl(const QString &text)
{
    std::optional<QUrl> url = webAddress(text);
    if (url && !carriesTokenSafely(*url))
        return std::nullopt;
    return url;
}

// Shared by apiRoot() and the two functions that explain a refusal, so they all judge the same
// variable.
const char *const apiEnvironment = "DOVRIN_GITHUB_API_URL";

// The environment's address, else the setting's (when there are settings), else `fallback`.
QUrl configuredUrl(const char *environment, const Preferences *preferences, const QString &setting,
                   const QString &fallback)
{
    // An unset variable reads as an empty string, which webAddress() turns into none, so no
    // separate test for its presence is needed.
    if (std::optional<QUrl> url = usableUrl(qEnvironmentVariable(environment)))
        return *url;
    if (preferences)
        if (std::optional<QUrl> url = usableUrl(preferences->stringValue(setting)))
            return *url;
    return QUrl(fallback);
}

// What the environment, else the setting, names, as written: the address the user meant, usable
// or not. None when neither names anything.
struct NamedAddress
{
    // Trimmed and never empty when it comes from namedAddress().
    QString text;
    bool fromEnvironment = false;
};
std::optional<NamedAddress> namedAddress(const char *environment, const Preferences *preferences, const QString &setting)
{
    // Trimmed before the test, so a variable holding only blanks counts as unset and the setting
    // gets its turn.
    const QString fromEnvironment = qEnvironmentVariable(environment).trimmed();
    if (!fromEnvironment.isEmpty())
        return NamedAddress{fromEnvironment, true};
    if (preferences) {
        const QString fromSetting = preferences->stringValue(setting).trimmed();
        if (!fromSetting.isEmpty())
            return NamedAddress{fromSetting, false};
    }
    return std::nullopt;
}

QString notAnAddressReason()
{
    return QStringLiteral("It is no http or https address with a host.");
}

QString plainHttpReason()
{
    return QStringLiteral("Dovrin uses plain http only for this computer (127.0.0.1, ::1 or localhost): to "
                          "another server your GitHub token would travel unencrypted. Use an https address.");
}

// DecodedMode takes the path literally, a "%" included, so callers must pass text read with
// FullyDecoded; an already encoded "%20" would become "%2520".
QUrl withPath(QUrl url, QString path)
{
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

// Never another address in place of one that cannot be used: the token was meant for that one.
std::optional<QUrl> apiRoot(const Preferences *preferences)
{
    const std::optional<NamedAddress> named = namedAddress(apiEnvironment, preferences, apiUrlSetting);
    // Three outcomes: nothing named gives the default, a usable name gives its address, and an
    // unusable name leaves this empty.
    std::optional<QUrl> usable = named ? usableUrl(named->text) : std::optional<QUrl>(QUrl(defaultApiUrl));
    if (!usable)
        return std::nullopt;
    QUrl url = std::move(*usable);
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
    // "github.com" has no scheme and fails here; "localhost:4000" fails as well, because
    // "localhost" is then read as the scheme and no host is left.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    // withPath() replaces only the path, so a query, fragment or user accepted here would cling to
    // the addresses built from this one.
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
    // The opener is reached only when the check gave an address; its own result is what the caller
    // then gets.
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
    // A slash in the login would add a path segment and so name a different page.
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

std::optional<QUrl> apiUrl(const Preferences &preferences)
{
    return apiRoot(&preferences);
}

std::optional<QUrl> apiUrlWithoutSettings()
{
    // Without preferences namedAddress() skips the setting, which leaves the environment and the
    // default.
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
                                               std::pair{apiEnvironment, apiUrlSetting}}) {
        // Judges the first source that names anything, unlike webUrl(): an unusable web address in
        // the environment refuses signing in here even while links already use the setting or the
        // default. The web address is looked at first, so its message wins when both are refused.
        const std::optional<NamedAddress> named = namedAddress(environment, &preferences, setting);
        if (!named)
            continue;
        const std::optional<QUrl> url = webAddress(named->text);
        if (!url)
            return QStringLiteral("Dovrin won't sign in through “%1”. %2").arg(named->text, notAnAddressReason());
        if (!carriesTokenSafely(*url))
            return QStringLiteral("Dovrin won't sign in through “%1”. %2").arg(url->toString(), plainHttpReason());
    }
    return std::nullopt;
}

std::optional<RefusedApiAddress> refusedApiAddress(const Preferences &preferences)
{
    const std::optional<NamedAddress> named = namedAddress(apiEnvironment, &preferences, apiUrlSetting);
    if (!named)
        return std::nullopt;
    const std::optional<QUrl> url = webAddress(named->text);
    // The same two tests as usableUrl(), so a reason comes back exactly when apiUrl() gives none.
    if (url && carriesTokenSafely(*url))
        return std::nullopt;
    QString reason = url ? plainHttpReason() : notAnAddressReason();
    reason += named->fromEnvironment
        ? QStringLiteral(" It comes from DOVRIN_GITHUB_API_URL.")
        : QStringLiteral(" Mend the API address in Settings › Server.");
    return RefusedApiAddress{url ? url->toString() : named->text, std::move(reason)};
}

QString tokenHost(const QUrl &apiRoot)
{
    const QString scheme = apiRoot.scheme().toLower();
    const int port = apiRoot.port(scheme == u"http" ? 80 : 443);
    QString host = apiRoot.host().toLower();
    if (host.contains(u':'))
        host = u'[' + host + u']';
    return QStringLiteral("%1://%2:%3").arg(scheme, host, QString::number(port));
}

QString tokenHostForDisplay(const QString &host)
{
    const QUrl url(host);
    // Text that does not parse as an address with a host is shown as it stands.
    if (!url.isValid() || url.host().isEmpty())
        return host;
    const int ownPort = url.scheme() == u"http" ? 80 : 443;
    const QString name = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
    return url.port(ownPort) == ownPort ? name : name + u':' + QString::number(url.port());
}

} // namespace github
