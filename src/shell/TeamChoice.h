#pragma once

#include <QObject>
#include <QString>

#include <optional>

//! The team a window narrows its organisation to, by id (none: the whole organisation). The
//! top-level pages are built once and follow it where they stand.
class TeamChoice final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString> &id() const { return m_id; }
    void setId(std::optional<QString> id)
    {
        if (id == m_id)
            return;
        m_id = std::move(id);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_id;
};
