// A filter chip's menu, offscreen: it opens on a press without a loop of its own, so that the key
// that closes it ends its turn as any other key does.
#include "ui/FilterChip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Chip
{
    Chip()
    {
        window.resize(300, 100);
        chip = new QToolButton(&window);
        chip->setText(QStringLiteral("Label"));
        chip->setPopupMode(QToolButton::InstantPopup);
        menu = new QMenu(chip);
        bug = menu->addAction(QStringLiteral("bug (2)"));
        bug->setCheckable(true);
        chip->setMenu(menu);
        kit::markFilterChip(chip);
        kit::popUpMenuOnPress(chip);
        window.show();
    }

    void press(Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF at(chip->rect().center());
        QMouseEvent down(QEvent::MouseButtonPress, at, chip->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(chip, &down);
    }

    QWidget window;
    QToolButton *chip = nullptr;
    QMenu *menu = nullptr;
    QAction *bug = nullptr;
};

} // namespace

TEST(FilterChipTest, APressOpensTheMenuBelowTheChipAndReturnsWhileItIsOpen)
{
    Chip chip;
    // Run inside the press only if the menu had a loop of its own there.
    bool ranInsideThePress = false;
    bool pressing = true;
    QTimer::singleShot(0, chip.menu, [&] {
        ranInsideThePress = pressing;
        chip.menu->close();
    });
    chip.press();
    pressing = false;
    EXPECT_FALSE(ranInsideThePress) << "no loop of the menu's own ran in the press";
    EXPECT_TRUE(chip.menu->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), chip.menu) << "the page walk finds it as a user's popup";
    EXPECT_TRUE(chip.chip->isDown()) << "the chip shows pressed while its menu is open";
    EXPECT_EQ(chip.menu->pos(), chip.chip->mapToGlobal(QPoint(0, chip.chip->height())));

    // Return on an entry picks it and closes the menu in the key's own turn.
    QSignalSpy picked(chip.bug, &QAction::triggered);
    chip.menu->setActiveAction(chip.bug);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(chip.menu, &enter);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_TRUE(chip.bug->isChecked());
    EXPECT_FALSE(chip.menu->isVisible());
    EXPECT_FALSE(chip.chip->isDown());
    QCoreApplication::processEvents();
}

TEST(FilterChipTest, SpaceOpensTheMenuAndOtherButtonsAndKeysLeaveIt)
{
    struct Case
    {
        const char *what;
        std::function<void(Chip &)> act;
        bool opens;
    };
    const QList<Case> cases{
        {"Space", [](Chip &c) {
             QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(c.chip, &space);
         }, true},
        {"the right button", [](Chip &c) { c.press(Qt::RightButton); }, false},
        {"a letter", [](Chip &c) {
             QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QApplication::sendEvent(c.chip, &letter);
         }, false},
    };
    for (const Case &each : cases) {
        Chip chip;
        each.act(chip);
        EXPECT_EQ(chip.menu->isVisible(), each.opens) << each.what;
        chip.menu->close();
    }
}

TEST(FilterChipTest, APressThatClosesTheMenuDoesNotOpenItAgainButTheNextPressDoes)
{
    Chip chip;
    chip.press();
    ASSERT_TRUE(chip.menu->isVisible());
    // The menu closes on a press outside it and hands that press on to the chip under it.
    QTest::mousePress(chip.menu, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    if (chip.menu->isVisible())
        chip.menu->close();
    chip.press();
    EXPECT_FALSE(chip.menu->isVisible()) << "the press that closed the menu, handed on";
    QCoreApplication::processEvents();
    chip.press();
    EXPECT_TRUE(chip.menu->isVisible()) << "a later press";
    chip.menu->close();
}
