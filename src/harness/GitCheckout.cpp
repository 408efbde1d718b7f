/*
 * Reads a checkout's `.git/config` as plain text, without running git, to learn which repositories
 * its remotes name. isCheckoutOf picks out the `url` lines and hands each value to
 * repositoryOfRemote, which reduces it to "owner/name" or an empty string. Nothing is cached, so
 * each call reads the file again.
 */
#include "harness/GitCheckout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gitcheckout {

QString repositoryOfRemote(const QString &url, const QString &host)
{
    QString path;
    const QString text = url.trimmed();
    for (const QString &prefix : {QStringLiteral("https://") + host + u'/', QStringLiteral("http://") + host + u'/',
                                  QStringLiteral("ssh://git@") + host + u'/', QStringLiteral("git@") + host + u':'}) {
        if (text.startsWith(prefix, Qt::CaseInsensitive)) {
            path = text.mid(prefix.size());
            break;
        }
    }
    // Slashes go before the suffix: "acme/harness.git/" has to lose its slash first for ".git" to
    // be found at the end.
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.endsWith(QStringLiteral(".git"), Qt::CaseInsensitive))
        path.chop(4);
    // An address with no matching prefix left `path` empty, which splits into one empty part and
    // fails here; "acme/harness/issues" fails with three.
    const QStringList parts = path.split(u'/');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return {};
    return path;
}

bool isCheckoutOf(const QString &folder, const QString &owner, const QString &name, const QString &host)
{
    QString path = folder;
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QFileInfo(path + QStringLiteral("/.git")).isDir())
        return false;
    QFile config(path + QStringLiteral("/.git/config"));
    if (!config.open(QIODevice::ReadOnly))
        return false;
    const QString wanted = owner + u'/' + name;
    // Each remote's address compared whole: a substring test takes "acme/harness-old" for
    // "acme/harness".
    for (const QString &line : QString::fromUtf8(config.readAll()).split(u'\n')) {
        const QString t = line.trimmed();
        const qsizetype equals = t.indexOf(u'=');
        // The whole key is compared, so a `pushurl` line is passed over.
        if (equals < 0 || t.left(equals).trimmed().compare(u"url", Qt::CaseInsensitive) != 0)
            continue;
        const QString repository = repositoryOfRemote(t.mid(equals + 1), host);
        if (!repository.isEmpty() && repository.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace gitcheckout
