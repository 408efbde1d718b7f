#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The small keyed states a store keeps beside its data (a failure sentence per organisation, the
// organisations whose sync is under way), changed so that the store can tell whether to emit.
namespace keyed {

//! The value under `key`; none when there is none.
inline std::optional<QString> valueOf(const QHash<QString, QString> &values, const QString &key)
{
    const auto it = values.constFind(key);
    return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
}

//! Keeps `value` under `key`, or removes the key for none; whether that changed anything.
inline bool put(QHash<QString, QString> &values, const QString &key, const std::optional<QString> &value)
{
    if (!value)
        return values.remove(key) > 0;
    const auto it = values.constFind(key);
    if (it != values.cend() && *it == *value)
        return false;
    values.insert(key, *value);
    return true;
}

//! Puts `key` into the set or takes it out; whether that changed anything.
inline bool putMember(QSet<QString> &set, const QString &key, bool member)
{
    if (set.contains(key) == member)
        return false;
    if (member)
        set.insert(key);
    else
        set.remove(key);
    return true;
}

} // namespace keyed
