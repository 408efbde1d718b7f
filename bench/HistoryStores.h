#pragma once

// The stores a page over an organisation's issue history reads, made as the application makes
// them, with a copy of the given history in the issue store.

#include "BaseStores.h"

#include "issues/IssueStore.h"

struct HistoryStores : BaseStores
{
    explicit HistoryStores(const IssueHistory &history)
    {
        IssueHistory copy = history;
        issues.setHistory(std::move(copy));
    }

    IssueStore issues{auth, activity, preferences, accounts};
};
