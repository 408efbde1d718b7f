/*
 * Turns the stored editor choice into links that open a file in that editor, on this computer or
 * over ssh. chosen() reads the preference through fromRawValue(), and sshDestination() takes from
 * a connect command the host name that fileUrl() accepts as its destination.
 */
#include "sessions/CodeEditor.h"

#include "platform/Preferences.h"

#include <QRegularExpression>
#include <QStringList>

namespace codeeditor {

std::optional<CodeEditor> fromRawValue(const QString &raw)
{
    if (raw == u"vscode")
        return CodeEditor::vscode;
    if (raw == u"cursor")
        return CodeEditor::cursor;
    if (raw == u"zed")
        return CodeEditor::zed;
    return std::nullopt;
}

QString rawValue(CodeEditor editor)
{
    switch (editor) {
    case CodeEditor::vscode:
        return QStringLiteral("vscode");
    case CodeEditor::cursor:
        return QStringLiteral("cursor");
    case CodeEditor::zed:
        return QStringLiteral("zed");
    }
    return QStringLiteral("vscode");
}

QString title(CodeEditor editor)
{
    switch (editor) {
    case CodeEditor::vscode:
        return QStringLiteral("Visual Studio Code");
    case CodeEditor::cursor:
        return QStringLiteral("Cursor");
    case CodeEditor::zed:
        return QStringLiteral("Zed");
    }
    return QStringLiteral("Visual Studio Code");
}

CodeEditor chosen(const Preferences &preferences)
{
    // A missing preference and an unknown text both end in the same default.
    return fromRawValue(preferences.value(preferenceKey).toString()).value_or(CodeEditor::vscode);
}

std::optional<QUrl> fileUrl(const QString &path, std::optional<int> line, const std::optional<QString> &destination,
                            CodeEditor editor)
{
    // The characters a URL path keeps as they are; everything else is %XX of its UTF-8 bytes.
    const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(path, "!$&'()*+,=:@/"));
    const QString scheme = editor == CodeEditor::cursor ? QStringLiteral("cursor://") : QStringLiteral("vscode://");
    QString text;
    if (editor == CodeEditor::zed)
        text = destination ? QStringLiteral("zed://ssh/") + *destination + encoded : QStringLiteral("zed://file") + encoded;
    else
        text = destination ? scheme + QStringLiteral("vscode-remote/ssh-remote+") + *destination + encoded
                           : scheme + QStringLiteral("file") + encoded;
    if (line)
        text += u':' + QString::number(*line);
    // Strict parsing rejects a malformed link, for example from an odd destination, where the
    // tolerant mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> sshDestination(const QString &connect)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = connect.split(space, Qt::SkipEmptyParts);
    // Accepts a full path such as "/usr/bin/ssh" as well as the bare name; any other program gives
    // none.
    if (words.isEmpty() || (words.first() != u"ssh" && !words.first().endsWith(u"/ssh")))
        return std::nullopt;
    // The ssh options that take a value of their own.
    static const QString withValue = QStringLiteral("bcDEeFIiJLlmOopQRSWw");
    // In "ssh -p 22 -A dev {command}", "-p" skips "22", "-A" takes no value, and "dev" is
    // returned.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words[i];
        if (word == u"{command}")
            continue;
        if (word.startsWith(u'-') && word.size() >= 2) {
            // "-p22" carries its value; "-p 22" takes the next word.
            if (word.size() == 2 && withValue.contains(word[1]))
                ++i;
            continue;
        }
        return word;
    }
    return std::nullopt;
}

} // namespace codeeditor
