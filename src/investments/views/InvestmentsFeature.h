#pragma once

class Shell;

namespace investmentsviews {

//! Registers the Investments page and the overview's Investments card read.
void registerFeature(Shell &shell);

} // namespace investmentsviews
