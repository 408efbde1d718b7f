// Painted rows, offscreen: a click lands on the control drawn there and becomes setData, the
// keyboard works a row's main control, a list that fits its content grows and shrinks with its
// rows, a person's picture is drawn once it has arrived, and rows have the menu the list gives.
#include "PictureServer.h"
#include "support/PaintCount.h"

#include "ui/AvatarCache.h"
#include "ui/KeptText.h"
#include "ui/RowList.h"
#include "platform/Theme.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QListView>
#include <QScrollBar>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

constexpr int kDetailRole = Qt::UserRole + 1;
constexpr int kArchiveRole = Qt::UserRole + 2;
constexpr int kAvatarRole = Qt::UserRole + 3;

//! Rows of a standard model: a check box before the title, a picture, the detail line, and an
//! "Archive" button that only the rows with a detail can use.
class TestDelegate : public RowDelegate
{
public:
    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override
    {
        RowContent content;
        content.title = index.data(Qt::DisplayRole).toString();
        content.detail = index.data(kDetailRole).toString();
        content.leading = RowControl::checkBox(index, Qt::CheckStateRole);
        if (const QVariant url = index.data(kAvatarRole); url.isValid())
            content.avatar = url.toUrl();
        RowControl archive = RowControl::button(kArchiveRole, true, QStringLiteral("Archive"));
        archive.enabled = !content.detail.isEmpty();
        content.trailing = { archive };
        return content;
    }
};

QStandardItem *item(const QString &title, const QString &detail = {})
{
    auto *row = new QStandardItem(title);
    row->setData(detail, kDetailRole);
    row->setCheckState(Qt::Unchecked);
    return row;
}

class RowListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_model.appendRow(item(QStringLiteral("alpha"), QStringLiteral("first")));
        m_model.appendRow(item(QStringLiteral("beta")));
        m_view.setModel(&m_model);
        m_delegate = new TestDelegate(&m_view, m_avatars);
        m_view.setItemDelegate(m_delegate);
        m_view.resize(400, 200);
        m_view.show();
        QApplication::processEvents();
    }

    //! Clicks where the row paints the control writing `role`.
    void click(int row, int role)
    {
        const QModelIndex index = m_model.index(row, 0);
        const QRect rect = m_delegate->controlRect(m_view.visualRect(index), index, role);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, rect.center());
    }

    Qt::CheckState state(int row) const { return m_model.item(row)->checkState(); }

    AvatarCache m_avatars;
    QStandardItemModel m_model;
    RowListView m_view { RowListView::Sizing::Scrolls };
    TestDelegate *m_delegate = nullptr;
};

} // namespace

// A name hundreds of characters long is cut to the row, never widening the list past its view
// (no horizontal scroll bar), whatever the list.
TEST_F(RowListTest, AVeryLongTitleIsCutToTheRowWithoutWideningTheList)
{
    m_model.appendRow(item(QString(400, u'W'), QStringLiteral("detail")));
    QListView plain;
    plain.setModel(&m_model);
    plain.setItemDelegate(new TestDelegate(&plain, m_avatars));
    plain.resize(400, 200);
    plain.show();
    for (QListView *view : {static_cast<QListView *>(&m_view), &plain}) {
        view->doItemsLayout();
        QApplication::processEvents();
        const QModelIndex index = m_model.index(2, 0);
        EXPECT_LE(view->visualRect(index).width(), view->viewport()->width());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    }
}

TEST_F(RowListTest, AClickOnAControlWritesItsValueAndElsewhereDoesNothing)
{
    click(0, Qt::CheckStateRole);
    EXPECT_EQ(state(0), Qt::Checked);
    click(0, Qt::CheckStateRole);
    EXPECT_EQ(state(0), Qt::Unchecked);

    // On the title: not a control.
    const QRect row = m_view.visualRect(m_model.index(1, 0));
    const QRect box = m_delegate->controlRect(row, m_model.index(1, 0), Qt::CheckStateRole);
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, QPoint(box.right() + 60, row.center().y()));
    EXPECT_EQ(state(1), Qt::Unchecked);

    click(0, kArchiveRole);
    EXPECT_TRUE(m_model.item(0)->data(kArchiveRole).toBool());
    click(1, kArchiveRole);
    EXPECT_FALSE(m_model.item(1)->data(kArchiveRole).isValid()) << "a disabled control does nothing";
    EXPECT_TRUE(m_delegate->controlRect(row, m_model.index(1, 0), Qt::UserRole + 99).isEmpty())
        << "no such control";
}

TEST_F(RowListTest, ControlsSitInsideTheRowTheTitleBetweenThem)
{
    const QModelIndex index = m_model.index(0, 0);
    const QRect row = m_view.visualRect(index);
    const QRect box = m_delegate->controlRect(row, index, Qt::CheckStateRole);
    const QRect button = m_delegate->controlRect(row, index, kArchiveRole);
    EXPECT_TRUE(row.contains(box));
    EXPECT_TRUE(row.contains(button));
    EXPECT_EQ(button.right(), row.right()) << "trailing controls end at the row's edge";
    EXPECT_LT(box.right(), button.left());
    // A row with a detail line is taller than one without.
    EXPECT_GT(row.height(), m_view.visualRect(m_model.index(1, 0)).height());
}

TEST_F(RowListTest, AnInsetKeepsControlsClearOfBothEdges)
{
    const QModelIndex index = m_model.index(0, 0);
    const QRect row = m_view.visualRect(index);
    const int widthBefore = m_delegate->sizeHint(QStyleOptionViewItem(), index).width();
    m_delegate->setHorizontalInset(14);
    EXPECT_EQ(m_delegate->controlRect(row, index, Qt::CheckStateRole).left(), row.left() + 14);
    EXPECT_EQ(m_delegate->controlRect(row, index, kArchiveRole).right(), row.right() - 14);
    EXPECT_EQ(m_delegate->sizeHint(QStyleOptionViewItem(), index).width(), widthBefore + 28);
}

TEST(RowListFlat, AFlatButtonIsSizedToItsTextAndStillClicks)
{
    constexpr int kOpenRole = Qt::UserRole + 7;
    class ArrowDelegate final : public RowDelegate
    {
    public:
        ArrowDelegate(QAbstractItemView *view, AvatarCache &avatars, bool flat)
            : RowDelegate(view, avatars), m_flat(flat) {}
        RowContent content(const QModelIndex &index) const override
        {
            RowContent content;
            content.title = index.data(Qt::DisplayRole).toString();
            content.leading = RowControl::button(kOpenRole, true, QStringLiteral("▸"));
            content.leading->flat = m_flat;
            return content;
        }
    private:
        bool m_flat;
    };
    AvatarCache avatars;
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("epic")));
    RowListView view { RowListView::Sizing::Scrolls };
    view.setModel(&model);
    auto *framed = new ArrowDelegate(&view, avatars, false);
    auto *flat = new ArrowDelegate(&view, avatars, true);
    view.setItemDelegate(flat);
    view.resize(400, 200);
    view.show();
    QApplication::processEvents();
    const QModelIndex index = model.index(0, 0);
    const QRect row = view.visualRect(index);
    const QRect arrow = flat->controlRect(row, index, kOpenRole);
    EXPECT_LT(arrow.width(), framed->controlRect(row, index, kOpenRole).width());
    EXPECT_LT(arrow.width(), 40);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, arrow.center());
    EXPECT_TRUE(model.item(0)->data(kOpenRole).toBool());
    delete framed;
}

TEST_F(RowListTest, SpaceWorksTheCurrentRowsCheckBox)
{
    QApplication::setActiveWindow(&m_view);
    m_view.setFocus();
    m_view.setCurrentIndex(m_model.index(1, 0));
    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_EQ(state(1), Qt::Checked);
    EXPECT_EQ(state(0), Qt::Unchecked);
}

TEST_F(RowListTest, AListThatFitsItsContentIsAsTallAsItsRows)
{
    RowListView fitted(RowListView::Sizing::FitsContent);
    fitted.setModel(&m_model);
    fitted.setItemDelegate(new TestDelegate(&fitted, m_avatars));
    fitted.show();
    QApplication::processEvents();
    const int two = fitted.sizeHint().height();
    EXPECT_EQ(two, fitted.visualRect(m_model.index(1, 0)).bottom() + 1);

    m_model.appendRow(item(QStringLiteral("gamma"), QStringLiteral("third")));
    QApplication::processEvents();
    EXPECT_EQ(fitted.sizeHint().height(), fitted.visualRect(m_model.index(2, 0)).bottom() + 1);
    EXPECT_GT(fitted.sizeHint().height(), two);

    m_model.removeRows(1, 2);
    QApplication::processEvents();
    EXPECT_LT(fitted.sizeHint().height(), two);
    m_model.removeRows(0, 1);
    QApplication::processEvents();
    EXPECT_EQ(fitted.sizeHint().height(), 0);
}

TEST_F(RowListTest, APictureIsDrawnOnceItHasArrived)
{
    PictureServer server(QColor(200, 40, 40));
    m_model.item(0)->setData(server.url(QStringLiteral("/u/1")), kAvatarRole);
    m_model.item(1)->setData(server.url(QStringLiteral("/u/1")), kAvatarRole);
    const auto pictureCentre = [&] {
        const QModelIndex index = m_model.index(0, 0);
        const QRect row = m_view.visualRect(index);
        const QRect box = m_delegate->controlRect(row, index, Qt::CheckStateRole);
        // The picture follows the check box, spacing::standard apart, 22 points wide.
        const QPoint centre(box.right() + 1 + 8 + 11, row.center().y());
        return m_view.viewport()->grab().toImage().pixelColor(centre * m_view.devicePixelRatio());
    };
    EXPECT_NE(pictureCentre().rgb(), server.color().rgb());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictureCentre().rgb() == server.color().rgb(); }, 20000));
    EXPECT_EQ(server.requests(), 1) << "two rows of one address share one load";
}

TEST_F(RowListTest, RowsHaveTheContextMenuTheListGives)
{
    EXPECT_EQ(m_view.menuFor(m_model.index(0, 0)), nullptr) << "no menu until the list gives one";
    QStringList chosen;
    m_view.setRowMenu([&](QMenu &menu, const QModelIndex &index) {
        const QString title = index.data().toString();
        if (!index.data(kDetailRole).toString().isEmpty())
            QObject::connect(menu.addAction(QStringLiteral("Archive ") + title), &QAction::triggered,
                [&chosen, title] { chosen.append(title); });
    });
    const std::unique_ptr<QMenu> menu = m_view.menuFor(m_model.index(0, 0));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Archive alpha"));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(chosen, QStringList { "alpha" });
    EXPECT_EQ(m_view.menuFor(m_model.index(1, 0)), nullptr) << "an empty menu is no menu";
    EXPECT_EQ(m_view.menuFor(QModelIndex()), nullptr);
}

// A jump away and back repaints rows painted before: their titles and lines are drawn from the
// lines kept for them, not shaped again.
TEST_F(RowListTest, RowsPaintedAgainShapeNoTextAgain)
{
    for (int i = 0; i < 60; ++i)
        m_model.appendRow(item(QStringLiteral("issue %1 with a title").arg(i), QStringLiteral("opened %1 days ago").arg(i)));
    QApplication::processEvents();
    const auto paintedLines = [this] {
        const std::int64_t before = keptext::linesMade();
        m_view.viewport()->repaint();
        return keptext::linesMade() - before;
    };
    m_view.scrollToTop();
    EXPECT_GT(paintedLines(), 0) << "the rows in sight shaped their texts once";
    m_view.scrollToBottom();
    EXPECT_GT(paintedLines(), 0) << "so did the rows at the end";
    m_view.scrollToTop();
    EXPECT_EQ(paintedLines(), 0) << "back at the top, nothing is shaped again";
    m_view.scrollToBottom();
    EXPECT_EQ(paintedLines(), 0);
}

namespace {

//! Numbered rows, a first part of them at once and the rest fetched a part at a time when the view
//! reaches the end.
class HeldBackRows final : public QAbstractListModel
{
public:
    explicit HeldBackRows(int total, int part)
        : m_total(total)
        , m_part(part)
        , m_shown(part)
    {
    }

    int fetches = 0;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_shown; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("row %1").arg(index.row())) : QVariant();
    }
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_shown < m_total; }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!canFetchMore(parent))
            return;
        ++fetches;
        const int more = std::min(m_part, m_total - m_shown);
        beginInsertRows(QModelIndex(), m_shown, m_shown + more - 1);
        m_shown += more;
        endInsertRows();
    }

private:
    int m_total;
    int m_part;
    int m_shown;
};

} // namespace

// A step of the wheel with the pointer held over the list (where a wheel is turned): rows that do
// not show the hover paint only the strip that comes into sight; rows that show it paint also the
// row the pointer leaves and the one it comes over. Either way the rows a model holds back are
// fetched when the list reaches its end.
TEST(RowListHover, AWheelStepUnderAStillPointerPaintsWhatTheRowsShow)
{
    for (const RowDelegate::Hover hover : {RowDelegate::Hover::NotShown, RowDelegate::Hover::Shown}) {
        const bool shown = hover == RowDelegate::Hover::Shown;
        SCOPED_TRACE(shown ? "hover shown" : "hover not shown");
        AvatarCache avatars;
        HeldBackRows model(400, 200);
        // A plain list view, as the pages make theirs: a step moves whole rows.
        QListView view;
        view.setMouseTracking(true);
        view.setModel(&model);
        view.setItemDelegate(new TestDelegate(&view, avatars, hover));
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QWidget *viewport = view.viewport();
        const QPoint middle = viewport->rect().center();
        // The pointer comes over the list and stays: the row under it is the hover.
        QCursor::setPos(viewport->mapToGlobal(middle));
        QHoverEvent came(QEvent::HoverEnter, QPointF(middle), QPointF(viewport->mapToGlobal(middle)), QPointF(-1, -1));
        QCoreApplication::sendEvent(viewport, &came);
        QApplication::processEvents();
        const QModelIndex under = view.indexAt(middle);
        ASSERT_TRUE(under.isValid());
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);

        PaintCount paints(viewport);
        const QRect firstBefore = view.visualRect(model.index(0, 0));
        QWheelEvent wheel(QPointF(middle), QPointF(viewport->mapToGlobal(middle)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QApplication::sendPostedEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const int moved = firstBefore.top() - view.visualRect(model.index(0, 0)).top();
        ASSERT_GT(moved, 0);
        ASSERT_LT(2 * moved, viewport->height());

        // What came into sight at the bottom, and the rows the pointer left and came over.
        const QRect strip(0, viewport->height() - moved, viewport->width(), moved);
        const QRect left = view.visualRect(under);
        const QRect over = view.visualRect(view.indexAt(middle));
        ASSERT_NE(left, over);
        const QRegion painted = paints.takePainted();
        EXPECT_EQ(painted & strip, QRegion(strip));
        EXPECT_EQ(!(painted & left).isEmpty(), shown);
        EXPECT_EQ(!(painted & over).isEmpty(), shown);
        if (!shown) {
            EXPECT_EQ(painted, QRegion(strip));
        }

        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        EXPECT_EQ(model.fetches, 1);
        EXPECT_EQ(model.rowCount(), 400);
    }
}

namespace {

//! The test rows on a delegate that fills its own selection, as the lists of issues do.
class SelectingDelegate final : public TestDelegate
{
public:
    using TestDelegate::TestDelegate;

protected:
    bool paintsSelection() const override { return true; }
};

struct SelectionCase
{
    const char *name;
    QStyle::State state;
    bool selecting;
    std::optional<ThemeColor> fill;
    bool lightTitle;
};

} // namespace

// A selected row of a list that fills its selection is the accent with light texts while its
// window is active and grey with the usual texts otherwise; a list that leaves the selection to
// the style gets no fill from the rows.
TEST_F(RowListTest, ASelectedRowsTextsStandOutOnTheSelection)
{
    m_model.item(0)->setText(QStringLiteral("MMMMMMMMMMMM"));
    const QModelIndex index = m_model.index(0, 0);
    SelectingDelegate selecting(&m_view, m_avatars);
    const QStyle::State selected = QStyle::State_Enabled | QStyle::State_Selected;
    const SelectionCase cases[] = {
        {"active", selected | QStyle::State_Active, true, ThemeColor::SelectionBackground, true},
        {"inactive", selected, true, ThemeColor::SelectionBackgroundInactive, false},
        {"not selected", QStyle::State_Enabled | QStyle::State_Active, true, std::nullopt, false},
        {"style's selection", selected | QStyle::State_Active, false, std::nullopt, false},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        RowDelegate &delegate = c.selecting ? static_cast<RowDelegate &>(selecting) : *m_delegate;
        QStyleOptionViewItem option;
        option.initFrom(&m_view);
        option.rect = QRect(0, 0, 400, 40);
        option.state = c.state;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
        }
        const QColor corner = image.pixelColor(option.rect.right() - 1, 1);
        if (c.fill)
            EXPECT_EQ(corner.rgb(), theme::color(*c.fill).rgb());
        else
            EXPECT_EQ(corner.alpha(), 0);
        const QRect title = delegate.partRect(option.rect, index, RowDelegate::Part::Title);
        ASSERT_FALSE(title.isEmpty());
        int light = 0;
        int dark = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 200)
                    continue;
                if (pixel.lightness() > 230)
                    ++light;
                else if (pixel.lightness() < 90)
                    ++dark;
            }
        if (c.lightTitle) {
            EXPECT_GT(light, 20) << "the title is drawn in the accent's text colour";
            EXPECT_EQ(dark, 0);
        } else {
            EXPECT_GT(dark, 20) << "the title keeps its own colour";
        }
    }
}
