#pragma once

#include "harness/HarnessModels.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

//! Which files of a harness are documents, and how one becomes a HarnessDocument. Pure functions,
//! safe on any thread; a malformed document still parses, with what cannot be read left out.
namespace harnessparse {

//! The kind of the document at `path`, or none when the file is no document (not ".md", a
//! README.md, a "_template", outside the five top folders).
std::optional<HarnessKind> kindForPath(const QString &path);
//! "plan", "requirement", "finding", "skill", "prompt" (any letter case) to their kind.
std::optional<HarnessKind> kindFromTypeWord(const QString &word);

//! One front matter value: a text, or a list of texts.
using FrontMatterValue = std::variant<QString, QStringList>;
//! Read as text: a list's first item; none for an empty text or list.
std::optional<QString> asText(const FrontMatterValue &value);
//! Read as a list: a text is a one-item list, an empty text an empty one.
QStringList asList(const FrontMatterValue &value);
using FrontMatter = QMap<QString, FrontMatterValue>;

//! The front matter opening `lines`; none when the first line is not "---" or no closing "---"
//! follows.
std::optional<FrontMatter> parseFrontMatter(const QStringList &lines);
//! Trimmed, then one pair of matching quotes (single or double) removed.
QString unquote(const QString &value);
//! The day the first ten characters write as yyyy-MM-dd, at its start in UTC.
std::optional<QDateTime> leadingDate(QStringView text);
//! "2024-05-01-rollout_plan.md" is "Rollout plan".
QString titleFromFileName(const QString &fileName);

HarnessDocument parseDocument(const QString &path, const QString &sha, HarnessKind kind, const QString &text);

//! Whether the file at `path` is team data: ".dovrin/…" ending in ".json", letter case kept.
bool isDataFilePath(const QString &path);

} // namespace harnessparse
