// The Board Hygiene page offscreen: its placeholder without a workflow board, its progress before
// the first history, the all-clear, and the sections with their tick boxes, fix buttons and sheet.
#include "boardtools/views/BoardHygieneView.h"

#include "boards/ProjectStore.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueWorkflow.h"
#include "platform/Theme.h"
#include "support/DigitsOfOneWidth.h"
#include "support/PaintRecorder.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSemaphore>
#include <QTest>
#include <QHeaderView>
#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QThreadPool>

#include <atomic>

namespace {

class BoardHygieneViewTest : public IssueListFixture
{
protected:
    std::unique_ptr<BoardHygieneView> page()
    {
        return std::make_unique<BoardHygieneView>(
            BoardHygieneView::Inputs{m_issues, m_configs, m_projects, m_auth, m_preferences, acme, {},
                                     [this](const IssueRecord &issue) { m_opened.append(issue.id); }});
    }

    void setWorkflowBoard(int number)
    {
        m_configs.updateSlice<IssueWorkflowSettings>(acme, [number](IssueWorkflowSettings &settings) {
            IssueWorkflow workflow;
            workflow.projectNumber = number;
            settings.issueWorkflow = workflow;
        });
    }

    static IssueRecord onStatus(const QString &id, qint64 number, const QString &status)
    {
        IssueRecord r = record(id, number, 2);
        r.statusChanges = {IssueStatusChange{r.createdAt, status, 4, QStringLiteral("Roadmap")}};
        return r;
    }

    //! The page shown over an issue done but open and one in review without a pull request.
    std::unique_ptr<BoardHygieneView> shownWithTwoChecks()
    {
        setWorkflowBoard(4);
        setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), onStatus(QStringLiteral("I3"), 3, QStringLiteral("In Review"))});
        auto p = page();
        p->resize(900, 500);
        p->show();
        return p;
    }

    //! An issue still in Todo whose one linked pull request has merged.
    static IssueRecord mergedNotDone(const QString &id, qint64 number)
    {
        IssueRecord merged = onStatus(id, number, QStringLiteral("Todo"));
        IssueLinkedPullRequest pull;
        pull.number = 9;
        pull.createdAt = merged.createdAt;
        pull.mergedAt = merged.createdAt.addDays(1);
        pull.state = QStringLiteral("MERGED");
        merged.linkedPullRequests = {pull};
        return merged;
    }

    //! Lets the checks' worker finish and its result arrive.
    static bool settled(BoardHygieneView &view)
    {
        return QTest::qWaitFor([&view] { return !view.computing(); }, 5000);
    }

    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    QStringList m_opened;
};

//! The application's style, counting the cells of issue rows it is asked to draw and the tick boxes.
class CountingStyle final : public QProxyStyle
{
public:
    CountingStyle()
        : QProxyStyle(QApplication::style()->name())
    {
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (const auto *cell = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            element == CE_ItemViewItem && cell && cell->index.parent().isValid())
            ++issueCells;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == PE_IndicatorItemViewItemCheck)
            ++ticks;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    mutable int issueCells = 0;
    mutable int ticks = 0;
};

//! An issue row's cell as the style draws it (background, tick box), its text on one line after:
//! how the list looked when the style drew every cell.
class StyleDrawnCells final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = std::exchange(cell.text, QString());
        QStyle *style = cell.widget->style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        if (text.isEmpty())
            return;
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).adjusted(margin, 0, -margin, 0);
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(cell.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive, QPalette::Text));
        const QFontMetrics &metrics = cell.fontMetrics;
        painter->drawText(QPoint(room.left(), room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent()), text);
        painter->restore();
    }
};

//! The largest difference of a colour channel between two images of one size: a picture of a box
//! laid over the row may round its edges' blend a little differently from the box drawn there.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb l = left.pixel(x, y);
            const QRgb r = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(l) - qRed(r)), std::abs(qGreen(l) - qGreen(r)), std::abs(qBlue(l) - qBlue(r)),
                                std::abs(qAlpha(l) - qAlpha(r))});
        }
    }
    return largest;
}

} // namespace

TEST_F(BoardHygieneViewTest, SaysSoWithoutAWorkflowBoardAndWaitsForTheFirstHistory)
{
    auto p = page();
    EXPECT_EQ(p->state(), QStringLiteral("placeholder"));
    EXPECT_EQ(p->placeholderTitle(), QStringLiteral("No workflow board"));
    EXPECT_EQ(p->placeholderSymbol(), QStringLiteral("rectangle.split.3x1"));

    setWorkflowBoard(4);
    EXPECT_EQ(p->state(), QStringLiteral("progress"));

    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Todo"))});
    EXPECT_EQ(p->state(), QStringLiteral("progress")) << "the checks are worked out on a worker";
    ASSERT_TRUE(settled(*p));
    EXPECT_EQ(p->state(), QStringLiteral("placeholder"));
    EXPECT_EQ(p->placeholderTitle(), QStringLiteral("The board matches the code"));
    EXPECT_EQ(p->placeholderSymbol(), QStringLiteral("checkmark.seal"));
}

TEST_F(BoardHygieneViewTest, SectionsTickBoxesAndFixes)
{
    setWorkflowBoard(4);
    const IssueRecord merged = mergedNotDone(QStringLiteral("I2"), 2);
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), merged,
               onStatus(QStringLiteral("I3"), 3, QStringLiteral("In Review"))});
    auto p = page();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    EXPECT_EQ(p->model().rowCount(), 3) << "one section per check with issues";

    EXPECT_EQ(p->fixButton(IssueSignals::Flag::doneButOpen), (std::pair{QStringLiteral("Close (1)"), true}));
    EXPECT_EQ(p->fixButton(IssueSignals::Flag::mergedNotDone), (std::pair{QStringLiteral("Move to Done (1)"), false}))
        << "a move waits for the board and its done option";
    EXPECT_FALSE(p->fixButton(IssueSignals::Flag::reviewWithoutPR)) << "no fix, no boxes";

    // The merged-not-done row: its repository and number, and its pull requests.
    const int mergedSection = 0;
    ASSERT_EQ(p->model().checkAt(p->model().index(mergedSection, 0)), IssueSignals::Flag::mergedNotDone);
    const QModelIndex row = p->model().index(0, BoardChecksModel::Issue, p->model().index(mergedSection, 0));
    EXPECT_EQ(row.data().toString(), QStringLiteral("api#2"));
    EXPECT_EQ(row.siblingAtColumn(BoardChecksModel::PullRequests).data().toString(), QStringLiteral("1/1 PRs merged"));
    // The reference and pull-request columns are as wide as their text needs.
    QStyleOptionViewItem option;
    option.initFrom(p->list());
    for (const int column : {int(BoardChecksModel::Issue), int(BoardChecksModel::PullRequests)}) {
        const QModelIndex cell = row.siblingAtColumn(column);
        EXPECT_GE(p->list()->header()->sectionSize(column), p->list()->itemDelegateForIndex(cell)->sizeHint(option, cell).width())
            << cell.data().toString().toStdString();
    }

    // Clearing the one box of "Done, still open" disables its fix; the box of the same issue in
    // another check is its own.
    const QModelIndex doneSection = p->model().index(2, 0);
    ASSERT_EQ(p->model().checkAt(doneSection), IssueSignals::Flag::doneButOpen);
    const QModelIndex box = p->model().index(0, BoardChecksModel::Issue, doneSection);
    EXPECT_EQ(box.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    ASSERT_TRUE(p->model().setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(p->fixButton(IssueSignals::Flag::doneButOpen), (std::pair{QStringLiteral("Close (0)"), false}));
    ASSERT_TRUE(p->model().setData(box, Qt::Checked, Qt::CheckStateRole));

    p->startFix(IssueSignals::Flag::doneButOpen);
    ASSERT_TRUE(p->fixSheet());
    EXPECT_EQ(p->fixSheet()->titleText(), QStringLiteral("Close 1 issue?"));
    EXPECT_TRUE(p->fixSheet()->rowText(0).contains(u"acme/api#1")) << "the sheet shows the whole repository";

    // A click on a row opens its issue.
    Q_EMIT p->list()->clicked(row.siblingAtColumn(BoardChecksModel::Title));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("I2")});
}

TEST_F(BoardHygieneViewTest, AClickOnTheTickBoxTicksAndOneOnTheReferenceOpensTheIssue)
{
    auto p = shownWithTwoChecks();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QModelIndex doneSection;
    for (int row = 0; row < p->model().rowCount(); ++row)
        if (p->model().checkAt(p->model().index(row, 0)) == IssueSignals::Flag::doneButOpen)
            doneSection = p->model().index(row, 0);
    ASSERT_TRUE(doneSection.isValid());
    const QModelIndex cell = p->model().index(0, BoardChecksModel::Issue, doneSection);
    const QRect rect = p->list()->visualRect(cell);
    ASSERT_FALSE(rect.isEmpty());
    // Where the style puts the box in that cell, as the list's delegate asks it.
    QStyleOptionViewItem option;
    option.initFrom(p->list());
    option.rect = rect;
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = cell.data().toString();
    option.index = cell;
    const QRect box = p->list()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, p->list());
    ASSERT_TRUE(rect.contains(box.center()));

    QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_TRUE(m_opened.isEmpty()) << "the box ticks, it does not open";

    // The reference beside the box, and the title, open the issue and leave the box as it was.
    QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("I1")});
    EXPECT_EQ(cell.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    const QRect title = p->list()->visualRect(cell.siblingAtColumn(BoardChecksModel::Title));
    QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("I1"), QStringLiteral("I1")}));

    // A tick turned from the keyboard does not swallow the next click.
    p->list()->setCurrentIndex(cell);
    ASSERT_TRUE(p->model().setData(cell, Qt::Checked, Qt::CheckStateRole));
    QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(m_opened.size(), 3);
}

TEST_F(BoardHygieneViewTest, ALongTitleIsShownWholeAsFarAsItsColumnReaches)
{
    setWorkflowBoard(4);
    IssueRecord issue = onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done"));
    issue.title = QStringLiteral("Exporting the quarterly invoice report times out when the file is larger than ten megabytes\x1b[31m");
    setIssues({issue});
    auto p = page();
    p->resize(1600, 500);
    p->show();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    const QModelIndex title = p->model().index(0, BoardChecksModel::Title, p->model().index(0, 0));
    const QString shown = title.data().toString();
    EXPECT_EQ(shown, QStringLiteral("Exporting the quarterly invoice report times out when the file is larger than ten megabytes"))
        << "whole, without the escape sequence";
    // The column has room for all of it on a wide page.
    EXPECT_GE(p->list()->columnWidth(BoardChecksModel::Title), p->list()->fontMetrics().horizontalAdvance(shown));
}

TEST_F(BoardHygieneViewTest, EveryColumnFitsItsWidestCellAndEveryRowIsOneLineHigh)
{
    setWorkflowBoard(4);
    // References and statuses of different lengths and letters, in two checks.
    QList<IssueRecord> issues;
    const QStringList statuses{QStringLiteral("Done"), QStringLiteral("In Review"), QStringLiteral("Waiting on the other team")};
    const QStringList repos{QStringLiteral("acme/api"), QStringLiteral("acme/mmm-warehouse-web"), QStringLiteral("acme/payments-service"),
                            QStringLiteral("acme/inventory-service")};
    for (int i = 1; i <= 12; ++i) {
        IssueRecord issue = onStatus(QStringLiteral("I%1").arg(i), i * 97 * (i % 3 + 1), statuses.at(i % statuses.size()));
        issue.repo = repos.at(i % repos.size());
        // Among the ticked ones, references whose letter pairs kern tight beside one that does not:
        // a cell measured as the style lays its text out is narrower than its advances add up to.
        if (i % 3 == 0)
            issue.repo = QStringList{QStringLiteral("acme/AVAVAVAVAV"), QStringLiteral("acme/payments-service-web"),
                                     QStringLiteral("acme/TAVATAVA"), QStringLiteral("acme/api")}
                             .at(i / 3 - 1);
        issues.append(issue);
    }
    setIssues(issues);
    auto p = page();
    p->resize(1200, 600);
    p->show();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    ASSERT_GE(p->model().rowCount(), 2);

    QStyleOptionViewItem option;
    option.initFrom(p->list());
    // Each cell measured in the font it is painted in: the reference and the time in status in the
    // monospaced family.
    const QFontMetrics listMetrics(p->list()->font());
    const QFontMetrics digitMetrics(kit::withMonospacedDigits(p->list()->font()));
    QAbstractItemDelegate *delegate = p->list()->itemDelegate();
    int height = 0;
    for (int group = 0; group < p->model().rowCount(); ++group) {
        const QModelIndex check = p->model().index(group, 0);
        for (int row = 0; row < p->model().rowCount(check); ++row) {
            for (const int column : {int(BoardChecksModel::Issue), int(BoardChecksModel::Status), int(BoardChecksModel::TimeInStatus),
                                     int(BoardChecksModel::PullRequests)}) {
                const QModelIndex cell = p->model().index(row, column, check);
                const QString text = cell.data().toString();
                const QFontMetrics &metrics = BoardChecksModel::digits(column) ? digitMetrics : listMetrics;
                const int width = delegate->sizeHint(option, cell).width();
                EXPECT_GE(width, metrics.horizontalAdvance(text)) << "room for the whole text: " << text.toStdString();
                EXPECT_GE(p->list()->header()->sectionSize(column), width) << text.toStdString();
            }
            // Shown without being cut: the reference reads in full in its cell.
            const QModelIndex reference = p->model().index(row, BoardChecksModel::Issue, check);
            EXPECT_GE(p->list()->visualRect(reference).width(), digitMetrics.horizontalAdvance(reference.data().toString()));
            const int rowHeight = p->list()->visualRect(reference).height();
            EXPECT_GE(rowHeight, listMetrics.height()) << "a line of text";
            if (height == 0)
                height = rowHeight;
            EXPECT_EQ(rowHeight, height) << "every issue row is as high";
        }
    }

    // Painted whole: the tick box and the cell's margins take none of the text's room, and a font
    // the page is given later (the window's, once it is placed in one) is measured again.
    const int fittedColumns[] = {int(BoardChecksModel::Issue), int(BoardChecksModel::Status), int(BoardChecksModel::TimeInStatus),
                                 int(BoardChecksModel::PullRequests)};
    QTreeView &list = *p->list();
    list.setCurrentIndex({});
    list.clearSelection();
    const auto expectPaintedWhole = [&] {
        const PaintRecord drawn = PaintRecorder::record(list.viewport(), QRegion(list.viewport()->rect()));
        QStringList painted;
        for (const DrawnText &run : drawn.texts)
            painted.append(run.text);
        int checked = 0;
        for (int group = 0; group < p->model().rowCount(); ++group) {
            const QModelIndex check = p->model().index(group, 0);
            for (int row = 0; row < p->model().rowCount(check); ++row) {
                for (const int column : fittedColumns) {
                    const QModelIndex cell = p->model().index(row, column, check);
                    const QString text = cell.data().toString();
                    if (!text.isEmpty() && list.visualRect(cell).intersects(list.viewport()->rect())) {
                        ++checked;
                        EXPECT_TRUE(painted.contains(text)) << "cut: " << text.toStdString();
                    }
                }
            }
        }
        EXPECT_GT(checked, 12);
    };
    expectPaintedWhole();
    QFont larger = p->font();
    larger.setPixelSize(QFontInfo(p->font()).pixelSize() + 5);
    p->setFont(larger);
    ASSERT_EQ(QFontInfo(list.font()).pixelSize(), larger.pixelSize());
    expectPaintedWhole();
}

TEST_F(BoardHygieneViewTest, AFixRowThatWritesNothingFailsAndSaysWhy)
{
    setWorkflowBoard(4);
    const IssueRecord done = onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done"));
    setIssues({done});
    auto p = page();
    ASSERT_TRUE(settled(*p));
    ASSERT_FALSE(m_auth.api()) << "signed out";

    // Signed out, the sheet's row fails with the reason instead of showing as done.
    p->startFix(IssueSignals::Flag::doneButOpen);
    ASSERT_TRUE(p->fixSheet());
    p->fixSheet()->actionButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->fixSheet()->run().phase() == BulkWrite::Phase::Finished; }, 5000));
    EXPECT_EQ(p->fixSheet()->run().state(0), BulkWrite::RowState::Failed);
    EXPECT_EQ(p->fixSheet()->run().error(0), QStringLiteral("Not signed in"));
    EXPECT_EQ(p->fixSheet()->run().written(), 0);

    // A row whose issue the fix does not hold fails too, signed in or not.
    const boardchecks::Fix fix{IssueSignals::Flag::doneButOpen, {done}};
    m_auth.setToken(QStringLiteral("test-token"));
    ASSERT_TRUE(m_auth.api());
    try {
        async::runToCompletion(p->writeFixRow(fix, nullptr, QStringLiteral("I9")));
        ADD_FAILURE() << "a row outside the fix was taken as written";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("This issue isn't part of the fix."));
    }
}

TEST_F(BoardHygieneViewTest, WorksOutTheChecksOncePerChangeOfHistoryOrSettings)
{
    setWorkflowBoard(4);
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), onStatus(QStringLiteral("I3"), 3, QStringLiteral("In Review"))});
    auto p = page();
    auto calls = std::make_shared<std::atomic<int>>(0);
    p->setChecksFunction([calls](const OrgConfig &config, const IssueHistory &history, const QDateTime &now) {
        ++*calls;
        return boardhygiene::compute(config, history, now);
    });
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    EXPECT_EQ(calls->load(), 1);

    // A cleared box, a board cache change, a history signal that brings no new revision and a resize
    // change nothing the checks are made of: the kept checks stay, and so does the cleared box.
    const QModelIndex doneSection = p->model().index(1, 0);
    ASSERT_EQ(p->model().checkAt(doneSection), IssueSignals::Flag::doneButOpen);
    ASSERT_TRUE(p->model().setData(p->model().index(0, BoardChecksModel::Issue, doneSection), Qt::Unchecked, Qt::CheckStateRole));
    Q_EMIT m_projects.cacheChanged(acme);
    Q_EMIT m_issues.historyChanged(acme);
    p->resize(700, 500);
    ASSERT_TRUE(settled(*p));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls->load(), 1);
    EXPECT_EQ(p->fixButton(IssueSignals::Flag::doneButOpen), (std::pair{QStringLiteral("Close (0)"), false}));

    // A new history is worked out again; so are new settings.
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done"))});
    ASSERT_TRUE(settled(*p));
    EXPECT_EQ(calls->load(), 2);
    EXPECT_EQ(p->model().rowCount(), 1);
    m_configs.updateSlice<IssueWorkflowSettings>(acme, [](IssueWorkflowSettings &settings) { settings.issueWorkflow->fallBackToPullRequests = false; });
    ASSERT_TRUE(settled(*p));
    EXPECT_EQ(calls->load(), 3);
}

TEST_F(BoardHygieneViewTest, APageClosedWhileItsChecksAreWorkedOutIsLeftAlone)
{
    setWorkflowBoard(4);
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done"))});
    auto p = page();
    ASSERT_TRUE(settled(*p));
    auto release = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    p->setChecksFunction([release, finished](const OrgConfig &config, const IssueHistory &history, const QDateTime &now) {
        release->acquire();
        boardhygiene::Checks checks = boardhygiene::compute(config, history, now);
        *finished = true;
        return checks;
    });
    EXPECT_TRUE(p->computing());
    p.reset();
    release->release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finished->load()) << "the worker ran to its end after the page had gone, and its result was dropped";
}

TEST_F(BoardHygieneViewTest, HeadersAreUpdatedWhereTheyStandUntilTheChecksChange)
{
    auto p = shownWithTwoChecks();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    const IssueSignals::Flag closes = IssueSignals::Flag::doneButOpen;
    const IssueSignals::Flag noFix = IssueSignals::Flag::reviewWithoutPR;
    QWidget *const closing = p->header(closes);
    QWidget *const reviewing = p->header(noFix);
    ASSERT_TRUE(closing && reviewing);
    const auto title = [&p](IssueSignals::Flag flag) {
        const QList<QLabel *> labels = p->header(flag)->findChildren<QLabel *>();
        return labels.isEmpty() ? QString() : labels.first()->text();
    };
    EXPECT_EQ(title(closes), boardchecks::checkTitle(closes) + QStringLiteral(" (1)"));

    // A board load (as an issue's drawer opening brings) and a cleared box keep the headers the
    // list shows; the button follows the box.
    Q_EMIT m_projects.cacheChanged(acme);
    QCoreApplication::processEvents();
    const QModelIndex doneSection = p->model().index(1, 0);
    ASSERT_EQ(p->model().checkAt(doneSection), closes);
    ASSERT_TRUE(p->model().setData(p->model().index(0, BoardChecksModel::Issue, doneSection), Qt::Unchecked, Qt::CheckStateRole));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->header(closes), closing);
    EXPECT_EQ(p->header(noFix), reviewing);
    EXPECT_EQ(p->list()->indexWidget(doneSection), closing);
    EXPECT_EQ(p->fixButton(closes), (std::pair{QStringLiteral("Close (0)"), false}));
    EXPECT_FALSE(p->fixButton(noFix));
    ASSERT_TRUE(p->model().setData(p->model().index(0, BoardChecksModel::Issue, doneSection), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(p->header(closes), closing);
    EXPECT_EQ(p->fixButton(closes), (std::pair{QStringLiteral("Close (1)"), true}));

    // New checks: each section has a header over its own row, with the new counts.
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), onStatus(QStringLiteral("I2"), 2, QStringLiteral("Done"))});
    QCoreApplication::processEvents(); // the shown page follows the change after the events under way
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->model().rowCount(), 1);
    ASSERT_TRUE(p->header(closes));
    EXPECT_FALSE(p->header(noFix)) << "a check with no issues left has no header";
    EXPECT_EQ(p->list()->indexWidget(p->model().index(0, 0)), p->header(closes));
    EXPECT_TRUE(p->list()->isFirstColumnSpanned(0, {}));
    EXPECT_EQ(title(closes), boardchecks::checkTitle(closes) + QStringLiteral(" (2)"));
    EXPECT_EQ(p->fixButton(closes), (std::pair{QStringLiteral("Close (2)"), true}));
}

// Three checks with short texts (no cell is cut): ticked and cleared boxes, secondary and
// primary columns.
TEST_F(BoardHygieneViewTest, IssueRowsArePaintedFromKeptTicksAsTheStyleWouldDrawThem)
{
    setWorkflowBoard(4);
    const IssueRecord merged = mergedNotDone(QStringLiteral("I2"), 2);
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), onStatus(QStringLiteral("I4"), 4, QStringLiteral("Done")),
               merged, onStatus(QStringLiteral("I3"), 3, QStringLiteral("In Review"))});
    auto p = page();
    p->resize(1000, 500);
    p->show();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    QTreeView &list = *p->list();
    list.setCurrentIndex({});
    list.clearSelection();
    const QModelIndex doneSection = p->model().index(2, 0);
    ASSERT_EQ(p->model().checkAt(doneSection), IssueSignals::Flag::doneButOpen);
    ASSERT_EQ(p->model().rowCount(doneSection), 2);
    ASSERT_TRUE(p->model().setData(p->model().index(1, BoardChecksModel::Issue, doneSection), Qt::Unchecked, Qt::CheckStateRole));

    CountingStyle style;
    list.setStyle(&style);
    QCoreApplication::processEvents();
    const QImage painted = list.viewport()->grab().toImage();
    const QImage again = list.viewport()->grab().toImage();
    EXPECT_EQ(style.issueCells, 0) << "no issue cell is drawn by the style";
    EXPECT_EQ(style.ticks, 2) << "a ticked and a cleared box, each drawn once by the style in force and kept";
    EXPECT_EQ(painted, again);

    // The same rows with the style drawing each cell: every pixel alike, the boxes, the texts and
    // their colours.
    QAbstractItemDelegate *own = list.itemDelegate();
    StyleDrawnCells byStyle(&list);
    list.setItemDelegate(&byStyle);
    const QImage reference = list.viewport()->grab().toImage();
    list.setItemDelegate(own);
    list.setStyle(nullptr);
    ASSERT_EQ(painted.size(), reference.size());
    EXPECT_GT(style.issueCells, 0) << "the reference was drawn by the style";
    // Each issue row compared on its own, so that a difference names its row.
    for (int group = 0; group < p->model().rowCount(); ++group) {
        const QModelIndex check = p->model().index(group, 0);
        for (int row = 0; row < p->model().rowCount(check); ++row) {
            const QModelIndex first = p->model().index(row, 0, check);
            const QRect line(0, list.visualRect(first).top(), painted.width(), list.visualRect(first).height());
            EXPECT_LE(largestDifference(painted.copy(line), reference.copy(line)), 2) << first.data().toString().toStdString();
        }
    }
}

// The reference and the time in status are painted in digits of one width, the title is not; the
// columns are measured in the font they are painted in.
TEST_F(BoardHygieneViewTest, ReferencesAndTimesInStatusArePaintedInDigitsOfOneWidth)
{
    auto p = shownWithTwoChecks();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    QTreeView &list = *p->list();
    list.setCurrentIndex({});
    list.clearSelection();
    const QFont figures = kit::withMonospacedDigits(list.font());
    const PaintRecord drawn = PaintRecorder::record(list.viewport(), QRegion(list.viewport()->rect()));
    const auto fontOf = [&](const QString &text) {
        for (const DrawnText &run : drawn.texts)
            if (run.text == text)
                return run.font;
        ADD_FAILURE() << "not painted: " << text.toStdString();
        return QFont();
    };
    int rows = 0;
    for (int group = 0; group < p->model().rowCount(); ++group) {
        const QModelIndex check = p->model().index(group, 0);
        for (int row = 0; row < p->model().rowCount(check); ++row, ++rows) {
            for (const int column : {int(BoardChecksModel::Issue), int(BoardChecksModel::Title), int(BoardChecksModel::TimeInStatus)}) {
                const QModelIndex cell = p->model().index(row, column, check);
                const QString text = cell.data().toString();
                if (text.isEmpty())
                    continue;
                SCOPED_TRACE(text.toStdString());
                const QFont painted = fontOf(text);
                EXPECT_EQ(painted.family(), (column == BoardChecksModel::Title ? list.font() : figures).family());
                if (column != BoardChecksModel::Title) {
                    EXPECT_TRUE(digitsOfOneWidth(painted));
                    EXPECT_GE(list.visualRect(cell).width(),
                              QFontMetrics(kit::withMonospacedDigits(list.font())).horizontalAdvance(text))
                        << "the column has room for the text in the font it is painted in";
                }
            }
        }
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(BoardHygieneViewTest, NewChecksKeepTheHeadersOfTheSectionsThatStay)
{
    auto p = shownWithTwoChecks();
    ASSERT_TRUE(settled(*p));
    const IssueSignals::Flag closes = IssueSignals::Flag::doneButOpen;
    const IssueSignals::Flag noFix = IssueSignals::Flag::reviewWithoutPR;
    const QPointer<QWidget> closing = p->header(closes);
    ASSERT_TRUE(closing && p->header(noFix));
    const QModelIndex section = p->model().index(1, 0);
    ASSERT_EQ(p->model().checkAt(section), closes);
    ASSERT_TRUE(p->model().setData(p->model().index(0, BoardChecksModel::Issue, section), Qt::Unchecked, Qt::CheckStateRole));

    // A new history: "Done, still open" gains an issue, the review check loses its only one. The
    // header that stays is the one the list showed, over its section, with the new count; the
    // cleared box stays cleared.
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), onStatus(QStringLiteral("I2"), 2, QStringLiteral("Done"))});
    QCoreApplication::processEvents();
    ASSERT_TRUE(settled(*p));
    QCoreApplication::processEvents();
    ASSERT_EQ(p->model().rowCount(), 1);
    EXPECT_EQ(p->header(closes), closing.data()) << "kept, not made anew";
    EXPECT_EQ(p->list()->indexWidget(p->model().index(0, 0)), closing.data());
    EXPECT_FALSE(p->header(noFix));
    EXPECT_EQ(p->model().rowCount(p->model().index(0, 0)), 2);
    EXPECT_TRUE(p->list()->isExpanded(p->model().index(0, 0)));
    const QStringList references{p->model().index(0, BoardChecksModel::Issue, p->model().index(0, 0)).data().toString(),
                                 p->model().index(1, BoardChecksModel::Issue, p->model().index(0, 0)).data().toString()};
    EXPECT_TRUE(references.contains(QStringLiteral("api#1")) && references.contains(QStringLiteral("api#2"))) << references.join(u' ').toStdString();
    EXPECT_EQ(p->fixButton(closes), (std::pair{QStringLiteral("Close (1)"), true}));

    // A check that comes back gets its section, open, under a header of its own.
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), onStatus(QStringLiteral("I3"), 3, QStringLiteral("In Review"))});
    QCoreApplication::processEvents();
    ASSERT_TRUE(settled(*p));
    QCoreApplication::processEvents();
    ASSERT_EQ(p->model().rowCount(), 2);
    EXPECT_EQ(p->header(closes), closing.data());
    ASSERT_TRUE(p->header(noFix));
    EXPECT_EQ(p->list()->indexWidget(p->model().index(0, 0)), p->header(noFix));
    EXPECT_TRUE(p->list()->isFirstColumnSpanned(0, {}));
    EXPECT_TRUE(p->list()->isExpanded(p->model().index(0, 0)));
    EXPECT_EQ(p->model().rowCount(p->model().index(1, 0)), 1);
}

// On a wide page the rows and the sections' headers keep the issue lists' room from both edges
// of the page rather than running into them.
TEST_F(BoardHygieneViewTest, RowsAndHeadersKeepTheirRoomFromThePagesEdges)
{
    setWorkflowBoard(4);
    setIssues({onStatus(QStringLiteral("I1"), 1, QStringLiteral("Done")), mergedNotDone(QStringLiteral("I2"), 2)});
    auto p = page();
    p->resize(1600, 600);
    p->show();
    ASSERT_TRUE(settled(*p));
    ASSERT_EQ(p->state(), QStringLiteral("list"));
    QTreeView *list = p->list();
    const int right = list->viewport()->mapTo(p.get(), QPoint(list->viewport()->width(), 0)).x();
    for (int group = 0; group < p->model().rowCount(); ++group) {
        const QModelIndex check = p->model().index(group, 0);
        const QWidget *header = list->indexWidget(check);
        ASSERT_NE(header, nullptr);
        for (const QWidget *child : header->findChildren<QWidget *>()) {
            if (!child->isVisible())
                continue;
            const QRect at(child->mapTo(p.get(), QPoint(0, 0)), child->size());
            EXPECT_GE(at.left(), 14) << "a header's " << child->metaObject()->className();
            EXPECT_LE(at.right() + 1, right - 14) << "a header's " << child->metaObject()->className();
        }
        const QModelIndex reference = p->model().index(0, BoardChecksModel::Issue, check);
        EXPECT_GE(list->viewport()->mapTo(p.get(), list->visualRect(reference).topLeft()).x(), 14);
        // The last column's text ends its room short of the edge.
        const QModelIndex last = reference.siblingAtColumn(BoardChecksModel::PullRequests);
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QRect cell = list->visualRect(last);
        EXPECT_EQ(list->viewport()->mapTo(p.get(), cell.topRight()).x() + 1, right) << "the last column reaches the edge";
        EXPECT_GE(cell.width() - list->itemDelegate()->sizeHint(option, last).width(), 14);
    }
}
