#pragma once

// A program for terminal tests that tells which bytes each key sent: it takes the terminal raw,
// prints every byte it reads as hex, and a "z" ends the line with its number ("1b5b367e|3"). A test
// presses a key, then sends "z" straight to the program, and reads that line: empty when the key
// sent nothing.

#include "terminal/TerminalView.h"

#include <QDir>
#include <QTest>

#include <optional>

namespace keyecho {

inline QStringList environment()
{
    return {QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
            QStringLiteral("LANG=C.UTF-8")};
}

//! Starts the echo in `view`; true once it is ready for keys.
inline bool start(terminal::TerminalView &view)
{
    // dd reads one byte at a time, so nothing read past a key is lost.
    const QString script = QStringLiteral(
        "stty raw -echo; n=0; printf 'ready\\r\\n'; "
        "while :; do b=$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' \\n'); [ -n \"$b\" ] || exit 0; "
        "if [ \"$b\" = 7a ]; then n=$((n+1)); printf '|%d\\r\\n' \"$n\"; else printf '%s' \"$b\"; fi; done");
    if (!view.startProcess(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, environment(),
                           QStringLiteral("bash"), QDir::tempPath()))
        return false;
    return QTest::qWaitFor([&] { return view.screen().screenText().contains(QStringLiteral("ready")); }, 30000);
}

//! Ends line `number` and returns the hex of what the program read since the line before; none
//! when the line did not come.
inline std::optional<QString> endLine(terminal::TerminalView &view, int number)
{
    view.sendBytes("z");
    const QString end = u'|' + QString::number(number);
    std::optional<QString> line;
    (void)QTest::qWaitFor(
        [&] {
            for (const QString &row : view.screen().screenText().split(u'\n'))
                if (row.endsWith(end)) {
                    line = row.chopped(end.size());
                    return true;
                }
            return false;
        },
        30000);
    return line;
}

} // namespace keyecho
