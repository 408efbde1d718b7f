#include "platform/Preferences.h"

#include "foundation/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <optional>

namespace {

// How many changes were made to each settings file through any object of this process, and what
// each object has seen of them. An object reads each key once and keeps it; one that finds a change
// made through another object of its file (the start-up move of older preferences makes one beside
// the program's own) forgets what it read, so the two see each other's changes as the settings do.
struct FileChanges
{
    QMutex mutex;
    QHash<QString, quint64> changes;
    QHash<const void *, quint64> seen;
};

FileChanges &fileChanges()
{
    static FileChanges shared;
    return shared;
}

//! A change made through `object`: what it has seen moves on with it, unless another object
//! changed the file since it last looked.
void noteOwnChange(const void *object, const QString &file)
{
    FileChanges &all = fileChanges();
    const QMutexLocker lock(&all.mutex);
    quint64 &count = all.changes[file];
    quint64 &seen = all.seen[object];
    const bool upToDate = seen == count;
    ++count;
    if (upToDate)
        seen = count;
}

//! Whether another object changed the file since `object` last looked; it has looked now.
bool changedElsewhere(const void *object, const QString &file)
{
    FileChanges &all = fileChanges();
    const QMutexLocker lock(&all.mutex);
    const quint64 count = all.changes.value(file);
    quint64 &seen = all.seen[object];
    const bool changed = seen != count;
    seen = count;
    return changed;
}

void forgetObject(const void *object)
{
    FileChanges &all = fileChanges();
    const QMutexLocker lock(&all.mutex);
    all.seen.remove(object);
}

// In what an object has read, the empty key (no preference has it) marks that every stored key is
// there: a key it does not hold is absent, said without the settings' lock.
const QString everyKeyRead;

bool holdsEveryKey(const QHash<QString, std::optional<QVariant>> &known)
{
    return known.contains(everyKeyRead);
}

//! Forgets what was read, after another object changed the file; what waits to go into the
//! settings stays.
void forgetReads(QHash<QString, std::optional<QVariant>> &known, const QHash<QString, std::optional<QVariant>> &staged)
{
    known.clear();
    for (auto entry = staged.cbegin(); entry != staged.cend(); ++entry)
        known.insert(entry.key(), entry.value());
}

} // namespace

namespace {

QString configDirOverride()
{
    return qEnvironmentVariable("DOVRIN_CONFIG_DIR");
}

// Keys that need escaping, with their stored form. '%' must stay first so that decoding is exact.
struct Escape
{
    QChar plain;
    QLatin1StringView stored;
};
constexpr Escape escapes[] = {
    { u'%', QLatin1StringView("%25") },
    { u'/', QLatin1StringView("%2F") },
    { u'\\', QLatin1StringView("%5C") },
};

std::optional<bool> parseBool(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return stored.toLongLong() != 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = stored.toString().trimmed().toLower();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

Preferences::Preferences(QObject *parent)
    : Preferences(organisationName, applicationName, parent)
{ }

Preferences::Preferences(const QString &organisation, const QString &application, QObject *parent)
    : Preferences(organisation, application, configDirOverride(), parent)
{ }

Preferences::Preferences(const QString &organisation, const QString &application, const QString &dir,
                         QObject *parent)
    : QObject(parent)
    , m_organisation(organisation)
    , m_application(application)
{
    // A quit that ends the event loop before a queued write runs must not lose it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_writeQueued)
                sync();
        });
    if (dir.isEmpty()) {
        m_open = [organisation, application] {
            return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
        };
    } else {
        const QString file = QDir(dir).filePath(organisation + u'/' + application + QStringLiteral(".ini"));
        m_open = [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
    }
    m_settings = m_open();
    // The settings object also writes by itself on the turn after a change: held, it waits too,
    // and with writes in the background it leaves them to the worker.
    m_settings->installEventFilter(this);
    connect(&m_writingWatch, &QFutureWatcher<bool>::finished, this, [this] {
        // sync() may have taken this write in already.
        if (m_writeUnderWay && m_writing.isFinished())
            backgroundWriteDone(m_writing.result(), m_writingUpTo);
    });
}

bool Preferences::eventFilter(QObject *watched, QEvent *event)
{
    return (m_writesHeld || m_pool) && watched == m_settings.get() && event->type() == QEvent::UpdateRequest;
}

Preferences::~Preferences()
{
    finishBackgroundWrite();
    // What failed to be written last time gets its last try too.
    if (m_writeQueued || m_saveError)
        sync();
    forgetObject(this);
}

void Preferences::queueWrite()
{
    if (m_writeQueued)
        return;
    m_writeQueued = true;
    postWrite();
}

void Preferences::postWrite()
{
    if (m_writesHeld)
        return;
    // Without an event loop to come back to, write now.
    if (!QCoreApplication::instance()) {
        sync();
        return;
    }
    QMetaObject::invokeMethod(this, [this] {
        if (!m_writeQueued || m_writesHeld)
            return;
        if (m_pool)
            startBackgroundWrite();
        else
            sync();
    }, Qt::QueuedConnection);
}

void Preferences::startBackgroundWrite()
{
    // One write at a time: what changes meanwhile waits for the next, started when this one ends.
    if (m_writeUnderWay)
        return;
    applyStaged();
    // The worker's write holds the settings' lock for as long as the disk takes, and a busy disk's
    // flush can take seconds: a page reading a key it never read before would wait that long. So
    // every key is read now, while nothing holds the lock, and later reads are answered from them.
    if (!holdsEveryKey(m_known)) {
        const QStringList stored = m_settings->allKeys();
        for (const QString &key : stored)
            if (!m_known.contains(key))
                m_known.insert(key, m_settings->value(key));
        m_known.insert(everyKeyRead, std::nullopt);
    }
    m_writeUnderWay = true;
    m_writeQueued = false;
    m_writingUpTo = m_changeCount;
    // A settings object of the worker's own: Qt shares one cache per file between the objects of a
    // process, under a lock, so it writes the changes made through this one. Made fresh each time,
    // it also carries no failure of an earlier write.
    m_writing = QtConcurrent::run(m_pool, [open = m_open] {
        const std::unique_ptr<QSettings> settings = open();
        settings->sync();
        return settings->status() == QSettings::NoError;
    });
    m_writingWatch.setFuture(m_writing);
}

void Preferences::backgroundWriteDone(bool written, quint64 upTo)
{
    m_writeUnderWay = false;
    tookWrite(written, upTo, m_settings->fileName());
    if (m_writeQueued && !m_writesHeld)
        startBackgroundWrite();
}

void Preferences::finishBackgroundWrite()
{
    if (!m_writeUnderWay)
        return;
    m_writing.waitForFinished();
    const bool written = m_writing.result();
    m_writeUnderWay = false;
    tookWrite(written, m_writingUpTo, m_settings->fileName());
}

void Preferences::tookWrite(bool written, quint64 upTo, const QString &file)
{
    if (written) {
        // Changes made while a background write ran may be on disk already; the next write says.
        m_unsavedKeys.removeIf([upTo](const auto &entry) { return entry.value() <= upTo; });
        m_retry.succeeded();
        setSaveError(std::nullopt);
        return;
    }
    m_retry.failed();
    setSaveError(QStringLiteral("Couldn't save the preferences to “%1”. The changes are kept, and Dovrin "
                                "keeps trying while it is open.")
                     .arg(QDir::toNativeSeparators(file)));
}

void Preferences::holdWrites(bool held)
{
    m_writesHeld = held;
    if (!held && m_writeQueued)
        postWrite();
}

QString Preferences::fileName() const
{
    return m_settings->fileName();
}

bool Preferences::contains(const QString &key) const
{
    return !key.isEmpty() && known(encodeKey(key)).has_value();
}

QVariant Preferences::value(const QString &key, const QVariant &defaultValue) const
{
    if (key.isEmpty())
        return defaultValue;
    return known(encodeKey(key)).value_or(defaultValue);
}

const std::optional<QVariant> &Preferences::known(const QString &stored) const
{
    // Read again what others may have changed.
    if (changedElsewhere(this, m_settings->fileName()))
        forgetReads(m_known, m_staged);
    const auto found = m_known.constFind(stored);
    if (found != m_known.cend())
        return *found;
    if (holdsEveryKey(m_known))
        return *m_known.insert(stored, std::nullopt);
    std::optional<QVariant> read;
    if (m_settings->contains(stored))
        read = m_settings->value(stored);
    return *m_known.insert(stored, std::move(read));
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    if (key.isEmpty())
        return;
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QString stored = encodeKey(key);
    if (const std::optional<QVariant> &held = known(stored)) {
        // Compare in the new value's type: what came back from the file may be its text form.
        bool ok = false;
        const QVariant old = convert(*held, value.metaType(), &ok);
        if (ok && old == value)
            return;
    }
    stage(stored, value);
    noteOwnChange(this, m_settings->fileName());
    m_known.insert(stored, value);
    m_unsavedKeys.insert(key, ++m_changeCount);
    queueWrite();
    Q_EMIT changed(key);
}

void Preferences::remove(const QString &key)
{
    if (!contains(key))
        return;
    stage(encodeKey(key), std::nullopt);
    noteOwnChange(this, m_settings->fileName());
    m_known.insert(encodeKey(key), std::nullopt);
    m_unsavedKeys.insert(key, ++m_changeCount);
    queueWrite();
    Q_EMIT changed(key);
}

void Preferences::stage(const QString &stored, const std::optional<QVariant> &value)
{
    // While a write runs on a worker it holds the lock Qt's settings share per file for as long as
    // the disk takes (a busy disk's flush, a tenth of a second and more): a change made meanwhile,
    // such as a key typed into a field that is kept, waits here rather than on that lock, and goes
    // into the settings just before the next write starts.
    if (m_writeUnderWay || !m_staged.isEmpty()) {
        m_staged.insert(stored, value);
        return;
    }
    if (value)
        m_settings->setValue(stored, *value);
    else
        m_settings->remove(stored);
}

void Preferences::applyStaged()
{
    const QHash<QString, std::optional<QVariant>> staged = std::exchange(m_staged, {});
    for (auto entry = staged.cbegin(); entry != staged.cend(); ++entry) {
        if (entry.value())
            m_settings->setValue(entry.key(), *entry.value());
        else
            m_settings->remove(entry.key());
    }
}

QStringList Preferences::allKeys() const
{
    QStringList keys;
    if (changedElsewhere(this, m_settings->fileName()))
        forgetReads(m_known, m_staged);
    if (holdsEveryKey(m_known)) {
        for (auto entry = m_known.cbegin(); entry != m_known.cend(); ++entry)
            if (entry.value())
                keys.append(decodeKey(entry.key()));
        return keys;
    }
    const QStringList stored = m_settings->allKeys();
    keys.reserve(stored.size());
    for (const QString &key : stored)
        if (!m_staged.contains(key) || m_staged.value(key))
            keys.append(decodeKey(key));
    for (auto entry = m_staged.cbegin(); entry != m_staged.cend(); ++entry)
        if (entry.value() && !stored.contains(entry.key()))
            keys.append(decodeKey(entry.key()));
    return keys;
}

QVariantMap Preferences::entries() const
{
    QVariantMap result;
    if (changedElsewhere(this, m_settings->fileName()))
        forgetReads(m_known, m_staged);
    if (holdsEveryKey(m_known)) {
        for (auto entry = m_known.cbegin(); entry != m_known.cend(); ++entry)
            if (entry.value())
                result.insert(decodeKey(entry.key()), *entry.value());
        return result;
    }
    const QStringList stored = m_settings->allKeys();
    for (const QString &key : stored)
        result.insert(decodeKey(key), m_settings->value(key));
    for (auto entry = m_staged.cbegin(); entry != m_staged.cend(); ++entry) {
        if (entry.value())
            result.insert(decodeKey(entry.key()), *entry.value());
        else
            result.remove(decodeKey(entry.key()));
    }
    return result;
}

bool Preferences::sync()
{
    finishBackgroundWrite();
    m_writeQueued = false;
    if (m_saveError) {
        // Qt's settings keep a failure as their status for good, and keep the changes that failed
        // in the cache they share per file: a fresh object over the same file writes them, and its
        // status tells whether that worked. Made before the old one goes, so the cache stays.
        std::unique_ptr<QSettings> fresh = m_open();
        fresh->installEventFilter(this);
        m_settings = std::move(fresh);
    }
    applyStaged();
    m_settings->sync();
    // A sync also reads what others wrote to the file meanwhile.
    m_known.clear();
    const bool written = m_settings->status() == QSettings::NoError;
    tookWrite(written, m_changeCount, m_settings->fileName());
    return written;
}

bool Preferences::isSaved(const QString &key) const
{
    return !m_saveError || !m_unsavedKeys.contains(key);
}

void Preferences::setSaveError(std::optional<QString> sentence)
{
    if (sentence == m_saveError)
        return;
    if (sentence)
        qCWarning(lcPlatform).noquote() << *sentence;
    m_saveError = std::move(sentence);
    Q_EMIT saveErrorChanged();
}

QString Preferences::encodeKey(const QString &key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar c : key) {
        bool escaped = false;
        for (const Escape &e : escapes) {
            if (c == e.plain) {
                result.append(e.stored);
                escaped = true;
                break;
            }
        }
        if (!escaped)
            result.append(c);
    }
    return result;
}

QString Preferences::decodeKey(const QString &storedKey)
{
    QString result;
    result.reserve(storedKey.size());
    for (qsizetype i = 0; i < storedKey.size(); ++i) {
        bool decoded = false;
        if (storedKey[i] == u'%') {
            const QStringView code = QStringView(storedKey).mid(i, 3);
            for (const Escape &e : escapes) {
                if (code.compare(e.stored, Qt::CaseInsensitive) == 0) {
                    result.append(e.plain);
                    i += 2;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            result.append(storedKey[i]);
    }
    return result;
}

QVariant Preferences::convert(const QVariant &stored, QMetaType type, bool *ok)
{
    *ok = false;
    if (stored.metaType() == type) {
        *ok = true;
        return stored;
    }
    // QSettings writes an empty list as "@Invalid()". (A one-element list comes back as its only
    // element, which QVariant converts back to a list.)
    if (!stored.isValid()
        && (type == QMetaType::fromType<QStringList>() || type == QMetaType::fromType<QVariantList>())) {
        *ok = true;
        return QVariant(type);
    }
    if (type == QMetaType::fromType<bool>()) {
        const std::optional<bool> parsed = parseBool(stored);
        *ok = parsed.has_value();
        return QVariant(parsed.value_or(false));
    }
    if (!stored.isValid())
        return QVariant(type);
    QVariant converted = stored;
    *ok = converted.convert(type);
    return converted;
}
