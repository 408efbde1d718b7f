#pragma once

// How a task ended, for tests that expect it to fail.

#include "foundation/Async.h"
#include "foundation/Errors.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

//! The error of type `Error` that a task ends with; none when it succeeds. Any other failure
//! passes through, so that the test reports it as it is.
template<class Error, class T>
std::optional<Error> failureOf(QCoro::Task<T> task)
{
    try {
        async::runToCompletion(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

//! Whether a task ends with CancelledError; false when it succeeds or fails otherwise.
template<class T>
bool endsCancelled(QCoro::Task<T> task)
{
    try {
        async::runToCompletion(std::move(task));
    } catch (const CancelledError &) {
        return true;
    } catch (const std::exception &) {
        return false;
    }
    return false;
}

//! How a task that nobody else awaits ended, read without turning the event loop.
struct TaskEnding
{
    bool ended = false;
    bool cancelled = false;
};

namespace detail {
template<class T>
QCoro::Task<> watchTask(QCoro::Task<T> task, std::shared_ptr<TaskEnding> ending)
{
    try {
        co_await std::move(task);
    } catch (const CancelledError &) {
        ending->cancelled = true;
    } catch (...) {
    }
    ending->ended = true;
}
} // namespace detail

//! Watches `task` from now on: the answer tells once it has ended, and whether it was cancelled.
template<class T>
std::shared_ptr<const TaskEnding> watchEnding(QCoro::Task<T> task)
{
    auto ending = std::make_shared<TaskEnding>();
    detail::watchTask(std::move(task), ending);
    return ending;
}
