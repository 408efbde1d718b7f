#pragma once

class AppContext;

namespace sessionsviews {

//! The sessions feature's contributions: the session settings (in place of the "Claude" page, whose
//! two settings they hold) and each harness's checkout settings in the organisation settings.
//! Registered after the Claude feature.
void registerFeature(AppContext &context);

} // namespace sessionsviews
