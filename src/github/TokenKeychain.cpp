#include "github/TokenKeychain.h"

#include "foundation/Logging.h"
#include "platform/Keychain.h"

#include <QStringDecoder>

namespace {

std::optional<QString> tokenFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    // Stateless, so that a sequence cut off at the end counts as invalid; a leading byte-order mark
    // is kept as a character, since the token is whatever was saved.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<std::optional<QString>> readToken(QString service)
{
    std::optional<QByteArray> data;
    try {
        data = co_await keychain::read(service, tokenKeychainAccount);
    } catch (const AppError &error) {
        // Locked, refused or no keychain at all: the user is simply signed out.
        qCWarning(lcGitHub).noquote() << "reading the token from the keychain failed:" << error.message();
        co_return std::nullopt;
    }
    if (!data)
        co_return std::nullopt;
    co_return tokenFromData(*data);
}

} // namespace

QCoro::Task<std::optional<QString>> readKeychainToken()
{
    return readToken(tokenKeychainService);
}

QCoro::Task<> saveKeychainToken(QString token)
{
    // A server named for an earlier token is not this one's: it goes first, so that no moment
    // pairs them.
    co_await keychain::remove(tokenKeychainService, tokenHostKeychainAccount);
    // The keychain replaces the secret of an existing item in place. Deleting first would lose the
    // signed-in token whenever the write then failed.
    co_await keychain::write(tokenKeychainService, tokenKeychainAccount, token.toUtf8());
}

QCoro::Task<> saveKeychainTokenFor(QString token, QString host)
{
    // Should a write fail, neither the old token nor the new one is left standing without the
    // server it belongs to: an unnamed token would be taken as issued for the address in use.
    std::exception_ptr failure;
    try {
        co_await saveKeychainToken(token);
        co_await keychain::write(tokenKeychainService, tokenHostKeychainAccount, host.toUtf8());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await deleteKeychainToken();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<std::optional<QString>> readKeychainTokenHost()
{
    std::optional<QByteArray> data;
    try {
        data = co_await keychain::read(tokenKeychainService, tokenHostKeychainAccount);
    } catch (const AppError &error) {
        qCWarning(lcGitHub).noquote() << "reading the token's server from the keychain failed:" << error.message();
        co_return std::nullopt;
    }
    if (!data)
        co_return std::nullopt;
    co_return tokenFromData(*data);
}

QCoro::Task<> saveKeychainTokenHost(QString host)
{
    co_await keychain::write(tokenKeychainService, tokenHostKeychainAccount, host.toUtf8());
}

QCoro::Task<> deleteKeychainToken()
{
    static const QString accounts[] = {tokenKeychainAccount, tokenHostKeychainAccount};
    for (const QString &account : accounts) {
        try {
            co_await keychain::remove(tokenKeychainService, account);
        } catch (const AppError &error) {
            // Nothing the caller could do: signing out goes on regardless.
            qCWarning(lcGitHub).noquote() << "deleting the token from the keychain failed:" << error.message();
        }
    }
}

QCoro::Task<> migrateKeychainToken(QString olderService)
{
    if (co_await readKeychainToken())
        co_return;
    const std::optional<QString> older = co_await readToken(olderService);
    if (!older)
        co_return;
    // Moved without a server, as it was kept: the first address that can carry it is taken for it.
    co_await saveKeychainToken(*older);
}
