// Harness documents and cached indexes: text anyone with push access to a harness writes, and the
// index files read back at start-up. Parsing must finish on any text, keep its counts and
// references consistent, and write back what it read.
#include "FuzzCheck.h"

#include "harness/HarnessModels.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessReferences.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::decodeStored<HarnessIndex>(input);

    const QString text = QString::fromUtf8(input);
    const HarnessDocument document = harnessparse::parseDocument(QStringLiteral("plans/PRD-1-x.md"), QStringLiteral("sha"),
                                                                 HarnessKind::plans, text);
    fuzz::check(document.tasksDone <= document.tasks, "more tasks done than tasks", input);
    fuzz::check(document.hasFrontMatter.has_value(), "parsing left hasFrontMatter unset", input);
    fuzz::check(harnesstext::mergedReferences(document.references) == document.references,
                "references not merged and ordered", input);
    fuzz::checkRoundTrip(document);
    if (const auto label = document.statusLabel())
        fuzz::check(label->size() <= document.status->size() + 3, "a status label longer than its status", input);
    const QString linked = document.linkedBody(QStringLiteral("acme/app"));
    fuzz::check(linked.size() >= document.body().size(), "linking took text away", input);
    for (const QString &line : harnesstext::lines(text)) {
        if (!line.contains(u'#') && !line.contains(u"prd-", Qt::CaseInsensitive))
            fuzz::check(harnesstext::linkIssueReferencesInLine(line, QStringLiteral("acme/app")) == line,
                        "a line without references rewritten", input);
    }
    return 0;
}
