#pragma once

#include "support/ScopedEnvironment.h"

#include <ctime>

//! Runs the process in another local time zone (a TZ name such as "America/New_York") for the life
//! of the guard, then goes back to the one before.
class ScopedTimeZone final
{
public:
    explicit ScopedTimeZone(const QByteArray &zone)
        : m_zone("TZ", zone)
    {
        tzset();
    }
    Q_DISABLE_COPY_MOVE(ScopedTimeZone)

private:
    // Members go in reverse order: TZ is put back first, then read again.
    struct ReadAgain
    {
        ReadAgain() = default;
        ~ReadAgain() { tzset(); }
        Q_DISABLE_COPY_MOVE(ReadAgain)
    } m_readAgain;
    ScopedEnvironment m_zone;
};
