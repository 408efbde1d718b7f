#pragma once

#include <QList>
#include <QString>

#include <optional>

//! One foldable section of a document body: the text under a "# " or "## " heading (the
//! opening text before any heading has no title).
struct HarnessDocumentSection
{
    int id = 0;
    std::optional<QString> title;
    QString body;

    friend bool operator==(const HarnessDocumentSection &, const HarnessDocumentSection &) = default;
};

namespace harnesssections {

//! The sections of a Markdown body. Headings inside code fences, "### " and deeper stay in the
//! body; a "---" rule right under a heading is dropped; an untitled empty opening adds nothing.
QList<HarnessDocumentSection> split(const QString &markdown);

//! A heading's text without its inline marks: emphasis, code marks, a link's address.
QString plainTitle(const QString &heading);

//! The harness path a relative ".md" link of the document at `documentPath` leads to, with the
//! document's harness prefix ("owner/name:") kept; "." and ".." resolved, a leading "/" counting
//! from the harness root. None for a link that climbs above the root.
std::optional<QString> linkedDocumentPath(const QString &documentPath, const QString &link);

} // namespace harnesssections
