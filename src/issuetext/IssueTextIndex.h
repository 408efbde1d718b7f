#pragma once

#include "issuetext/IssueText.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <optional>

class IssueTextDatabase;

//! The full-text index of issue titles, descriptions and recent comments: the one owner of
//! "IssueText.sqlite" in Dovrin's data folder (see IssueTextDatabase for the tables).
//!
//! The database lives on a worker thread of its own, which runs the operations one at a time in
//! the order they were asked for; each operation returns a task that resumes on the main thread
//! (on a later turn of its event loop), so the main thread never waits for the database. Made once
//! at start-up and kept for the application's life; main thread only.
//!
//! Failures are not hidden: an operation that fails ends with IssueTextError. A write (texts, the
//! synced marker, a removal) is kept whole or not at all, so a caller that sees it fail knows
//! nothing of it was stored and can do it again later.
//!
//! When the file cannot be opened, every operation ends with IssueTextError::Reason::Unavailable,
//! isAvailable() turns false and availabilityChanged() is emitted, once (the reason is logged once
//! too); each later operation tries to open the file again, and the first that succeeds turns it
//! back. Work that fetches texts only to store them here (the text sync) checks isAvailable() first
//! and does nothing while the index is unavailable.
//!
//! How the text sync uses it, for one organisation:
//!
//!     QSet<QString> have = co_await index.ids(org);                  // issues with a row
//!     std::optional<QDateTime> since = co_await index.syncedAt(org); // none: never complete
//!     ... fetch texts in batches ...
//!     co_await index.write(batch);                                    // throws: the pass failed
//!     co_await index.markSynced(org, started);                        // only after a complete pass
class IssueTextIndex final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IssueTextIndex)
    Q_PROPERTY(bool available READ isAvailable NOTIFY availabilityChanged)

public:
    //! The file's name inside files::bundleFolder(); its companions append "-wal" and "-shm".
    static inline const QString fileName = QStringLiteral("IssueText.sqlite");
    //! How many hits a search gives unless asked otherwise.
    static constexpr int defaultSearchLimit = 20;

    //! fileName inside files::bundleFolder(), as that folder is now.
    static QString defaultPath();

    //! The index at defaultPath().
    explicit IssueTextIndex(QObject *parent = nullptr);
    //! The index in the file at `path`. Nothing is opened until the first operation.
    explicit IssueTextIndex(const QString &path, QObject *parent = nullptr);
    //! Lets the operations already asked for finish (the worker is not interrupted mid-write).
    ~IssueTextIndex() override;

    QString path() const { return m_path; }

    //! False after an operation found that the file cannot be opened, until one opens it.
    bool isAvailable() const { return !m_unavailable; }
    //! What to tell the user while !isAvailable(); none otherwise.
    std::optional<QString> unavailableSentence() const;

    //! How long a write waits for another process's lock on the file before it fails
    //! (milliseconds; 5 s unless set). Applies to the operations asked for after this call.
    void setLockWait(int milliseconds);

    // --- Operations: each runs on the worker, in order, and ends with IssueTextError on failure ---

    //! Opens the file now (creating it with its tables), so that isAvailable() is known early.
    QCoro::Task<> open();
    //! Stores the texts, each replacing what its issue id had. One transaction: on failure none of
    //! the batch is stored. An empty batch stores nothing.
    QCoro::Task<> write(QList<IssueText> texts);
    //! Forgets the issues with these ids; unknown ids are ignored. One transaction.
    QCoro::Task<> remove(QStringList ids);
    //! The ids of the organisation's issues that have texts.
    QCoro::Task<QSet<QString>> ids(QString org);
    //! When the organisation's last complete text sync started; none before the first one.
    QCoro::Task<std::optional<QDateTime>> syncedAt(QString org);
    //! Records `at` as the start of the organisation's last complete text sync. When many rows
    //! were written since the index was last tidied (a first sync), then merges the parts the
    //! writes left into one, so that a search looks each word up once: in steps, each its own
    //! operation, so that the searches asked meanwhile run between them. A merge that fails is
    //! logged and left for the next time; it does not fail the marker.
    QCoro::Task<> markSynced(QString org, QDateTime at);
    //! How many rows written make markSynced() merge (IssueTextDatabase::defaultMergeAfter unless
    //! set). Applies to the operations asked for after this call.
    void setMergeAfter(qint64 rows);
    //! The organisation's issues whose texts match what the user typed (see
    //! issuetext::matchExpression), best first, at most `limit`: ranked by bm25 with a title match
    //! weighing most, then the description, then the comments; each hit's snippet marks the matched
    //! words with "[[" and "]]". Every match is ranked, however many there are. Text with nothing
    //! searchable in it gives no hits at once, without touching the database.
    QCoro::Task<QList<IssueTextHit>> search(QString org, QString typed, int limit = defaultSearchLimit);
    //! Closes the database and deletes its file and companions; the next operation starts a new,
    //! empty one. For clearing the cache from the storage settings. Never fails.
    QCoro::Task<> erase();

Q_SIGNALS:
    void availabilityChanged();
    //! The file was found damaged, put aside and begun again empty: every organisation's texts are
    //! to be fetched again.
    void rebuilt();

private:
    template<typename T, typename Work>
    QCoro::Task<T> onWorker(Work work);
    void noteOutcome(const std::exception_ptr &error, bool open, int rebuilt);
    QCoro::Task<> merge();

    QString m_path;
    std::shared_ptr<IssueTextDatabase> m_database;
    QThreadPool m_worker;
    bool m_unavailable = false;
    int m_rebuilt = 0;
};
