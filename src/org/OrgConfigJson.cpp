/*
 * Reads a NameSet from a JSON array, replacing its contents, and writes it sorted.
 */
#include "org/OrgConfigJson.h"

void fromJson(const json::Value &v, NameSet &out)
{
    out.clear();
    for (const QString &name : v.as<QStringList>())
        out.insert(name);
}

void toJson(json::Writer &w, const NameSet &names)
{
    w.value(names.sorted());
}
