#pragma once

class QLayout;

namespace investmentviews {

//! Takes every widget out of `layout` and its nested layouts, for a view that draws itself again.
//! A widget goes later, as the button whose click redraws the view may be among them; it is hidden
//! and loses its name at once, so that no lookup finds it.
void clearLayout(QLayout *layout);

} // namespace investmentviews
