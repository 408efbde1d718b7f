#pragma once

// The failures a drafter may end with, each with the sentence the user is to read, and a stand-in
// drafter that ends with one of them after a turn of the event loop, as a real reply would.
#include "claude/ClaudeRunner.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Errors.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

struct DraftFailure
{
    const char *name;
    std::function<void()> fail;
    QString status;
};

inline QList<DraftFailure> draftFailures()
{
    return {
        {"std::runtime_error", [] { throw std::runtime_error("pipe closed"); }, async::genericFailureSentence()},
        {"an int", [] { throw 42; }, async::genericFailureSentence()},
        {"the program's own error", [] { throw AppError(QStringLiteral("claude isn't signed in")); },
         QStringLiteral("claude isn't signed in")},
    };
}

//! Counts its calls in `asked` when given.
inline std::function<QCoro::Task<QString>(claude::RunRequest)> failingDrafter(std::function<void()> fail, int *asked = nullptr)
{
    return [fail = std::move(fail), asked](claude::RunRequest) -> QCoro::Task<QString> {
        if (asked)
            ++*asked;
        co_await async::sleepFor(std::chrono::milliseconds(1));
        fail();
        co_return QString();
    };
}
