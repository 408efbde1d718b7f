#pragma once

// How a task ended, for tests that expect it to fail.

#include "foundation/Async.h"
#include "foundation/Errors.h"

#include <exception>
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
