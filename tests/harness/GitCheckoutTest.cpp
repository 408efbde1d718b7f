// Whether a folder is a checkout of a GitHub repository: the remote's owner and name are compared
// whole, letter case aside, in the https and ssh forms.
#include "harness/GitCheckout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks how a remote's address is reduced to owner and name, and how a folder is matched against
// a repository through its `.git/config`. The folders are temporary and their config is written by
// hand, so no git command is run.
const QString host = QStringLiteral("github.com");

// An ASSERT in here leaves only this helper; the calling test carries on. The file is closed, and
// so written out, when `config` goes out of scope.
void writeConfig(const QString &folder, const QByteArray &remote)
{
    ASSERT_TRUE(QDir().mkpath(folder + u"/.git"_qs));
    QFile config(folder + u"/.git/config"_qs);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[core]\n\tbare = false\n[remote \"origin\"]\n\turl = " + remote + "\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n");
}

TEST(GitCheckout, RemotesNameTheirRepositoryWhole)
{
    struct Case
    {
        const char *url;
        const char *repository;
    };
    // Exactly an owner and a name must follow the host, with `.git` or a closing slash dropped and
    // letter case kept. Another host, a longer path or a missing name gives an empty string.
    const Case cases[] = {
        {"https://github.com/acme/harness.git", "acme/harness"},
        {"https://github.com/acme/harness/", "acme/harness"},
        {"git@github.com:Acme/Harness.git", "Acme/Harness"},
        {"ssh://git@github.com/acme/harness", "acme/harness"},
        {"https://example.com/acme/harness.git", ""},
        {"https://github.com/acme/harness/tree/main", ""},
        {"git@github.com:acme", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gitcheckout::repositoryOfRemote(QString::fromUtf8(c.url), host), QString::fromUtf8(c.repository)) << c.url;
}

TEST(GitCheckout, ACheckoutOfAnotherRepositoryWithTheSamePrefixIsNoCheckout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = dir.filePath(u"old"_qs);
    // "harness-old" begins with "harness", so a comparison by prefix would wrongly match. The
    // second check shows that the config was read and the refusal came from the name.
    writeConfig(old, "git@github.com:acme/harness-old.git");
    EXPECT_FALSE(gitcheckout::isCheckoutOf(old, u"acme"_qs, u"harness"_qs, host));
    EXPECT_TRUE(gitcheckout::isCheckoutOf(old, u"acme"_qs, u"harness-old"_qs, host));

    const QString other = dir.filePath(u"other"_qs);
    writeConfig(other, "git@github.com:ACME/Harness.git");
    EXPECT_TRUE(gitcheckout::isCheckoutOf(other, u"acme"_qs, u"harness"_qs, host));

    const QString worktree = dir.filePath(u"worktree"_qs);
    ASSERT_TRUE(QDir().mkpath(worktree));
    QFile gitFile(worktree + u"/.git"_qs);
    ASSERT_TRUE(gitFile.open(QIODevice::WriteOnly));
    // Points at the checkout that matched just above, so the refusal comes from `.git` being a
    // file and not from the repository's name.
    gitFile.write("gitdir: " + other.toUtf8() + "/.git\n");
    // Closed by hand because the file is read while `gitFile` is still in scope; unwritten bytes
    // would be missed.
    gitFile.close();
    EXPECT_FALSE(gitcheckout::isCheckoutOf(worktree, u"acme"_qs, u"harness"_qs, host)) << ".git is a file";
    EXPECT_FALSE(gitcheckout::isCheckoutOf(dir.filePath(u"missing"_qs), u"acme"_qs, u"harness"_qs, host));
}

} // namespace
