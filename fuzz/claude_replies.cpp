// Claude's replies that the program reads JSON from: the triage's suggestions, a field note's
// issue draft and a harness document's draft, each found in the reply's fenced block, the whole
// reply or the span between its outer brackets, as the sheets that asked read them.
#include "FuzzCheck.h"

#include "claude/ClaudeReply.h"
#include "claude/Triage.h"
#include "fieldnotes/WriteIssue.h"
#include "harness/HarnessAuthoring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString reply = QString::fromUtf8(input);
    const QStringList candidates = claude::replyCandidates(reply);
    fuzz::check(!candidates.isEmpty() && candidates.contains(reply), "the whole reply is not tried", input);
    for (const QString &candidate : candidates)
        fuzz::check(candidate.size() <= reply.size(), "a candidate longer than the reply", input);

    if (const auto suggestions = triage::decodeSuggestions(reply)) {
        fuzz::check(!suggestions->isEmpty(), "a triage that suggests nothing read as suggestions", input);
        for (const triage::Suggestion &suggestion : *suggestions)
            for (const QString &value : suggestion.fields)
                fuzz::check(!value.isEmpty(), "an empty board value suggested", input);
        const triage::Matched matched = triage::matchSuggestions(*suggestions, {});
        fuzz::check(matched.byIssue.isEmpty() && matched.dropped == suggestions->size(),
                    "a suggestion matched to an issue that is not there", input);
    }
    if (const auto draft = fieldnotes::decodeDraft(reply))
        fuzz::check(draft->title.size() <= reply.size() && draft->body.size() <= reply.size(), "a draft longer than the reply",
                    input);
    claude::decodeReply(reply, [](const QJsonDocument &json) { return harnessauthoring::decodeReply(json); });
    return 0;
}
