// Home, End, Page Up and Page Down pressed while a toolbar button of a page has the focus, on every
// page of the demo world that has one: the page scrolls as it would after a click in its content.
// A field in a toolbar keeps those keys to itself.
#include "SyncedApplication.h"
#include "WindowPages.h"
#include "app/MainFrame.h"
#include "app/PageStack.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <set>

namespace {

const QString keysOrg = QStringLiteral("acme");

//! The page's own scroll area: the largest one shown that scrolls up and down.
QAbstractScrollArea *largestScrollingPart(QWidget &page)
{
    QAbstractScrollArea *found = nullptr;
    for (QAbstractScrollArea *area : page.findChildren<QAbstractScrollArea *>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0
            && (!found || area->height() * area->width() > found->height() * found->width()))
            found = area;
    return found;
}

bool insideScrollArea(const QWidget &widget)
{
    for (QWidget *around = widget.parentWidget(); around; around = around->parentWidget())
        if (qobject_cast<QAbstractScrollArea *>(around))
            return true;
    return false;
}

//! The first widget of kind T shown on `page` outside every scroll area (in its toolbar).
template<typename T>
T *outsideAreas(QWidget &page)
{
    for (T *widget : page.findChildren<T *>())
        if (widget->isVisible() && widget->isEnabled() && !insideScrollArea(*widget))
            return widget;
    return nullptr;
}

} // namespace

TEST(ToolbarPageKeysTest, PageKeysOnAToolbarButtonScrollThePageAndAFieldKeepsThem)
{
    std::unique_ptr<Application> app;
    ASSERT_NO_FATAL_FAILURE(startSynced(app, keysOrg));
    if (testing::Test::IsSkipped())
        return;
    WalkWindow window(app->context(), keysOrg);
    MainFrame &frame = window.frame;
    ASSERT_NO_FATAL_FAILURE(showAsWalkWindow(frame, app->context(), keysOrg));
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    std::set<QString> scrolled;
    int fieldsTried = 0;
    for (const SidebarRow &row : pageRows(frame)) {
        frame.setSelection(*row.tag);
        (void)QTest::qWaitFor([&] { return largestScrollingPart(*frame.pageStack()) != nullptr; }, 1500);
        QTest::qWait(50);
        QWidget &page = *frame.pageStack();
        QAbstractScrollArea *area = largestScrollingPart(page);
        auto *button = outsideAreas<QAbstractButton>(page);
        if (!area || !button)
            continue;
        const QString name = frame.pageText();
        QScrollBar *bar = area->verticalScrollBar();
        bar->setValue(bar->minimum());
        button->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button) << name.toStdString();

        QTest::keyClick(button, Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum()) << name.toStdString() << ": End";
        QTest::keyClick(button, Qt::Key_PageUp);
        EXPECT_LT(bar->value(), bar->maximum()) << name.toStdString() << ": Page Up";
        QTest::keyClick(button, Qt::Key_Home);
        EXPECT_EQ(bar->value(), bar->minimum()) << name.toStdString() << ": Home";
        QTest::keyClick(button, Qt::Key_PageDown);
        EXPECT_GT(bar->value(), bar->minimum()) << name.toStdString() << ": Page Down";
        scrolled.insert(name);

        // A search field of the toolbar: Page Down is its own (it has no use for it, and the page
        // stays where the reader left it).
        if (auto *field = outsideAreas<QLineEdit>(page)) {
            bar->setValue(bar->minimum());
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_PageDown);
            QTest::keyClick(field, Qt::Key_End);
            EXPECT_EQ(bar->value(), bar->minimum()) << name.toStdString() << ": a field has the focus";
            ++fieldsTried;
        }
    }
    EXPECT_GE(scrolled.size(), 3u) << "pages with a toolbar over content that scrolls";
    EXPECT_GE(fieldsTried, 1) << "pages with a search field in their toolbar";
}
