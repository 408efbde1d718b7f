#pragma once

//! The process's memory holds the GitHub token once it has been read from the keychain: a crash
//! must not write that memory to a core file, and nothing else running as the user should read it
//! through the debugging interfaces. The keychain keeps the only copy that matters.
namespace coredumps {

//! Sets the process's core-file limit to nothing (hard and soft, so no later call raises it) and
//! marks it not dumpable. Programs it starts get the limit but are dumpable again once they run
//! their own executable. False when either could not be done (logged).
bool disable();

} // namespace coredumps
