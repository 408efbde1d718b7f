#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"

#include <QList>

#include <functional>
#include <optional>

//! The navigation state of a page stack: the path of pages opened on top of the root page (oldest
//! first) and the drawers open beside the page (bottom first), with every rule that changes them.
//! No views: the page stack widget draws it and tests drive it directly.
//!
//! A depth is how many path entries lie before what acts: 0 for the root page, the number of
//! entries for the last page, that plus one inside a drawer.
class PageStackModel final
{
public:
    //! Drawers beside the page are told they are wide from this width on.
    static constexpr double wideDrawerWidth = 900;
    //! At most this many drawers are drawn; older ones stay in the list.
    static constexpr int visibleDrawers = 4;
    //! How far each covered drawer is shifted toward the leading edge.
    static constexpr double drawerStep = 28;

    //! Called after every change of the path or the drawers.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    const QList<DetailSelection> &path() const { return m_path; }
    const QList<DetailSelection> &drawers() const { return m_drawers; }

    //! Replaces the path (a request that arrived, the window's own place); drawers close when it
    //! changed.
    void setPath(QList<DetailSelection> path);

    //! A selection already among the first `depth` entries cuts the path back to it; any other
    //! is appended to them.
    void push(const DetailSelection &selection, int depth);
    //! What a page's navigate does: drawer selections open one drawer, pages are pushed.
    void navigate(int depth, const DetailSelection &selection);
    //! What a page's open-as-page does: every selection is pushed.
    void openAsPage(int depth, const DetailSelection &selection);
    //! The selection binding of a page at `depth`.
    std::optional<DetailSelection> selectionAt(int depth) const;
    void writeSelection(int depth, const std::optional<DetailSelection> &selection);
    //! What navigate does inside drawer `index`.
    void drawerNavigate(int index, const DetailSelection &selection);
    //! "Open as Page" in a drawer.
    void drawerOpenAsPage(const DetailSelection &selection);
    //! Keeps the first `count` drawers ("Done", the back link, a click on a covered drawer).
    void keepDrawers(int count);
    //! Keeps the first `count` path entries (the breadcrumb links).
    void keepPath(int count);
    //! The back button: drops the last path entry.
    void back();
    //! Escape: closes the top drawer, else drops the last path entry; false when nothing was open.
    bool escape();

    //! The width of every drawer panel in an area `areaWidth` wide holding `drawerCount` drawers.
    static double drawerWidth(double areaWidth, int drawerCount);
    //! The horizontal offset of drawer `index` of `drawerCount`, or none when it is not drawn.
    static std::optional<double> drawerOffset(int index, int drawerCount);

private:
    void setPathInternal(QList<DetailSelection> path);
    void setDrawers(QList<DetailSelection> drawers);
    void changed();

    QList<DetailSelection> m_path;
    QList<DetailSelection> m_drawers;
    std::function<void()> m_onChange;
};
