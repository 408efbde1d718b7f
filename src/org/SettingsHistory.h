#pragma once

#include "org/SettingsPaneRows.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

//! Where the Repositories and People panes of the organisation settings read an organisation's
//! merged pull requests. The settings feature provides it through the shell; the delivery
//! metrics, which keep that history, give it their reading and announce their changes through
//! it. Until they do it reads none, and the panes list what the snapshot holds.
class SettingsHistorySource final : public QObject
{
    Q_OBJECT

public:
    using Read = std::function<std::optional<MergedHistory>(const QString &org)>;

    //! Reads through `read` from now on; every organisation's history may differ, so says so.
    void setRead(Read read)
    {
        m_read = std::move(read);
        Q_EMIT changed(QString());
    }
    //! The merged history of `org`; none while nobody reads one or the organisation has none yet.
    std::optional<MergedHistory> read(const QString &org) const { return m_read ? m_read(org) : std::nullopt; }

Q_SIGNALS:
    //! The history of `org` changed; an empty login means any organisation's.
    void changed(const QString &org);

private:
    Read m_read;
};
