#include "sessions/views/SessionOpenFile.h"

#include "platform/Preferences.h"
#include "sessions/CodeEditor.h"
#include "sessions/SessionStore.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <QDesktopServices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for the editor the desktop has registered for a scheme.
class EditorHandler final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

TEST(SessionOpenFile, EditorLinksOpenThroughTheDesktopsHandlerOfTheirScheme)
{
    QTemporaryDir home;
    const ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    EditorHandler handler;
    for (const char *scheme : {"vscode", "cursor", "zed"})
        QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), &handler, "open");
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const SessionsEnvironment environment{store, preferences};
    CodeSession session;
    session.id = QUuid::createUuid();

    struct Case
    {
        const char *editor;
        QString expected;
    };
    const Case cases[] = {
        {"vscode", QStringLiteral("vscode://file") + home.path() + QStringLiteral("/src/a%20b.c:3")},
        {"cursor", QStringLiteral("cursor://file") + home.path() + QStringLiteral("/src/a%20b.c:3")},
        {"zed", QStringLiteral("zed://file") + home.path() + QStringLiteral("/src/a%20b.c:3")},
    };
    for (const Case &c : cases) {
        handler.opened.clear();
        preferences.setValue(codeeditor::preferenceKey, QString::fromUtf8(c.editor));
        sessionviews::openSessionFile(environment, session, QStringLiteral("~/src/a b.c"), 3);
        ASSERT_EQ(handler.opened.size(), 1) << c.editor;
        EXPECT_EQ(handler.opened[0].toString(QUrl::FullyEncoded), c.expected);
    }
    for (const char *scheme : {"vscode", "cursor", "zed"})
        QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
}

#include "SessionOpenFileTest.moc"
