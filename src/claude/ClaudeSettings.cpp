#include "claude/ClaudeSettings.h"

#include <algorithm>

namespace claude {

std::optional<QString> trimmedSetting(const Setting<QString> &setting, const Preferences &preferences)
{
    // The settings are single lines, so trimming every kind of white space trims spaces and tabs.
    const QString text = setting.get(preferences).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isModelIdentifier(const QString &model)
{
    if (model.isEmpty())
        return false;
    return std::none_of(model.cbegin(), model.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

std::optional<QString> configuredSessionModel(const Preferences &preferences)
{
    const QString text = modelSetting.get(preferences).trimmed();
    if (!isModelIdentifier(text))
        return std::nullopt;
    return text;
}

} // namespace claude
