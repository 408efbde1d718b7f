#pragma once

#include <QString>
#include <QUrl>

#include <optional>

//! Where GitHub is: github.com by default, an Enterprise server or the simulated GitHub when the
//! settings or the environment say so.
//!
//! Each value comes from, in this order: the environment (DOVRIN_GITHUB_WEB_URL,
//! DOVRIN_GITHUB_API_URL, DOVRIN_GITHUB_CLIENT_ID; for tests and the demo), the stored setting
//! ("githubWebURL", "githubAPIURL", "githubClientID"), the default. The first source that names
//! an address is the one meant. An API address that cannot be used (no absolute http or https
//! address with a host, or plain http to another computer, which would carry the token
//! unencrypted) is never replaced by another: the token stays home (apiUrl() gives none) and
//! signing in is refused (refusedAddressMessage()). The web host, which carries no token, still
//! falls back to the next source for links. Everything is read afresh on each call (cheap), so a
//! test may point the program at another simulator between two requests. The settings are read
//! from the preferences each function is given. Main thread only.
class Preferences;

namespace github {

inline const QString webUrlSetting = QStringLiteral("githubWebURL");
inline const QString apiUrlSetting = QStringLiteral("githubAPIURL");
inline const QString clientIdSetting = QStringLiteral("githubClientID");

//! `text` as an absolute http or https address with a host and no query, fragment or user; none
//! for anything else. Says nothing of whether the token may travel there.
std::optional<QUrl> webAddress(const QString &text);

//! The web host, default "https://github.com"; without a trailing slash.
QUrl webUrl(const Preferences &preferences);
//! `path` (relative, e.g. "login/device/code") under the web host, whatever path the host has.
QUrl webUrl(const Preferences &preferences, const QString &path);
//! The picture GitHub keeps for any login, for one that is no member: "<login>.png" under `webRoot`
//! with the query "size=64". None for an empty login or a root that is no absolute address.
std::optional<QUrl> loginAvatarUrl(const QUrl &webRoot, const QString &login);
//! The same under the web host of `preferences`.
std::optional<QUrl> loginAvatarUrl(const Preferences &preferences, const QString &login);
//! The API root, default "https://api.github.com/" when nothing names one; always ends with a
//! slash. REST paths are appended to it. None while the address named cannot be used.
std::optional<QUrl> apiUrl(const Preferences &preferences);
//! The API root of the environment, else the default: for a client made without the settings.
//! None while the environment names an address that cannot be used.
std::optional<QUrl> apiUrlWithoutSettings();
//! The OAuth app's client id (public, not a secret); empty until someone sets it.
QString clientId(const Preferences &preferences);

//! The GraphQL endpoint of the API root `apiRoot`: "graphql" under it; for an Enterprise root that
//! ends in "api/v3/" it is the server's "api/graphql", where Enterprise serves it.
QUrl graphQLEndpoint(const QUrl &apiRoot);

//! `url` when it is a web address on `webHost` (the same scheme, host and port, and no user);
//! none otherwise. Links from GitHub's replies are opened only through this, so a reply cannot
//! send the browser, or the system's opener, elsewhere.
std::optional<QUrl> onWebHost(const std::optional<QUrl> &url, const QUrl &webHost);
//! Opens a link from GitHub's replies in the browser when it is on the configured web host (read
//! from the application's own preferences now); false, opening nothing, otherwise.
bool openOnWebHost(const QUrl &url);

//! Whether the token may travel to `url`: https anywhere, plain http only to this computer by its
//! loopback names (127.0.0.1, ::1, localhost), as the simulated GitHub is.
bool carriesTokenSafely(const QUrl &url);
//! Why a web or API address cannot be used, for the settings field: none for an address that
//! carries the token safely or that is no web address at all.
std::optional<QString> insecureAddressReason(const QString &address);
//! The sentence that refuses signing in while the web or API address named (the environment's,
//! else the setting's) is plain http to another computer, or is no web address at all; none
//! otherwise.
std::optional<QString> refusedAddressMessage(const Preferences &preferences);

//! Why the API address named cannot be used, while it cannot.
struct RefusedApiAddress
{
    //! The address as written.
    QString address;
    //! Why it cannot carry the token, and where it was named.
    QString reason;
    friend bool operator==(const RefusedApiAddress &, const RefusedApiAddress &) = default;
};
std::optional<RefusedApiAddress> refusedApiAddress(const Preferences &preferences);

//! The server a token belongs to, as the token is kept with it: "scheme://host:port", in lower
//! case, the port always written. Two API roots of one server give the same text.
QString tokenHost(const QUrl &apiRoot);
//! A token host as a sentence names it: "api.github.com", "127.0.0.1:4000" (the port only when it
//! is not the scheme's own).
QString tokenHostForDisplay(const QString &host);

} // namespace github
