#pragma once

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

//! The process's one HTTP client.
namespace network {

//! The shared QNetworkAccessManager, made on first use as a child of the application object, so
//! that it goes before the application does. It belongs to the main thread: call this only there,
//! and send every request from there. Callers delete their replies themselves (deleteLater).
QNetworkAccessManager &shared();

//! How long a transfer may go without data before the client gives it up. Not a setting: a
//! GitHub that has said nothing for a minute is not going to.
inline constexpr std::chrono::seconds transferTimeout{60};

//! Gives `request` the client's time-out: transferTimeout, or a test's ScopedTransferTimeout.
void setTransferTimeout(QNetworkRequest &request);

//! Whether `reply` ended because its transfer timed out. Qt reports a time-out as an aborted
//! transfer, so the caller must know that nobody aborted it on purpose (a cancellation).
bool timedOut(const QNetworkReply &reply);

//! For tests: while one is alive (on the main thread), requests made after it time out after
//! `timeout` instead, so that a test of a silent server need not wait a minute. Overrides nest.
class ScopedTransferTimeout final
{
public:
    explicit ScopedTransferTimeout(std::chrono::milliseconds timeout);
    ~ScopedTransferTimeout();
    ScopedTransferTimeout(const ScopedTransferTimeout &) = delete;
    ScopedTransferTimeout &operator=(const ScopedTransferTimeout &) = delete;

private:
    friend void setTransferTimeout(QNetworkRequest &request);
    std::chrono::milliseconds m_timeout;
    ScopedTransferTimeout *m_previous = nullptr;
};

} // namespace network
