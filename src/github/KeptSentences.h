#pragma once

#include "foundation/AsyncWork.h"
#include "github/AuthStore.h"

#include <exception>
#include <optional>
#include <utility>

namespace github {

//! AuthStore::sentenceToKeep() as the filter of a store's async::Work: a refused token is asked
//! about again before a failure's sentence is kept. The store must not outlive `auth`.
inline async::SentenceFilter keptSentences(AuthStore &auth)
{
    return [&auth](std::exception_ptr failure, std::optional<QString> sentence) {
        return auth.sentenceToKeep(std::move(failure), std::move(sentence));
    };
}

} // namespace github
