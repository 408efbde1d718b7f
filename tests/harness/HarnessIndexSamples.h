#pragma once

// A harness index as an earlier run left it in its cache, for tests of what reads the index.

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"

#include <QDateTime>

//! acme/harness's index at `commit` on main, of the documents `files` (path, text) parsed as a
//! fetch parses them.
inline HarnessIndex harnessIndexWith(const QList<std::pair<QString, QString>> &files, const QString &commit)
{
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = QStringLiteral("acme/harness");
    index.branch = QStringLiteral("main");
    index.commit = commit;
    index.fetchedAt = QDateTime::currentDateTimeUtc();
    index.dataFiles = QList<HarnessDataFile>{};
    for (const auto &[path, text] : files)
        index.documents.append(
            harnessparse::parseDocument(path, QStringLiteral("s-") + path, *harnessparse::kindForPath(path), text));
    return index;
}

//! Writes `index` as `org`'s cache file, which a harness store made afterwards reads.
inline void writeHarnessIndex(const QString &org, const HarnessIndex &index)
{
    files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(org, index.repo),
                           json::encode(index));
}
