#pragma once

class Shell;

namespace flowviews {

//! The Issue flow tab, the issue window's in-progress clock and the organisation settings' issue
//! workflow section.
void registerFeature(Shell &shell);

} // namespace flowviews
