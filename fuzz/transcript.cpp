// A Claude Code transcript (JSON lines, appended to while the session runs), read as the sessions
// follow it: the whole file at once, or a piece at a time as it grows, must give the same summary.
#include "FuzzCheck.h"

#include "sessions/TranscriptReader.h"

#include <cmath>

namespace {

// Sums that overflowed to infinities may meet as "not a number", which equals nothing.
SessionTranscript comparable(SessionTranscript summary)
{
    for (double *number : {&summary.costUSD, &summary.workingSeconds, &summary.waitingSeconds}) {
        if (std::isnan(*number))
            *number = -1;
    }
    return summary;
}

void checkSummary(const TranscriptReader &reader, const QByteArray &input)
{
    const SessionTranscript &summary = reader.summary();
    fuzz::check(summary.events.size() <= SessionTranscript::maxEvents, "more events than the summary keeps", input);
    for (const SessionTranscript::Event &event : summary.events) {
        if (!event.kind.isTool())
            continue;
        const std::optional<qsizetype> at = reader.toolPosition(event.id);
        fuzz::check(at && *at >= 0 && *at < summary.events.size() && summary.events.at(*at).id == event.id,
                    "a tool call's position points elsewhere", event.id.toUtf8());
    }
    if (const auto review = summary.reviewResultFromReply()) {
        fuzz::checkRoundTrip(*review);
        fuzz::check(summary.reviewFindings() == review->findings, "a review's findings read otherwise", input);
    }
    fuzz::checkRoundTrip(summary.reviewFindings());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    TranscriptReader whole;
    whole.read(input);
    const qsizetype lastBreak = input.lastIndexOf('\n');
    fuzz::check(whole.offset() == lastBreak + 1, "the reader stopped elsewhere than after the last complete line", input);
    checkSummary(whole, input);

    // The same bytes as a file growing a few at a time; the step comes from the input.
    const qsizetype step = size == 0 ? 1 : 1 + data[0] % 61;
    TranscriptReader pieces;
    for (qsizetype end = 0; end < input.size();) {
        end = std::min(input.size(), end + step);
        pieces.read(QByteArrayView(input).sliced(qsizetype(pieces.offset()), end - pieces.offset()));
    }
    fuzz::check(pieces.offset() == whole.offset(), "read in pieces, the reader stopped elsewhere", input);
    fuzz::check(comparable(pieces.summary()) == comparable(whole.summary()), "read in pieces, the summary differs", input);
    return 0;
}
