// The painted rows of a column's issues and pull requests, offscreen: what each row paints where
// (pill, title, caption items, marks with their help, labels, pictures), the menu that hides and
// unhides an item, and a hidden row staying listed with its hidden state.
#include "details/ItemRowList.h"

#include "FakeDetailFetch.h"
#include "SnapshotSamples.h"
#include "details/DetailStore.h"
#include "github/AuthStore.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/KeptText.h"
#include "ui/RelativeDateText.h"
#include "ui/RowList.h"
#include "workload/ItemRows.h"
#include "workload/Workload.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QUuid>

#include <cmath>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

namespace {

class ItemRowListTest : public testing::Test
{
protected:
    ColumnEnvironment environment(HiddenStore *hidden)
    {
        return ColumnEnvironment{m_store, m_avatars, [this](const DetailSelection &s) { m_navigated.append(s); },
                                 [this](const QUrl &url) { m_opened.append(url); }, QString(), nullptr, hidden};
    }

    //! The texts a row paints, left to right, the people last.
    static QStringList painted(ItemSection &section, int row)
    {
        const QModelIndex index = section.model()->index(row);
        QStringList texts;
        for (const ItemRowDelegate::Part &part : section.delegate()->parts(section.view()->visualRect(index), index)) {
            EXPECT_TRUE(part.rect.isValid()) << part.text.toStdString();
            texts.append(part.help.isEmpty() ? part.text : part.text + QStringLiteral(" [") + part.help + u']');
        }
        return texts;
    }

    //! The column of acme/web, shown; null when the sample holds no such repository.
    std::unique_ptr<RepositoryColumn> webColumn()
    {
        const std::optional<RepositoryItems> web = m_workload.repository(QStringLiteral("acme/web"));
        if (!web)
            return nullptr;
        auto column = std::make_unique<RepositoryColumn>(*web, m_workload, environment(&m_hidden));
        column->resize(900, 900);
        column->show();
        QCoreApplication::processEvents();
        return column;
    }

    const relative::ScopedNowOverride m_now{sampleTime(20)};
    const OrgSnapshot m_snapshot = sampleSnapshot();
    const Workload m_workload{m_snapshot, std::nullopt, WorkloadOptions{}};
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    HiddenStore m_hidden{m_database};
    AvatarCache m_avatars;
    FakeDetailFetch m_github;
    DetailStore m_store{m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache}};
    QList<DetailSelection> m_navigated;
    QList<QUrl> m_opened;
};

TEST_F(ItemRowListTest, ARepositoryColumnPaintsItsRowsFactsInOrder)
{
    const std::unique_ptr<RepositoryColumn> shown = webColumn();
    ASSERT_TRUE(shown);
    RepositoryColumn &column = *shown;

    const QString fiveDaysIn = relative::dateText(sampleTime(5), sampleTime(20), QTimeZone::systemTimeZone());
    const QString sixDaysIn = relative::dateText(sampleTime(6), sampleTime(20), QTimeZone::systemTimeZone());
    const QString fiveDaysHelp = relative::helpText(sampleTime(5), QTimeZone::systemTimeZone(), QLocale());
    const QString sixDaysHelp = relative::helpText(sampleTime(6), QTimeZone::systemTimeZone(), QLocale());
    // I_1: by bo, assigned to ada, two labels, its own two links and PR_2 naming it.
    EXPECT_EQ(painted(*column.issues(), 0),
              (QStringList{"Issue I_1", "web#1", "by bo", "\u00b7", fiveDaysIn + " [" + fiveDaysHelp + "]",
                           "arrow.triangle.pull 3 [Linked pull requests]", "bug", "p1", " [ada]"}));
    // I_2: nobody on it, no author, nothing linked.
    EXPECT_EQ(painted(*column.issues(), 2), (QStringList{"Issue I_2", "web#2", "\u00b7", fiveDaysIn + " [" + fiveDaysHelp + "]"}));
    // PR_1: in review, quiet for two weeks, one linked issue, its author's picture.
    EXPECT_EQ(painted(*column.openPullRequests(), 0),
              (QStringList{"In review", "Pull PR_1", "web#10", "by ada", "\u00b7", sixDaysIn + " [" + sixDaysHelp + "]",
                           "clock.badge.exclamationmark  [No activity for 7 days]", "link 2 [Linked issues]", " [ada]"}));
    // The merged one shows its merge time and no stale mark.
    const QString mergedIn = relative::dateText(sampleTime(4), sampleTime(20), QTimeZone::systemTimeZone());
    const QStringList merged = painted(*column.mergedPullRequests(), 0);
    ASSERT_GE(merged.size(), 6);
    EXPECT_EQ(merged.first(), QStringLiteral("Merged"));
    EXPECT_TRUE(merged.at(5).startsWith(mergedIn)) << merged.join(u'|').toStdString();
    EXPECT_FALSE(merged.join(u'|').contains(QStringLiteral("clock.badge")));

    // Choosing a row opens its page.
    RowListView *list = column.issues()->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(column.issues()->model()->index(1)).center());
    EXPECT_TRUE(m_navigated.isEmpty()) << "the page opens once the click has returned";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_navigated, QList<DetailSelection>{IssueSelection{QStringLiteral("I_3")}});
}

// However narrow the row, its caption keeps its facts in order: those that fit whole, then one that
// ends with "…" and shows the whole caption on hover; none is left out with a later one shown.
// Hovering a picture names the person where the organisation knows the name.
TEST_F(ItemRowListTest, APicturesHelpIsThePersonsName)
{
    const std::unique_ptr<RepositoryColumn> shown = webColumn();
    ASSERT_TRUE(shown);
    PullRequest named = m_snapshot.openPullRequests.first();
    named.assignees = {Person{QStringLiteral("ada"), QStringLiteral("Ada Lovelace"), std::nullopt},
                       samplePerson(QStringLiteral("bo"))};
    const QStringList texts
        = shown->openPullRequests()->delegate()->texts(QRect(0, 0, 900, 40), itemrows::pullRequest(named, sampleTime(20)), false);
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{" [Ada Lovelace]", " [bo]"}));
}

// Each picture is set off from the one it overlaps by a ring of the background beneath the row:
// within a ring's width of the front picture, nothing of the picture behind it shows.
TEST_F(ItemRowListTest, OverlappingPicturesAreSetApartByARingOfTheBackground)
{
    const std::unique_ptr<RepositoryColumn> shown = webColumn();
    ASSERT_TRUE(shown);
    const ItemRowDelegate *delegate = shown->openPullRequests()->delegate();
    const QRect rowRect(0, 0, 600, ItemRowDelegate::rowHeight());
    const QColor background(255, 0, 255);
    // Without addresses every picture is the same placeholder; the front one stands last, at the
    // trailing edge, whether or not someone stands behind it.
    const auto render = [&](const QList<Person> &people, QList<QRect> *faces) {
        PullRequest pull = m_snapshot.openPullRequests.first();
        pull.assignees = people;
        const ItemRowContent content = itemrows::pullRequest(pull, sampleTime(20));
        for (const ItemRowDelegate::Part &part : delegate->parts(rowRect, content))
            if (part.help == u"ada" || part.help == u"bo")
                faces->append(part.rect);
        QImage image(rowRect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter painter(&image);
        delegate->paintRow(&painter, rowRect, content, false);
        return image;
    };
    QList<QRect> alone;
    const QImage front = render({Person{QStringLiteral("bo"), std::nullopt, std::nullopt}}, &alone);
    QList<QRect> both;
    const QImage overlapping = render({Person{QStringLiteral("ada"), std::nullopt, std::nullopt},
                                       Person{QStringLiteral("bo"), std::nullopt, std::nullopt}}, &both);
    ASSERT_EQ(alone.size(), 1);
    ASSERT_EQ(both.size(), 2);
    ASSERT_EQ(both[1], alone[0]) << "the front picture keeps its place";
    const int shift = both[1].left() - both[0].left();
    ASSERT_GT(shift, 0);
    ASSERT_LT(shift, both[0].width()) << "the pictures overlap";

    const QPointF centre = QRectF(both[1]).center();
    const qreal reach = both[1].width() / 2.0 + 1.0; // inside the ring's outer edge
    const auto differs = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24;
    };
    int behind = 0;
    int showing = 0;
    for (int y = std::max(0, both[1].top() - 2); y <= std::min(front.height() - 1, both[1].bottom() + 2); ++y)
        for (int x = both[1].left() - 2; x <= std::min(front.width() - 1, both[1].right() + 2); ++x) {
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > reach)
                continue;
            // Where the picture behind would show through the front one's empty parts.
            const bool behindHere = x + shift < front.width() && differs(front.pixelColor(x + shift, y), background);
            if (behindHere && !differs(front.pixelColor(x, y), background))
                ++behind;
            if (differs(overlapping.pixelColor(x, y), front.pixelColor(x, y)))
                ++showing;
        }
    ASSERT_GT(behind, 0) << "the check reaches parts of the picture behind";
    EXPECT_EQ(showing, 0) << "of " << behind;
}

TEST_F(ItemRowListTest, ANarrowRowCutsItsCaptionWithAnEllipsisRatherThanDroppingAFact)
{
    const std::unique_ptr<RepositoryColumn> shown = webColumn();
    ASSERT_TRUE(shown);
    ItemSection &section = *shown->issues();
    const QModelIndex first = section.model()->index(0);
    const int height = section.view()->visualRect(first).height();
    // The caption: every part after the title that has a text (the people have none).
    const auto caption = [&](int width) {
        QList<ItemRowDelegate::Part> found = section.delegate()->parts(QRect(0, 0, width, height), first);
        EXPECT_FALSE(found.isEmpty());
        if (!found.isEmpty())
            found.removeFirst();
        found.removeIf([](const ItemRowDelegate::Part &part) { return part.text.isEmpty(); });
        return found;
    };
    const QList<ItemRowDelegate::Part> whole = caption(2000);
    QStringList texts;
    for (const ItemRowDelegate::Part &part : whole)
        texts.append(part.text);
    const QString fiveDaysIn = relative::dateText(sampleTime(5), sampleTime(20), QTimeZone::systemTimeZone());
    ASSERT_EQ(texts, (QStringList{"web#1", "by bo", "\u00b7", fiveDaysIn, "arrow.triangle.pull 3", "bug", "p1"}));
    const QString wholeText = QStringLiteral("web#1 by bo \u00b7 ") + fiveDaysIn + QStringLiteral(" 3 linked pull requests bug p1");

    QSet<qsizetype> cutAt;
    for (int width = 2000; width >= 120; width -= 3) {
        const QList<ItemRowDelegate::Part> parts = caption(width);
        ASSERT_LE(parts.size(), whole.size()) << width;
        const bool cut = !parts.isEmpty() && parts.last().text.endsWith(QStringLiteral("\u2026"));
        const qsizetype kept = cut ? parts.size() - 1 : parts.size();
        for (qsizetype i = 0; i < kept; ++i)
            ASSERT_EQ(parts[i].text, whole[i].text) << width << ": a fact before the cut is shown as it is";
        if (!cut) {
            ASSERT_EQ(parts.size(), whole.size()) << width << ": a fact was left out without \"\u2026\"";
            continue;
        }
        cutAt.insert(kept);
        EXPECT_LE(parts.last().rect.right(), width) << width;
        EXPECT_TRUE(parts.last().help.startsWith(wholeText)) << width << ": " << parts.last().help.toStdString();
    }
    // The cut came at every fact in turn, the date among them, with the date's own help below.
    EXPECT_TRUE(cutAt.contains(3)) << "the date";
    EXPECT_GE(cutAt.size(), 5);
    for (int width = 2000; width >= 120; width -= 3)
        if (const QList<ItemRowDelegate::Part> parts = caption(width); parts.size() == 4 && parts.last().text.endsWith(QStringLiteral("\u2026"))) {
            EXPECT_EQ(parts.last().help, wholeText + u'\n' + relative::helpText(sampleTime(5), QTimeZone::systemTimeZone(), QLocale()));
            break;
        }

    // A title cut with "…" shows whole on hover; one that fits has no help of its own.
    EXPECT_EQ(section.delegate()->parts(QRect(0, 0, 2000, height), first).first().help, QString());
    EXPECT_EQ(section.delegate()->parts(QRect(0, 0, 60, height), first).first().help, QStringLiteral("Issue I_1"));
}

// A row's relative date is kept between repaints, and worked out again once the clock has moved on
// far enough to change it, either way.
TEST_F(ItemRowListTest, ARowsRelativeDateFollowsTheClockAcrossRepaints)
{
    const std::unique_ptr<RepositoryColumn> shown = webColumn();
    ASSERT_TRUE(shown);
    RepositoryColumn &column = *shown;
    const auto dateAt = [&](const QDateTime &now) {
        return relative::dateText(sampleTime(5), now, QTimeZone::systemTimeZone());
    };
    const QStringList first = painted(*column.issues(), 0);
    ASSERT_GE(first.size(), 5);
    EXPECT_TRUE(first.at(4).startsWith(dateAt(sampleTime(20)))) << first.join(u'|').toStdString();

    relative::ScopedNowOverride later(sampleTime(20));
    for (const QDateTime &now : {sampleTime(20).addSecs(30), sampleTime(26), sampleTime(20)}) {
        later.set(now);
        column.issues()->view()->viewport()->repaint();
        const QStringList texts = painted(*column.issues(), 0);
        ASSERT_GE(texts.size(), 5);
        EXPECT_TRUE(texts.at(4).startsWith(dateAt(now) + QStringLiteral(" ["))) << texts.join(u'|').toStdString();
    }
    EXPECT_NE(dateAt(sampleTime(26)), dateAt(sampleTime(20))) << "the clock moved far enough to change the text";
}

TEST_F(ItemRowListTest, TheMenuHidesAndUnhidesTheItemWhichStaysListedMarked)
{
    ItemSection section(QStringLiteral("Open pull requests"), itemrows::pullRequests(m_snapshot.openPullRequests, sampleTime(20)),
                        environment(&m_hidden));
    section.resize(700, 300);
    section.show();
    EXPECT_EQ(section.header()->count(), 3);
    const QModelIndex second = section.model()->index(1);

    std::unique_ptr<QMenu> menu = section.menuFor(second);
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->text());
    EXPECT_EQ(items, (QStringList{"Hide", "Open on GitHub"}));
    menu->actions().first()->trigger();
    EXPECT_TRUE(m_hidden.isHidden(QStringLiteral("PR_2")));
    EXPECT_TRUE(section.model()->index(1).data(ItemRowsModel::HiddenRole).toBool());
    EXPECT_EQ(section.model()->rowCount(), 3) << "leaving hidden items out is the workload's business";
    const QStringList marked = painted(section, 1);
    const qsizetype mark = marked.indexOf(u"eye.slash [Hidden]"_qs);
    ASSERT_GE(mark, 0) << marked.join(u'|').toStdString();
    for (qsizetype i = mark + 1; i < marked.size(); ++i)
        EXPECT_TRUE(marked.at(i).startsWith(u" ["_qs)) << "only the people follow the mark: " << marked.at(i).toStdString();
    EXPECT_FALSE(painted(section, 0).contains(u"eye.slash [Hidden]"_qs));

    menu = section.menuFor(section.model()->index(1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Unhide"));
    menu->actions().first()->trigger();
    EXPECT_FALSE(m_hidden.isHidden(QStringLiteral("PR_2")));
    EXPECT_FALSE(painted(section, 1).contains(u"eye.slash [Hidden]"_qs));

    menu = section.menuFor(section.model()->index(1));
    menu->actions().last()->trigger();
    EXPECT_EQ(m_opened, QList<QUrl>{m_snapshot.openPullRequests.at(1).url});
    EXPECT_EQ(section.menuFor(QModelIndex()), nullptr);
}

TEST_F(ItemRowListTest, WhereTheWindowOpensItemsElsewhereTheMenuOffersItFirstForTheRowsItem)
{
    ColumnEnvironment withWindows = environment(&m_hidden);
    QList<DetailSelection> offered;
    withWindows.openElsewhere = [&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(QStringLiteral("Open in New Tab"));
    };
    ItemSection section(QStringLiteral("Issues"), itemrows::issues(m_snapshot.issues, m_workload), withWindows);
    const QModelIndex row = section.model()->index(1);
    std::unique_ptr<QMenu> menu = section.menuFor(row);
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction *action : menu->actions())
        items.append(action->text());
    EXPECT_EQ(items, (QStringList{"Open in New Tab", "Hide", "Open on GitHub"}));
    EXPECT_EQ(offered, QList<DetailSelection>{IssueSelection{section.model()->contentAt(row)->id}});
}

TEST_F(ItemRowListTest, WithoutTheHiddenItemsTheMenuOnlyOpensGitHub)
{
    ItemSection section(QStringLiteral("Issues"), itemrows::issues(m_snapshot.issues, m_workload), environment(nullptr));
    std::unique_ptr<QMenu> menu = section.menuFor(section.model()->index(0));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Open on GitHub"));
}

} // namespace

TEST_F(ItemRowListTest, AnIssueOfTheHistoryPaintsWhetherItIsOpenOrWhenItWasCompleted)
{
    IssueRecord open;
    open.id = QStringLiteral("I_9");
    open.number = 9;
    open.title = QStringLiteral("Speed up sync");
    open.repo = QStringLiteral("acme/api");
    open.author = QStringLiteral("bo");
    open.assignees = {QStringLiteral("ada")};
    IssueRecord done = open;
    done.id = QStringLiteral("I_10");
    done.number = 10;
    done.author = std::nullopt;
    done.assignees = {};
    done.closedAt = sampleTime(5);
    const itemrows::LoginPictures web(nullptr, QUrl(QStringLiteral("http://127.0.0.1:9/")));
    ItemSection section(QStringLiteral("Issues"), {itemrows::issueRecord(open, web), itemrows::issueRecord(done, web)},
                        environment(nullptr));
    section.resize(900, 400);
    section.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(painted(section, 0), (QStringList{"Speed up sync", "acme/api#9", "by bo", "\u00b7", "open", " [ada]"}));
    const QString fiveDaysIn = relative::dateText(sampleTime(5), sampleTime(20), QTimeZone::systemTimeZone());
    const QString fiveDaysHelp = relative::helpText(sampleTime(5), QTimeZone::systemTimeZone(), QLocale());
    EXPECT_EQ(painted(section, 1),
              (QStringList{"Speed up sync", "acme/api#10", "\u00b7", "completed", fiveDaysIn + " [" + fiveDaysHelp + "]"}));
}

// A title too long for its row is cut short and shows whole on hover; one that fits has no help.
TEST_F(ItemRowListTest, ATitleCutShortShowsWholeOnHover)
{
    ItemRowContent row;
    row.id = QStringLiteral("PR_long");
    row.opens = PullRequestSelection{row.id};
    row.pill = QStringLiteral("In review");
    row.reference = QStringLiteral("api#7");
    ItemSection section(QStringLiteral("Pull requests"), {}, environment(nullptr));
    const ItemRowDelegate &delegate = *section.delegate();
    const QString longTitle = QStringLiteral("Move every sync of the organisation onto the one queue the app keeps");
    for (const auto &[title, width, cut] : {std::tuple{longTitle, 240, true}, std::tuple{longTitle, 2400, false},
                                            std::tuple{QStringLiteral("Short"), 240, false}}) {
        SCOPED_TRACE(width);
        row.title = title;
        const QStringList texts = delegate.texts(QRect(0, 0, width, ItemRowDelegate::rowHeight()), row);
        ASSERT_GE(texts.size(), 2);
        EXPECT_EQ(texts.at(1), cut ? title + QStringLiteral(" [") + title + u']' : title);
    }
}

// Every text of a row, its pill and label chips too, is drawn from a line kept for it: the first
// paint of texts never painted before shapes each of them once, and a repaint (a scroll back, a
// jump with Home) shapes none of them again.
TEST_F(ItemRowListTest, EveryTextOfARowIsShapedOnceAndKept)
{
    // Texts of this test alone, so that no line kept before stands in for them.
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const auto rowMarked = [&](const QString &with) {
        ItemRowContent row;
        row.id = QStringLiteral("PR_kept");
        row.opens = PullRequestSelection{row.id};
        row.title = QStringLiteral("Keep the lines ") + with;
        row.pill = QStringLiteral("Drafted ") + with;
        row.reference = QStringLiteral("api#") + with;
        row.labels = {IssueLabel{QStringLiteral("first ") + with, QStringLiteral("d73a4a")},
                      IssueLabel{QStringLiteral("second ") + with, QStringLiteral("0e8a16")}};
        return row;
    };
    const auto shown = [&](const ItemRowContent &row) {
        auto section = std::make_unique<ItemSection>(QStringLiteral("Pull requests"), QList<ItemRowContent>{row},
                                                     environment(nullptr));
        section->resize(900, 200);
        section->show();
        QCoreApplication::processEvents();
        return section;
    };
    const auto linesOfAPaint = [](ItemSection &section) {
        const std::int64_t before = keptext::linesMade();
        section.view()->viewport()->repaint();
        return keptext::linesMade() - before;
    };
    // A first row paints the caption's "·", which every row shares.
    const ItemRowContent first = rowMarked(mark);
    const std::unique_ptr<ItemSection> one = shown(first);
    EXPECT_EQ(painted(*one, 0), (QStringList{first.pill.value(), first.title, first.reference, "\u00b7",
                                             first.labels.at(0).name, first.labels.at(1).name}));

    const ItemRowContent second = rowMarked(mark + QStringLiteral("-2"));
    const std::int64_t before = keptext::linesMade();
    const std::unique_ptr<ItemSection> two = shown(second);
    two->view()->viewport()->repaint();
    EXPECT_EQ(keptext::linesMade() - before, 5) << "the pill, the title, the reference and both labels";
    EXPECT_EQ(linesOfAPaint(*two), 0) << "painted again, nothing is shaped";
    EXPECT_EQ(linesOfAPaint(*one), 0);
}
