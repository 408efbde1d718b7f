#pragma once

// A stand-in for GitHub's answer to the detail query: it records what was asked, answers with a
// set detail or failure, and can hold every answer until the test opens the gate.

#include "details/DetailStore.h"
#include "foundation/AsyncSignals.h"

#include <QObject>
#include <QStringList>

#include <exception>
#include <optional>

class DetailGate final : public QObject
{
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

struct FakeDetailFetch
{
    DetailGate gate;
    bool gated = false;
    QStringList asked;
    std::optional<ItemDetail> answer;
    std::exception_ptr failure;

    DetailStore::DetailFetch fetch()
    {
        return [this](GitHubAPI, QString id, CancellationToken token) -> QCoro::Task<std::optional<ItemDetail>> {
            asked.append(id);
            if (gated) {
                async::Emission opened(&gate, &DetailGate::opened);
                co_await opened;
            }
            token.throwIfCancelled();
            if (failure)
                std::rethrow_exception(failure);
            // A copy: the answer serves every fetch until the test changes it.
            std::optional<ItemDetail> copy = answer;
            co_return copy;
        };
    }
};
