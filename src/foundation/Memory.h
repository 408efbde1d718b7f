#pragma once

#include <cstddef>

namespace memory {

//! From this size on, a block is one the C library maps for itself alone rather than carving from
//! its heap (its threshold never grows past 32 MB; the blocks advised here are larger or mapped
//! fresh), so advice given to it reaches no other allocation.
inline constexpr std::size_t hugePagesFrom = std::size_t(8) << 20;

//! Asks the kernel to back the whole 2 MB pages inside `bytes` at `data` with huge pages. A large
//! buffer about to be filled then costs a few hundred page faults instead of tens of thousands,
//! each a trap that a virtual machine makes dearer still. Only a hint: where it is refused or
//! unknown, nothing changes but the speed.
void adviseHugePages(const void *data, std::size_t bytes);

//! Tells the kernel that the whole 2 MB pages inside `bytes` at `data` hold nothing worth keeping: it
//! may take them when memory runs short (they then read as zeros), and until then they are reused as
//! they are, without a fault. For a large buffer kept for reuse whose contents are done with; a write
//! to a page takes it back. Whole huge pages only: advice on part of one splits it into small pages,
//! and a buffer refilled through small pages costs about three times as much. Only a hint, like the
//! one above.
void releaseLazily(const void *data, std::size_t bytes);

} // namespace memory
