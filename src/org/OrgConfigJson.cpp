#include "org/OrgConfigJson.h"

#include "foundation/Dates.h"

#include <algorithm>
#include <cmath>

void fromJson(const json::Value &v, UuidText &out)
{
    const QString text = v.toString();
    // Only the bare 36-character form is stored; braces or other shapes are not ours.
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (id.isNull() && text.compare(QStringLiteral("00000000-0000-0000-0000-000000000000")) != 0)
        v.fail(QStringLiteral("expected a UUID"));
    out.value = id;
}

void toJson(json::Writer &w, const UuidText &id)
{
    w.writeString(id.value.toString(QUuid::WithoutBraces).toUpper());
}

void fromJson(const json::Value &v, ReferenceDate &out)
{
    if (!v.isNumber())
        v.fail(QStringLiteral("expected a date"));
    const double seconds = v.toDouble();
    out.value = dates::fromReferenceSeconds(seconds);
    if (!out.value.isValid())
        v.fail(QStringLiteral("expected a date"));
}

void toJson(json::Writer &w, const ReferenceDate &date)
{
    w.writeDouble(dates::toReferenceSeconds(date.value));
}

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

namespace orgjson {

ExtraMembers extraMembers(const json::Value &v, std::initializer_list<std::string_view> known)
{
    json::Writer w;
    bool any = false;
    for (const json::Member &member : v.members()) {
        if (std::find(known.begin(), known.end(), member.key) != known.end())
            continue;
        if (!any)
            w.beginObject();
        any = true;
        w.key(member.key);
        const QByteArray raw = member.value.rawJson();
        w.writeRaw(std::string_view(raw.constData(), std::size_t(raw.size())));
    }
    if (!any)
        return {};
    w.endObject();
    return { w.take() };
}

void writeExtraMembers(json::Writer &w, const ExtraMembers &extra)
{
    if (extra.object.isEmpty())
        return;
    const json::Document document = json::parse(extra.object);
    for (const json::Member &member : document.root().members()) {
        w.key(member.key);
        const QByteArray raw = member.value.rawJson();
        w.writeRaw(std::string_view(raw.constData(), std::size_t(raw.size())));
    }
}

void requireObject(const json::Value &v)
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
}

namespace {

QString oneOf(const json::Value &child, std::initializer_list<std::string_view> allowed)
{
    const std::string_view text = child.toUtf8();
    if (std::find(allowed.begin(), allowed.end(), text) == allowed.end()) {
        QStringList names;
        for (const std::string_view name : allowed)
            names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        child.fail(QStringLiteral("expected one of ") + names.join(QStringLiteral(", ")));
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString requiredOneOf(
    const json::Value &v, std::string_view key, std::initializer_list<std::string_view> allowed)
{
    return oneOf(v[key], allowed);
}

std::optional<QString> optionalOneOf(
    const json::Value &v, std::string_view key, std::initializer_list<std::string_view> allowed)
{
    const std::optional<json::Value> child = v.find(key);
    if (!child || child->isNull())
        return std::nullopt;
    return oneOf(*child, allowed);
}

} // namespace orgjson
