#pragma once

#include "harness/HarnessModels.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

//! The text rules harness documents are read with, and the issue references in them. Documents
//! are written by anyone with push access to the harness, so nothing here backtracks: every scan
//! is a single pass over its line, whatever the line holds.
namespace harnesstext {

//! Without tabs and Unicode space separators at both ends; newlines stay.
QString trimmed(QStringView text);
//! Split at every newline character (LF, VT, FF, CR, NEL, LS, PS): CR LF leaves an empty line.
QStringList lines(QStringView text);
//! The cells of a Markdown table row (a trimmed line starting "|"), empty cells dropped; none
//! for any other line.
QStringList tableCells(QStringView line);

//! The issue references of `text`: "owner/name#12", ".../owner/name/issues/12" and
//! ".../pull/12" (with the repository as written), then "PRD-12" (without one), each with
//! `isSubject`. Unmerged, in text order.
QList<HarnessReference> findIssueReferences(QStringView text, bool isSubject);

//! `line` with "#12", "owner/name#12" and "PRD-12" as links "[text](dovrin-issue://owner/name/12)",
//! the bare forms to `defaultRepository` (left as they are without one). Code spans, Markdown
//! links and web addresses are left as written.
QString linkIssueReferencesInLine(const QString &line, const std::optional<QString> &defaultRepository);

//! Merges references by repository and number (a subject when any was) and orders them by
//! repository text, then number.
QList<HarnessReference> mergedReferences(const QList<HarnessReference> &references);

//! The issue a "dovrin-issue://owner/name/12" link opens (the number may carry a sign, as in
//! "+12"); none for a link of another shape.
struct IssueLink
{
    QString repo;
    qint64 number = 0;
};
//! Read from the link's text: a parsed address would lower-case the owner.
std::optional<IssueLink> parseIssueLink(const QString &link);

} // namespace harnesstext
