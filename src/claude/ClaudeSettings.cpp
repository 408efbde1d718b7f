#include "claude/ClaudeSettings.h"

namespace claude {

std::optional<QString> trimmedSetting(const Setting<QString> &setting, const Preferences &preferences)
{
    QString text = setting.get(preferences);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    if (start == end)
        return std::nullopt;
    return text.mid(start, end - start);
}

} // namespace claude
