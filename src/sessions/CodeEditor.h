#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QUrl>

#include <optional>

class Preferences;
struct CodeSession;

//! The code editor session files open in, through the desktop's handler of the editor's links.
//! Xcode has no Linux build, so it is never offered here: a stored "xcode" reads as no choice.
enum class CodeEditor
{
    vscode,
    cursor,
    zed
};

namespace codeeditor {

//! "sessionsEditor": the stored text of the chosen editor.
inline const QString preferenceKey = QStringLiteral("sessionsEditor");

//! The editor a stored text names; none for any other text (and for "xcode").
std::optional<CodeEditor> fromRawValue(const QString &raw);
QString rawValue(CodeEditor editor);
//! "Visual Studio Code", "Cursor", "Zed".
QString title(CodeEditor editor);
//! The chosen editor, Visual Studio Code when none is chosen.
CodeEditor chosen(const Preferences &preferences);

//! The link that opens `path` (at `line`) in `editor`, on this computer or, with a destination,
//! on that ssh host; none when no link can be made.
std::optional<QUrl> fileUrl(const QString &path, std::optional<int> line, const std::optional<QString> &destination,
                            CodeEditor editor);

//! The ssh destination a connect command names: the first word that is no option, no option's
//! value and not "{command}"; none unless the command is an ssh command with one.
std::optional<QString> sshDestination(const QString &connect);

} // namespace codeeditor
