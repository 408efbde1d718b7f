#include "shell/Registries.h"

QWidget *DetailPageRegistry::make(const DetailSelection &selection, const DetailEnvironment &environment,
                                  QWidget *parent) const
{
    for (const DetailPage &page : m_pages.entries())
        if (selection.is(page.kind))
            return page.make(selection, environment, parent);
    return nullptr;
}

bool DetailPageRegistry::has(const DetailSelection &selection) const
{
    for (const DetailPage &page : m_pages.entries())
        if (selection.is(page.kind))
            return true;
    return false;
}

bool DetailPageRegistry::carriesOwnActions(const DetailSelection &selection) const
{
    for (const DetailPage &page : m_pages.entries())
        if (selection.is(page.kind))
            return page.actions == DetailPage::Actions::OwnActions;
    return false;
}
