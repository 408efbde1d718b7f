/*
 * Keeps one shared flag and a signal: release() clears the flag, then emits to wake the coroutines
 * suspended in opened().
 */
#include "foundation/FirstFrameGate.h"

#include "foundation/AsyncSignals.h"

namespace {

class Gate final : public QObject
{
    Q_OBJECT

public:
    bool held = false;

Q_SIGNALS:
    void released();
};

Gate &gate()
{
    static Gate shared;
    return shared;
}

} // namespace

namespace firstframegate {

void hold()
{
    gate().held = true;
}

void release()
{
    if (!gate().held)
        return;
    gate().held = false;
    Q_EMIT gate().released();
}

bool isHeld()
{
    return gate().held;
}

QCoro::Task<> opened()
{
    // Checked again on waking, since hold() may have closed the gate in the meantime.
    while (gate().held) {
        async::Emission released(&gate(), &Gate::released);
        co_await released;
    }
}

} // namespace firstframegate

#include "FirstFrameGate.moc"
