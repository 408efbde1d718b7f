#pragma once

// A harness index of a few documents written to the harness store's cache, as the planning tests
// read the team's prompts and skills from it.

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"

#include <QDateTime>

inline HarnessDocument harnessDocument(const QString &path, const QString &text)
{
    return harnessparse::parseDocument(path, QStringLiteral("sha"), *harnessparse::kindForPath(path), text);
}

//! Writes the index of `repo` for `org` where a harness store made afterwards reads it.
inline void writeHarnessIndex(const QString &org, const QString &repo, QList<HarnessDocument> documents)
{
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = repo;
    index.branch = QStringLiteral("main");
    index.commit = QStringLiteral("c1");
    index.fetchedAt = QDateTime::currentDateTimeUtc();
    index.documents = std::move(documents);
    files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(org, repo), json::encode(index));
}
