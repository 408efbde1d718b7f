#pragma once

#include "foundation/Errors.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

//! One issue's texts as the index keeps them: what the text sync writes for each issue it fetched.
struct IssueText
{
    QString id;       //!< the issue's GraphQL node id
    QString org;      //!< the organisation (or account) login it belongs to
    QString repo;     //!< "owner/name"
    qint64 number = 0;
    QString title;
    QString body;     //!< the description
    QString comments; //!< the recent comments as one text
    QDateTime updatedAt;

    friend bool operator==(const IssueText &, const IssueText &) = default;
};

//! One search hit. `snippet` is a short excerpt of the best-matching text with every matched word
//! wrapped in "[[" and "]]".
struct IssueTextHit
{
    QString id;
    QString repo;
    qint64 number = 0;
    QString title;
    QString snippet;

    //! What identifies the hit in a list.
    const QString &key() const { return id; }

    friend bool operator==(const IssueTextHit &, const IssueTextHit &) = default;
    friend size_t qHash(const IssueTextHit &hit, size_t seed = 0)
    {
        return qHashMulti(seed, hit.id, hit.repo, hit.number, hit.title, hit.snippet);
    }
};

//! The issue text index failed. Its message is the user's sentence; SQLite's own reason goes to the
//! log only.
class IssueTextError final : public AppError
{
public:
    enum class Reason : quint8 {
        //! The database could not be opened (or is not a database): search is off until it can be.
        Unavailable,
        //! A read failed on an open database.
        ReadFailed,
        //! A write failed on an open database; nothing of that write was kept.
        WriteFailed,
    };

    //! `detail` is SQLite's own reason, for the log.
    explicit IssueTextError(Reason reason, QString detail = {});

    Reason reason() const noexcept { return m_reason; }
    const QString &detail() const noexcept { return m_detail; }

    //! What each reason tells the user.
    static QString sentence(Reason reason);

private:
    Reason m_reason;
    QString m_detail;
};
