/*
 * Builds transcript content one line at a time, each with its closing line break, so a test can
 * join lines with + and cut them at any byte. Message text is encoded as JSON, while ids, model
 * names and tool input are inserted as they are and must already be valid there.
 */
#pragma once

// Transcript lines in the shape Claude Code writes them, for the reader's tests.

#include "foundation/Json.h"

#include <QByteArray>
#include <QString>

namespace lines {

// The result includes the surrounding quotes, so callers add none.
inline QByteArray quoted(const QString &text)
{
    return json::encode(text);
}

//! "2026-03-02T" + `clock` + ".000Z"; `clock` as "10:00:05".
inline QByteArray at(const char *clock)
{
    // The day is fixed, so clocks can be compared directly: 10:00:00 and 10:00:05 are 5 seconds
    // apart.
    return QByteArray("2026-03-02T") + clock + ".000Z";
}

inline QByteArray prompt(const char *clock, const QString &text, const char *uuid = "u-1")
{
    return R"({"type":"user","timestamp":")" + at(clock) + R"(","uuid":")" + uuid
        + R"(","message":{"role":"user","content":)" + quoted(text) + "}}\n";
}

// toolId has to be the one given to toolUse(), as it is what ties a result to its call.
inline QByteArray toolResult(const char *clock, const char *toolId, bool isError = false)
{
    return R"({"type":"user","timestamp":")" + at(clock) + R"(","uuid":"r-)" + toolId
        + R"(","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":")" + toolId
        + R"(","content":"ok","is_error":)" + (isError ? "true" : "false") + "}]}}\n";
}

//! The context tokens of an assistant message's usage.
struct Usage
{
    // The defaults add up to 124 context tokens; the 7 output tokens that reply() writes are not
    // among them.
    int input = 4;
    int cacheRead = 100;
    int cacheCreation = 20;
};

inline QByteArray reply(const char *clock, const QString &text, const char *uuid = "a-1",
                        const char *model = "claude-opus-4-5", Usage usage = {})
{
    return R"({"type":"assistant","timestamp":")" + at(clock) + R"(","uuid":")" + uuid
        + R"(","message":{"model":")" + model
        + R"(","role":"assistant","content":[{"type":"text","text":)" + quoted(text)
        + R"(}],"usage":{"input_tokens":)" + QByteArray::number(usage.input) + R"(,"cache_read_input_tokens":)"
        + QByteArray::number(usage.cacheRead) + R"(,"cache_creation_input_tokens":)"
        + QByteArray::number(usage.cacheCreation) + R"(,"output_tokens":7}}})" + "\n";
}

//! An assistant line with one tool call; `input` is a JSON object's text.
inline QByteArray toolUse(const char *clock, const char *toolId, const char *name, const QByteArray &input)
{
    // The input must stay on one line, since a line break inside it would split the record.
    return R"({"type":"assistant","timestamp":")" + at(clock) + R"(","uuid":"t-)" + toolId
        + R"(","message":{"model":"claude-opus-4-5","role":"assistant","content":[{"type":"tool_use","id":")" + toolId
        + R"(","name":")" + name + R"(","input":)" + input + "}]}}\n";
}

inline QByteArray cost(const char *startTime, double dollars, const char *model = "claude-opus-4-5")
{
    // startTime tells runs apart and can be any label, such as "A". It is wrapped in a QByteArray
    // because a string literal and a char pointer can't be added.
    return R"({"type":"cost-state","startTime":")" + QByteArray(startTime) + R"(","totalCostUSD":)"
        + QByteArray::number(dollars) + R"(,"modelUsage":{")" + model + R"(":{"inputTokens":10}}})" + "\n";
}

} // namespace lines
