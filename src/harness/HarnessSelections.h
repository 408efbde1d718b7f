#pragma once

#include "foundation/Describe.h"
#include "shell/DetailSelection.h"
#include "shell/PageTitles.h"

#include <QHashFunctions>
#include <QString>

//! A harness document, by its path in the harness; it opens beside the pages.
struct HarnessDocumentSelection
{
    QString path;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Harness document"), path); }
    QString title(const PageTitles &titles) const
    {
        return titles.harnessTitles.value(path, pagetitles::lastPiece(path));
    }

    friend bool operator==(const HarnessDocumentSelection &, const HarnessDocumentSelection &) = default;
    friend size_t qHash(const HarnessDocumentSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.path);
    }
};
