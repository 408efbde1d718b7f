/*
 * Checks that a label holding a file path cuts it with an ellipsis when its row is too narrow and
 * shows it whole when there is room. All but one of the tests build a `Row`, whose label fills a
 * window half as wide as the path, so the path cannot fit. The label's width means nothing until
 * the window is laid out, so each test shows it before reading the text. The remaining test lets
 * the label take the width it asks for, over several fonts.
 */
#include "ui/PathLabel.h"

#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString folder = QStringLiteral("~/Dovrin/acme-harness/.worktrees/243-remove-login-flow");
const QChar ellipsis(0x2026);

// A row half as wide as the path, with the label filling it, as a panel's form row has it.
struct Row
{
    // Owns the label once the layout has taken it in; `label` is a plain pointer that must not be
    // deleted here.
    QWidget widget;
    PathLabel *label;

    explicit Row(Qt::TextElideMode mode)
        : label(new PathLabel(nullptr, mode))
    {
        auto *line = new QHBoxLayout(&widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label);
        // Measured in the label's own font, so the row is too narrow whatever font the machine
        // has: a path 400 wide gets a row of 200.
        widget.resize(label->fontMetrics().horizontalAdvance(folder) / 2, 40);
    }

    bool show()
    {
        widget.show();
        return QTest::qWaitForWindowExposed(&widget);
    }

    bool fits() const { return label->fontMetrics().horizontalAdvance(label->text()) <= label->width(); }
};

} // namespace

TEST(PathLabel, APathSetBeforeTheRowIsShownIsCutToTheRowOnceShown)
{
    // Cutting on the left loses "~/Dovrin" and keeps "login-flow"; cutting in the middle keeps
    // both ends.
    struct Case
    {
        Qt::TextElideMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    for (const Case &c : {Case{Qt::ElideLeft, false, true}, Case{Qt::ElideMiddle, true, true}}) {
        SCOPED_TRACE(int(c.mode));
        Row row(c.mode);
        row.label->setText(folder);
        ASSERT_TRUE(row.show());
        EXPECT_TRUE(row.fits()) << row.label->text().toStdString();
        EXPECT_TRUE(row.label->text().contains(ellipsis)) << row.label->text().toStdString();
        EXPECT_EQ(row.label->text().startsWith(QStringLiteral("~/Dovrin")), c.keepsStart);
        EXPECT_EQ(row.label->text().endsWith(QStringLiteral("login-flow")), c.keepsEnd);
        // The whole path stays at hand.
        EXPECT_EQ(row.label->path(), folder);
        EXPECT_EQ(row.label->toolTip(), folder);
    }
}

TEST(PathLabel, APathSetWhileTheLaidOutRowIsHiddenIsCutToTheRow)
{
    Row row(Qt::ElideLeft);
    ASSERT_TRUE(row.show());
    // The row keeps its size while hidden, so showing it again need not bring a resize: the label
    // can't count on one to cut the new text.
    row.widget.hide();
    row.label->setText(folder);
    row.widget.show();
    EXPECT_TRUE(row.fits()) << row.label->text().toStdString();
    EXPECT_TRUE(row.label->text().startsWith(ellipsis)) << row.label->text().toStdString();
}

TEST(PathLabel, APathThatFitsIsShownWholeAndAWiderRowShowsMoreOfIt)
{
    Row row(Qt::ElideLeft);
    row.label->setText(folder);
    ASSERT_TRUE(row.show());
    const QString cut = row.label->text();
    row.widget.resize(row.label->fontMetrics().horizontalAdvance(folder) * 2, 40);
    // Delivers the pending layout work, so that the label has its new width before its text is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(row.label->text(), folder);
    EXPECT_NE(cut, folder);
}

TEST(PathLabel, APathGivenTheWidthItAsksForShowsWhole)
{
    // Widths that fall a fraction above a whole point are where rounding to the nearest cut them.
    const QStringList paths{QStringLiteral(".github/workflows/ci.yml"), QStringLiteral(".github/workflows/release.yml"),
                            QStringLiteral("src/app/main.cpp"), folder, QStringLiteral("iiiiiiiiiiiiiiiiiiiii/lllllll.txt")};
    for (const qreal size : {9.5, 10.0, 11.0, 12.0, 13.0}) {
        for (const QString &path : paths) {
            QWidget widget;
            auto *line = new QHBoxLayout(&widget);
            line->setContentsMargins(0, 0, 0, 0);
            auto *label = new PathLabel(&widget, Qt::ElideMiddle);
            QFont font = label->font();
            font.setPointSizeF(size);
            label->setFont(font);
            // With this policy and the stretch after it, the label gets its size hint and the 200
            // spare pixels go to the stretch.
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            label->setText(path);
            line->addWidget(label);
            line->addStretch(1);
            widget.resize(label->sizeHint().width() + 200, 40);
            widget.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
            EXPECT_EQ(label->width(), label->sizeHint().width()) << path.toStdString();
            EXPECT_EQ(label->text(), path) << size << " " << path.toStdString();
        }
    }
}

TEST(PathLabel, ALinkIsCutAsAPathAndOpensByClickOrKey)
{
    Row row(Qt::ElideMiddle);
    row.label->makeLink();
    row.label->setText(folder);
    ASSERT_TRUE(row.show());
    EXPECT_TRUE(row.fits()) << row.label->text().toStdString();
    EXPECT_TRUE(row.label->text().contains(ellipsis));
    int activated = 0;
    QObject::connect(row.label, &PathLabel::activated, [&activated] { ++activated; });
    QTest::mouseClick(row.label, Qt::LeftButton);
    EXPECT_EQ(activated, 1);
    QTest::mouseClick(row.label, Qt::RightButton);
    EXPECT_EQ(activated, 1) << "only the main button opens it";
    // Each key adds one to the single click: 1 + 2 = 3, and a letter key leaves it there.
    QTest::keyClick(row.label, Qt::Key_Return);
    QTest::keyClick(row.label, Qt::Key_Space);
    EXPECT_EQ(activated, 3);
    QTest::keyClick(row.label, Qt::Key_A);
    EXPECT_EQ(activated, 3);
}
