#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

//! Windows, sheets and popovers kept whole on the screen they open on: what would not fit takes the
//! screen's available area and scrolls inside, and a popover moves as little as needed to lie on it.
namespace screenfit {

//! The available area (without panels and docks) of the screen `widget` stands on, or of the
//! primary screen; empty when there is no screen at all.
QRect availableArea(const QWidget *widget);

//! Which edge of a popover lines up with the same edge of the control that opens it.
enum class Edge { Leading, Trailing };

//! Where a popup of `size` opens for a control at `anchor` (global coordinates): under it, the
//! `edge` of both lined up; over it when there is no room below; moved as little as needed to lie
//! on `screen` (no screen: where it falls).
QPoint popoverPosition(const QRect &anchor, const QSize &size, const QRect &screen, Edge edge = Edge::Trailing);

//! `wanted`, no wider and no taller than `area` (an empty area bounds nothing).
QSize boundedSize(const QSize &wanted, const QRect &area);

//! `window` at `wanted` or as much of it as its screen holds; its minimum size bounded alike, so that
//! what it holds is laid out inside the screen (and scrolls there) instead of running past its edge.
void fitWindow(QWidget *window, const QSize &wanted);

//! `window` at exactly `size` where its screen holds that, otherwise at as much of it as it does.
//! Both take the window's frame into account once it is shown and framed.
void fixWindowSize(QWidget *window, const QSize &size);

//! Moves a shown window back onto its screen's available area where it runs past an edge.
void keepOnScreen(QWidget *window);

//! The client area a window framed as `frame` around `client` takes so that its frame lies on
//! `area`: its own size or as much as the area holds beside the frame, moved as little as needed
//! (an empty area bounds nothing).
QRect fittedClientGeometry(const QRect &frame, const QRect &client, const QRect &area);

//! Sizes `popover` to its content, no larger than its screen, and moves it under `anchor` as
//! `popoverPosition` says.
void placePopover(QWidget *popover, const QWidget *anchor, Edge edge = Edge::Trailing);
//! The same under a part of a view (a row, a cell) at `anchor` in global coordinates.
void placePopoverAt(QWidget *popover, const QRect &anchor, Edge edge = Edge::Trailing);
//! Places `popover` under `anchor` and shows it, placed again once its frame is known.
void showPopover(QWidget *popover, const QWidget *anchor, Edge edge = Edge::Trailing);
void showPopoverAt(QWidget *popover, const QRect &anchor, Edge edge = Edge::Trailing);

//! A frameless vertical scroll area for a sheet's body, so that a sheet bounded by a short screen
//! scrolls what it cannot show rather than squeezing or cutting it.
QScrollArea *scrollingBody(QWidget *content, QWidget *parent = nullptr);

//! The height `window` needs to show all of its scrolling `body`'s content at the window's width,
//! the rest of its layout (a title, buttons) as the layout would have it.
int heightForBody(QWidget *window, const QScrollArea *body);

//! Sizes a sheet to `heightForBody`, as much of it as its screen holds (see `fitWindow`); its body
//! scrolls what is left. A sheet whose needed height has not changed keeps the size it has (the
//! user's), so that it may be fitted again whenever its content changes.
void fitToBody(QWidget *window, const QScrollArea *body);

} // namespace screenfit
