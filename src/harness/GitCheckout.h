#pragma once

#include <QString>

//! Whether a folder on this computer is a checkout of a given GitHub repository.
namespace gitcheckout {

//! The "owner/name" a remote address of a git configuration names on `host` (GitHub's web host,
//! "github.com"): the https form "https://host/owner/name(.git)", the ssh forms
//! "git@host:owner/name(.git)" and "ssh://git@host/owner/name(.git)"; empty for any other.
QString repositoryOfRemote(const QString &url, const QString &host);

//! True when `folder` (a leading "~" is the home folder) has a ".git" folder whose configuration
//! names a remote that is exactly `owner`/`name` on `host`, letter case aside: "acme/harness-old"
//! is not "acme/harness". False when ".git" is a file, missing or unreadable.
bool isCheckoutOf(const QString &folder, const QString &owner, const QString &name, const QString &host);

} // namespace gitcheckout
