#pragma once

#include <QList>
#include <QRect>

#include <functional>
#include <utility>

//! A tall view kept as pictures of horizontal bands: which bands are worth keeping while a part of
//! it is in sight, and which one to draw next while the window is idle, so that a turn of the
//! wheel, End or Home finds what it brings into sight already drawn.
namespace bandsahead {

//! Band i spans [top + i * height, top + (i + 1) * height) of the view; `count` of them. The view
//! is `extent` tall: its last screen is what End shows.
struct Bands
{
    int top = 0;
    int height = 1;
    int count = 0;
    int extent = 0;
};

//! The bands a screen either side of `sight`, and the first and last screens (Home and End), as
//! ranges of bands (first, last); none while nothing is in sight.
QList<std::pair<int, int>> near(const Bands &bands, const QRect &sight);

//! Whether `band` lies in one of `ranges`.
bool within(const QList<std::pair<int, int>> &ranges, int band);

//! The band near `sight` nearest its middle for which `wanted` holds; -1 when none.
int next(const Bands &bands, const QRect &sight, const std::function<bool(int band)> &wanted);

} // namespace bandsahead
