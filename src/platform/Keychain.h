#pragma once

#include "foundation/Errors.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

//! A keychain operation that failed for another reason than a missing item: no keychain service,
//! a locked keychain, access refused.
class KeychainError final : public AppError
{
public:
    enum class Reason
    {
        Unavailable, //!< no Secret Service (or other keychain) to talk to
        Denied, //!< the keychain or the user refused access
        Failed, //!< anything else
    };

    KeychainError(Reason reason, QString message)
        : AppError(std::move(message))
        , m_reason(reason)
    { }

    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

//! Generic-password items of the user's keychain (the Secret Service on Linux, the Keychain on
//! macOS), each named by a service and an account and holding bytes.
//!
//! Secrets only ever go to the keychain: there is no plain-text fallback, and nothing here logs
//! them. Each function resumes on the calling (main) thread.
namespace keychain {

//! The secret of the item, or nothing when there is no such item.
//! Throws KeychainError when the keychain cannot be asked.
QCoro::Task<std::optional<QByteArray>> read(QString service, QString account);

//! Adds the item, or replaces the secret of the item already there.
//! Throws KeychainError when the item could not be stored.
QCoro::Task<> write(QString service, QString account, QByteArray secret);

//! Deletes the item; an item that does not exist is not an error.
//! Throws KeychainError when the keychain cannot be asked.
QCoro::Task<> remove(QString service, QString account);

} // namespace keychain
