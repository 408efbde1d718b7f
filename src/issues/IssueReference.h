#pragma once

#include "foundation/Json.h"

#include <QString>
#include <QUrl>

// How the application names one issue: enough to find its synced record and settings (org, id), to
// show it without a lookup (repo, number, title) and to open it on GitHub (url). A plain value made
// from the issue as last read; its title is not refreshed later, so two references to one issue
// made at different times can differ and then key different windows.

struct IssueReference
{
    //! Login of the organisation or personal account whose data the issue belongs to.
    QString org;
    //! The issue's node id: the key of its record in the history and of its cached detail.
    QString id;
    qint64 number = 0;
    QString title;
    //! "owner/name".
    QString repo;
    QUrl url;

    //! "owner/name#12".
    QString displayText() const { return repo + u'#' + QString::number(number); }
    //! Who the reference stands for where one issue is shown at a time: a changed title keeps it.
    const QString &identity() const noexcept { return id; }

    friend bool operator==(const IssueReference &, const IssueReference &) = default;

    static constexpr auto fields = std::tuple{
        json::field("org", &IssueReference::org),     json::field("id", &IssueReference::id),
        json::field("number", &IssueReference::number), json::field("title", &IssueReference::title),
        json::field("repo", &IssueReference::repo),   json::field("url", &IssueReference::url)};
};
