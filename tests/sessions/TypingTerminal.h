#pragma once

#include "sessions/SessionLaunch.h"

#include <QStringList>

//! A session terminal that runs once started and records what is typed into it.
class TypingTerminal final : public sessions::SessionTerminalHandle
{
public:
    explicit TypingTerminal(QStringList &typed) : m_typed(typed) {}
    void start(const QString &, const QStringList &, const QStringList &, const QString &, const QString &) override { running = true; }
    bool isRunning() const override { return running; }
    // Claude is what runs in it, unless a test says otherwise.
    std::optional<bool> runsClaude() const override { return claude; }
    std::optional<bool> claude = true;
    void sendText(const QString &text) override { m_typed.append(text); }
    void sendKeys(const QString &) override {}
    bool pastesBracketed() const override { return pastes; }
    bool pastes = true;
    void terminate() override { running = false; }
    bool running = false;

private:
    QStringList &m_typed;
};
