/*
 * Exercises the sync panel from the data up: a SyncActivity begins runs for an organisation, the
 * runs get steps, counts, costs and failures, and a SyncPanel or a single SyncRunSection is built
 * from them and read back. Rows are checked through what the list's model hands its view, and
 * where painting matters through grabbed pixels, paint events or the count of shaped lines. The
 * order within a test counts: runs come first, then setRuns(), then showing the widget, since
 * visibility and geometry mean nothing before that. After a change the event loop gets a turn
 * before the widgets are read again. Tests share no activity or widget, so they can run in any
 * order.
 */
#include "github/RateLimit.h"
#include "platform/Theme.h"
#include "storage/SyncActivity.h"
#include "storage/SyncPanel.h"
#include "storage/SyncStepsModel.h"
#include "ui/KeptText.h"
#include "ui/RowList.h"
#include "ui/Spinner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QLayout>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Runs are begun under this name and looked up by it again, so orgRuns(org) must be given the same
// string that begin() was.
const QString org = QStringLiteral("acme");

// Shows a widget offscreen at a given width and lets its layouts settle.
void showAt(QWidget &widget, int width)
{
    // The height is set twice because the right one depends on the width: the first pass gives the
    // layouts their width, the second takes the height that wrapped text needs at it. A widget
    // whose height does not depend on its width returns -1 from heightForWidth(), and then its
    // size hint is used.
    widget.resize(width, widget.sizeHint().height());
    widget.show();
    QApplication::processEvents();
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
    QApplication::processEvents();
}

// The id doubles as the title, so a one-letter id also keeps the drawn title short. A count, total
// or parts left out stays unset, which is not the same as zero.
SyncStep makeStep(const QString &id, SyncStep::State state, std::optional<qint64> count = std::nullopt,
                  std::optional<qint64> total = std::nullopt, std::optional<SyncStep::Parts> parts = std::nullopt)
{
    SyncStep step;
    step.id = id;
    step.title = id;
    step.state = std::move(state);
    step.count = count;
    step.total = total;
    step.parts = parts;
    return step;
}

//! What the row of a section's list shows, read from what its view is given.
struct ShownStep
{
    QString title;
    QString symbol;
    QString count;
    QString help;
};

int shownSteps(const SyncRunSection &section)
{
    return section.list()->model()->rowCount();
}

// Reads the roles from the model, so it works without the row being painted. A role that holds no
// value becomes an empty string, which compares equal to the QString() expected for a row without
// symbol or count.
ShownStep shownStep(const SyncRunSection &section, int row)
{
    const QModelIndex index = section.list()->model()->index(row, 0);
    return {index.data().toString(), index.data(syncsteproles::Symbol).toString(),
            index.data(syncsteproles::Count).toString(), index.data(Qt::ToolTipRole).toString()};
}

// Whether the pixel at (x, middle) of the row differs from the same row drawn without a highlight.
bool tintedAt(const QImage &image, const QImage &plain, int x)
{
    // Both images must have the same size, or the two pixels would not be the same place in the
    // row.
    return image.pixelColor(x, image.height() / 2) != plain.pixelColor(x, plain.height() / 2);
}

} // namespace

TEST(SyncPanelView, WithoutRunsSaysSoAndNothingElse)
{
    SyncPanel panel;
    // isVisible() is false for a child of a window that is not shown, so the panel has to be on
    // screen before its labels are asked.
    showAt(panel, 280);
    EXPECT_TRUE(panel.sections().isEmpty());
    EXPECT_TRUE(panel.emptyLabel()->isVisible());
    EXPECT_EQ(panel.emptyLabel()->text(), QStringLiteral("Nothing synced yet this session."));
}

// Follows two runs through one panel: first a workload run with a done, a running and a waiting
// step beside a metrics run without steps, then the changes made to both while the panel is
// showing, and last a second workload run that takes the place of the first.
TEST(SyncPanelView, ShowsEachRunsStepsStatesCountsAndCostsAndFollowsChanges)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> workload = activity.begin(SyncRun::Kind::Workload, org);
    workload->addStep(QStringLiteral("members"), QStringLiteral("Members"));
    workload->addStep(QStringLiteral("prs"), QStringLiteral("Open pull requests"), QStringLiteral("last 14 days"));
    workload->addStep(QStringLiteral("issues"), QStringLiteral("Issues"));
    workload->startStep(QStringLiteral("members"));
    workload->addStepCost(QStringLiteral("members"), 3);
    workload->updateStep(QStringLiteral("members"), [](SyncStep &step) {
        step.state = SyncStep::State::done();
        step.count = 42;
        // Ending at the very moment of the start makes the duration exactly zero, so the help can
        // be compared with a fixed "0.0s" however slow the machine is.
        step.finishedAt = step.startedAt;
    });
    workload->startStep(QStringLiteral("prs"));
    // The step stays running, with a total: the row shows just 30, and the 120 appears in the help
    // alone.
    workload->setStepCount(QStringLiteral("prs"), 30, 120);
    const std::shared_ptr<SyncRun> metrics = activity.begin(SyncRun::Kind::Metrics, org);

    SyncPanel panel;
    panel.setRuns(activity.orgRuns(org));
    showAt(panel, 320);

    EXPECT_FALSE(panel.emptyLabel()->isVisible());
    // An ASSERT rather than an EXPECT, as the lines below index into the list and must not run
    // when it is shorter.
    ASSERT_EQ(panel.sections().size(), 2);
    const SyncRunSection *first = panel.sections().at(0);
    EXPECT_EQ(first->run(), workload);
    ASSERT_EQ(shownSteps(*first), 3);

    struct Expected
    {
        QString title;
        QString symbol;
        QString count;
        QString help;
    };
    // One row for each state: a done step has a checkmark and tells its time and cost, a running
    // one has no symbol and counts "so far", and a waiting one has a dashed circle and no count.
    const Expected expected[] = {
        {QStringLiteral("Members"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("42"),
         QStringLiteral("Members\n42 fetched, in 0.0s, 3 pts")},
        {QStringLiteral("Open pull requests"), QString(), QStringLiteral("30"),
         QStringLiteral("Open pull requests\nlast 14 days\n30 of 120 so far")},
        {QStringLiteral("Issues"), QStringLiteral("circle.dashed"), QString(), QStringLiteral("Issues\nWaiting")},
    };
    for (int i = 0; i < 3; ++i) {
        const ShownStep row = shownStep(*first, i);
        EXPECT_EQ(row.title, expected[i].title) << i;
        EXPECT_EQ(row.symbol, expected[i].symbol) << i;
        EXPECT_EQ(row.count, expected[i].count) << i;
        QString help = expected[i].help;
        // The decimal sign follows the locale of the machine: under a German one the text reads
        // "0,0s". Rows without a duration pass through unchanged.
        help.replace(QStringLiteral("0.0s"), QLocale().toString(0.0, 'f', 1) + QLatin1Char('s'));
        EXPECT_EQ(row.help, help) << i;
    }
    EXPECT_FALSE(first->emptyLabel()->isVisible());
    EXPECT_TRUE(first->list()->isVisible());
    EXPECT_FALSE(first->showsFailure());

    // The metrics run has no steps.
    const SyncRunSection *second = panel.sections().at(1);
    EXPECT_TRUE(second->emptyLabel()->isVisible());
    EXPECT_EQ(second->emptyLabel()->text(), QStringLiteral("Nothing to fetch"));
    EXPECT_EQ(shownSteps(*second), 0);
    EXPECT_FALSE(second->list()->isVisible());

    // The panel follows its runs as they change: a failed run shows its failure in red under its
    // steps, and the cost of a request reaches its step's help.
    workload->addCost(2, QStringLiteral("prs"));
    // The step "prs" is still running here, so ending the run with an error must also settle it:
    // the next lines expect it as skipped, with its count gone from the help.
    workload->finish(std::make_exception_ptr(AppError(QStringLiteral("GitHub timed out."))));
    QApplication::processEvents();
    EXPECT_EQ(shownStep(*first, 1).symbol, QStringLiteral("minus.circle"));
    EXPECT_EQ(shownStep(*first, 1).help, QStringLiteral("Open pull requests\nlast 14 days\nSkipped"));
    // The help of a skipped step has no cost in it, so the 2 points are read from the step that
    // the model keeps.
    EXPECT_EQ(first->model()->rowAt(first->model()->index(1))->step.cost, 2);
    EXPECT_TRUE(first->showsFailure());
    EXPECT_EQ(first->failureLabel()->text(), QStringLiteral("GitHub timed out."));
    EXPECT_EQ(first->failureLabel()->palette().color(QPalette::WindowText), theme::color(ThemeColor::Red));

    metrics->addStep(QStringLiteral("merged"), QStringLiteral("Merged pull requests"));
    // A step that fails does not end its run, and its message stands in the row's own help, where
    // the workload run's failure had a label of its own.
    metrics->failStep(QStringLiteral("merged"), std::make_exception_ptr(AppError(QStringLiteral("No access."))));
    QApplication::processEvents();
    ASSERT_EQ(shownSteps(*second), 1);
    EXPECT_FALSE(second->emptyLabel()->isVisible());
    // The section makes room for the row it now lists.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->list()->height() > 0 && second->list()->isVisible(); }));
    EXPECT_EQ(shownStep(*second, 0).symbol, QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(shownStep(*second, 0).help, QStringLiteral("Merged pull requests\nNo access."));

    // A new run of a kind replaces the section of the old one.
    panel.setRuns(activity.orgRuns(org));
    // Compares addresses: giving the panel the same runs again must keep the section itself, not
    // merely build an equal one.
    EXPECT_EQ(panel.sections().at(0), first);
    // A second run of the same kind for the same organisation: the list of runs stays at two, with
    // the new one in the old one's place.
    activity.begin(SyncRun::Kind::Workload, org);
    panel.setRuns(activity.orgRuns(org));
    QApplication::processEvents(); // new sections are shown on the next turn of the event loop
    ASSERT_EQ(panel.sections().size(), 2);
    // The section is fetched from the panel again, since "first" points to the section of the run
    // that was just replaced.
    EXPECT_NE(panel.sections().at(0)->run(), workload);
    EXPECT_TRUE(panel.sections().at(0)->emptyLabel()->isVisible());
}

TEST(SyncPanelView, ARunThatBeginsOrEndsLeavesTheOtherRunsSectionsAsTheyWere)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> workload = activity.begin(SyncRun::Kind::Workload, org);
    workload->addStep(QStringLiteral("members"), QStringLiteral("Members"));
    const std::shared_ptr<SyncRun> metrics = activity.begin(SyncRun::Kind::Metrics, org);
    metrics->addStep(QStringLiteral("merged"), QStringLiteral("Merged pull requests"));
    SyncPanel panel;
    panel.setRuns(activity.orgRuns(org));
    showAt(panel, 320);
    // A copy of the pointers, kept to tell afterwards whether the same section objects are still
    // in use.
    const QList<SyncRunSection *> before = panel.sections();
    ASSERT_EQ(before.size(), 2);

    // Another kind of run begins: the two shown keep their sections, and the new one has its own.
    const std::shared_ptr<SyncRun> issues = activity.begin(SyncRun::Kind::Issues, org);
    issues->addStep(QStringLiteral("open"), QStringLiteral("Open issues"));
    panel.setRuns(activity.orgRuns(org));
    QApplication::processEvents(); // new sections are shown on the next turn of the event loop
    const QList<SyncRunSection *> after = panel.sections();
    ASSERT_EQ(after.size(), 3);
    QList<std::shared_ptr<SyncRun>> shown;
    for (const SyncRunSection *section : after)
        shown.append(section->run());
    // Compares the shared pointers in sequence, so a section that is missing, doubled or out of
    // place fails here.
    EXPECT_EQ(shown, activity.orgRuns(org)) << "the sections follow the runs' order";
    for (SyncRunSection *section : before)
        EXPECT_TRUE(after.contains(section)) << SyncRun::title(section->run()->kind()).toStdString() << " was made anew";
    for (SyncRunSection *section : after)
        EXPECT_TRUE(section->isVisible());

    // The panel stacks them in that order.
    for (qsizetype i = 1; i < after.size(); ++i)
        EXPECT_LT(after[i - 1]->geometry().top(), after[i]->geometry().top());
}

TEST(SyncPanelView, AFailureShowsTwoLinesAndHelpsWithAll)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Issues, org);
    // Three short lines that fit the width of 300 unwrapped, so the line count comes from the line
    // breaks alone: three in all, two of them shown.
    const QString failure = QStringLiteral("First line\nSecond line\nThird line");
    run->finish(std::make_exception_ptr(AppError(failure)));
    SyncRunSection section(run);
    showAt(section, 300);
    EXPECT_TRUE(section.emptyLabel()->isVisible()); // no steps: "Nothing to fetch" as well
    ASSERT_TRUE(section.showsFailure());
    EXPECT_EQ(section.failureLabel()->lineCount(), 3);
    EXPECT_EQ(section.failureLabel()->shownLineCount(), 2);
    // Exactly two lines high, so neither a strip of the third line nor an empty gap shows below
    // the second.
    EXPECT_EQ(section.failureLabel()->height(), 2 * QFontMetrics(section.failureLabel()->font()).lineSpacing());
    // The help sits on the label's parent widget and holds the whole text, the third line
    // included.
    EXPECT_EQ(section.failureLabel()->parentWidget()->toolTip(), failure);
}

TEST(SyncPanelView, ALongFailureTakesTwoLinesAtTheSidebarsWidthsAndEndsWithAnEllipsis)
{
    // GitHub's refusal that did not end the session, at the widths the sidebar takes.
    const QString failure
        = QStringLiteral("GitHub refused a request (HTTP 401), but you are still signed in. Try again in a moment.");
    // How many lines the sentence wraps to depends on the font and the width, so the checks below
    // reckon from the label's own lineCount() instead of a fixed number.
    for (const int width : {180, 220, 260, 320, 600}) {
        SCOPED_TRACE(width);
        SyncActivity activity;
        const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Workload, org);
        run->finish(std::make_exception_ptr(AppError(failure)));
        SyncPanel panel;
        panel.setRuns(activity.orgRuns(org));
        showAt(panel, width);
        ASSERT_EQ(panel.sections().size(), 1);
        const ClampedLabel *label = panel.sections().first()->failureLabel();
        const int lineSpacing = QFontMetrics(label->font()).lineSpacing();
        // With a lineCount() of 4 two lines are shown, with 1 just the one: the limit of two never
        // pads a short text.
        EXPECT_EQ(label->shownLineCount(), std::min(label->lineCount(), 2));
        EXPECT_GE(label->height(), label->shownLineCount() * lineSpacing) << "no shown line is cut through";
        EXPECT_LE(label->geometry().bottom(), panel.height()) << "the panel is as tall as the lines shown";
        EXPECT_EQ(label->parentWidget()->toolTip(), failure);
        // The last line shown ends in "…" when the sentence goes on beyond it.
        const QStringList lines = label->shownLines();
        ASSERT_EQ(lines.size(), label->shownLineCount());
        // Holds both ways: a sentence of three lines must end its second in an ellipsis, and one
        // that fits in two must not have any there.
        EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), label->lineCount() > 2) << lines.join(u'|').toStdString();
    }
}

TEST(SyncPanelView, ANoticeStandsAboveTheRunsWrappedWhole)
{
    SyncActivity activity;
    activity.begin(SyncRun::Kind::Workload, org)->finish();
    SyncPanel panel;
    panel.setRuns(activity.orgRuns(org));
    const QString notice = QStringLiteral("Nothing is sent to GitHub: “http://127.0.0.2:47399/” may not carry your "
                                          "token. Dovrin uses plain http only for this computer.");
    panel.setNotice(notice);
    showAt(panel, 220);
    ASSERT_TRUE(panel.noticeLabel()->isVisible());
    EXPECT_EQ(panel.noticeLabel()->text(), notice);
    EXPECT_GE(panel.noticeLabel()->height(), panel.noticeLabel()->heightForWidth(panel.noticeLabel()->width()));
    // More than two lines high shows that the notice is not clamped the way a run's failure is.
    EXPECT_GT(panel.noticeLabel()->height(), 2 * QFontMetrics(panel.noticeLabel()->font()).lineSpacing());
    ASSERT_EQ(panel.sections().size(), 1);
    EXPECT_LT(panel.noticeLabel()->geometry().bottom(), panel.sections().first()->geometry().top());

    // Taking the notice away hides its label at once: nothing is processed between this call and
    // the check.
    panel.setNotice(std::nullopt);
    EXPECT_FALSE(panel.noticeLabel()->isVisible());
}

TEST(SyncPanelView, TheRunningHighlightIsAsWideAsTheProgress)
{
    // A step to draw and the share of the row's width, from 0 to 1, that its highlight should
    // cover; the name tells the cases apart when one fails.
    struct Case
    {
        const char *name;
        SyncStep step;
        double fraction;
    };
    // By count, 30 of 120 is 0.25, while 200 of 120 would be 1.67 and is capped at 1. Without a
    // count, 2 of 8 parts give 0.25 as well. A count of 40 without a total has nothing to be
    // measured against and gives 0, and a done step gives 0 although its 30 of 120 would make a
    // quarter.
    const Case cases[] = {
        {"a quarter by count", makeStep(QStringLiteral("a"), SyncStep::State::running(), 30, 120), 0.25},
        {"capped", makeStep(QStringLiteral("b"), SyncStep::State::running(), 200, 120), 1.0},
        {"a quarter by parts",
         makeStep(QStringLiteral("c"), SyncStep::State::running(), std::nullopt, std::nullopt, SyncStep::Parts{2, 8}),
         0.25},
        {"neither", makeStep(QStringLiteral("d"), SyncStep::State::running(), 40), 0.0},
        {"done steps have none", makeStep(QStringLiteral("e"), SyncStep::State::done(), 30, 120), 0.0},
    };
    // A section of one step, laid out 400 wide; its row as drawn.
    SyncActivity activity;
    // Builds a fresh run and section for each drawing, so nothing carries over from one case to
    // the next. The image is taken before the section goes out of scope, and shownFraction may be
    // null when the caller needs the picture alone.
    const auto drawn = [&activity](const SyncStep &step, double *shownFraction) {
        const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Workload, org);
        run->addStep(step.id, step.title);
        run->updateStep(step.id, [&step](SyncStep &s) {
            s.state = step.state;
            s.count = step.count;
            s.total = step.total;
            s.parts = step.parts;
        });
        SyncRunSection section(run);
        // Laid out as a panel lays it out, without showing it: shown, its highlight would ease in.
        section.resize(400, section.sizeHint().height());
        // The widget is never shown, so no event makes its layout or its list place their
        // contents: both are told to directly. The size hint can change once the list has laid out
        // its row, hence the second round.
        section.layout()->activate();
        section.list()->doItemsLayout();
        section.resize(400, section.sizeHint().height());
        section.layout()->activate();
        if (shownFraction)
            *shownFraction = section.shownFraction(step.id);
        const QModelIndex index = section.list()->model()->index(0, 0);
        return section.list()->viewport()->grab(section.list()->visualRect(index)).toImage();
    };
    for (const Case &c : cases) {
        // The same row without a highlight, and without title or count in the way.
        SyncStep bare = c.step;
        // A pending step has no highlight, which makes this the background to compare with. It is
        // drawn by the same function, so the two images have the same size and their pixels line
        // up.
        bare.state = SyncStep::State::pending();
        bare.title.clear();
        bare.count.reset();
        bare.total.reset();
        bare.parts.reset();
        const QImage plain = drawn(bare, nullptr);
        // Starts at a value no case expects, so a fraction that was never written cannot pass for
        // 0.
        double shown = -1;
        const QImage image = drawn(c.step, &shown);
        ASSERT_FALSE(image.isNull()) << c.name;
        ASSERT_EQ(image.size(), plain.size()) << c.name;
        EXPECT_DOUBLE_EQ(shown, c.fraction) << c.name;
        // What is painted: tinted up to the fraction of the width, plain beyond it.
        const int width = image.width();
        if (c.fraction > 0) {
            // Samples 3 pixels to either side of the edge, clear of its antialiasing: in an image
            // 400 wide a quarter ends at 100, so the pixel at 97 must be tinted and the one at 103
            // plain.
            EXPECT_TRUE(tintedAt(image, plain, int(width * c.fraction) - 3)) << c.name;
        } else {
            // Without progress the middle of the row has to look like the plain row too.
            EXPECT_FALSE(tintedAt(image, plain, width / 2)) << c.name;
        }
        // A full highlight has no untinted part, so there is nothing to sample beyond it. The
        // std::min below keeps the sampled pixel within the image.
        if (c.fraction < 1) {
            EXPECT_FALSE(tintedAt(image, plain, std::min(width - 2, int(width * c.fraction) + 3))) << c.name;
        }
    }
}

// A step's title cut to the panel's width shows whole on hover, with its state beneath it.
TEST(SyncPanelView, ACutStepTitleShowsWholeOnHover)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Workload, org);
    const QString longTitle = QStringLiteral("Descriptions and comments of every issue");
    run->addStep(QStringLiteral("texts"), longTitle);
    run->addStep(QStringLiteral("issues"), QStringLiteral("Issues"));
    run->setStepCount(QStringLiteral("texts"), 218, 218);
    SyncPanel panel;
    panel.setRuns(activity.orgRuns(org));
    showAt(panel, 200);
    ASSERT_EQ(panel.sections().size(), 1);
    RowListView *list = panel.sections().first()->list();
    // Sends the row the event that a resting mouse pointer would cause and returns the help it
    // brings up, or an empty string when none shows. A tooltip is hidden with a delay, so without
    // the wait the help of the previous row could be read as this one's.
    const auto hover = [list](int row) {
        QToolTip::hideText();
        QTest::qWait(400);
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Checks the premise first: the title must be wider than the whole list, or it would not be
    // cut and the test would prove nothing.
    ASSERT_LT(list->viewport()->width(), QFontMetrics(theme::font(TextStyle::Callout)).horizontalAdvance(longTitle));
    EXPECT_TRUE(hover(0).startsWith(longTitle + u'\n')) << hover(0).toStdString();
    // A title that is not cut has its help as well. The line break in the expected text demands
    // that something follows the title.
    EXPECT_TRUE(hover(1).startsWith(QStringLiteral("Issues\n"))) << hover(1).toStdString();
    QToolTip::hideText();
}

TEST(SyncPanelView, TheBudgetBadgeShowsWhatIsLeftAndTurnsOrangeWhenLow)
{
    // 41 and a half minutes are shown as "42m", so the time is rounded up. The spare half minute
    // keeps the label the same while the test runs.
    const QDateTime reset = QDateTime::currentDateTimeUtc().addSecs(41 * 60 + 30);
    struct Case
    {
        qint64 remaining;
        qint64 limit;
        bool low;
        QString percent;
    };
    // Low does not follow from the percentage shown: 499 and 500 of 5000 both round to 10, yet
    // only the first is low, and 249 of 1000 is low at 25.
    const Case cases[] = {
        {4350, 5000, false, QStringLiteral("87")},
        {499, 5000, true, QStringLiteral("10")},
        {500, 5000, false, QStringLiteral("10")},
        {249, 1000, true, QStringLiteral("25")},
    };
    for (const Case &c : cases) {
        RateLimitBadge badge;
        badge.setRateLimit(RateLimit{1, c.remaining, c.limit, reset});
        EXPECT_EQ(badge.isLow(), c.low) << c.remaining;
        // The percent sign comes from the locale, as the badge's own does.
        EXPECT_EQ(badge.text(), c.percent + QLocale().percent() + QStringLiteral(" · 42m")) << c.remaining;
        EXPECT_EQ(badge.palette().color(QPalette::WindowText),
                  theme::color(c.low ? ThemeColor::Orange : ThemeColor::TextSecondary))
            << c.remaining;
        // The part of the text before its first space, such as "87%", must open the help too, so
        // the two cannot disagree on the number.
        EXPECT_TRUE(badge.toolTip().startsWith(badge.text().section(QLatin1Char(' '), 0, 0)
                                               + QStringLiteral(" of the GitHub API budget left")))
            << badge.toolTip().toStdString();
    }
}

// While a step runs, its spinner's turns repaint the spinner and nothing else of the list: the
// list's whole viewport was painted and flushed to the screen for each of them.
TEST(SyncPanelView, ASpinnersTurnRepaintsTheSpinnerOnly)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Workload, org);
    for (const char *id : {"members", "repos", "prs", "issues"})
        run->addStep(QString::fromLatin1(id), QString::fromLatin1(id));
    // One step is done, one runs and two wait, so the list has a single spinner, in row 1.
    run->updateStep(QStringLiteral("members"), [](SyncStep &s) { s.state = SyncStep::State::done(); });
    run->startStep(QStringLiteral("repos"));
    SyncRunSection section(run);
    showAt(section, 320);
    // The highlight has eased to where it goes.
    QTest::qWait(500);
    QWidget *viewport = section.list()->viewport();
    const QRect runningRow = section.list()->visualRect(section.list()->model()->index(1, 0));
    ASSERT_FALSE(runningRow.isEmpty());

    // Notes the area of each paint event and returns false, so the viewport still handles the
    // event and paints as usual.
    struct Paints final : QObject
    {
        QList<QRect> rects;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                rects.push_back(static_cast<QPaintEvent *>(event)->rect());
            return false;
        }
    } paints;
    // Installed only now that the section is shown and at rest, so the paints of its first
    // appearance are not counted.
    viewport->installEventFilter(&paints);
    QTest::qWait(5 * Spinner::tickMs);
    viewport->removeEventFilter(&paints);

    // Five ticks' time has passed, but three paints are enough, which leaves room for timers that
    // fire late or turns that are merged.
    EXPECT_GE(paints.rects.size(), 3);
    for (const QRect &rect : std::as_const(paints.rects)) {
        // Both rectangles are in the viewport's coordinates. Lying within the row is not enough,
        // as the whole row would pass too; the width limit, under 80 for a viewport of 320,
        // narrows it to the spinner.
        EXPECT_TRUE(runningRow.contains(rect)) << rect.y() << " " << rect.height();
        EXPECT_LT(rect.width(), viewport->width() / 4) << rect.width();
    }
}

// A sync changes its steps at every reply, and each change paints the section's rows again: the
// second paint of the same rows shapes no text anew, and shows what the first showed.
TEST(SyncPanelView, RowsPaintedAgainShapeNoTextAnew)
{
    SyncActivity activity;
    const std::shared_ptr<SyncRun> run = activity.begin(SyncRun::Kind::Workload, org);
    run->addStep(QStringLiteral("texts"), QStringLiteral("Descriptions and comments of every issue"));
    run->addStep(QStringLiteral("issues"), QStringLiteral("Issues"));
    // Gives the first row a count while the second has none, so three texts are drawn: two titles
    // and one count.
    run->setStepCount(QStringLiteral("texts"), 218, 218);
    run->updateStep(QStringLiteral("issues"), [](SyncStep &s) { s.state = SyncStep::State::done(); });
    SyncRunSection section(run);
    showAt(section, 200);
    // Showing the section has already painted its rows. Without dropping the lines kept from that,
    // the first grab could reuse them and the counter would not move.
    keptext::forget();
    // The counter is compared with its own earlier value, so lines made by other tests do not
    // matter.
    const std::int64_t before = keptext::linesMade();
    const QImage first = section.list()->viewport()->grab().toImage();
    const std::int64_t afterFirst = keptext::linesMade();
    EXPECT_GE(afterFirst - before, 3) << "both titles and the count are drawn from kept lines";
    const QImage second = section.list()->viewport()->grab().toImage();
    // Not a single line may be added by the second grab, and the images must match, so reuse may
    // not change what is drawn.
    EXPECT_EQ(keptext::linesMade(), afterFirst);
    EXPECT_EQ(first, second);
}
