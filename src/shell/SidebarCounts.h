#pragma once

#include "shell/Id.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

//! The counts features show on their pages' sidebar rows, by page: each is read for the window's
//! organisation whenever the sidebar is built, and a feature says when its counts may read
//! differently with notify(). Main thread only.
class SidebarCounts final : public QObject
{
    Q_OBJECT

public:
    using Count = std::function<int(const QString &org)>;

    using QObject::QObject;

    //! The count of `page`'s row; registering the page again replaces it.
    void add(const PageId &page, Count count)
    {
        for (auto &entry : m_counts) {
            if (entry.first == page) {
                entry.second = std::move(count);
                return;
            }
        }
        m_counts.append({page, std::move(count)});
    }
    //! The count of `page` for `org`; none when nobody registered one.
    std::optional<int> count(const PageId &page, const QString &org) const
    {
        for (const auto &entry : m_counts)
            if (entry.first == page)
                return entry.second(org);
        return std::nullopt;
    }
    //! The counts may read differently for `org` (every organisation when empty).
    void notify(const QString &org = {}) { Q_EMIT changed(org); }

Q_SIGNALS:
    void changed(const QString &org);

private:
    QList<std::pair<PageId, Count>> m_counts;
};
