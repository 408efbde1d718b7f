/*
 * Turns navigation steps into edits of two lists, the opened pages and the drawers, and reports
 * them through one callback. The steps work out the new list, store it through helpers that stay
 * silent and call changed() last, so the listener sees the finished state. A path that differs
 * from the old one closes the drawers.
 */
#include "app/PageStackModel.h"

#include <algorithm>

namespace {

// A count below zero gives an empty list and one past the end the whole list, so callers pass
// depths unchecked.
QList<DetailSelection> firstEntries(const QList<DetailSelection> &list, qsizetype count)
{
    return list.mid(0, std::clamp<qsizetype>(count, 0, list.size()));
}

} // namespace

void PageStackModel::setPath(QList<DetailSelection> path)
{
    if (path == m_path)
        return;
    setPathInternal(std::move(path));
    changed();
}

void PageStackModel::setPathInternal(QList<DetailSelection> path)
{
    if (path == m_path)
        return;
    m_path = std::move(path);
    // Drawers belong to the page under them: a new page closes them.
    m_drawers.clear();
}

void PageStackModel::setDrawers(QList<DetailSelection> drawers)
{
    m_drawers = std::move(drawers);
}

void PageStackModel::changed()
{
    if (m_onChange)
        m_onChange();
}

void PageStackModel::push(const DetailSelection &selection, int depth)
{
    // With path A, B, C, pushing B at depth 3 leaves A, B, and pushing D at depth 1 gives A, D.
    QList<DetailSelection> head = firstEntries(m_path, depth);
    const qsizetype at = head.indexOf(selection);
    if (at >= 0)
        head = firstEntries(head, at + 1);
    else
        head.append(selection);
    setPathInternal(std::move(head));
    changed();
}

void PageStackModel::navigate(int depth, const DetailSelection &selection)
{
    if (opensInDrawer(selection)) {
        setDrawers({selection});
        changed();
        return;
    }
    // Cleared here because setPathInternal() leaves the drawers open when the push ends in the
    // same path.
    m_drawers.clear();
    push(selection, depth);
}

void PageStackModel::openAsPage(int depth, const DetailSelection &selection)
{
    push(selection, depth);
}

std::optional<DetailSelection> PageStackModel::selectionAt(int depth) const
{
    if (depth >= 0 && depth < m_path.size())
        return m_path.at(depth);
    return std::nullopt;
}

void PageStackModel::writeSelection(int depth, const std::optional<DetailSelection> &selection)
{
    if (!selection) {
        setPathInternal(firstEntries(m_path, depth));
        changed();
        return;
    }
    navigate(depth, *selection);
}

void PageStackModel::drawerNavigate(int index, const DetailSelection &selection)
{
    if (!opensInDrawer(selection)) {
        m_drawers.clear();
        push(selection, int(m_path.size()));
        return;
    }
    // Drawers above the acting one go: with X, Y, Z open, opening W from index 0 gives X, W.
    QList<DetailSelection> kept = firstEntries(m_drawers, index + 1);
    const qsizetype at = kept.indexOf(selection);
    if (at >= 0)
        kept = firstEntries(kept, at + 1);
    else
        kept.append(selection);
    setDrawers(std::move(kept));
    changed();
}

void PageStackModel::drawerOpenAsPage(const DetailSelection &selection)
{
    m_drawers.clear();
    push(selection, int(m_path.size()));
}

void PageStackModel::keepDrawers(int count)
{
    if (count >= m_drawers.size())
        return;
    setDrawers(firstEntries(m_drawers, count));
    changed();
}

void PageStackModel::keepPath(int count)
{
    if (count >= m_path.size())
        return;
    setPathInternal(firstEntries(m_path, count));
    changed();
}

void PageStackModel::back()
{
    // On an empty path keepPath(-1) would still notify, though nothing changed.
    if (!m_path.isEmpty())
        keepPath(int(m_path.size()) - 1);
}

bool PageStackModel::escape()
{
    if (!m_drawers.isEmpty()) {
        keepDrawers(int(m_drawers.size()) - 1);
        return true;
    }
    if (!m_path.isEmpty()) {
        back();
        return true;
    }
    return false;
}

double PageStackModel::drawerWidth(double areaWidth, int drawerCount)
{
    const int stacked = std::clamp(drawerCount, 1, visibleDrawers);
    // An area of 1200 with two drawers prefers 1092 but is capped at 840; one of 600 with a single
    // drawer gets 520.
    const double preferred = std::max(areaWidth - 80 - drawerStep * (stacked - 1), 480.0);
    return std::min(preferred, std::max(700.0, 0.7 * areaWidth));
}

std::optional<double> PageStackModel::drawerOffset(int index, int drawerCount)
{
    // Of five drawers, index 4 sits at 0, index 1 at -84, and index 0 is not drawn.
    const int above = drawerCount - 1 - index;
    if (above < 0 || above >= visibleDrawers)
        return std::nullopt;
    return -drawerStep * above;
}
