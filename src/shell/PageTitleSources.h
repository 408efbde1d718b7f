#pragma once

#include "shell/PageTitles.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

//! What features add to the titles of a window's opened pages from their own stores (the Actions
//! history's workflow names and run titles): each source fills its part of an organisation's
//! PageTitles whenever the window works its titles out, and says with notify() when its part may
//! read differently. Main thread only.
class PageTitleSources final : public QObject
{
    Q_OBJECT

public:
    using Fill = std::function<void(const QString &org, PageTitles &titles)>;

    using QObject::QObject;

    void add(Fill fill) { m_sources.append(std::move(fill)); }
    //! Lays every source's part over `titles`, in the order they were added.
    void apply(const QString &org, PageTitles &titles) const
    {
        for (const Fill &fill : m_sources)
            fill(org, titles);
    }
    //! The titles may read differently for `org` (every organisation when empty).
    void notify(const QString &org = {}) { Q_EMIT changed(org); }

Q_SIGNALS:
    void changed(const QString &org);

private:
    QList<Fill> m_sources;
};
