// The off-board page's rows offscreen: each draws its assignees' pictures at its trailing edge, at
// most four of them, asked for at the web host by login, and names the person under the pointer.
#include "workload/OffBoardPage.h"

#include "github/GitHubHosts.h"
#include "issues/IssueListFixture.h"
#include "platform/Theme.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"

#include <QImage>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A closed port on this machine, unless the run names the simulated GitHub's web host: either way
// the pictures are asked for on loopback and the faces show initials meanwhile.
const QString kWebHost = QStringLiteral("http://127.0.0.1:9");

struct FacesCase
{
    const char *name;
    QStringList assignees;
    //! The faces drawn: at most four.
    int shown;
    //! The help text over the rightmost face.
    QString lastHelp;
};

void PrintTo(const FacesCase &c, std::ostream *out)
{
    *out << c.name;
}

class OffBoardRowsTest : public IssueListFixture, public testing::WithParamInterface<FacesCase>
{
protected:
    void SetUp() override { m_preferences.setValue(github::webUrlSetting, kWebHost); }

    AvatarCache m_avatars;
};

//! Pixels of `image` inside `area` in the grey a face without its picture is drawn on.
int greyPixels(const QImage &image, const QRect &area)
{
    const QRgb grey = theme::color(ThemeColor::Gray).rgb();
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            count += image.pixel(x, y) == grey ? 1 : 0;
    return count;
}

TEST_P(OffBoardRowsTest, ARowDrawsItsAssigneesPicturesAtItsTrailingEdge)
{
    const FacesCase &c = GetParam();
    IssueRecord issue = record(QStringLiteral("I1"), 7, 5, c.assignees);
    issue.title = QStringLiteral("A title long enough to reach the pictures if nothing kept it back ").repeated(4);
    setIssues({issue});
    OffBoardPage page(m_issues, m_hidden, m_auth, m_preferences, m_avatars, acme, std::nullopt,
                      [](const QString &) { return QList<OrgBoard>{}; }, nullptr, nullptr);
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QModelIndex index = page.model().indexOf(QStringLiteral("I1"));
    ASSERT_TRUE(index.isValid());
    const QRect row = page.list()->visualRect(index);

    // What the list shows: grey faces in the last tenth of the row, or nothing there.
    const qreal ratio = page.list()->devicePixelRatioF();
    const QImage shown = page.list()->viewport()->grab().toImage();
    const QRect trailing(QPoint(int((row.right() - row.width() / 10) * ratio), int(row.top() * ratio)),
                         QPoint(int(row.right() * ratio), int(row.bottom() * ratio)));
    if (c.shown == 0)
        EXPECT_EQ(greyPixels(shown, trailing), 0);
    else
        EXPECT_GT(greyPixels(shown, trailing), 0);

    // Each face shown is asked for at the web host by its login; one past the fourth is not.
    for (qsizetype i = 0; i < c.assignees.size(); ++i) {
        const QUrl url(github::webUrl(m_preferences).toString() + u'/' + c.assignees.at(i) + QStringLiteral(".png?size=64"));
        EXPECT_EQ(m_avatars.isLoading(url) || m_avatars.isResting(url), i < c.shown) << qPrintable(c.assignees.at(i));
    }

    const auto *delegate = qobject_cast<const RowDelegate *>(page.list()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QRect faces = delegate->partRect(row, index, RowDelegate::Part::Faces);
    EXPECT_EQ(faces.width(), AvatarStack::facesWidth(c.shown, 18));
    if (c.shown == 0)
        return;
    EXPECT_EQ(faces.height(), 18);
    EXPECT_LT(delegate->partRect(row, index, RowDelegate::Part::Title).right(), faces.left()) << "the title gives way";
    EXPECT_EQ(delegate->toolTipAt(row, index, QPoint(faces.right() - 2, faces.center().y())), c.lastHelp);
}

INSTANTIATE_TEST_SUITE_P(
    Assignees, OffBoardRowsTest,
    testing::Values(FacesCase{"Unassigned", {}, 0, {}},
                    FacesCase{"One", {QStringLiteral("ana")}, 1, QStringLiteral("ana")},
                    FacesCase{"FivePeopleShowFour",
                              {QStringLiteral("ana"), QStringLiteral("bo"), QStringLiteral("cy"), QStringLiteral("dee"),
                               QStringLiteral("eve")},
                              4, QStringLiteral("dee")}),
    [](const testing::TestParamInfo<FacesCase> &param) { return std::string(param.param.name); });

} // namespace
