#include "sessions/CodeEditor.h"

#include "platform/Preferences.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace codeeditor;

TEST(SshDestination, FindsTheHostAmongOptionsAndTheCommandMark)
{
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("ssh box"), QStringLiteral("box")},
        {QStringLiteral("/usr/bin/ssh -p 2222 box"), QStringLiteral("box")},
        {QStringLiteral("ssh -p2222 box"), QStringLiteral("box")},
        {QStringLiteral("ssh -t -o ProxyJump=gw box {command}"), QStringLiteral("box")},
        {QStringLiteral("ssh -l me box"), QStringLiteral("box")},
        {QStringLiteral("ssh -A box"), QStringLiteral("box")},
        {QStringLiteral("ssh {command} box"), QStringLiteral("box")},
        {QStringLiteral("  ssh \t me@box  "), QStringLiteral("me@box")},
        {QStringLiteral("ssh"), std::nullopt},
        {QStringLiteral("ssh -p 22"), std::nullopt},
        {QStringLiteral("mosh box"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[command, destination] : cases)
        EXPECT_EQ(sshDestination(command), destination) << command.toStdString();
}

TEST(CodeEditorLinks, LocalAndRemoteFormsOfEachEditor)
{
    EXPECT_EQ(fileUrl(QStringLiteral("/Users/me/src/app.c"), 12, std::nullopt, CodeEditor::vscode),
              QUrl(QStringLiteral("vscode://file/Users/me/src/app.c:12")));
    EXPECT_EQ(fileUrl(QStringLiteral("/home/me/x y.c"), std::nullopt, QStringLiteral("box"), CodeEditor::zed)->toString(QUrl::FullyEncoded),
              u"zed://ssh/box/home/me/x%20y.c");
    EXPECT_EQ(fileUrl(QStringLiteral("/a/b.c"), 3, QStringLiteral("me@box"), CodeEditor::cursor)->toString(QUrl::FullyEncoded),
              u"cursor://vscode-remote/ssh-remote+me@box/a/b.c:3");
    EXPECT_EQ(fileUrl(QStringLiteral("/a/b.c"), std::nullopt, std::nullopt, CodeEditor::zed)->toString(), u"zed://file/a/b.c");
    EXPECT_EQ(fileUrl(QStringLiteral("/a/é.c"), std::nullopt, std::nullopt, CodeEditor::vscode)->toString(QUrl::FullyEncoded),
              u"vscode://file/a/%C3%A9.c");
    // vscode and cursor reach a server through the same remote form, in their own scheme.
    EXPECT_EQ(fileUrl(QStringLiteral("/a/b.c"), 3, QStringLiteral("me@box"), CodeEditor::vscode)->toString(QUrl::FullyEncoded),
              u"vscode://vscode-remote/ssh-remote+me@box/a/b.c:3");
    // A host that makes no link opens nothing.
    for (CodeEditor editor : {CodeEditor::vscode, CodeEditor::cursor, CodeEditor::zed})
        EXPECT_EQ(fileUrl(QStringLiteral("/a/b.c"), std::nullopt, QStringLiteral("bad host"), editor), std::nullopt)
            << rawValue(editor).toStdString();
}

TEST(CodeEditorChoice, UnknownOrXcodeReadsAsVisualStudioCode)
{
    Preferences preferences;
    EXPECT_EQ(chosen(preferences), CodeEditor::vscode);
    for (const auto &[raw, editor] : {std::pair{QStringLiteral("cursor"), CodeEditor::cursor}, {QStringLiteral("zed"), CodeEditor::zed},
                                      {QStringLiteral("xcode"), CodeEditor::vscode}, {QStringLiteral("emacs"), CodeEditor::vscode}}) {
        preferences.setValue(preferenceKey, raw);
        EXPECT_EQ(chosen(preferences), editor) << raw.toStdString();
    }
    EXPECT_EQ(title(CodeEditor::zed), u"Zed");
}
