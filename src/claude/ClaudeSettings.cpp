#include "claude/ClaudeSettings.h"

namespace claude {

std::optional<QString> trimmedSetting(const Setting<QString> &setting, const Preferences &preferences)
{
    // The settings are single lines, so trimming every kind of white space trims spaces and tabs.
    const QString text = setting.get(preferences).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace claude
