/*
 * Locks the default Secret Service collection over D-Bus on construction and unlocks it on
 * destruction, so the object's lifetime is the time the keyring stays locked. The constructor
 * keeps the collection's path, which the unlocking and isLocked() both need. To unlock, the
 * destructor opens a session, sends the password as a secret bound to that session, and closes it.
 */
#include "LockedKeyring.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

// A secret as the Secret Service passes it over D-Bus: (session, parameters, value, content type).
struct ServiceSecret
{
    // The order of the fields is the order on the wire; both operators below must keep to it.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(ServiceSecret)

QDBusArgument &operator<<(QDBusArgument &argument, const ServiceSecret &secret)
{
    // Groups the four fields into one D-Bus structure; without it they would be sent as four
    // separate arguments.
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ServiceSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");

// The password as with-keyring feeds it to the daemon, line break included.
const QByteArray keyringPassword = QByteArrayLiteral("pw\n");

} // namespace

LockedKeyring::LockedKeyring()
{
    QDBusInterface service(secretsName, secretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    m_collection = alias.value();
    // Lock takes a list of object paths, hence the list with one entry.
    service.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{m_collection}));
}

LockedKeyring::~LockedKeyring()
{
    // Must come before a ServiceSecret is sent, as QtDBus cannot marshal a type it does not know.
    // Registering it again does no harm.
    qDBusRegisterMetaType<ServiceSecret>();
    QDBusInterface service(secretsName, secretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    // "plain" sends secrets unencrypted, so its input is just an empty string and the secret's
    // parameters stay empty.
    const QDBusMessage opened = service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                             QVariant::fromValue(QDBusVariant(QString())));
    // A good reply holds the algorithm's output and then the session path, which is read from
    // index 1. Without a session the password cannot be sent, so the failure is reported and the
    // collection stays locked.
    if (opened.arguments().size() < 2) {
        ADD_FAILURE() << "no Secret Service session: " << opened.errorMessage().toStdString();
        return;
    }
    const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));
    // gnome-keyring unlocks without a prompt only through its own interface.
    QDBusInterface gnomeKeyring(secretsName, secretsPath,
                                QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
    const QDBusMessage unlocked = gnomeKeyring.call(
        QStringLiteral("UnlockWithMasterPassword"), QVariant::fromValue(m_collection),
        QVariant::fromValue(ServiceSecret{session, {}, keyringPassword, QStringLiteral("text/plain")}));
    if (unlocked.type() == QDBusMessage::ErrorMessage)
        ADD_FAILURE() << "could not unlock the keyring again: " << unlocked.errorMessage().toStdString();
    QDBusInterface(secretsName, session.path(), QStringLiteral("org.freedesktop.Secret.Session"))
        .call(QStringLiteral("Close"));
}

// Asks the service each time instead of remembering what the constructor did. A property that
// cannot be read converts to false.
bool LockedKeyring::isLocked() const
{
    QDBusInterface collection(secretsName, m_collection.path(), QStringLiteral("org.freedesktop.Secret.Collection"));
    return collection.property("Locked").toBool();
}
