#include "shell/Pages.h"

#include "foundation/Registry.h"

namespace {

using PageCatalog = Registry<PageDescription, &PageDescription::id>;

PageCatalog &catalog()
{
    static PageCatalog pages;
    return pages;
}

} // namespace

namespace pages {

void describe(PageDescription info)
{
    catalog().add(std::move(info));
}

const PageDescription *find(const PageId &id)
{
    return catalog().find(id);
}

QString title(const PageId &id)
{
    const PageDescription *info = find(id);
    return info ? info->title : id.name();
}

QString symbol(const PageId &id)
{
    const PageDescription *info = find(id);
    return info ? info->symbol : QString();
}

std::optional<PageId> fromRawValue(QStringView raw)
{
    for (const PageDescription &info : catalog().entries())
        if (raw == info.id.name())
            return info.id;
    return std::nullopt;
}

void forget(const PageId &id)
{
    PageCatalog kept;
    for (const PageDescription &description : catalog().entries())
        if (description.id != id)
            kept.add(description);
    catalog() = std::move(kept);
}

QList<PageId> all()
{
    QList<PageId> ids;
    ids.reserve(catalog().entries().size());
    for (const PageDescription &info : catalog().entries())
        ids.append(info.id);
    return ids;
}

} // namespace pages
