// A long menu drawn ahead a few entries a turn shows, when it opens, what the menu itself draws:
// the same pixels as a twin drawn as it opens, after a change to an entry too, and the menu draws
// for itself what the picture cannot know of (an entry under the pointer).
#include "ui/KeptPaintMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <functional>
#include <memory>

namespace {

constexpr int entriesPerSlice = 12;

//! `count` checkable entries with a separator after the third, some ticked: 90 are long enough to
//! be laid out in columns on a small screen.
void fill(QMenu &menu, int count = 90)
{
    for (int at = 0; at < count; ++at) {
        QAction *action = menu.addAction(QStringLiteral("person-%1 (%2)").arg(at).arg(count - at));
        action->setCheckable(true);
        action->setChecked(at % 7 == 0);
        if (at == 2)
            menu.addSeparator();
    }
}

//! Paints ahead until nothing is left, and says how many turns that took.
int paintAheadFully(KeptPaintMenu &menu)
{
    int turns = 0;
    while (menu.needsPaintAhead() && turns < 1000) {
        menu.paintAhead(entriesPerSlice);
        ++turns;
    }
    return turns;
}

QImage shown(QMenu &menu)
{
    menu.popup(QPoint(10, 10));
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

struct Case
{
    const char *name;
    //! Done to both menus after the first is drawn ahead, before they open.
    std::function<void(QMenu &)> beforeOpening;
    //! Done to both menus once they are open.
    std::function<void(QMenu &)> whileOpen;
    bool keptShown;
};

TEST(KeptPaintMenuTest, ShowsWhatTheMenuDrawsItself)
{
    const Case cases[] = {
        {"as drawn ahead", {}, {}, true},
        {"an entry ticked after", [](QMenu &menu) { menu.actions().at(5)->setChecked(true); }, {}, false},
        {"an entry renamed after", [](QMenu &menu) { menu.actions().at(40)->setText(QStringLiteral("someone else (3)")); },
         {}, false},
        {"an entry under the pointer", {}, [](QMenu &menu) { menu.setActiveAction(menu.actions().at(10)); }, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        KeptPaintMenu kept;
        QMenu twin;
        fill(kept);
        fill(twin);
        const int turns = paintAheadFully(kept);
        // Ninety entries a dozen a turn, and the frame's turn: never the whole menu at once.
        EXPECT_GE(turns, 90 / entriesPerSlice + 1);
        EXPECT_FALSE(kept.needsPaintAhead());
        if (test.beforeOpening) {
            test.beforeOpening(kept);
            test.beforeOpening(twin);
            // A change drops the picture: it is to be drawn again.
            EXPECT_TRUE(kept.needsPaintAhead());
        }
        const QImage theirs = [&] {
            twin.popup(QPoint(10, 10));
            QApplication::processEvents();
            if (test.whileOpen)
                test.whileOpen(twin);
            return twin.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        }();
        kept.popup(QPoint(10, 10));
        QApplication::processEvents();
        if (test.whileOpen)
            test.whileOpen(kept);
        EXPECT_EQ(kept.showsKept(), test.keptShown);
        const QImage ours = kept.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_GT(ours.width(), 0);
        EXPECT_TRUE(ours == theirs);
        // An open menu is not drawn ahead.
        EXPECT_FALSE(kept.needsPaintAhead());
        kept.hide();
        twin.hide();
    }
}

TEST(KeptPaintMenuTest, TheKeptPictureHoldsTheEntries)
{
    // Not a blank picture that happens to equal a blank twin: a menu with a different entry draws
    // other pixels.
    KeptPaintMenu kept;
    QMenu other;
    fill(kept);
    fill(other);
    other.actions().at(20)->setText(QStringLiteral("nobody (0)"));
    paintAheadFully(kept);
    const QImage ours = shown(kept);
    ASSERT_TRUE(kept.showsKept());
    const QImage theirs = shown(other);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_FALSE(ours == theirs);
}

TEST(KeptPaintMenuTest, AMenuShownAgainUnchangedShowsItsPicture)
{
    KeptPaintMenu kept;
    fill(kept);
    paintAheadFully(kept);
    shown(kept);
    kept.setActiveAction(kept.actions().at(4));
    EXPECT_FALSE(kept.showsKept());
    kept.hide();
    QApplication::processEvents();
    // Hovering changed nothing drawn ahead: opened again, the picture is shown at once.
    kept.popup(QPoint(10, 10));
    QApplication::processEvents();
    if (kept.activeAction())
        kept.setActiveAction(nullptr);
    EXPECT_TRUE(kept.showsKept());
    EXPECT_FALSE(kept.needsPaintAhead());
}

TEST(KeptPaintMenuTest, AMenuNarrowedToTheScreenIsDrawnAheadAtTheSizeItShowedAt)
{
    // Columns wider than the screen: the menu pops up narrowed to it, not at its size hint.
    KeptPaintMenu kept;
    QMenu twin;
    fill(kept, 400);
    fill(twin, 400);
    const QSize hint = kept.sizeHint();
    ASSERT_GT(hint.width(), kept.screen()->geometry().width());
    paintAheadFully(kept);
    shown(kept);
    ASSERT_NE(kept.size(), hint);
    // Drawn ahead at the hint, the picture did not fit and the menu drew itself.
    EXPECT_FALSE(kept.showsKept());
    kept.hide();
    // Drawn ahead again, at the size it showed at, the picture is what it shows.
    paintAheadFully(kept);
    const QImage ours = shown(kept);
    EXPECT_TRUE(kept.showsKept());
    const QImage theirs = shown(twin);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
}

} // namespace
