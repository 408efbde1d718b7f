/*
 * Gives a review decision its JSON form and its hash. The reader and the writer must change
 * together, since the case is stored as the name of the object's single member.
 */
#include "sessions/ReviewDraft.h"

#include <QHashFunctions>

namespace {

constexpr std::string_view editedName = "edited";
constexpr std::string_view dismissedName = "dismissed";

} // namespace

void fromJson(const json::Value &value, ReviewDraft::Decision &out)
{
    if (!value.isObject())
        value.fail(QStringLiteral("expected an object"));
    // Members of other names are passed over; exactly one of the two cases must be there.
    std::optional<json::Member> chosen;
    // Counting catches both bad shapes: {} gives 0, and an object with "edited" and "dismissed"
    // gives 2.
    int found = 0;
    for (const json::Member &member : value.members()) {
        if (member.key == editedName || member.key == dismissedName) {
            chosen = member;
            ++found;
        }
    }
    if (found != 1)
        value.fail(QStringLiteral("Invalid number of keys found, expected one."));
    if (!chosen->value.isObject())
        value[chosen->key].fail(QStringLiteral("expected an object"));
    // Only an edit needs its "_0" text; whatever a dismissal's object holds is ignored.
    if (chosen->key == editedName)
        out = ReviewDraft::Decision::edited(chosen->value.required<QString>("_0"));
    else
        out = ReviewDraft::Decision::dismissed();
}

void toJson(json::Writer &writer, const ReviewDraft::Decision &decision)
{
    writer.beginObject();
    if (decision.isEdited()) {
        writer.key(editedName);
        writer.beginObject();
        writer.field("_0", decision.text);
        writer.endObject();
    } else {
        // The empty object has to be written, as the reader refuses a member that isn't an object.
        writer.key(dismissedName);
        writer.beginObject();
        writer.endObject();
    }
    writer.endObject();
}

size_t qHash(const ReviewDraft::Decision &decision, size_t seed) noexcept
{
    // A dismissal's text is left out because operator== ignores it too; equal decisions must hash
    // alike.
    seed = ::qHash(int(decision.kind), seed);
    return decision.isEdited() ? ::qHash(decision.text, seed) : seed;
}
