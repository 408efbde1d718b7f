// The stand-up's pieces offscreen, without GitHub: the by-person rows switching between their wide
// and narrow arrangements at the list's width, the header's mark, and the chips that list who was
// off or has nothing recorded.
#include "worklog/views/StandupViews.h"

#include "WorkLogSamples.h"

#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

StandupEntry entry(const QString &login, std::optional<QString> name = std::nullopt, std::optional<TimelineMark> mark = std::nullopt)
{
    StandupEntry e;
    e.person = Person{login, std::move(name), std::nullopt};
    e.mark = std::move(mark);
    return e;
}

StandupEntry working(const QString &login, std::optional<TimelineMark> mark = std::nullopt)
{
    StandupEntry e = entry(login, std::nullopt, std::move(mark));
    StandupEntry::PullRequestWork work;
    work.pr = samplePull(1, login);
    work.commits = {sampleCommit(utc(2025, 3, 3, 10), login)};
    e.pullRequests = {work};
    return e;
}

StandupRowView *row(const StandupEntry &e)
{
    auto *strip = new DayStripView(utc(2025, 3, 3), standupstrip::ticks(e), std::nullopt, {7, 20});
    return new StandupRowView(e, strip, new QLabel(QStringLiteral("timeline")), nullptr, {});
}

} // namespace

TEST(StandupRowsTest, RowsAreWideFromAThousandPointsAndBeforeTheListIsMeasured)
{
    StandupRowsView list;
    list.addRow(row(working(QStringLiteral("pat"))));
    ASSERT_EQ(list.rows().size(), 1);
    StandupRowView *only = list.rows().first();
    EXPECT_EQ(list.measuredWidth(), 1200);
    EXPECT_TRUE(only->isWide()) << "not measured yet: wide";

    struct Case
    {
        int width;
        bool wide;
    };
    for (const Case c : {Case{999, false}, Case{1000, true}, Case{640, false}, Case{1400, true}}) {
        SCOPED_TRACE(c.width);
        list.resize(c.width, 400);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        QCoreApplication::processEvents();
        EXPECT_EQ(list.measuredWidth(), c.width);
        EXPECT_EQ(only->isWide(), c.wide);
        only->layout()->activate();
        const QRect header = only->header()->geometry();
        const QRect strip = only->strip()->geometry();
        const QRect timeline = only->timeline()->geometry();
        if (c.wide) {
            // The header's 190-point column, 24 points before the strip over the timeline.
            EXPECT_EQ(header.width(), StandupRowView::headerWidth);
            EXPECT_EQ(strip.left(), header.left() + StandupRowView::headerWidth + 24);
            EXPECT_EQ(strip.top(), header.top());
            EXPECT_GT(timeline.top(), strip.bottom());
            EXPECT_EQ(timeline.left(), strip.left());
        } else {
            // Stacked: header, strip, timeline, each from the leading edge.
            EXPECT_EQ(strip.left(), 0);
            EXPECT_GT(strip.top(), header.bottom());
            EXPECT_GT(timeline.top(), strip.bottom());
            EXPECT_GT(strip.width(), StandupRowView::headerWidth) << "the strip takes the row's width";
        }
    }
}

TEST(StandupRowsTest, AMarkShowsAsAPillBetweenTheNameAndTheCounts)
{
    const std::unique_ptr<StandupRowView> marked(row(working(QStringLiteral("pat"), TimelineMark{QStringLiteral("Holiday AM"), TimelineMark::Tint::Holiday, std::nullopt})));
    const std::unique_ptr<StandupRowView> plain(row(working(QStringLiteral("sam"))));
    const Pill *pill = marked->header()->findChild<Pill *>(QStringLiteral("standupMark"));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(), QStringLiteral("Holiday AM"));
    EXPECT_EQ(plain->header()->findChild<Pill *>(), nullptr);
    const StandupLegend *counts = marked->header()->findChild<StandupLegend *>(QStringLiteral("standupCounts"));
    ASSERT_NE(counts, nullptr);
    ASSERT_FALSE(counts->rows().isEmpty());
    EXPECT_EQ(counts->rows().first().text, QStringLiteral("1 commit"));
    EXPECT_EQ(marked->personLink()->text(), QStringLiteral("pat"));
}

TEST(FlowPeopleTest, ChipsNameEachPersonWithTheirNoteOpenTheirPageAndWrap)
{
    QStringList opened;
    QStringList elsewhere;
    PersonLinkActions actions{[&opened](const Person &p) { opened.append(p.login); },
                              [&elsewhere](QMenu &menu, const Person &p) {
                                  menu.addAction(QStringLiteral("Open in New Tab"), [&elsewhere, p] { elsewhere.append(p.login); });
                                  menu.addAction(QStringLiteral("Open in New Window"));
                              }};
    const QList<StandupEntry> entries{
        entry(QStringLiteral("ana"), QStringLiteral("Ana Lind"), TimelineMark{QStringLiteral("Sick"), TimelineMark::Tint::Sick, std::nullopt}),
        entry(QStringLiteral("bo"), QString(), TimelineMark{QStringLiteral("Not started"), std::nullopt, std::nullopt}),
        entry(QStringLiteral("cy")),
    };
    FlowPeople flow(entries, [](const StandupEntry &e) { return e.mark ? std::optional(e.mark->label) : std::nullopt; }, nullptr,
                    actions);
    struct Case
    {
        QString name;
        QString note;
    };
    const QList<Case> cases{{QStringLiteral("Ana Lind"), QStringLiteral("Sick")},
                            {QStringLiteral("bo"), QStringLiteral("Not started")},
                            {QStringLiteral("cy"), QString()}};
    ASSERT_EQ(flow.chips().size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        EXPECT_EQ(flow.chips()[i]->text(), cases[i].name) << "an empty name shows the login";
        EXPECT_EQ(flow.chips()[i]->note(), cases[i].note);
    }

    flow.resize(1000, 200);
    flow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flow));
    QTest::mouseClick(flow.chips()[1], Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("bo")});
    std::unique_ptr<QMenu> menu = flow.chips()[2]->menu();
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    EXPECT_EQ(elsewhere, QStringList{QStringLiteral("cy")});

    // Side by side 6 points apart while they fit; a chip that does not starts a line 6 points down.
    const QRect first = flow.chips()[0]->geometry();
    const QRect second = flow.chips()[1]->geometry();
    EXPECT_EQ(second.top(), first.top());
    EXPECT_EQ(second.left(), first.right() + 1 + 6);
    flow.resize(first.width() + 10, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(flow.chips()[1]->geometry().top(), flow.chips()[0]->geometry().bottom() + 1 + 6);
    EXPECT_EQ(flow.chips()[1]->geometry().left(), 0);
}

// A page's chips are drawn once and copied at each repaint (kept to the end of a large team's day,
// every chip was filled and its name shaped again at every frame); a change of palette draws them
// afresh.
TEST(FlowPeopleTest, AChipIsDrawnOnceAndCopiedAtEveryRepaint)
{
    for (const PersonLink::Style style : {PersonLink::Style::Chip, PersonLink::Style::Header}) {
        SCOPED_TRACE(int(style));
        PersonLink link(Person{QStringLiteral("ana"), QStringLiteral("Ana Lind"), std::nullopt}, style,
                        style == PersonLink::Style::Chip ? QStringLiteral("Sick") : QString(), nullptr, {});
        link.resize(link.sizeHint());
        const QImage first = link.grab().toImage();
        EXPECT_EQ(link.drawings(), 1);
        EXPECT_EQ(link.grab().toImage(), first);
        EXPECT_EQ(link.drawings(), 1) << "copied, not drawn again";
        QPalette dark = link.palette();
        dark.setColor(QPalette::Window, Qt::black);
        link.setPalette(dark);
        link.grab();
        EXPECT_EQ(link.drawings(), 2) << "a new palette: drawn afresh";
        link.resize(link.width() + 10, link.height());
        link.grab();
        EXPECT_EQ(link.drawings(), 3) << "a new size: drawn afresh";
    }
}

TEST(FlowPeopleTest, AChipWithoutWhereToGoDoesNothing)
{
    FlowPeople flow({entry(QStringLiteral("ana"))}, {}, nullptr, {});
    flow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flow));
    QTest::mouseClick(flow.chips().first(), Qt::LeftButton);
    EXPECT_EQ(flow.chips().first()->menu(), nullptr);
}

TEST(StandupRowsTest, ALongNameTakesTwoLinesOfTheHeaderAtMost)
{
    const QFontMetrics headline(theme::font(TextStyle::Headline));
    struct Case
    {
        const char *name;
        QString text;
        int lines;
    };
    const QList<Case> cases{
        {"a short name", QStringLiteral("Ana"), 1},
        {"a long name", QStringLiteral("Maximiliana Wilhelmina Sophie"), 2},
        {"a very long name", QStringLiteral("Maximiliana Wilhelmina Sophie Charlotte von Hohenzollern-Sigmaringen"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PersonLink link(Person{QStringLiteral("x"), c.text, std::nullopt}, PersonLink::Style::Header, {}, nullptr, {});
        EXPECT_LE(link.sizeHint().width(), StandupRowView::headerWidth + 1);
        EXPECT_EQ(link.sizeHint().height(), std::max(28, c.lines == 1 ? headline.height() : 2 * headline.lineSpacing()));
    }
}

TEST(StandupRowsTest, TheLegendShowsEachKindsSymbolAndTheLineTotalSaysWhatItCounts)
{
    const StandupEntry entry = working(QStringLiteral("pat"));
    StandupLegend legend({entry}, false);
    QStringList symbols;
    for (const QLabel *symbol : legend.findChildren<QLabel *>(QStringLiteral("legendSymbol")))
        symbols.append(symbol->property("symbol").toString());
    QStringList expected;
    for (const standupstrip::LegendRow &row : standupstrip::legend({entry}))
        expected.append(row.icon);
    expected.append(QStringLiteral("plusminus"));
    EXPECT_EQ(symbols, expected) << "the kind symbols, not plain dots";
    for (const QLabel *text : legend.findChildren<QLabel *>(QStringLiteral("legendText")))
        EXPECT_EQ(text->font().family(), kit::withMonospacedDigits(theme::font(TextStyle::Callout)).family())
            << "counts with digits of one width";
    ASSERT_NE(legend.lineTotal(), nullptr);
    EXPECT_EQ(legend.lineTotal()->toolTip(), QStringLiteral("Lines added and removed across the day's commits"));

    StandupEntry reviewer = entry;
    reviewer.pullRequests.clear();
    StandupLegend noCommits({reviewer}, true);
    EXPECT_EQ(noCommits.lineTotal(), nullptr) << "no commits, no line total";
}

TEST(StandupRowsTest, TheLineTotalsNumbersStaySixPointsApartInAWideColumn)
{
    StandupLegend legend({working(QStringLiteral("pat"))}, false);
    legend.resize(StandupRowView::headerWidth, legend.sizeHint().height());
    legend.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&legend));
    const QLabel *added = legend.findChild<QLabel *>(QStringLiteral("linesAdded"));
    const QLabel *removed = legend.findChild<QLabel *>(QStringLiteral("linesRemoved"));
    ASSERT_NE(added, nullptr);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(added->width(), added->sizeHint().width()) << "the added count takes no more than its text";
    EXPECT_EQ(removed->x() - added->geometry().right() - 1, 6);
}

// The strip's track is the faintest text colour at half strength, the working hours that colour
// whole, both cut to the bar's capsule.
TEST(StandupRowsTest, TheStripsTrackAndWorkingHoursAreTheFaintestColourCutToACapsule)
{
    const QColor quaternary = theme::color(ThemeColor::TextQuaternary);
    const auto over = [](double alpha, int below) { return below * (1 - alpha); };
    const double track = over(quaternary.alphaF() * 0.5, 255);
    const double hours = over(quaternary.alphaF(), int(std::lround(track)));
    struct Case
    {
        const char *name;
        WorkWeek::Hours hours;
        QPoint at;
        double grey;
    };
    // An axis of 7 through 20 over 260 points: 20 points an hour.
    const QList<Case> cases{
        {"the track before the working hours", {9, 17}, {30, 8}, track},
        {"the working hours", {9, 17}, {100, 8}, hours},
        {"the track after them", {9, 17}, {240, 8}, track},
        {"the capsule's corner, hours from the axis's start", {7, 9}, {0, 0}, 255},
        {"below the bar", {9, 17}, {100, 17}, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DayStripView strip(utc(2025, 3, 3), {}, c.hours, {7, 20});
        strip.resize(260, 34);
        QImage image(strip.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        strip.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        const QColor seen = image.pixelColor(c.at);
        EXPECT_NEAR(seen.red(), c.grey, 2);
        EXPECT_EQ(seen.red(), seen.blue()) << "a grey";
    }
}

TEST(StandupRowsTest, CountsLineTotalsAndHourLabelsAreInDigitsOfOneWidth)
{
    const QString mono = theme::monospacedFamily();
    ASSERT_NE(theme::font(TextStyle::Callout).families().value(0), mono) << "the callout font would hide the difference";
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "team legend" : "person legend");
        StandupLegend legend({working(QStringLiteral("pat"))}, horizontal);
        const QList<QLabel *> counts = legend.findChildren<QLabel *>(QStringLiteral("legendText"));
        ASSERT_FALSE(counts.isEmpty());
        for (const QLabel *count : counts)
            EXPECT_TRUE(digitsOfOneWidth(count->font())) << count->text().toStdString();
        for (const char *name : {"linesAdded", "linesRemoved"}) {
            const QLabel *lines = legend.findChild<QLabel *>(QString::fromLatin1(name));
            ASSERT_NE(lines, nullptr) << name;
            EXPECT_TRUE(digitsOfOneWidth(lines->font())) << name;
            EXPECT_EQ(lines->font().pointSizeF(), theme::font(TextStyle::Callout).pointSizeF()) << name;
        }
    }
    const QFont hours = DayStripView::hourLabelFont();
    EXPECT_TRUE(digitsOfOneWidth(hours));
    EXPECT_EQ(hours.pointSizeF(), theme::font(TextStyle::Caption2).pointSizeF()) << "the caption2 size kept";
    EXPECT_EQ(hours.pixelSize(), theme::font(TextStyle::Caption2).pixelSize());
}

namespace {

QStringList logins(const StandupRowsView &list)
{
    QStringList out;
    for (const StandupRowView *row : list.rows())
        out.append(row->entry().person.login);
    return out;
}

QList<StandupEntry> workingPeople(const QStringList &logins)
{
    QList<StandupEntry> entries;
    for (const QString &login : logins)
        entries.append(working(login));
    return entries;
}

} // namespace

// A day's rows come a few a turn in its order; the next day keeps the rows of who is in both,
// takes the rows of who left for who came, and leaves no row over.
TEST(StandupRowsTest, ADaysRowsComeAFewATurnAndTheNextDayKeepsOrTakesThem)
{
    StandupRowsView list;
    list.setRowsPerTurn(2);
    list.resize(1200, 800);
    list.show();
    const QStringList first{"ana", "ben", "cy", "dee", "eli"};
    const QDateTime monday = utc(2025, 3, 3);
    list.setDay(workingPeople(first), {QStringLiteral("acme"), monday, {7, 20}, {}, false});
    EXPECT_EQ(logins(list).join(u' ').toStdString(), "ana ben") << "the turn of the call makes two";
    EXPECT_FALSE(list.isComplete());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.isComplete(); }));
    EXPECT_EQ(logins(list).join(u' ').toStdString(), "ana ben cy dee eli");

    QHash<QString, QPointer<StandupRowView>> before;
    for (StandupRowView *row : list.rows())
        before.insert(row->entry().person.login, row);
    // Tuesday: cy and eli are gone, fay and gus came, the order changed.
    const QStringList second{"fay", "dee", "ana", "gus", "ben"};
    const QList<StandupEntry> tuesday = workingPeople(second);
    list.setDay(tuesday, {QStringLiteral("acme"), monday.addDays(1), {7, 20}, {}, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.isComplete(); }));
    EXPECT_EQ(logins(list).join(u' ').toStdString(), "fay dee ana gus ben");
    for (const QString login : {"ana", "ben", "dee"}) {
        SCOPED_TRACE(login.toStdString());
        ASSERT_TRUE(before.value(login));
        EXPECT_EQ(list.rows().at(second.indexOf(login)), before.value(login).data()) << "kept, in its new place";
    }
    QSet<StandupRowView *> taken;
    for (const QString login : {"fay", "gus"})
        taken.insert(list.rows().at(second.indexOf(login)));
    EXPECT_EQ(taken, (QSet<StandupRowView *>{before.value("cy").data(), before.value("eli").data()}))
        << "who came took the rows of who left";
    EXPECT_EQ(list.findChildren<StandupRowView *>().size(), second.size()) << "no row left over";
    for (qsizetype i = 0; i < tuesday.size(); ++i) {
        SCOPED_TRACE(second.at(i).toStdString());
        EXPECT_EQ(list.rows().at(i)->personLink()->person().login, second.at(i));
        EXPECT_EQ(list.rows().at(i)->strip()->ticks(), standupstrip::ticks(tuesday.at(i)));
        EXPECT_FALSE(list.rows().at(i)->isHidden());
    }

    // Fewer people: the rows over are deleted once the day's rows are made.
    list.setDay(workingPeople({"dee"}), {QStringLiteral("acme"), monday, {7, 20}, {}, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.isComplete(); }));
    EXPECT_EQ(logins(list).join(u' ').toStdString(), "dee");
    EXPECT_EQ(list.findChildren<StandupRowView *>().size(), 1);
    EXPECT_EQ(list.rows().first(), before.value("dee").data());
}

// The rows a turn makes are laid out once, not once for each row and divider shown: each laid the
// whole list out again, so a turn's rows on a large team cost a pass over every row each.
TEST(StandupRowsTest, TheRowsATurnMakesAreLaidOutOnceStackedInTheirOrder)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setAlignment(Qt::AlignTop);
    auto *list = new StandupRowsView;
    list->setRowsPerTurn(4);
    column->addWidget(list);
    window.resize(1200, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Resizes : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Resize ? 1 : 0;
            return false;
        }
    } resizes;
    list->installEventFilter(&resizes);
    const QStringList people{"ana", "ben", "cy", "dee", "eli", "fay", "gus", "hal"};
    // The turn of the call: its rows made, then what they posted (their showing, their layout).
    list->setDay(workingPeople(people), {QStringLiteral("acme"), utc(2025, 3, 3), {7, 20}, {}, false});
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(logins(*list).size(), 4);
    EXPECT_LE(resizes.count, 1) << "the list took its new height once";

    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isComplete(); }));
    QCoreApplication::sendPostedEvents();
    const QList<StandupRowView *> rows = list->rows();
    ASSERT_EQ(rows.size(), people.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows.at(i)->isVisible());
        EXPECT_EQ(rows.at(i)->width(), list->width());
        EXPECT_GE(rows.at(i)->height(), rows.at(i)->minimumSizeHint().height());
        if (i > 0) {
            // A divider between two rows.
            EXPECT_GT(rows.at(i)->geometry().top(), rows.at(i - 1)->geometry().bottom() + 1);
            EXPECT_LE(rows.at(i)->geometry().top(), rows.at(i - 1)->geometry().bottom() + 8);
        }
    }
    EXPECT_GE(list->height(), rows.last()->geometry().bottom()) << "as tall as its rows";
}

// Narrowed below a thousand points, the rows in sight are stacked at once and the rows out of
// sight a few a turn after, until every row is.
TEST(StandupRowsTest, ARowOutOfSightTakesItsArrangementAfterTheRowsInSight)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *list = new StandupRowsView;
    list->setRowsPerTurn(1);
    area.setWidget(list);
    area.resize(1200, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QStringList people;
    for (int i = 0; i < 12; ++i)
        people.append(QStringLiteral("person-%1").arg(i));
    list->setDay(workingPeople(people), {QStringLiteral("acme"), utc(2025, 3, 3), {7, 20}, {}, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isComplete(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->rows().first()->isWide());
    ASSERT_TRUE(list->rows().last()->visibleRegion().isEmpty()) << "the last row is out of sight";

    area.resize(800, 300);
    EXPECT_FALSE(list->rows().first()->isWide()) << "in sight: stacked at once";
    EXPECT_TRUE(list->rows().last()->isWide()) << "out of sight: later";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::none_of(list->rows().cbegin(), list->rows().cend(), [](const StandupRowView *row) { return row->isWide(); });
    }));
}

// A large team's rows are thousands of widgets: in a scroll area only the rows within a screen of
// what is in sight are shown, so a switch of layout hides and shows those alone; the others keep
// their places, and a scroll shows them as it brings them near, before they are painted.
TEST(StandupRowsTest, OnlyTheRowsNearSightAreShownAndAScrollShowsThoseItBrings)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *list = new StandupRowsView;
    list->setRowsPerTurn(10);
    area.setWidget(list);
    area.resize(1200, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QStringList people;
    for (int i = 0; i < 40; ++i)
        people.append(QStringLiteral("person-%1").arg(i));
    list->setDay(workingPeople(people), {QStringLiteral("acme"), utc(2025, 3, 3), {7, 20}, {}, false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isComplete(); }));
    QCoreApplication::sendPostedEvents();
    const QList<StandupRowView *> rows = list->rows();
    ASSERT_EQ(rows.size(), people.size());
    QScrollBar *bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 6 * area.viewport()->height()) << "many screens of rows";
    const auto sight = [&] { return QRect(QPoint(0, bar->value()), area.viewport()->size()); };
    // Near: a screen either side of sight, or in the first or last two screens (Home and End).
    const auto far = [&](const StandupRowView *row) {
        const int screen = sight().height();
        // The row and the divider under it.
        const QRect place = row->geometry().adjusted(0, 0, 0, 12);
        return !place.intersects(sight().adjusted(0, -screen, 0, screen)) && place.top() >= 2 * screen
               && place.bottom() < list->height() - 2 * screen;
    };
    // In sight, shown; far from sight, hidden once the window has been idle.
    const auto shownNear = [&] {
        for (StandupRowView *row : rows)
            EXPECT_TRUE(!row->geometry().intersects(sight()) || row->isVisible()) << row->entry().person.login.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::all_of(rows.cbegin(), rows.cend(), [&](auto *row) { return !far(row) || row->isHidden(); }); }))
            << "the rows far from sight are hidden";
    };
    shownNear();
    EXPECT_TRUE(rows.first()->isVisible());
    EXPECT_TRUE(rows.at(rows.size() / 2)->isHidden());
    EXPECT_TRUE(rows.last()->isVisible()) << "End finds its rows shown";
    // Hidden or not, every row keeps its place under the one before.
    for (qsizetype i = 1; i < rows.size(); ++i)
        ASSERT_GT(rows.at(i)->geometry().top(), rows.at(i - 1)->geometry().bottom()) << i;
    EXPECT_GE(list->height(), rows.last()->geometry().bottom());

    bar->setValue(bar->maximum());
    // Shown in the scroll's turn, before its paint.
    shownNear();
    EXPECT_TRUE(rows.last()->isVisible());
    EXPECT_TRUE(rows.at(rows.size() / 2)->isHidden());
    // A scroll to the middle shows the rows it brings before they are painted.
    bar->setValue(rows.at(rows.size() / 2)->geometry().top());
    EXPECT_TRUE(rows.at(rows.size() / 2)->isVisible());
    shownNear();

    // Hidden with its list (another layout) and shown again somewhere else.
    list->hide();
    bar->setValue(0);
    list->show();
    shownNear();
    EXPECT_TRUE(rows.first()->isVisible());
}
