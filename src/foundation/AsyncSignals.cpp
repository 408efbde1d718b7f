#include "foundation/AsyncSignals.h"

#include <utility>

namespace async {

void Emission::end()
{
    // A second delivery queued before the first ran (the signal emitted twice in one turn, or the
    // sender gone right after it) finds the emission ended.
    if (m_ended)
        return;
    m_ended = true;
    QObject::disconnect(m_onSignal);
    QObject::disconnect(m_onGone);
    // Last: the coroutine may end, and this object with it, before resume() returns.
    if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, nullptr))
        waiting.resume();
}

} // namespace async
