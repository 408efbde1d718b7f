#include "ui/PageScrollArea.h"

#include "ui/ScrollBars.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

#include <utility>

PageScrollArea::PageScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click on the page's empty space gives it the keys, as a document view would.
    setFocusPolicy(Qt::ClickFocus);
    kit::flatScrollBars(this);
}

PageScrollArea *PageScrollArea::around(QWidget *content, QWidget *parent)
{
    auto *area = new PageScrollArea(parent);
    area->setWidget(content);
    return area;
}

bool pagescroll::takeReaderKey(QAbstractScrollArea &area, QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
        return false;
    if (event->key() == Qt::Key_Home) {
        area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    }
    if (event->key() == Qt::Key_End) {
        area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    }
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    return false;
}

void PageScrollArea::keyPressEvent(QKeyEvent *event)
{
    if (!pagescroll::takeReaderKey(*this, event))
        QScrollArea::keyPressEvent(event);
}

QModelIndex pagescroll::edgeRow(const QAbstractItemView &view, bool last)
{
    const QAbstractItemModel *model = view.model();
    if (!model)
        return {};
    const auto *tree = qobject_cast<const QTreeView *>(&view);
    const auto *list = qobject_cast<const QListView *>(&view);
    const auto *table = qobject_cast<const QTableView *>(&view);
    int column = list ? list->modelColumn() : 0;
    if (tree || table) {
        const int columns = model->columnCount(view.rootIndex());
        column = -1;
        for (int at = 0; at < columns && column < 0; ++at)
            if (tree ? !tree->isColumnHidden(at) : !table->isColumnHidden(at))
                column = at;
        if (column < 0)
            return {};
    }
    const auto hidden = [&](int row, const QModelIndex &parent) {
        if (tree)
            return tree->isRowHidden(row, parent);
        if (list)
            return list->isRowHidden(row);
        return table && table->isRowHidden(row);
    };
    const auto shownRow = [&](const QModelIndex &parent) -> QModelIndex {
        const int rows = model->rowCount(parent);
        for (int i = 0; i < rows; ++i) {
            const int row = last ? rows - 1 - i : i;
            if (!hidden(row, parent))
                return model->index(row, column, parent);
        }
        return {};
    };
    QModelIndex row = shownRow(view.rootIndex());
    // A tree's last row is the deepest of its last open branch.
    while (last && tree && row.isValid()) {
        const QModelIndex branch = row.siblingAtColumn(0);
        if (!tree->isExpanded(branch))
            break;
        const QModelIndex child = shownRow(branch);
        if (!child.isValid())
            break;
        row = child;
    }
    return row;
}

namespace {

//! The scroll area whose viewport `widget` is, if it is one.
QScrollArea *areaOfViewport(QWidget *widget)
{
    auto *area = widget ? qobject_cast<QScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget ? area : nullptr;
}

//! How far `rect` (in `widget`'s points) is from being inside `widget` from top to bottom: what a
//! scroll by that many points puts it in sight; zero when it is, its top first when it cannot fit.
int outOfSight(QRect rect, const QWidget &widget)
{
    if (rect.top() < 0 || rect.height() > widget.height())
        return rect.top();
    if (rect.bottom() >= widget.height())
        return rect.bottom() - widget.height() + 1;
    return 0;
}

} // namespace

void pagescroll::revealInAreas(QAbstractItemView &view, QRect rect)
{
    QWidget *inner = view.viewport();
    for (QWidget *widget = view.parentWidget(); widget; widget = widget->parentWidget()) {
        QScrollArea *area = areaOfViewport(widget);
        if (!area)
            continue;
        // The area moves its content at once, so the next area out maps the row where it now is.
        const int by = outOfSight(QRect(inner->mapTo(widget, rect.topLeft()), rect.size()), *widget);
        if (by != 0)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + by);
    }
}

bool pagescroll::contentCutWithoutScrolling(const QScrollArea &area)
{
    const QWidget *content = area.widget();
    if (!content || area.verticalScrollBar()->maximum() > 0)
        return false;
    const int forWidth = content->hasHeightForWidth() ? content->heightForWidth(content->width()) : -1;
    const int needed = forWidth >= 0 ? forWidth : content->sizeHint().height();
    return needed > area.viewport()->height() + 2 && content->height() < needed - 2;
}

bool pagescroll::lastRowInSight(QAbstractItemView &view)
{
    const QModelIndex row = edgeRow(view, true);
    if (!row.isValid())
        return true;
    const QRect rect = view.visualRect(row);
    if (!rect.isValid())
        return false;
    // Every widget around the row cuts what is seen of it: the viewports that scroll, and any
    // holder smaller than what it holds.
    QWidget *inner = view.viewport();
    for (QWidget *widget = inner; widget; widget = widget->parentWidget()) {
        if (outOfSight(QRect(inner->mapTo(widget, rect.topLeft()), rect.size()), *widget) != 0)
            return false;
        if (widget->isWindow())
            break;
    }
    return true;
}

namespace {

//! Takes a view's Home, End, Page Up and Page Down as reachEndsByKey describes.
class EdgeKeys final : public QObject
{
public:
    explicit EdgeKeys(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
        , m_watched(view)
    {
        setObjectName(name());
        view->installEventFilter(this);
    }

    //! The name a view's filter goes by, so that a view gets one only.
    static QString name() { return QStringLiteral("pagescroll-edge-keys"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type first: a view being destroyed still sends its hide events through here, and
        // reading the guarded pointer then would cast what is no longer a view.
        if (event->type() != QEvent::KeyPress || watched != m_watched || m_passing)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
            return toEdge(key, key->key() == Qt::Key_End);
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return modifiers == Qt::NoModifier && byPage(key->key() == Qt::Key_PageDown);
        default:
            return false;
        }
    }

private:
    bool toEdge(QKeyEvent *key, bool last)
    {
        const QModelIndex edge = pagescroll::edgeRow(*m_view, last);
        if (!edge.isValid())
            return false;
        if (m_view->currentIndex().isValid()) {
            // The view moves its current row there as it always does; what holds it follows.
            m_passing = true;
            QCoreApplication::sendEvent(m_view, key);
            m_passing = false;
            if (m_view)
                pagescroll::revealInAreas(*m_view, m_view->visualRect(m_view->currentIndex()));
            return true;
        }
        // Without a current row the view would make its first row current, even for End.
        m_view->scrollTo(edge, last ? QAbstractItemView::PositionAtBottom : QAbstractItemView::PositionAtTop);
        QScrollBar *bar = m_view->verticalScrollBar();
        bar->triggerAction(last ? QAbstractSlider::SliderToMaximum : QAbstractSlider::SliderToMinimum);
        pagescroll::revealInAreas(*m_view, m_view->visualRect(edge));
        return true;
    }

    bool byPage(bool down)
    {
        const QAbstractSlider::SliderAction step = down ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub;
        QScrollBar *own = m_view->verticalScrollBar();
        if (own->maximum() > own->minimum()) {
            if (m_view->currentIndex().isValid())
                return false;
            own->triggerAction(step);
            return true;
        }
        // A list as tall as its rows: the page around it scrolls.
        for (QWidget *widget = m_view->parentWidget(); widget; widget = widget->parentWidget())
            if (QScrollArea *area = areaOfViewport(widget); area && area->verticalScrollBar()->maximum() > 0) {
                area->verticalScrollBar()->triggerAction(step);
                return true;
            }
        return false;
    }

    QPointer<QAbstractItemView> m_view;
    //! The view's address, only compared.
    const QObject *m_watched;
    bool m_passing = false;
};

} // namespace

void pagescroll::reachEndsByKey(QAbstractItemView *view)
{
    if (view && !view->findChild<QObject *>(EdgeKeys::name(), Qt::FindDirectChildrenOnly))
        new EdgeKeys(view);
}

namespace {

//! Takes the page keys that reach a holder from a button outside its scroll areas.
class PageKeys final : public QObject
{
public:
    explicit PageKeys(QWidget *holder)
        : QObject(holder)
        , m_holder(holder)
    {
        setObjectName(name());
        holder->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("pagescroll-page-keys"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != m_holder)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        if (key->key() == Qt::Key_Home && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier))
            action = QAbstractSlider::SliderToMinimum;
        else if (key->key() == Qt::Key_End && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier))
            action = QAbstractSlider::SliderToMaximum;
        else if (key->key() == Qt::Key_PageUp && modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderPageStepSub;
        else if (key->key() == Qt::Key_PageDown && modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderPageStepAdd;
        if (action == QAbstractSlider::SliderNoAction)
            return false;
        // Only a button leaves these keys unused; a field or a list that ignored one means it so.
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        if (!button || !m_holder->isAncestorOf(button))
            return false;
        QWidget *around = button->parentWidget();
        for (QWidget *widget = around; widget && widget != m_holder; widget = widget->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(widget))
                return false; // it had the key on its way here, and left it
        for (QWidget *widget = around; widget; widget = widget == m_holder ? nullptr : widget->parentWidget())
            if (QAbstractScrollArea *area = largestScrolling(*widget)) {
                area->verticalScrollBar()->triggerAction(action);
                return true;
            }
        return false;
    }

private:
    static QAbstractScrollArea *largestScrolling(QWidget &within)
    {
        QAbstractScrollArea *found = nullptr;
        for (QAbstractScrollArea *area : within.findChildren<QAbstractScrollArea *>()) {
            const QScrollBar *bar = area->verticalScrollBar();
            if (!area->isVisible() || bar->maximum() <= bar->minimum())
                continue;
            if (!found || area->width() * area->height() > found->width() * found->height())
                found = area;
        }
        return found;
    }

    QWidget *m_holder;
};

} // namespace

void pagescroll::passPageKeys(QWidget *holder)
{
    if (holder && !holder->findChild<QObject *>(PageKeys::name(), Qt::FindDirectChildrenOnly))
        new PageKeys(holder);
}

void pagescroll::rowsShowNoHover(QAbstractItemView *view)
{
    if (!view)
        return;
    // The view's own slots fetch more at the end and then move the hover to the row under the
    // pointer; they are named, not reached, so they are taken by their signatures. A view that no
    // longer has them connected (done already) is left as it is.
    const std::pair<QScrollBar *, const char *> bars[] = {
        {view->verticalScrollBar(), SLOT(verticalScrollbarValueChanged(int))},
        {view->horizontalScrollBar(), SLOT(horizontalScrollbarValueChanged(int))},
    };
    for (const auto &[bar, slot] : bars) {
        if (!bar || !QObject::disconnect(bar, SIGNAL(valueChanged(int)), view, slot))
            continue;
        QObject::connect(bar, &QScrollBar::valueChanged, view, [view, bar](int value) {
            QAbstractItemModel *model = view->model();
            if (model && value == bar->maximum() && model->canFetchMore(view->rootIndex()))
                model->fetchMore(view->rootIndex());
        });
    }
}
