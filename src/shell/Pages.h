#pragma once

#include "shell/Id.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

//! What the sidebar and the window titles know of a top-level page: its id (the stored raw value),
//! the title its row shows, its symbol, and where its row stands: the section (by its heading; ""
//! for the first section, which has none) and its place there, after the rows the sidebar places
//! itself, lower first. A page without a section is placed by the sidebar itself. Pages are
//! described once at start-up by whoever adds them; describing an id again replaces it in its place.
struct PageDescription
{
    PageId id;
    QString title;
    QString symbol;
    std::optional<QString> section = std::nullopt;
    int order = 0;
};

//! The pages described so far, for the whole program: a page's title and symbol are plain values
//! that windows, titles and logs read without a context at hand. Main thread only.
namespace pages {

void describe(PageDescription info);
//! The page's description, or null when nobody described it.
const PageDescription *find(const PageId &id);
//! Its title; its id's name when nobody described it.
QString title(const PageId &id);
//! Its symbol; empty when nobody described it.
QString symbol(const PageId &id);
//! The described page whose raw value is `raw` exactly.
std::optional<PageId> fromRawValue(QStringView raw);
//! Every described page, in the order described.
QList<PageId> all();
//! Forgets the page's description; for tests that describe pages of their own.
void forget(const PageId &id);

} // namespace pages
