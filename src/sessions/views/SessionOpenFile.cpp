#include "sessions/views/SessionOpenFile.h"

#include "foundation/AsyncGuard.h"
#include "sessions/CodeEditor.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>

namespace sessionviews {

namespace {

// An editor link is made here from the editor's own scheme, never taken from outside text, so it
// goes to the desktop's handler of that scheme; the web-address opener refuses such schemes.
void open(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

QCoro::Task<> openRemote(QPointer<SessionActions> actions, CodeSession session, QString file, std::optional<int> line,
                         QString destination, CodeEditor editor)
{
    if (file.startsWith(u'~') && actions) {
        // Asked once per server; a server that cannot be asked leaves the "~" for the editor.
        auto reading = actions->remoteHome(session);
        const std::optional<QString> home = co_await std::move(reading);
        if (home)
            file = *home + file.mid(1);
    }
    if (const std::optional<QUrl> url = codeeditor::fileUrl(file, line, destination, editor))
        open(*url);
}

} // namespace

void openSessionFile(const SessionsEnvironment &environment, const CodeSession &session, const QString &file,
                     std::optional<int> line)
{
    const CodeEditor editor = codeeditor::chosen(environment.preferences);
    if (!session.connect) {
        if (const std::optional<QUrl> url = codeeditor::fileUrl(sessionpaths::expandHome(file), line, std::nullopt, editor))
            open(*url);
        return;
    }
    const std::optional<QString> destination = codeeditor::sshDestination(*session.connect);
    if (!destination) {
        QApplication::beep();
        return;
    }
    async::detach(openRemote(environment.actions, session, file, line, *destination, editor), lcSessions(),
                  QStringLiteral("opening a session's file"));
}

} // namespace sessionviews
