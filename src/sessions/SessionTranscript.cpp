#include "sessions/SessionTranscript.h"
#include "foundation/Graphemes.h"


namespace {

// The text between the last "```json" of the reply and the next "```", or none.
std::optional<QByteArray> lastJsonBlock(const std::optional<QString> &reply)
{
    if (!reply)
        return std::nullopt;
    static const QString opening = QStringLiteral("```json");
    static const QString fence = QStringLiteral("```");
    const qsizetype open = reply->lastIndexOf(opening);
    if (open < 0)
        return std::nullopt;
    const qsizetype start = open + opening.size();
    const qsizetype close = reply->indexOf(fence, start);
    if (close < 0)
        return std::nullopt;
    return QStringView(*reply).mid(start, close - start).toUtf8();
}

template <typename T>
std::optional<T> decoded(const std::optional<QByteArray> &block)
{
    if (!block)
        return std::nullopt;
    try {
        return json::decode<T>(*block);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<SessionTranscript::Event> SessionTranscript::pendingToolEvent() const
{
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (!it->kind.isTool())
            continue;
        if (it->failed)
            return std::nullopt;
        return *it;
    }
    return std::nullopt;
}

QString SessionTranscript::Finding::decisionKey() const
{
    constexpr int keptCharacters = 60;
    return path + u':' + QString::number(line.value_or(0)) + u':' + graphemes::prefix(comment, keptCharacters);
}

std::optional<SessionTranscript::ReviewResult> SessionTranscript::reviewResultFromReply() const
{
    return decoded<ReviewResult>(lastJsonBlock(lastReply));
}

QList<SessionTranscript::Finding> SessionTranscript::reviewFindings() const
{
    const std::optional<QByteArray> block = lastJsonBlock(lastReply);
    if (auto result = decoded<ReviewResult>(block))
        return std::move(result->findings);
    return decoded<QList<Finding>>(block).value_or(QList<Finding>());
}
