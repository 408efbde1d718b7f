#pragma once

#include <QHash>
#include <QString>

class DetailSelection;

//! What the titles of a window's opened pages are worked out from: the names and item labels of
//! the window's organisation, gathered once per change of its data rather than looked up whenever
//! a title is drawn. A plain value; it holds no store. Each kind of selection titles itself from it.
struct PageTitles
{
    //! Whether the organisation's data is loaded at all (without it every lookup falls back).
    bool hasWorkload = false;
    //! login → shown name, for every person the organisation's data knows.
    QHash<QString, QString> personNames;
    //! Where an item lives; its label ("owner/repo#12") is made when a title asks for it, since
    //! only the few pages opened ever show one.
    struct ItemPlace
    {
        QString repo;
        qint64 number = 0;
        friend bool operator==(const ItemPlace &, const ItemPlace &) = default;
    };
    //! id → place of the open pull requests.
    QHash<QString, ItemPlace> pullRequests;
    //! id → place of the merged pull requests (the delivery numbers' side).
    QHash<QString, ItemPlace> mergedPullRequests;
    //! id → place of the open issues.
    QHash<QString, ItemPlace> issues;
    //! Actions: workflow key ("owner/repo#123") → name; run id → "name #number". Empty until
    //! the Actions history is loaded.
    QHash<QString, QString> workflowNames;
    QHash<qint64, QString> runTitles;
    //! Harness document path → title; empty without a harness.
    QHash<QString, QString> harnessTitles;

    //! The title of an opened page: the one its kind gives, or what it describes itself as.
    QString title(const DetailSelection &selection) const;
    //! The person's shown name, or the login itself.
    QString personTitle(const QString &login) const;

    friend bool operator==(const PageTitles &, const PageTitles &) = default;
};

namespace pagetitles {

//! The last non-empty "/"-separated piece; the text unchanged when there is none.
QString lastPiece(const QString &text);
//! "owner/repo#12".
QString itemLabel(const QString &repo, qint64 number);

} // namespace pagetitles
