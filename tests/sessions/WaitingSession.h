#pragma once

// A session whose terminal runs (a recording stand-in for the terminal) and whose transcript is
// written as Claude Code writes it and read by the store, for the views that answer it.

#include "foundation/Files.h"
#include "platform/Preferences.h"
#include "sessions/SessionStore.h"
#include "sessions/TranscriptLines.h"
#include "sessions/WaitUntil.h"
#include "support/ScopedEnvironment.h"

#include <QTemporaryDir>

#include <memory>

//! What reached a terminal, in order: typed prompts as "text:<prompt>", keystrokes as "keys:<keys>".
class KeystrokeTerminal final : public sessions::SessionTerminalHandle
{
public:
    explicit KeystrokeTerminal(QStringList &log) : m_log(log) {}
    void start(const QString &, const QStringList &, const QStringList &, const QString &, const QString &) override
    {
        running = true;
    }
    bool isRunning() const override { return running; }
    // Claude is what runs in it, unless a test says otherwise.
    std::optional<bool> runsClaude() const override { return claude; }
    std::optional<bool> claude = true;
    void sendText(const QString &text) override { m_log.append(QStringLiteral("text:") + text); }
    void sendKeys(const QString &keys) override { m_log.append(QStringLiteral("keys:") + keys); }
    void terminate() override
    {
        running = false;
        if (onTerminate)
            onTerminate();
    }
    bool running = false;

private:
    QStringList &m_log;
};

class WaitingSessionFixture
{
public:
    WaitingSessionFixture()
    {
        store.setNotificationSink([](const SessionNotification &) {}, [](const QString &) {});
        store.setApplicationActiveProbe([] { return false; });
        store.setTerminalFactory([this] {
            auto terminal = std::make_unique<KeystrokeTerminal>(sent);
            terminal_ = terminal.get();
            return terminal;
        });
    }

    static CodeSession made(int n, const QDateTime &createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC))
    {
        CodeSession s;
        s.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
        s.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_%1").arg(n), n, QStringLiteral("Fix login"),
                                 QStringLiteral("acme/api"),
                                 QUrl(QStringLiteral("https://github.com/acme/api/issues/%1").arg(n))};
        s.repo = QStringLiteral("acme/api");
        s.branch = QStringLiteral("%1-fix-login").arg(n);
        s.createdAt = createdAt.addSecs(n);
        return s;
    }

    //! Adds the session and starts its terminal.
    CodeSession running(int n)
    {
        const CodeSession s = made(n);
        store.addSession(s);
        store.ensureTerminal(s);
        sent.clear();
        return s;
    }

    //! Writes the session's transcript and waits until the store has read it.
    bool readTranscript(const QUuid &id, const QByteArray &text)
    {
        const QString path = home.path() + QStringLiteral("/.claude/projects/-work/") + id.toString(QUuid::WithoutBraces)
                             + QStringLiteral(".jsonl");
        files::writeAtomically(path, text);
        const SessionTranscript before = store.transcripts().value(id);
        return waitUntil([&] {
            store.poll();
            return store.transcripts().contains(id) && !(store.transcripts().value(id) == before);
        });
    }

    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    QStringList sent;
    KeystrokeTerminal *terminal_ = nullptr;
};

//! A transcript whose last line asks `questions` (the AskUserQuestion input's "questions" array).
inline QByteArray askingTranscript(const QByteArray &questions, const char *toolId = "q1")
{
    return lines::prompt("10:00:00", QStringLiteral("Fix it"))
           + lines::toolUse("10:00:05", toolId, "AskUserQuestion",
                            R"({"questions":)" + QByteArray(questions).replace('\n', ' ') + "}");
}
