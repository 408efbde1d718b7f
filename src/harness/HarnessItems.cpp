/*
 * Turns kinds of document into the text stored for them and back; reading goes through rawValue(),
 * so the two directions cannot drift apart.
 */
#include "harness/HarnessItems.h"

namespace harnessitems {

QString rawValue(HarnessKind documents)
{
    switch (documents) {
    case HarnessKind::plans: return QStringLiteral("Plans");
    case HarnessKind::requirements: return QStringLiteral("Requirements");
    case HarnessKind::findings: return QStringLiteral("Findings");
    case HarnessKind::skills: return QStringLiteral("Skills");
    case HarnessKind::prompts: return QStringLiteral("Prompts");
    }
    return {};
}

std::optional<HarnessKind> fromRawValue(QStringView raw)
{
    // A kind missing from this list reads back as none. The comparison is exact, letter case
    // included.
    for (HarnessKind documents : {HarnessKind::plans, HarnessKind::requirements, HarnessKind::findings,
                                  HarnessKind::skills, HarnessKind::prompts})
        if (raw == rawValue(documents))
            return documents;
    return std::nullopt;
}

} // namespace harnessitems
