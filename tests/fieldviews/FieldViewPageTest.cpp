// The Views page: its rules as values (search, the inspector's order, chips, menus' texts, the
// changes a set-field pick proposes, the offered keys, value colours), and the page and the landing
// offscreen, driven as a user would.
#include "fieldviews/FieldViewPageRules.h"
#include "FieldViewFixtures.h"
#include "fieldviews/FieldViewSettings.h"
#include "details/DetailStore.h"
#include "fieldviews/FieldViewServices.h"
#include "fieldviews/views/FieldViewPage.h"
#include "fieldviews/views/FieldWriteSheet.h"
#include "boards/BulkWriteSheet.h"
#include "fieldviews/views/FieldViewsLanding.h"
#include "issues/ItemSelections.h"
#include "fieldviews/views/FieldFillInSheet.h"
#include "ui/ClampedText.h"
#include "investments/InvestmentConfig.h"
#include "fieldviews/views/FieldLayoutViews.h"
#include "fieldviews/views/FieldOutline.h"

#include "boards/BoardLayout.h"
#include "boards/BoardModel.h"
#include "boards/ProjectStore.h"
#include "foundation/Files.h"
#include "harness/HarnessStore.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueSheet.h"
#include "support/PaintRecorder.h"
#include "support/ScopedEnvironment.h"
#include "support/UnreadableTeamFiles.h"
#include "org/UnreadableTeamFilesNotice.h"
#include "github/GitHubHosts.h"
#include "ui/AvatarCache.h"
#include "ui/CardHeights.h"
#include "ui/KeptPaintMenu.h"
#include "issues/IssueWorkflow.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/FilterChip.h"
#include "ui/FrozenColumn.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "support/DigitsOfOneWidth.h"

#include <QDir>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPainter>
#include <QCoreApplication>
#include <QStyle>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QGridLayout>
#include <QPainterPath>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QHelpEvent>
#include <QToolTip>
#include <QListView>
#include <QStandardItemModel>
#include <QThread>

#include <QAction>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <limits>

using Case = FieldKey::Case;

namespace {

// Reduces issues to their numbers as text, so one comparison checks which issues are there, in
// what order and how often, and a failure prints something readable.
QStringList numbers(const QList<IssueRecord> &issues)
{
    QStringList out;
    for (const IssueRecord &issue : issues)
        out.append(QString::number(issue.number));
    return out;
}

// The id is made from the number, so issue 42 has the id "I42" and two titles with different
// numbers stay two different issues.
IssueRecord titled(qint64 number, const QString &title)
{
    IssueRecord r = bareIssue(QStringLiteral("I%1").arg(number), number);
    r.title = title;
    return r;
}

// Gives each option the same colour name, which lets the colour test expect a single board colour
// whichever option it looks up.
BoardField selectField(const QString &name, const QStringList &options)
{
    return fieldviewfixtures::selectField(name, options, QStringLiteral("GREEN"));
}

// Replaces whatever boards the issue was on, so calling it twice on one issue keeps the second
// value alone. A test that needs two values inserts the other into `projectFields[0]`. The option
// is stored at place 0 whatever place the board gives it.
IssueRecord onBoard(IssueRecord r, qint64 board, const QString &field, const QString &option)
{
    IssueProjectFields fields{board, QStringLiteral("Roadmap"), {}};
    fields.values.insert(field, IssueFieldValue::option(option, 0));
    r.projectFields = {fields};
    return r;
}

//! A double-click as the window system sends it: press, release, a second press with the
//! double-click, release, all within the double-click time.
void doubleClick(QWidget *widget, QPoint at)
{
    // The clock is kept between calls and moves on by ten seconds each time, so the first press of
    // one double-click cannot be joined to the last press of the previous one. Within a call the
    // two presses are 120 ms apart.
    static quint64 clock = 1000000;
    clock += 10000;
    const auto send = [widget, at](QEvent::Type type, Qt::MouseButtons buttons, quint64 time) {
        // The button that caused the event is the left one in each case; the separate set of
        // buttons held down is empty on release, as it is for a real mouse.
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, clock);
    send(QEvent::MouseButtonRelease, Qt::NoButton, clock + 60);
    send(QEvent::MouseButtonPress, Qt::LeftButton, clock + 120);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, clock + 120);
    send(QEvent::MouseButtonRelease, Qt::NoButton, clock + 180);
}

// Collects what a reader of the menu sees in order: plain dividers drop out, while a picker's own
// title is listed but not the entries of its submenu.
QStringList actionTexts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions()) {
        // Section titles are separators with a text.
        if (!action->isSeparator() || !action->text().isEmpty())
            out.append(action->text());
    }
    return out;
}

//! The entry of `menu`, or of one of its pickers' menus, that reads `text`.
QAction *entryIn(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        // An entry that opens a submenu is searched inside and its own text is not compared, so
        // looking for "Title" finds the order to pick and not a picker of that name. When nothing
        // matches the result is null, which the tests check before triggering.
        if (action->menu()) {
            if (QAction *inside = entryIn(action->menu(), text))
                return inside;
        } else if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// Both forms of the search are run over the same rows: one folds the titles itself, the other
// takes keys prepared once. They must agree, or the list would depend on which of them the page
// used.
TEST(FieldViewPageRules, SearchTrimsBlanksThenHashSignsAndMatchesTitleOrWholeNumber)
{
    // The text 42 appears as an issue's number, as a word, behind a hash sign and glued to a
    // letter, so a row can tell a match on the number from a match in a title.
    const QList<IssueRecord> issues{titled(42, QStringLiteral("Crash on start")), titled(7, QStringLiteral("Build 42 fails")),
                                    titled(4, QStringLiteral("Login page")), titled(9, QStringLiteral("Fix #42 leftovers")),
                                    titled(11, QStringLiteral("Version x42"))};
    struct Row
    {
        const char *search;
        QStringList kept;
    };
    // For "# 42" the leading sign goes but the blank after it stays, so " 42" is sought. "Build 42
    // fails" has it; "Fix #42 leftovers" and "Version x42" have another character before the
    // digits, and issue 42's number is not equal to it.
    const Row rows[] = {
        {"", {"42", "7", "4", "9", "11"}},
        {" # #\t", {"42", "7", "4", "9", "11"}},
        {"#42", {"42", "7", "9", "11"}},
        {"  42  ", {"42", "7", "9", "11"}},
        {"# 42", {"7"}}, // the inner space stays: only " 42" in a title
        {"4", {"7", "4", "9", "11"}}, // 42 is not issue 4; titles holding a 4 are kept
        {"login", {"4"}}, // letter case ignored
        {"CRASH", {"42"}},
        {"nothing", {}},
    };
    // The page keeps the folded titles between keystrokes: the same rows find the same issues.
    const QStringList keys = fieldviewpage::searchKeys(issues);
    for (const Row &row : rows) {
        EXPECT_EQ(numbers(fieldviewpage::searched(issues, QString::fromUtf8(row.search))), row.kept) << row.search;
        EXPECT_EQ(numbers(fieldviewpage::searched(issues, keys, QString::fromUtf8(row.search))), row.kept) << row.search;
    }
}

// One is the only count with the singular. The group entry goes further and drops the number at
// one, so it reads "Select Issue".
TEST(FieldViewPageRules, CountsAndMenuTexts)
{
    const std::pair<qsizetype, const char *> counts[] = {{0, "0 issues"}, {1, "1 issue"}, {2, "2 issues"}};
    for (const auto &[n, text] : counts)
        EXPECT_EQ(fieldviewpage::issueCount(n), QString::fromUtf8(text));
    EXPECT_EQ(fieldviewpage::selectGroupLabel(1), QStringLiteral("Select Issue"));
    EXPECT_EQ(fieldviewpage::selectGroupLabel(5), QStringLiteral("Select 5 Issues"));

    // The same disabled menu has two reasons: a view with no board asks for one, and a view whose
    // board number is set says that the fields are still coming.
    FieldView view;
    EXPECT_EQ(fieldviewpage::noBoardMenuText(view), QStringLiteral("Pick a board in Edit View to set its fields"));
    view.projectNumber = 4;
    EXPECT_EQ(fieldviewpage::noBoardMenuText(view), QStringLiteral("Loading the board's fields"));
}

// The lines are joined by a line break with none at the end, and no flags give an empty text,
// which means no help to show.
TEST(FieldViewPageRules, FlagHelpHasALinePerFlagInOrder)
{
    EXPECT_EQ(fieldviewpage::flagHelpText({}), QString());
    EXPECT_EQ(fieldviewpage::flagHelpText({IssueSignals::Flag::quiet, IssueSignals::Flag::mergedNotDone}),
              QStringLiteral("Quiet in progress: In progress, with nothing on its PRs for five days\n"
                             "PR merged, not done: Every linked PR has merged but the issue isn't done"));
}

// Finds the mark by asking the delegate for help at given points. Since the positions are counted
// from the row's end, changing the picture's size, the mark's size or the gap between them moves
// the points used here.
TEST(FieldViewPageRules, AnIssueRowsAttentionMarkStandsBeforeItsAssignees)
{
    // A plain item model is enough because the delegate reads a row through its roles; no page or
    // outline needs to be built.
    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("Faster sync"));
    item->setData(QStringLiteral("issue"), FieldOutlineModel::KindRole);
    item->setData(QStringLiteral("Quiet: nothing moved"), FieldOutlineModel::FlagsHelpRole);
    item->setData(QStringList{QStringLiteral("ana")}, FieldOutlineModel::AssigneesRole);
    model.appendRow(item);
    QListView view;
    std::unique_ptr<QStyledItemDelegate> delegate(makeFieldRowDelegate(nullptr));
    view.setModel(&model);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 600, 60);
    // Hides any help left by the probe before, as the tooltip is shared by the application and its
    // old text would look like an answer. A point the delegate does not handle reads as empty.
    const auto helpAt = [&](int x) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(x, 10), view.mapToGlobal(QPoint(x, 10)));
        return delegate->helpEvent(&help, &view, option, model.index(0, 0)) ? QToolTip::text() : QString();
    };
    // The row ends 8 points in: the picture takes its last 18, the mark the 14 that end 10 before.
    const int end = 600 - 8;
    EXPECT_EQ(helpAt(end - 9), QString()) << "the assignee's picture is at the end";
    EXPECT_EQ(helpAt(end - 18 - 10 - 7), QStringLiteral("Quiet: nothing moved"));

    // Without assignees the mark is at the end.
    item->setData(QStringList{}, FieldOutlineModel::AssigneesRole);
    EXPECT_EQ(helpAt(end - 7), QStringLiteral("Quiet: nothing moved"));
}

// The parts build up one by one: the reference alone, then a time in progress, then the status
// with its time. A status name by itself adds nothing, so the size stays one until a time is set.
TEST(FieldViewPageRules, DetailLineShowsStatusOnlyWithItsTime)
{
    const IssueRecord issue = bareIssue(QStringLiteral("I1"), 12);
    IssueSignals signals;
    EXPECT_EQ(fieldviewpage::detailParts(issue, signals), QStringList{QStringLiteral("acme/api#12")});
    signals.status = QStringLiteral("Todo");
    EXPECT_EQ(fieldviewpage::detailParts(issue, signals).size(), 1) << "a status without its time is not shown";
    signals.inProgress = 3600;
    const QStringList parts = fieldviewpage::detailParts(issue, signals);
    ASSERT_EQ(parts.size(), 2);
    // Parts after the reference bring their own middle dot and blank, so whoever joins them need
    // not put a separator between.
    EXPECT_TRUE(parts.at(1).startsWith(QChar(0x00B7) + QStringLiteral(" ")));
    EXPECT_TRUE(parts.at(1).endsWith(QStringLiteral(" in progress")));
    // With a time in status known, the status part takes the second place that the progress part
    // had until now.
    signals.timeInStatus = 7200;
    EXPECT_TRUE(fieldviewpage::detailParts(issue, signals).at(1).contains(QStringLiteral("Todo for ")));
}

// Both labels end up in one entry for the label key, while the assignee key, which has nothing to
// show, makes no entry at all. Once the labels are cleared the result is empty.
TEST(FieldViewPageRules, ShownValuesLeaveOutKeysWithoutAValue)
{
    IssueRecord issue = bareIssue(QStringLiteral("I1"));
    issue.labels = {QStringLiteral("bug"), QStringLiteral("ui")};
    FieldContext context(std::nullopt, IssueWorkflow{}, QDateTime::currentDateTimeUtc());
    const QList<ShownField> shown =
        fieldviewpage::shownFieldValues(issue, {FieldKey::of(Case::label), FieldKey::of(Case::assignee)}, context);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().key, FieldKey::of(Case::label));
    EXPECT_EQ(shown.first().values.size(), 2);
    issue.labels.clear();
    EXPECT_TRUE(fieldviewpage::shownFieldValues(issue, {FieldKey::of(Case::label), FieldKey::of(Case::assignee)}, context)
                    .isEmpty());
}

// Four issues cover the ways to be in or out of the wanted state: the value set in another letter
// case, another value, on no board, and the right value but on a different board. The view's board
// number decides which values count.
TEST(FieldViewPageRules, ProposalsLeaveOutIssuesAlreadyInTheWantedState)
{
    FieldView view;
    view.projectNumber = 4;
    const BoardField status = selectField(QStringLiteral("Status"), {QStringLiteral("Todo"), QStringLiteral("Done")});
    const BoardOption done = status.options.at(1);
    const IssueRecord hasDone = onBoard(bareIssue(QStringLiteral("A"), 1), 4, QStringLiteral("Status"), QStringLiteral("done"));
    const IssueRecord hasTodo = onBoard(bareIssue(QStringLiteral("B"), 2), 4, QStringLiteral("Status"), QStringLiteral("Todo"));
    const IssueRecord offBoard = bareIssue(QStringLiteral("C"), 3);
    const IssueRecord otherBoard = onBoard(bareIssue(QStringLiteral("D"), 4), 9, QStringLiteral("Status"), QStringLiteral("Done"));

    // A has "done" already and is left out. D has "Done" on board 9, which says nothing about
    // board 4, so it is proposed along with B and C. The proposed text is the option's own
    // spelling.
    const QList<FieldChange> set = fieldviewpage::proposeOption(status, done, {hasDone, hasTodo, offBoard, otherBoard}, view);
    QStringList ids;
    for (const FieldChange &change : set) {
        ids.append(change.issue.id);
        EXPECT_EQ(change.value, QStringLiteral("Done"));
    }
    EXPECT_EQ(ids, (QStringList{"B", "C", "D"})) << "a value differing only in letter case counts as set";
    EXPECT_TRUE(fieldviewpage::proposeOption(status, done, {hasDone}, view).isEmpty());

    // Clearing only makes sense where a value exists on the view's board, so of the three issues A
    // alone is left. The change carries no value, which is how a clear differs from setting an
    // empty text.
    const QList<FieldChange> clear = fieldviewpage::proposeClear(status, {hasDone, offBoard, otherBoard}, view);
    ASSERT_EQ(clear.size(), 1);
    EXPECT_EQ(clear.first().issue.id, QStringLiteral("A"));
    EXPECT_FALSE(clear.first().value);
    EXPECT_TRUE(fieldviewpage::proposeClear(status, {offBoard}, view).isEmpty());
}

// Fill-in needs options to choose from, so of four fields Status remains. The offered groupings
// are wider: a field without options and a text field are kept, and only Title is left out.
TEST(FieldViewPageRules, FillableAndOfferedFields)
{
    Board board;
    BoardField title;
    title.name = QStringLiteral("Title");
    title.dataType = QStringLiteral("TEXT");
    BoardField notes = title;
    notes.name = QStringLiteral("Notes");
    BoardField empty = selectField(QStringLiteral("Area"), {});
    board.boardFields = {title, selectField(QStringLiteral("Status"), {QStringLiteral("Todo")}), empty, notes};

    QStringList fillable;
    for (const BoardField &field : fieldviewpage::fillableFields(board))
        fillable.append(field.name);
    EXPECT_EQ(fillable, QStringList{QStringLiteral("Status")}) << "no options, nothing to fill";

    FieldView view;
    view.projectNumber = 4;
    view.dimensions = {FieldKey::boardField(QStringLiteral("Sprint")), FieldKey::of(Case::label)};
    QList<FieldKey> offered = fieldviewpage::offeredKeys(view, &board);
    // Three board fields in the board's order come first, then the fifteen fixed keys from
    // repository to requirement. The view's own "Sprint" is not added, since the board is known
    // and has no such field.
    ASSERT_EQ(offered.size(), 3 + 15);
    EXPECT_EQ(offered.at(0), FieldKey::boardField(QStringLiteral("Status")));
    EXPECT_EQ(offered.at(1), FieldKey::boardField(QStringLiteral("Area")));
    EXPECT_EQ(offered.at(2), FieldKey::boardField(QStringLiteral("Notes")));
    EXPECT_EQ(offered.at(3), FieldKey::of(Case::repository));
    EXPECT_EQ(offered.last(), FieldKey::of(Case::requirement));

    // While the board is not loaded the view's board-field groupings stand in for its fields, so a
    // grouping in use can still be shown. The label key is not repeated, as it is among the fixed
    // ones.
    offered = fieldviewpage::offeredKeys(view, nullptr);
    ASSERT_EQ(offered.size(), 1 + 15) << "without the board: the view's own field groupings";
    EXPECT_EQ(offered.first(), FieldKey::boardField(QStringLiteral("Sprint")));
}

// Moving through issues one by one has to follow what the layout shows. The flat layouts keep the
// page's order 3, 2, 1, 4; the grouped ones go group by group and skip an issue met before.
TEST(FieldViewPageRules, OrderedIssuesFollowTheGroupsAndVisitEachIssueOnce)
{
    IssueRecord both = bareIssue(QStringLiteral("I1"), 1);
    both.labels = {QStringLiteral("ui"), QStringLiteral("bug")};
    IssueRecord ui = bareIssue(QStringLiteral("I2"), 2);
    ui.labels = {QStringLiteral("ui")};
    IssueRecord none = bareIssue(QStringLiteral("I3"), 3);
    IssueRecord bug = bareIssue(QStringLiteral("I4"), 4);
    bug.labels = {QStringLiteral("bug")};
    const QList<IssueRecord> page{none, ui, both, bug};
    FieldContext context(std::nullopt, IssueWorkflow{}, QDateTime::currentDateTimeUtc());
    FieldView view;
    view.dimensions = {FieldKey::of(Case::label)};
    const std::pair<FieldViewLayout, QStringList> rows[] = {
        {FieldViewLayout::table, {"3", "2", "1", "4"}},
        {FieldViewLayout::aging, {"3", "2", "1", "4"}},
        // bug, ui, then no value: the issue with both labels is visited in its first group only.
        {FieldViewLayout::board, {"1", "4", "2", "3"}},
        {FieldViewLayout::outline, {"1", "4", "2", "3"}},
        {FieldViewLayout::grid, {"1", "4", "2", "3"}},
    };
    for (const auto &[layout, expected] : rows) {
        view.layout = layout;
        EXPECT_EQ(numbers(fieldviewpage::orderedIssues(view, page, context)), expected) << fieldview::rawText(layout).toStdString();
    }
    // The leaves still hold repeats: bug gives 1 and 4, ui gives 2 and 1, no value gives 3.
    // Dropping the second 1 from this list yields the order expected above.
    const QList<FieldGroup> groups = fieldviewmodels::buildFieldGroups(page, view.dimensions, context, view.groupOrder,
                                                                       view.measure);
    EXPECT_EQ(numbers(fieldviewpage::leafIssues(groups)), (QStringList{"1", "4", "2", "1", "3"}));
}

// Filling in is offered only when three things hold: the group has no value, its key is a board
// field, and the loaded board has that field. The board's name is compared without regard to case,
// but the answer repeats the key's spelling.
TEST(FieldViewPageRules, FillInIsOfferedOnTheNoValueGroupOfAFieldTheBoardHas)
{
    Board board;
    board.boardFields = {selectField(QStringLiteral("Status"), {QStringLiteral("Todo")})};
    const FieldGroup noValue{{FieldValue::noValue}, {}, {}};
    const FieldGroup todo{{FieldValue{QStringLiteral("Todo"), 0}}, {}, {}};
    const FieldKey status = FieldKey::boardField(QStringLiteral("status"));
    EXPECT_EQ(fieldviewpage::fillInField(noValue, status, &board), QStringLiteral("status")) << "the key's own spelling";
    EXPECT_FALSE(fieldviewpage::fillInField(todo, status, &board));
    EXPECT_FALSE(fieldviewpage::fillInField(noValue, status, nullptr));
    EXPECT_FALSE(fieldviewpage::fillInField(noValue, FieldKey::boardField(QStringLiteral("Area")), &board));
    EXPECT_FALSE(fieldviewpage::fillInField(noValue, FieldKey::of(Case::label), &board));
}

// Colours follow the place of an age value and not its name: places 0 and 1 are green, 2 and 3
// amber, 4 and 5 red. For board fields the field name ignores letter case while the option name
// must match exactly, so "done" falls back to the accent.
TEST(FieldValueColors, ByKeyAndValue)
{
    Board board;
    board.boardFields = {selectField(QStringLiteral("Status"), {QStringLiteral("Done")})};
    const QColor accent = theme::color(ThemeColor::Accent);
    const QColor boardGreen = boardlayout::optionColor(QStringLiteral("GREEN"));
    struct Row
    {
        FieldKey key;
        const char *name;
        double order;
        QColor colour;
    };
    const Row rows[] = {
        {FieldKey::of(Case::ageInStatus), "a", 0, chart::green()},
        {FieldKey::of(Case::ageInStatus), "a", 1, chart::green()},
        {FieldKey::of(Case::ageInStatus), "a", 2, chart::amber()},
        {FieldKey::of(Case::ageInStatus), "a", 3, chart::amber()},
        {FieldKey::of(Case::ageInStatus), "a", 4, chart::red()},
        {FieldKey::of(Case::ageInStatus), "a", 5, chart::red()},
        {FieldKey::of(Case::attention), "Quiet in progress", 0, chart::amber()},
        {FieldKey::of(Case::label), "bug", 0, accent},
        {FieldKey::boardField(QStringLiteral("status")), "Done", 0, boardGreen},
        {FieldKey::boardField(QStringLiteral("Status")), "done", 0, accent},
        {FieldKey::boardField(QStringLiteral("Area")), "Done", 0, accent},
    };
    for (const Row &row : rows)
        EXPECT_EQ(fieldValueColor(row.key, FieldValue{QString::fromUtf8(row.name), row.order}, &board), row.colour)
            << row.key.label().toStdString() << row.order;
    EXPECT_EQ(fieldValueColor(FieldKey::boardField(QStringLiteral("Status")), {QStringLiteral("Done"), 0}, nullptr), accent);
    const QColor gray = fieldValueColor(FieldKey::of(Case::label), FieldValue::noValue, &board);
    // A missing value is drawn in the secondary text colour at four tenths of its opacity. The
    // comparison allows a little room because a colour stores its opacity in steps.
    EXPECT_NEAR(gray.alphaF(), theme::color(ThemeColor::TextSecondary).alphaF() * 0.4, 0.01);
}

namespace {

// Shared ground for the page tests: the stores come from the base fixture and the members below,
// and each test builds its own page over them. The page refers to these stores, so it has to go
// before the fixture does, which a local pointer in the test ensures.
class FieldViewPageTest : public IssueListFixture
{
protected:
    // Leaves out the sheet factory, so an issue that is opened goes to the callback and its id can
    // be read from `m_opened` without any window appearing.
    std::unique_ptr<FieldViewPage> page(const QUuid &id)
    {
        return std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
            m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, id, {},
            [this](const IssueRecord &issue) { m_opened.append(issue.id); }});
    }

    // Saves a view that shows open and closed issues and returns a copy. Changing the copy
    // afterwards changes nothing for the page until it is saved again; the id stays the same, so
    // the second save replaces the first.
    FieldView storeView(QList<FieldKey> dimensions)
    {
        FieldView view = FieldView::named(QUuid::createUuid(), QStringLiteral("Triage"));
        view.dimensions = std::move(dimensions);
        view.state = FieldViewState::all;
        m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
        return view;
    }

    // Looks the view up in the settings anew, so a test sees what was kept and not what the page
    // currently holds in memory.
    std::optional<FieldView> stored(const QUuid &id) const { return fieldviews::find(m_configs, acme, id); }

    //! The turns after a chip's pick: the page drawn from it, the pick stored once that has
    //! painted.
    static void pickLands()
    {
        // Posted events are sent first, then the loop runs three turns, because drawing from the
        // pick and storing it happen in turns of their own. One turn alone could end between the
        // two.
        QCoreApplication::sendPostedEvents();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    //! Issues 1 amy's, 2 and 3 bob's, 4 nobody's; 1 and 2 "bug", 3 "ui", 4 "Docs".
    void assignedAndLabelledIssues()
    {
        setIssues({record(QStringLiteral("I1"), 1, 1, {QStringLiteral("amy")}, {QStringLiteral("bug")}),
                   record(QStringLiteral("I2"), 2, 2, {QStringLiteral("bob")}, {QStringLiteral("bug")}),
                   record(QStringLiteral("I3"), 3, 3, {QStringLiteral("bob")}, {QStringLiteral("ui")}),
                   record(QStringLiteral("I4"), 4, 4, {}, {QStringLiteral("Docs")})});
    }

    //! Labelled issues: 1 and 2 "bug", 3 "ui", 4 both, 5 none.
    void labelledIssues()
    {
        // The issues get later days with higher numbers, so the default order, newest first, is
        // also the order of falling numbers. Issue 4 with both labels is the one that shows how
        // repeats are counted.
        setIssues({record(QStringLiteral("I1"), 1, 1, {}, {QStringLiteral("bug")}),
                   record(QStringLiteral("I2"), 2, 2, {}, {QStringLiteral("bug")}),
                   record(QStringLiteral("I3"), 3, 3, {}, {QStringLiteral("ui")}),
                   record(QStringLiteral("I4"), 4, 4, {}, {QStringLiteral("bug"), QStringLiteral("ui")}),
                   record(QStringLiteral("I5"), 5, 5)});
    }

    // Writes a top-level group as name, count and total, such as "bug=3/5". The counts of several
    // groups may add up to more than the total, since an issue with two labels is counted in both.
    static QStringList topGroups(const FieldOutlineModel &model)
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            out.append(index.data().toString() + u'=' + index.data(FieldOutlineModel::CountRole).toString() + u'/'
                       + index.data(FieldOutlineModel::TotalRole).toString());
        }
        return out;
    }

    // Built from the base fixture's sign-in and activity objects, which exist by then because a
    // base class is constructed before the members of the class derived from it.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    HarnessStore m_harness{m_auth};
    QStringList m_opened;
};

//! The symbols of the empty states the user sees on `widget`.
QStringList shownEmptySymbols(const QWidget *widget)
{
    // The page may hold several empty states at once and hide those that do not apply, so only
    // symbols visible relative to the given widget count. That question can be answered even
    // before the widget itself is on screen.
    QStringList out;
    for (const kit::SymbolView *symbol : widget->findChildren<kit::SymbolView *>(QStringLiteral("emptySymbol"))) {
        if (symbol->isVisibleTo(widget))
            out.append(symbol->symbol());
    }
    return out;
}

} // namespace

// Four reasons for an empty area lead to four states: no such view, no grouping, a grid with one
// key, and a grid with two keys but no cell picked. Only the last has a symbol of its own.
TEST_F(FieldViewPageTest, EachEmptyStateShowsItsSymbol)
{
    FieldView ungrouped = storeView({});
    FieldView columns = storeView({FieldKey::of(Case::label)});
    columns.layout = FieldViewLayout::grid;
    FieldView grid = storeView({FieldKey::of(Case::label), FieldKey::of(Case::repository)});
    grid.layout = FieldViewLayout::grid;
    // The layouts were set on the copies, so the two views are saved once more under their ids;
    // without this the page would open them in the layout they were first stored with.
    m_configs.updateSlice<FieldViewSettings>(acme, [&](FieldViewSettings &s) {
        s.saveFieldView(columns);
        s.saveFieldView(grid);
    });
    labelledIssues();
    struct Row
    {
        QUuid id;
        const char *state;
        QStringList symbols;
    };
    const Row rows[] = {
        {QUuid::createUuid(), "missing", {QStringLiteral("square.grid.3x3")}},
        {ungrouped.id, "ungrouped", {QStringLiteral("square.grid.3x3")}},
        {columns.id, "columns", {QStringLiteral("square.grid.3x3")}},
        {grid.id, "grid", {QStringLiteral("square.grid.3x3.middle.filled")}},
    };
    for (const Row &row : rows) {
        auto p = page(row.id);
        ASSERT_EQ(p->state(), QString::fromLatin1(row.state));
        EXPECT_EQ(shownEmptySymbols(p.get()), row.symbols) << row.state;
    }
}

TEST_F(FieldViewPageTest, AMissingViewAndAViewWithoutGroupings)
{
    EXPECT_EQ(page(QUuid::createUuid())->state(), QStringLiteral("missing"));
    const FieldView view = storeView({});
    auto p = page(view.id);
    EXPECT_EQ(p->state(), QStringLiteral("ungrouped"));
    // The view is deleted under an open page, without a word to the page itself; it must learn of
    // this from the settings and change its state.
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.removeFieldView(view.id); });
    EXPECT_EQ(p->state(), QStringLiteral("missing")) << "a view deleted while shown";
}

// A view can be gone because it was deleted or because the file with the views cannot be read. The
// page is in the same state both times, so the test looks at which of the two texts is hidden.
TEST_F(FieldViewPageTest, AViewWhoseViewsFileStopsReadingIsNotSaidToBeDeleted)
{
    const FieldView view = storeView({});
    auto p = page(view.id);
    // The team's views file stops reading: its views are the defaults, none, while it does not.
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.removeFieldView(view.id); });
    UnreadableTeamFiles team(acme, {{QStringLiteral(".dovrin/views.json"), QStringLiteral("[0].name: expected a string")}});
    m_configs.setTeam(&team);
    // Takes the local team object out of the settings again before it is destroyed. The guard is
    // declared after `team`, so it runs first even when an assertion leaves the test early.
    const auto unset = qScopeGuard([this] { m_configs.setTeam(nullptr); });
    // Tells the settings' followers that the team's files were read again; setting the team alone
    // is followed by this call both times here.
    m_configs.teamDataChanged(acme);
    ASSERT_EQ(p->state(), QStringLiteral("missing"));
    // Asks whether the text was hidden on purpose, since the page is not on screen and nothing in
    // it would count as visible.
    EXPECT_TRUE(p->missingText()->isHidden()) << "not \"It was deleted.\"";
    EXPECT_FALSE(p->teamFileNotice()->isHidden());
    EXPECT_TRUE(p->teamFileNotice()->message()->text().contains(QStringLiteral("“.dovrin/views.json” in the harness could not be read")));

    m_configs.setTeam(nullptr);
    m_configs.teamDataChanged(acme);
    EXPECT_FALSE(p->missingText()->isHidden()) << "read, the view is gone";
    EXPECT_TRUE(p->teamFileNotice()->isHidden());
}

// Follows one outline from no data through a search and back to matches, checking the texts that
// depend on the same list: the toolbar's count, the header, the empty text and the groups.
TEST_F(FieldViewPageTest, OutlineGroupsCountsAndEmptyTexts)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("outline"));
    EXPECT_EQ(p->emptyText(), QStringLiteral("Loading issues."));
    EXPECT_EQ(p->listHeader(), QStringLiteral("0 issues"));

    labelledIssues();
    EXPECT_EQ(p->toolbarCount(), QStringLiteral("5 issues"));
    EXPECT_EQ(p->listHeader(), QStringLiteral("5 issues"));
    EXPECT_EQ(p->emptyText(), QString());
    // Issue 4 is in bug and in ui, so the counts 3, 2 and 1 add up to six against a total of five.
    EXPECT_EQ(topGroups(p->outline()), (QStringList{"bug=3/5", "ui=2/5", "No value=1/5"}));
    const QModelIndex noValue = p->outline().index(2, 0);
    EXPECT_TRUE(noValue.data(FieldOutlineModel::NoValueRole).toBool());
    EXPECT_EQ(noValue.data(FieldOutlineModel::KeyLabelRole).toString(), QStringLiteral("Label"));
    EXPECT_EQ(noValue.data(FieldOutlineModel::MeasureRole).toString(), QString()) << "count shows no measure";
    // The first child of the first group is the newest issue with the label bug, which is number
    // 4, so its detail line starts with that reference.
    const QModelIndex firstIssue = p->outline().index(0, 0, p->outline().index(0, 0));
    EXPECT_EQ(firstIssue.data(FieldOutlineModel::KindRole).toString(), QStringLiteral("issue"));
    EXPECT_EQ(firstIssue.data(FieldOutlineModel::DetailRole).toString().left(10), QStringLiteral("acme/api#4"));

    const auto *clear = p->searchField()->parentWidget()->findChild<QToolButton *>();
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisibleTo(p.get()));
    p->searchField()->setText(QStringLiteral("   "));
    EXPECT_TRUE(clear->isVisibleTo(p.get())) << "spaces count for the clear button";
    EXPECT_EQ(p->toolbarCount(), QStringLiteral("5 issues")) << "and leave the issues as they are";
    // A search without a match empties the list, and the text then says that nothing matches,
    // which differs from the text shown while no issues have arrived.
    p->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(p->emptyText(), QStringLiteral("No issues match."));
    EXPECT_EQ(p->listHeader(), QStringLiteral("0 issues"));
    // The total follows the search as well: one issue is left, so its group reads one of one and
    // no longer one of five.
    p->searchField()->setText(QStringLiteral("#3"));
    EXPECT_EQ(p->toolbarCount(), QStringLiteral("1 issue"));
    EXPECT_EQ(topGroups(p->outline()), QStringList{QStringLiteral("ui=1/1")});
}

// A group's count and measure line up down the outline: digits of one width, the measure in the
// caption size; the group's value and key are text.
TEST_F(FieldViewPageTest, AGroupsCountAndMeasureAreDrawnInDigitsOfOneWidth)
{
    // The measure is set on the copy and saved again, since the helper stores a view with the
    // default measure, which has no text of its own in a group's row.
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.measure = FieldMeasure::ageInStatus;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    auto p = page(view.id);
    // Two bugs a while in progress, so their group has a measure.
    IssueRecord one = record(QStringLiteral("I1"), 1, 1, {}, {QStringLiteral("bug")});
    one.statusChanges = {{QDateTime::currentDateTimeUtc().addDays(-3), QStringLiteral("In Progress"), std::nullopt, std::nullopt}};
    IssueRecord two = record(QStringLiteral("I2"), 2, 2, {}, {QStringLiteral("bug")});
    two.statusChanges = {{QDateTime::currentDateTimeUtc().addDays(-5), QStringLiteral("In Progress"), std::nullopt, std::nullopt}};
    // The third bug has no status change. The group still has a measure from the two that do, and
    // its count is 3, a digit that can be looked for among the drawn texts.
    setIssues({one, two, record(QStringLiteral("I3"), 3, 3, {}, {QStringLiteral("bug")})});
    p->resize(900, 600);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QTreeView *tree = p->outlineView();
    const QModelIndex bug = p->outline().index(0, 0);
    ASSERT_EQ(bug.data().toString(), QStringLiteral("bug"));
    const QString measure = bug.data(FieldOutlineModel::MeasureRole).toString();
    ASSERT_FALSE(measure.isEmpty());

    // Records the texts painted in this one row. Limiting the region matters, as a "3" drawn in
    // another row could otherwise be taken for this group's count.
    const PaintRecord drawn = PaintRecorder::record(tree->viewport(), QRegion(tree->visualRect(bug)));
    // Returns the font of the first drawn text that equals the one asked for, or nothing when it
    // was not drawn as a whole, for example because it had been cut.
    const auto fontOf = [&drawn](const QString &text) -> std::optional<QFont> {
        for (const DrawnText &t : drawn.texts)
            if (t.text == text)
                return t.font;
        return std::nullopt;
    };
    const auto monospaced = [](const QFont &font) { return font.families().value(0) == theme::monospacedFamily(); };
    const std::optional<QFont> count = fontOf(QStringLiteral("3"));
    const std::optional<QFont> measured = fontOf(measure);
    const std::optional<QFont> name = fontOf(QStringLiteral("bug"));
    // All three texts must have been found before their fonts are read, since reading an empty
    // optional would be undefined.
    ASSERT_TRUE(count && measured && name);
    EXPECT_TRUE(digitsOfOneWidth(*count));
    EXPECT_TRUE(digitsOfOneWidth(*measured));
    // The measure has digits of one width and yet keeps the caption size, so lining up the figures
    // must not bring the size of another font with it.
    EXPECT_EQ(measured->pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());
    EXPECT_FALSE(monospaced(*name));
}

// The search capsule holds the magnifier and a field 160 wide, and no more: the field stands
// right after the magnifier, however wide the page.
TEST_F(FieldViewPageTest, TheSearchCapsuleIsAsWideAsItsField)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::board;
    view.projectNumber = 4;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    p->resize(1023, 700);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QCoreApplication::processEvents();
    QLineEdit *field = p->searchField();
    QWidget *capsule = field->parentWidget();
    const QLabel *magnifier = capsule->findChild<QLabel *>();
    ASSERT_TRUE(magnifier);
    EXPECT_EQ(field->width(), 160);
    // The picture's size is taken in layout points: on a dense screen the pixmap has more pixels
    // than points, and the positions below are in points.
    const int iconWidth = int(magnifier->pixmap().deviceIndependentSize().width());
    EXPECT_EQ(magnifier->width(), iconWidth) << "the magnifier takes its picture's width";
    // Counted from the capsule's left edge: 8 points of room, the magnifier, 4 points of gap, then
    // the field. With the 8 points after the field this adds up to the capsule's whole width.
    EXPECT_EQ(field->x(), 8 + iconWidth + 4) << "the field stands 4 points after the magnifier";
    EXPECT_EQ(capsule->width(), field->geometry().right() + 1 + 8) << "8 points after the field, the capsule ends";
}

// Uses two keys so that there are groups inside groups. All the issues are in one repository,
// which makes the expected numbers easy to follow: each label has exactly one child.
TEST_F(FieldViewPageTest, SubgroupsCountAgainstTheirParentAndExpandAllOpensEveryDepth)
{
    const FieldView view = storeView({FieldKey::of(Case::label), FieldKey::of(Case::repository)});
    labelledIssues();
    auto p = page(view.id);
    const QModelIndex bug = p->outline().index(0, 0);
    const QModelIndex bugApi = p->outline().index(0, 0, bug);
    EXPECT_EQ(bugApi.data().toString(), QStringLiteral("api"));
    EXPECT_EQ(bugApi.data(FieldOutlineModel::TotalRole).toInt(), 3) << "the parent's count";

    EXPECT_TRUE(p->expanded().isEmpty()) << "every group starts closed";
    EXPECT_EQ(p->expandButton()->text(), QStringLiteral("Expand All"));
    p->expandButton()->click();
    // Three labels and one repository below each make six open groups. Checking the number shows
    // that the button reaches the inner level as well as the outer one.
    EXPECT_EQ(p->expanded().size(), 6) << "three labels, each with its repository";
    EXPECT_EQ(p->expandButton()->text(), QStringLiteral("Collapse All"));
    EXPECT_TRUE(p->outlineView()->isExpanded(p->outline().index(0, 0, p->outline().index(1, 0))));

    p->expandButton()->click();
    EXPECT_TRUE(p->expanded().isEmpty());
    // Opening one group by hand turns the caption too, and the key survives a redraw.
    p->outlineView()->expand(p->outline().index(1, 0));
    EXPECT_EQ(p->expandButton()->text(), QStringLiteral("Collapse All"));
    // The search draws the outline again from new rows. The open state is kept by the group's key
    // and not by its row, so the group opened by hand is open afterwards.
    p->searchField()->setText(QStringLiteral("Issue"));
    EXPECT_TRUE(p->outlineView()->isExpanded(p->outline().index(1, 0)));
}

// The page keeps two things apart: which issues are selected, and which of those the list shows at
// present. The bar's number is about the second, while its presence depends on the first.
TEST_F(FieldViewPageTest, SelectionSurvivesSearchAndTheBarCountsWhatTheListShows)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    EXPECT_FALSE(p->showsSelectionBar());

    // "Select 3 Issues" on the bug group.
    std::unique_ptr<QMenu> menu(p->groupMenu(p->outline().index(0, 0)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(actionTexts(menu.get()), QStringList{QStringLiteral("Select 3 Issues")}) << "no board, no Fill In";
    // Picks the issues of the group through its menu, which the later steps build on: 1, 2 and 4
    // are selected out of five.
    menu->actions().first()->trigger();
    EXPECT_EQ(p->selected(), (QSet<QString>{"I1", "I2", "I4"}));
    EXPECT_TRUE(p->showsSelectionBar());
    EXPECT_EQ(p->selectionCount(), QStringLiteral("3 selected"));
    EXPECT_EQ(p->selectAllButton()->text(), QStringLiteral("Select All 5"));
    EXPECT_TRUE(p->selectAllButton()->isEnabled());
    EXPECT_EQ(p->setFieldButton()->text(), QStringLiteral("Set Field on 3"));
    EXPECT_FALSE(p->setFieldButton()->isEnabled()) << "no board";
    EXPECT_EQ(actionTexts(p->setFieldButton()->menu()),
              QStringList{QStringLiteral("Pick a board in Edit View to set its fields")});

    // The issue in two groups is selected in both.
    const QModelIndexList rows = p->outline().rowsOf(QStringLiteral("I4"));
    ASSERT_EQ(rows.size(), 2);
    for (const QModelIndex &row : rows)
        EXPECT_TRUE(p->outlineView()->selectionModel()->isSelected(row));

    // The search leaves issue 3, which is not selected. The bar therefore reads zero, although the
    // three chosen before are still held and count again once the search is cleared.
    p->searchField()->setText(QStringLiteral("#3"));
    EXPECT_TRUE(p->showsSelectionBar()) << "hidden selections keep the bar";
    EXPECT_EQ(p->selectionCount(), QStringLiteral("0 selected"));
    EXPECT_EQ(p->selected().size(), 3);
    p->searchField()->clear();

    p->selectAllButton()->click();
    EXPECT_EQ(p->selected().size(), 5);
    // With everything in the list selected there is nothing left to add, so the button is disabled
    // until the selection changes.
    EXPECT_FALSE(p->selectAllButton()->isEnabled());
    p->clearButton()->click();
    EXPECT_TRUE(p->selected().isEmpty());
    EXPECT_FALSE(p->showsSelectionBar());
}

TEST_F(FieldViewPageTest, OneIssueOpensInTheIssuePageAndItsMenuEndsWithGitHub)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    p->openSelection({QStringLiteral("I3")});
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("I3")});
    // Opening nothing is harmless: the number of opened issues stays at one. The empty menu below
    // follows the same rule and has no entries.
    p->openSelection({});
    EXPECT_EQ(m_opened.size(), 1);
    std::unique_ptr<QMenu> one(p->setMenu({bareIssue(QStringLiteral("I3"), 3)}));
    EXPECT_EQ(actionTexts(one.get()).last(), QStringLiteral("Open on GitHub"));
    std::unique_ptr<QMenu> none(p->setMenu({}));
    EXPECT_TRUE(none->actions().isEmpty());
}

// With several rows chosen, three ways of opening must do the same: one window per issue, in list
// order, with the selection left as it was. The last callback given to the page stands for opening
// a window and records the ids.
TEST_F(FieldViewPageTest, SeveralSelectedRowsOpenEachInAWindowByReturnEnterOrADoubleClick)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    QStringList windows;
    auto p = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {},
        [this](const IssueRecord &issue) { m_opened.append(issue.id); }, {}, nullptr, nullptr, nullptr,
        [&windows](const IssueRecord &issue) { windows.append(issue.id); }});
    p->resize(900, 700);
    p->show();
    // Opens the groups first. Rows in a closed group have no place on screen, so there would be
    // nothing to aim the double-click at.
    p->expandButton()->click();
    QTreeView *tree = p->outlineView();
    // Issue 4 has a row in two groups; the first one serves, as any row of an issue stands for it.
    const auto centre = [&p, tree](const QString &id) { return tree->visualRect(p->outline().rowsOf(id).first()).center(); };
    const QSet<QString> chosen{QStringLiteral("I4"), QStringLiteral("I1")};
    // The expected order is read from the page because the selection is a set, which has no order
    // of its own to compare with.
    QStringList inListOrder;
    for (const IssueRecord &issue : p->pageIssues())
        if (chosen.contains(issue.id))
            inListOrder.append(issue.id);

    struct Way
    {
        const char *what;
        std::function<void()> act;
    };
    const Way ways[] = {
        {"Return", [tree] { QTest::keyClick(tree, Qt::Key_Return); }},
        {"Enter", [tree] { QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"a double-click on a selected row", [tree, &centre] { doubleClick(tree->viewport(), centre(QStringLiteral("I1"))); }},
    };
    for (const Way &way : ways) {
        windows.clear();
        // The selection is set anew for each way, so a way that clears it is caught by its own
        // check and does not spoil the next one.
        p->setSelected(chosen);
        way.act();
        EXPECT_EQ(windows, inListOrder) << way.what << ": each in a window of its own, in list order";
        EXPECT_EQ(p->selected(), chosen) << way.what << ": the selection stays";
        EXPECT_TRUE(m_opened.isEmpty()) << way.what;
    }

    // One selected row, or a double-click outside the selection, opens that one issue alone.
    windows.clear();
    p->setSelected({QStringLiteral("I2")});
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("I2")});
    p->setSelected(chosen);
    // Issue 3 is outside the selection, so the double-click opens it alone and the two selected
    // issues stay closed. The list of opened ids still holds I2 from the key press before.
    doubleClick(tree->viewport(), centre(QStringLiteral("I3")));
    EXPECT_EQ(m_opened, (QStringList{QStringLiteral("I2"), QStringLiteral("I3")}));
    EXPECT_TRUE(windows.isEmpty());
}

TEST_F(FieldViewPageTest, LayoutAndMeasureAreSavedAtOnce)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    EXPECT_TRUE(p->layoutButton(FieldViewLayout::outline)->isChecked());
    // A click on a layout button stores the view and redraws the page without a separate save
    // step, so the stored layout and the page's state are checked right after it.
    p->layoutButton(FieldViewLayout::table)->click();
    EXPECT_EQ(stored(view.id)->layout, FieldViewLayout::table);
    EXPECT_EQ(p->state(), QStringLiteral("table"));
    p->layoutButton(FieldViewLayout::outline)->click();
    EXPECT_EQ(p->state(), QStringLiteral("outline"));

    p->measurePicker()->setCurrentIndex(1);
    // Choosing an index from code does not make a combo box report a pick by the user, so the
    // signal is sent by hand; the page stores the measure on that signal.
    Q_EMIT p->measurePicker()->activated(1);
    EXPECT_EQ(stored(view.id)->measure, FieldMeasure::ageInStatus);
    EXPECT_EQ(stored(view.id)->dimensions, view.dimensions) << "only the one member changes";
}

// Goes through both windows that the page opens over itself: the editor, whose save replaces the
// stored view, and the write sheet, whose closing clears the selection even though nothing was
// written.
TEST_F(FieldViewPageTest, EditViewSavesTheEditedViewAndTheWriteSheetEmptiesTheSelection)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    p->editViewButton()->click();
    ASSERT_TRUE(p->editor());
    p->editor()->nameField()->setText(QStringLiteral("Bugs"));
    p->editor()->saveButton()->click();
    EXPECT_EQ(stored(view.id)->name, QStringLiteral("Bugs"));

    p->setSelected({QStringLiteral("I1")});
    p->propose({});
    EXPECT_FALSE(p->writeSheet()) << "an empty proposal opens nothing";
    const BoardField status = selectField(QStringLiteral("Status"), {QStringLiteral("Done")});
    // The issue is on no board, so setting an option counts as one real change. That makes a
    // proposal that is not empty, and the sheet opens.
    p->propose(fieldviewpage::proposeOption(status, status.options.first(), {bareIssue(QStringLiteral("I1"), 1)}, *p->view()));
    ASSERT_TRUE(p->writeSheet());
    EXPECT_EQ(p->writeSheet()->titleText(), QStringLiteral("Change 1 issue on the board?")) << "no board cached";
    EXPECT_TRUE(p->writeSheet()->rowText(0).contains(QStringLiteral("Status to Done")));
    // Calls the page's own handler for a closed sheet, which spares the test from pressing buttons
    // and waiting for a run.
    p->writeSheetClosed();
    EXPECT_TRUE(p->selected().isEmpty()) << "nothing was written, and the selection is emptied all the same";
    EXPECT_TRUE(p->writing().isEmpty());
}

// Signed out, or with the board not loaded: pressing the action fails every row with one sentence,
// nothing is patched in the cache, and the sheet still finishes so it can be closed.
TEST_F(FieldViewPageTest, WithoutATokenOrABoardEveryRowFailsWithTheSameSentence)
{
    Board board;
    board.id = QStringLiteral("PVT_4");
    board.number = 4;
    board.title = QStringLiteral("Roadmap");
    const IssueRecord first = record(QStringLiteral("I1"), 1, 3);
    const IssueRecord second = record(QStringLiteral("I2"), 2, 4);
    setIssues({first, second});
    const QList<FieldChange> changes{{first, QStringLiteral("Status"), QStringLiteral("Done")},
                                     {second, QStringLiteral("Status"), std::nullopt}};
    ASSERT_FALSE(m_auth.api()) << "the fixture starts signed out";
    // The two rounds are no board at all, and a board but no sign-in. Both end in the same
    // sentence, since either one missing makes writing impossible.
    for (const std::optional<Board> &target : {std::optional<Board>(), std::optional<Board>(board)}) {
        SCOPED_TRACE(target ? "with a board" : "without a board");
        bool closed = false;
        const FieldWriteSheet write{m_auth, m_issues, m_projects, acme, changes, target};
        // The sheet gets no parent, so the test owns it; the first argument is called when the
        // sheet asks to be closed.
        std::unique_ptr<BulkWriteSheet> sheet(write.make([&closed] { closed = true; }, nullptr));
        EXPECT_EQ(sheet->titleText(), target ? QStringLiteral("Change 2 issues on Roadmap?")
                                             : QStringLiteral("Change 2 issues on the board?"));
        EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Write 2 Changes"));
        EXPECT_EQ(sheet->run().state(0), BulkWrite::RowState::Waiting) << "nothing is written before the action";
        sheet->actionButton()->click();
        // The run goes on in the event loop after the click, so the test waits for its last phase
        // before reading the rows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->run().phase() == BulkWrite::Phase::Finished; }));
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(sheet->run().state(row), BulkWrite::RowState::Failed);
            EXPECT_EQ(sheet->run().error(row), QStringLiteral("Not signed in, or the board hasn't loaded"));
        }
        // The issue must have no entry for board 4: a change shown early in the cache and not
        // taken back after the failure would be seen here.
        EXPECT_EQ(m_issues.history(acme)->issues.value(first.id).fieldsInProject(4), nullptr);
        // Failing does not close the sheet by itself. It stays so that the reasons can be read,
        // and only the button calls the closing function.
        EXPECT_FALSE(closed);
        sheet->closeButton()->click();
        EXPECT_TRUE(closed) << "Done closes the sheet";
    }
}

TEST_F(FieldViewPageTest, ASecondProposalOpensAFreshWriteSheetWithItsOwnChanges)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    const BoardField status = selectField(QStringLiteral("Status"), {QStringLiteral("Done"), QStringLiteral("Todo")});
    p->propose(fieldviewpage::proposeOption(status, status.options.at(0), {bareIssue(QStringLiteral("I1"), 1)}, *p->view()));
    // A guarded pointer becomes null when its widget is deleted, which the end of the test relies
    // on to see that the first sheet is gone.
    QPointer<BulkWriteSheet> first = p->writeSheet();
    ASSERT_TRUE(first);
    p->propose(fieldviewpage::proposeOption(status, status.options.at(1), {bareIssue(QStringLiteral("I1"), 1)}, *p->view()));
    ASSERT_TRUE(p->writeSheet());
    // Compared while the old sheet still exists, so the new one cannot have been given the same
    // address by chance.
    EXPECT_NE(p->writeSheet(), first.data()) << "a fresh sheet";
    EXPECT_TRUE(p->writeSheet()->rowText(0).contains(QStringLiteral("Status to Todo")));
    // Runs the deletions that were put off until the event loop is reached; without it the first
    // sheet would still be waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the first sheet went with its proposal";
}

TEST_F(FieldViewPageTest, EscapeInTheEditorCancelsItAndEditViewOpensItAgain)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    auto p = page(view.id);
    // Two rounds, because the second shows that the page has really let go of the first editor: a
    // kept pointer would stop "Edit View" from opening another.
    for (int round = 0; round < 2; ++round) {
        p->editViewButton()->click();
        ASSERT_TRUE(p->editor()) << "round " << round;
        QPointer<FieldViewEditor> editor = p->editor();
        EXPECT_TRUE(editor->isVisible());
        editor->nameField()->setText(QStringLiteral("Renamed"));
        // The name was changed before the key, so an editor that saved while closing would leave
        // "Renamed" in the settings.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_FALSE(editor->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull()) << "round " << round;
        EXPECT_EQ(stored(view.id)->name, view.name) << "Escape stores nothing";
    }
}

namespace {

// Reuses the page fixture's stores and issues for the list of views. Opening a view only records
// its id, so no page is needed to see which one was asked for.
class FieldViewsLandingTest : public FieldViewPageTest
{
protected:
    std::unique_ptr<FieldViewsLanding> landing()
    {
        return std::make_unique<FieldViewsLanding>(FieldViewsLanding::Inputs{
            m_issues, m_configs, m_projects, m_harness, acme, [this](const QUuid &id) { m_openedViews.append(id); }});
    }

    QList<QUuid> m_openedViews;
};

} // namespace

TEST_F(FieldViewsLandingTest, ANewViewStartsOnTheBoardTheInvestmentsAreTrackedOn)
{
    struct Case
    {
        std::optional<InvestmentTracking> tracking;
        std::optional<qint64> board;
        const char *what;
    };
    // Without a list of boards the only source for a board is the investment tracking. Tracking by
    // labels has none, and a tracked board number of 0 counts as none too; board 7 is taken as it
    // is.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "no tracking chosen, no board list"},
        {InvestmentTracking::labels(), std::nullopt, "labels"},
        {InvestmentTracking::projectFieldOf(0, QStringLiteral("None"), QStringLiteral("Category")), std::nullopt, "board 0"},
        {InvestmentTracking::projectFieldOf(7, QStringLiteral("Roadmap"), QStringLiteral("Category")), 7, "board 7"},
    };
    auto l = landing();
    for (const Case &c : cases) {
        // The landing already exists while the setting changes, so the draft must read the
        // tracking at the moment it is asked for.
        m_configs.updateSlice<InvestmentSettings>(acme, [&c](InvestmentSettings &settings) {
            InvestmentConfig config;
            config.tracking = c.tracking;
            settings.investments = config;
        });
        const FieldView draft = l->draft();
        EXPECT_EQ(draft.projectNumber, c.board) << c.what;
        // With a board the draft starts in the board layout; without one it starts as an outline,
        // which needs no board's columns.
        EXPECT_EQ(draft.layout, c.board ? FieldViewLayout::board : FieldViewLayout::outline) << c.what;
    }
}

// With the organisation's boards listed, a new view starts on the first of them, grouped by
// status on a board, unless the investments name their own board.
TEST_F(FieldViewsLandingTest, ANewViewStartsOnTheFirstListedBoardUnlessTheInvestmentsNameOne)
{
    // Puts a list of boards where the store keeps its own copy on disk, then has the store load
    // it, so the landing sees listed boards without any request to GitHub.
    const QString path = files::bundleFolder() + u'/' + ProjectStore::listLocation(acme);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    files::writeAtomically(path, QByteArrayLiteral(R"([{"id":"PVT_5","number":5,"title":"Bugs"},)"
                                                   R"({"id":"PVT_9","number":9,"title":"Roadmap"}])"));
    async::runToCompletion(m_projects.loadBoardList(acme));
    // Checked first because an unread list would make each case fall back to no board and fail for
    // the wrong reason.
    ASSERT_TRUE(m_projects.boardList(acme) && m_projects.boardList(acme)->size() == 2);
    struct Case
    {
        std::optional<InvestmentTracking> tracking;
        qint64 board;
        const char *what;
    };
    // The first listed board, number 5, is used unless the tracking names one. Number 12 wins
    // although the list does not have it, while a number of 0 is passed over as if nothing were
    // named.
    const Case cases[] = {
        {std::nullopt, 5, "no investment settings"},
        {InvestmentTracking::labels(), 5, "labels"},
        {InvestmentTracking::projectFieldOf(0, QString(), QString()), 5, "board 0"},
        {InvestmentTracking::projectFieldOf(12, QStringLiteral("Plans"), QStringLiteral("Category")), 12, "board 12, not listed"},
    };
    auto l = landing();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_configs.updateSlice<InvestmentSettings>(acme, [&c](InvestmentSettings &settings) {
            InvestmentConfig config;
            config.tracking = c.tracking;
            settings.investments = config;
        });
        const FieldView draft = l->draft();
        // The rest of the draft is the same in each case: grouped by status, open issues, newest
        // first, counted, with no filters and no extra fields. Only the board changes with the
        // tracking.
        EXPECT_EQ(draft.name, QStringLiteral("New View"));
        EXPECT_EQ(draft.projectNumber, c.board);
        EXPECT_EQ(draft.dimensions, QList<FieldKey>{FieldKey::boardField(QStringLiteral("Status"))});
        EXPECT_EQ(draft.layout, FieldViewLayout::board);
        EXPECT_TRUE(draft.filters.isEmpty());
        EXPECT_EQ(draft.state, FieldViewState::open);
        EXPECT_EQ(draft.measure, FieldMeasure::count);
        EXPECT_EQ(draft.sort, (FieldSort{FieldSortBy::of(FieldSortBy::Case::created), true}));
        EXPECT_EQ(draft.groupOrder, FieldGroupOrder::value);
        EXPECT_TRUE(draft.shownFields.isEmpty());
    }
    // The other tests start without a list.
    QFile::remove(path);
}

// Walks through the life of the list: empty, two views, a cancelled draft, an escaped one and a
// saved one. After each way out the number of rows shows whether something was stored.
TEST_F(FieldViewsLandingTest, EmptyThenANewViewIsSavedAtTheEndAndOpened)
{
    auto l = landing();
    EXPECT_EQ(l->state(), QStringLiteral("empty"));
    EXPECT_EQ(shownEmptySymbols(l.get()), QStringList{QStringLiteral("square.grid.3x3")});
    const FieldView draft = l->draft();
    EXPECT_EQ(draft.name, QStringLiteral("New View"));
    EXPECT_FALSE(draft.projectNumber);
    EXPECT_EQ(draft.dimensions, QList<FieldKey>{FieldKey::of(Case::repository)});
    EXPECT_EQ(draft.layout, FieldViewLayout::outline);
    // A draft gets its own id each time it is asked for, so saving two drafts cannot overwrite one
    // view with the other.
    EXPECT_NE(l->draft().id, draft.id) << "every draft is new";

    const FieldView first = storeView({FieldKey::of(Case::label), FieldKey::boardField(QStringLiteral("Status"))});
    storeView({});
    EXPECT_EQ(l->state(), QStringLiteral("list"));
    // A row's second text joins the labels of the view's groupings with an angle sign between
    // them; a view without groupings has an empty one.
    EXPECT_EQ(l->rows(), (QList<std::pair<QString, QString>>{{QStringLiteral("Triage"), QStringLiteral("Label \u203A Status")},
                                                             {QStringLiteral("Triage"), QString()}}));
    l->openRow(0);
    EXPECT_EQ(m_openedViews, QList<QUuid>{first.id});

    l->newView();
    ASSERT_TRUE(l->editor());
    l->editor()->cancelButton()->click();
    EXPECT_EQ(l->rows().size(), 2) << "cancel stores nothing";
    // Lets the cancelled editor finish closing before another is opened, so the check that follows
    // is about the new one.
    QCoreApplication::processEvents();
    // Escape cancels too, and New View opens another editor afterwards.
    l->newView();
    ASSERT_TRUE(l->editor());
    QTest::keyClick(l->editor(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(l->editor());
    EXPECT_EQ(l->rows().size(), 2) << "Escape stores nothing";
    l->newView();
    ASSERT_TRUE(l->editor());
    l->editor()->saveButton()->click();
    // The settings are read from the store to find the new view, which must stand last; its id
    // must also be the one handed to the callback.
    const QList<FieldView> views = m_configs.config(acme).get<FieldViewSettings>().fieldViews;
    ASSERT_EQ(views.size(), 3);
    EXPECT_EQ(views.last().name, QStringLiteral("New View"));
    EXPECT_EQ(m_openedViews.last(), views.last().id) << "the saved view opens at once";
}

// The sentence wraps, so its height depends on its width. A label given too little height would
// lose its last lines without any sign, hence the comparison at three page widths.
TEST_F(FieldViewsLandingTest, TheEmptyStatesSentenceShowsWholeAtEveryWidth)
{
    auto l = landing();
    QLabel *sentence = nullptr;
    // The empty state's; the views-did-not-read panel, not shown, says it too.
    for (QLabel *label : l->findChildren<QLabel *>())
        if (!sentence && label->isVisibleTo(l.get()) && label->text().startsWith(QStringLiteral("Group issues by any board fields")))
            sentence = label;
    ASSERT_TRUE(sentence);
    // The page's width in windows of 1280 and 1600 points beside the sidebar, and a narrow one.
    for (const int width : {1020, 1340, 420}) {
        l->resize(width, 600);
        l->show();
        QCoreApplication::processEvents();
        EXPECT_LE(sentence->width(), width) << width;
        // Asks the label how tall its text is at the width it really has. The height it got must
        // be at least that, or lines are cut off.
        EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width()))
            << width << ": " << sentence->width() << "x" << sentence->height() << " cuts its lines";
    }
}

// A views file that cannot be read must not look like an empty list, and saving must not throw a
// draft away. The test follows one draft from the refused save, through writing over the file, to
// the save that works.
TEST_F(FieldViewsLandingTest, AViewsFileThatDidNotReadIsSaidAndASaveKeepsTheDraftUntilItIsKept)
{
    const QString why = QStringLiteral("fieldViews[0].name: expected a string");
    // Pairs the file's path with the reason it did not read; the notice repeats both in one
    // sentence, which the editor's refusal starts with as well.
    UnreadableTeamFiles team(acme, {{QStringLiteral(".dovrin/views.json"), why}});
    m_configs.setTeam(&team);
    const auto unset = qScopeGuard([this] { m_configs.setTeam(nullptr); });
    const QString sentence = QStringLiteral("“.dovrin/views.json” in the harness could not be read: ") + why + u'.';

    auto l = landing();
    EXPECT_EQ(l->state(), QStringLiteral("unreadable")) << "not \"No views yet\"";
    EXPECT_FALSE(l->teamFileNotice()->isHidden());
    EXPECT_TRUE(l->teamFileNotice()->message()->text().startsWith(sentence)) << l->teamFileNotice()->message()->text().toStdString();
    EXPECT_TRUE(l->readFailure()->isHidden()) << "the stored settings themselves read";
    // Below the notice, a panel that says what the page is for and drafts a view from the defaults.
    l->resize(900, 600);
    l->show();
    // Found by its object name. The panel is one of several states in the landing, and its texts
    // and its button are then looked for inside it, not in the whole page.
    auto *panel = l->findChild<QWidget *>(QStringLiteral("unreadableViews"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    QStringList said;
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            said.append(label->text());
    EXPECT_TRUE(said.contains(QStringLiteral("No views to show"))) << said.join(u'|').toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("No views yet")));
    QPushButton *newHere = nullptr;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("New View"))
            newHere = button;
    ASSERT_TRUE(newHere);
    EXPECT_TRUE(newHere->isVisible());

    newHere->click();
    QPointer<FieldViewEditor> editor = l->editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->refusedText().isEmpty()) << "nothing refused yet";
    editor->nameField()->setText(QStringLiteral("Triage board"));
    editor->saveButton()->click();
    // If the save had closed the editor, this would carry out its deletion and the guarded pointer
    // below would be null. It makes "the editor stays" a real check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor) << "the editor stays with the draft";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->refusedText().startsWith(sentence)) << editor->refusedText().toStdString();
    EXPECT_EQ(editor->draft().name, QStringLiteral("Triage board"));
    EXPECT_TRUE(m_openedViews.isEmpty()) << "no page for a view that was not kept";
    // Nothing reached the team's files: the refused save left no change waiting to be written.
    EXPECT_EQ(team.staged(), 0);

    // The way out from the editor itself; then the draft saves.
    editor->teamFileNotice()->writeOverButton()->click();
    // Announces that the team's data changed after the user chose to write over the file, upon
    // which the editor and the landing drop their notices.
    m_configs.teamDataChanged(acme);
    EXPECT_TRUE(editor->refusedText().isEmpty());
    EXPECT_TRUE(l->teamFileNotice()->isHidden());
    EXPECT_EQ(l->state(), QStringLiteral("empty"));
    // The very same editor saves now, with the draft it kept, and the page opened afterwards
    // carries that draft's id.
    editor->saveButton()->click();
    EXPECT_EQ(team.staged(), 1);
    ASSERT_EQ(m_openedViews.size(), 1);
    EXPECT_EQ(m_openedViews.first(), editor->draft().id);
}

// Here the stored settings themselves are broken, which is a different cause from a broken team
// file and has its own text. The editor must again keep the draft and say why.
TEST_F(FieldViewsLandingTest, SettingsThatDidNotReadKeepANewViewInItsEditor)
{
    // A stored record of the settings that does not read: the views show as none and nothing is saved.
    m_database.saveOrgConfigJson(acme, QByteArray(R"({"excludedRepos":"acme/api"})"));
    // Makes the settings read the record just stored; the assertion after it makes sure the record
    // is really refused, as the rest depends on it.
    m_configs.reload();
    ASSERT_TRUE(m_configs.isUnreadable(acme));
    auto l = landing();
    EXPECT_EQ(l->state(), QStringLiteral("unreadable"));
    EXPECT_FALSE(l->readFailure()->isHidden());
    EXPECT_EQ(l->readFailure()->text(), m_configs.readFailure(acme));
    l->newView();
    QPointer<FieldViewEditor> editor = l->editor();
    ASSERT_TRUE(editor);
    editor->saveButton()->click();
    // Carries out any put-off deletion, so an editor that had closed itself on the failed save
    // would show up as a null pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->refusedText(), m_configs.readFailure(acme));
    EXPECT_TRUE(m_openedViews.isEmpty());
}

// The words for a direction depend on what is ordered: time, text, number or duration each have
// their own pair. Orders by a key speak of the board's order, whatever the key.
TEST(FieldViewMenus, DirectionLabelsAndTooltips)
{
    struct Row
    {
        FieldSortBy by;
        const char *ascending;
        const char *descending;
    };
    const Row rows[] = {
        {FieldSortBy::of(FieldSortBy::Case::created), "Oldest first", "Newest first"},
        {FieldSortBy::of(FieldSortBy::Case::title), "A to Z", "Z to A"},
        {FieldSortBy::of(FieldSortBy::Case::number), "Lowest first", "Highest first"},
        {FieldSortBy::of(FieldSortBy::Case::timeInStatus), "Shortest first", "Longest first"},
        {FieldSortBy::of(FieldSortBy::Case::inProgress), "Shortest first", "Longest first"},
        {FieldSortBy::byKey(FieldKey::of(Case::assignee)), "Board order", "Reverse board order"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(fieldviewpage::directionLabel(row.by, false), QString::fromUtf8(row.ascending));
        EXPECT_EQ(fieldviewpage::directionLabel(row.by, true), QString::fromUtf8(row.descending));
    }
    FieldView view;
    view.sort = FieldSort{FieldSortBy::byKey(FieldKey::of(Case::linkedPullRequest)), false};
    // In the tooltip the key's name and the direction are written in small letters, as they stand
    // in the middle of a sentence.
    EXPECT_EQ(fieldviewpage::sortTooltip(view), QStringLiteral("Order issues by linked pr, board order"));
    EXPECT_EQ(fieldviewpage::shownTooltip(view), QStringLiteral("Show fields on cards and rows"));
    view = fieldviewpage::withShownField(view, FieldKey::of(Case::assignee), true);
    view = fieldviewpage::withShownField(view, FieldKey::of(Case::label), true);
    EXPECT_EQ(fieldviewpage::shownTooltip(view), QStringLiteral("Showing Assignee, Label"));
    // Switching a field off and on again moves it to the end, so the fields are kept in the order
    // of picking and not in a fixed one.
    view = fieldviewpage::withShownField(view, FieldKey::of(Case::assignee), false);
    view = fieldviewpage::withShownField(view, FieldKey::of(Case::assignee), true);
    EXPECT_EQ(view.shownFields, (QList<FieldKey>{FieldKey::of(Case::label), FieldKey::of(Case::assignee)}));
    // Together these make the fifteen fixed keys that are offered for a view besides the fields of
    // its board.
    EXPECT_EQ(fieldviewpage::issueAttributes().size(), 11);
    EXPECT_EQ(fieldviewpage::workedOutAttributes().size(), 4);
}

// The viewer comes first as "Me" and the others follow by their shown names, not by login: Amy
// Adams before Zed Zulu. With room for two, the third becomes "and 1 more".
TEST(FieldViewFilters, SummariesPutMeFirstAndCountTheRest)
{
    const FieldKey assignee = FieldKey::of(Case::assignee);
    // Turns a login into a shown name and returns an unknown login as it is, which is why "me" can
    // appear in small letters once there is no viewer.
    const fieldviewpage::NameOf names = [](const QString &login) {
        return login == u"zed" ? QStringLiteral("Zed Zulu") : login == u"amy" ? QStringLiteral("Amy Adams") : login;
    };
    FieldValueNames three;
    for (const char *login : {"zed", "me", "amy"})
        three.insert(QString::fromUtf8(login));
    const std::optional<QString> viewer = QStringLiteral("me");
    EXPECT_EQ(fieldviewpage::filterSummary(three, assignee, 2, names, viewer), QStringLiteral("Me, Amy Adams and 1 more"));
    EXPECT_EQ(fieldviewpage::filterSummary(three, assignee, 10, names, viewer), QStringLiteral("Me, Amy Adams, Zed Zulu"));
    // Without a viewer the login "me" is an ordinary name and sorts between Amy Adams and Zed
    // Zulu, so it takes the second place and Zed is the one counted.
    EXPECT_EQ(fieldviewpage::filterSummary(three, assignee, 2, names, std::nullopt), QStringLiteral("Amy Adams, me and 1 more"));
    FieldValueNames two;
    two.insert(QStringLiteral("zed"));
    two.insert(std::nullopt);
    EXPECT_EQ(fieldviewpage::filterSummary(two, assignee, 2, names, viewer), QStringLiteral("No value, Zed Zulu"));

    FieldFilter other{QUuid::createUuid(), FieldKey::boardField(QStringLiteral("Area")), {}};
    for (const char *name : {"b", "A"})
        other.values.insert(QString::fromUtf8(name));
    other.values.insert(std::nullopt);
    // By code point the capital A and N come before a small b, so the no-value entry stands in the
    // middle. The quick chips' summary above puts it first instead.
    EXPECT_EQ(fieldviewpage::otherFilterNames(other), QStringLiteral("A, No value, b")) << "plain code-point order";
}

// The view has two filters on one key with another between them. That shows which one a pick
// edits, whether its place is kept, and whether the others are left alone.
TEST(FieldViewFilters, TogglingEditsTheKeysFirstFilterAndDropsItWhenEmpty)
{
    const FieldKey label = FieldKey::of(Case::label);
    FieldView view;
    FieldFilter first{QUuid::createUuid(), label, {}};
    first.values.insert(QStringLiteral("bug"));
    FieldFilter second{QUuid::createUuid(), label, {}};
    second.values.insert(QStringLiteral("docs"));
    FieldFilter area{QUuid::createUuid(), FieldKey::boardField(QStringLiteral("Area")), {}};
    view.filters = {first, area, second};

    // The pick "ui" joins "bug" in the first label filter; the chip then names the values of this
    // filter and says nothing of "docs" in the second.
    FieldView changed = fieldviewpage::withFilterValue(view, label, QStringLiteral("ui"), true);
    ASSERT_EQ(changed.filters.size(), 3) << "the second filter on the key keeps its values";
    EXPECT_EQ(changed.filters.at(0).id, first.id) << "the first is edited in its place";
    EXPECT_EQ(changed.filters.at(0).values.names, (QSet<QString>{"bug", "ui"}));
    EXPECT_EQ(changed.filters.at(1), area);
    EXPECT_EQ(changed.filters.at(2), second);
    EXPECT_EQ(fieldviewpage::quickFilterLabel(changed, label, {}, std::nullopt), QStringLiteral("Label: bug, ui"));
    // Takes the second label filter away, so that emptying the first leaves no filter on the key
    // and the chip goes back to its bare label.
    changed.filters.removeAt(2);

    changed = fieldviewpage::withFilterValue(changed, label, QStringLiteral("bug"), false);
    changed = fieldviewpage::withFilterValue(changed, label, QStringLiteral("ui"), false);
    EXPECT_EQ(changed.filters, QList<FieldFilter>{area}) << "a filter accepting nothing goes";
    EXPECT_EQ(fieldviewpage::quickFilterLabel(changed, label, {}, std::nullopt), QStringLiteral("Label"));
    EXPECT_EQ(fieldviewpage::quickFilterHelp(changed, FieldKey::of(Case::issueType), {}, std::nullopt),
              QStringLiteral("Only issues with some values of Type"));
    // Label filters belong to a quick chip and are left out here; the board field has no quick
    // chip, so its filter is listed as another one.
    EXPECT_EQ(fieldviewpage::otherFilters(view), QList<FieldFilter>{area});
    EXPECT_TRUE(fieldviewpage::withoutFilter(changed, area.id).filters.isEmpty());
    // No filter on the key is left by now, so this pick has to create one. An empty optional as
    // the value means accepting issues without a label.
    changed = fieldviewpage::withFilterValue(changed, label, std::nullopt, true);
    ASSERT_EQ(changed.filters.size(), 2);
    EXPECT_TRUE(changed.filters.last().values.includesNoValue) << "a new filter goes at the end";
}

TEST_F(FieldViewPageTest, QuickChipsCountOverTheViewWithoutTheirOwnFilterAndIgnoreTheSearch)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    assignedAndLabelledIssues();
    auto p = page(view.id);
    ASSERT_EQ(p->quickChips().size(), 4);
    QToolButton *labelChip = p->quickChips().at(3);
    EXPECT_EQ(labelChip->text(), QStringLiteral("Label"));
    EXPECT_EQ(actionTexts(labelChip->menu()), (QStringList{"bug (2)", "Docs (1)", "ui (1)"}));
    // Chip 0 lists the assignees with the largest number first and the no-value entry last,
    // although amy would come before bob by name.
    EXPECT_EQ(actionTexts(p->quickChips().at(0)->menu()), (QStringList{"bob (2)", "amy (1)", "No value (1)"}))
        << "assignees by count";
    EXPECT_FALSE(p->clearAllButton()->isVisibleTo(p.get()));

    // After this pick issues 1 and 2 are left, one of amy's and one of bob's. The label chip still
    // offers every label, as its own pick is not applied to its own list.
    labelChip->menu()->actions().at(0)->trigger(); // bug
    pickLands();
    EXPECT_EQ(p->pageIssues().size(), 2);
    labelChip = p->quickChips().at(3);
    EXPECT_EQ(labelChip->text(), QStringLiteral("Label: bug"));
    EXPECT_EQ(actionTexts(labelChip->menu()), (QStringList{"bug (2)", "Docs (1)", "ui (1)", "Clear"}))
        << "the chip's own filter does not narrow its values";
    EXPECT_EQ(actionTexts(p->quickChips().at(0)->menu()), (QStringList{"amy (1)", "bob (1)"}))
        << "other chips respect the filter";
    p->searchField()->setText(QStringLiteral("#1"));
    EXPECT_EQ(actionTexts(p->quickChips().at(0)->menu()), (QStringList{"amy (1)", "bob (1)"})) << "nor the search";
    EXPECT_TRUE(p->clearAllButton()->isVisibleTo(p.get()));
    // Unlike a pick in a menu, clearing is stored at once: the settings are read right after the
    // click, without running the event loop.
    p->clearAllButton()->click();
    EXPECT_TRUE(stored(view.id)->filters.isEmpty());
}

// Making the menus takes time, so the page does it ahead, while idle, and again after a change has
// made them stale. The test reads the menus without asking the page for them, because asking would
// itself make them.
TEST_F(FieldViewPageTest, ChipMenusAreMadeOnceTheShownPageIsStillAndAgainAfterAChange)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    assignedAndLabelledIssues();
    auto p = page(view.id);
    // Found as a click finds them: the page's accessor would make every menu itself.
    const auto chipMenu = [&p](qsizetype at) -> QMenu * {
        // Collects the filter chips in the order in which the page holds them. Other tool buttons
        // are passed over, and a place past the end gives null.
        QList<QToolButton *> chips;
        for (QToolButton *button : p->findChildren<QToolButton *>())
            if (kit::isFilterChip(button))
                chips.append(button);
        return at < chips.size() ? chips.at(at)->menu() : nullptr;
    };
    // The menus are made in turns of their own once the page has been still: the loop runs until
    // the menu reads `texts`, which it must come to.
    const auto expectMade = [&chipMenu](qsizetype at, const QStringList &texts) {
        // Runs the event loop until the menu reads as expected or the wait ends; the texts are
        // then compared once more, so a failure shows what the menu really held.
        const bool came = QTest::qWaitFor([&] { return actionTexts(chipMenu(at)) == texts; });
        EXPECT_TRUE(came) << "chip " << at;
        EXPECT_EQ(actionTexts(chipMenu(at)), texts) << "chip " << at;
    };
    // Once made, each is drawn ahead, so that its first paint as it opens shows that picture.
    const auto expectDrawnAhead = [&chipMenu](qsizetype at) {
        // Only this kind of menu can tell whether a picture of it was painted ahead, so a menu of
        // another kind fails here before it is asked.
        auto *menu = dynamic_cast<KeptPaintMenu *>(chipMenu(at));
        ASSERT_NE(menu, nullptr) << "chip " << at;
        EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->needsPaintAhead(); })) << "chip " << at;
        EXPECT_TRUE(menu->showsKept()) << "chip " << at;
    };
    // Preparing the menus begins once the page is shown, so nothing is expected of them before
    // this.
    p->show();
    ASSERT_NE(chipMenu(3), nullptr);
    expectMade(3, QStringList{"bug (2)", "Docs (1)", "ui (1)"});
    expectMade(0, QStringList{"bob (2)", "amy (1)", "No value (1)"});
    EXPECT_TRUE(chipMenu(0)->testAttribute(Qt::WA_WState_Created)) << "its window is made with it";
    EXPECT_FALSE(chipMenu(0)->isVisible()) << "made, not shown";
    expectDrawnAhead(0);
    expectDrawnAhead(3);

    // A pick leaves the menus stale: they are made again, unopened, with the pick's counts.
    chipMenu(3)->actions().at(0)->trigger(); // bug
    pickLands();
    expectMade(0, QStringList{"amy (1)", "bob (1)"});
    expectMade(3, QStringList{"bug (2)", "Docs (1)", "ui (1)", "Clear"});
    expectDrawnAhead(0);
    expectDrawnAhead(3);

    // A change while the page is hidden is made into its menus once it is shown again.
    p->hide();
    // The menu must still have entries while the page is hidden, as the next step takes the last
    // of them.
    ASSERT_FALSE(chipMenu(3)->actions().isEmpty());
    QAction *clear = chipMenu(3)->actions().constLast();
    ASSERT_EQ(clear->text(), QStringLiteral("Clear"));
    clear->trigger();
    pickLands();
    EXPECT_TRUE(stored(view.id)->filters.isEmpty());
    // The filter was cleared while the page was hidden, and the menus still have to catch up.
    // Showing the page starts that, and they must read as they did before the first pick.
    p->show();
    expectMade(0, QStringList{"bob (2)", "amy (1)", "No value (1)"});
    expectMade(3, QStringList{"bug (2)", "Docs (1)", "ui (1)"});
}

TEST_F(FieldViewPageTest, TheFilterBarIsInTheCalloutSizeAndAnOtherFiltersChipInTheCaptionSize)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    // Milestone has no quick chip, so this filter appears as one of the other chips, whose texts
    // use the smaller size.
    FieldFilter milestone{QUuid::createUuid(), FieldKey::of(Case::milestone), {}};
    milestone.values.insert(QStringLiteral("v1"));
    view.filters = {milestone};
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    const int callout = theme::font(TextStyle::Callout).pixelSize();
    // If the two sizes were equal, the comparisons after this would hold even with the wrong font.
    ASSERT_NE(callout, theme::font(TextStyle::Body).pixelSize()) << "the sizes tell apart";
    EXPECT_EQ(p->searchField()->font().pixelSize(), callout);
    ASSERT_EQ(p->quickChips().size(), 4);
    for (const QToolButton *chip : p->quickChips())
        EXPECT_EQ(chip->font().pixelSize(), callout) << chip->text().toStdString();
    ASSERT_TRUE(p->clearAllButton()->isVisibleTo(p.get()));
    EXPECT_EQ(p->clearAllButton()->font().pixelSize(), callout);
    // The milestone filter's chip names its key and what it accepts in the caption size.
    QStringList captions;
    // Finds the chip's button through its accessible name, which starts with the key's label, and
    // gathers only those texts inside it that have the caption size. Both the key and the value
    // must turn up.
    for (const QPushButton *button : p->findChildren<QPushButton *>())
        if (button->accessibleName().startsWith(FieldKey::of(Case::milestone).label()))
            for (const QLabel *part : button->findChildren<QLabel *>())
                if (part->font().pixelSize() == theme::font(TextStyle::Caption).pixelSize())
                    captions.append(part->text());
    EXPECT_EQ(captions, (QStringList{FieldKey::of(Case::milestone).label(), QStringLiteral("v1")}));
}

TEST_F(FieldViewPageTest, SortAndFieldsMenusSaveOneMemberEach)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    EXPECT_EQ(p->sortButton()->toolTip(), QStringLiteral("Order issues by created, newest first"));
    // Each picker is a menu titled with its label; a divider stands before "Groups by".
    const auto pickers = [&] {
        // Keeps the dividers as a dash here, since the place of the divider between the pickers is
        // part of what is checked.
        QStringList out;
        for (const QAction *action : p->sortButton()->menu()->actions())
            out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    };
    // The menu is looked up by title each time and not held, because a saved choice can change the
    // pickers in between.
    const auto pickerMenu = [&](const QString &title) -> QMenu * {
        for (QAction *action : p->sortButton()->menu()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    };
    EXPECT_EQ(pickers(), (QStringList{"Issues by", "Direction", "-", "Groups by"}));
    ASSERT_TRUE(pickerMenu(QStringLiteral("Issues by")));
    const QStringList sortRows = actionTexts(pickerMenu(QStringLiteral("Issues by")));
    EXPECT_EQ(sortRows.mid(0, 5), (QStringList{"Created", "Title", "Number", "Time in status", "Time in progress"}));
    EXPECT_TRUE(sortRows.contains(QStringLiteral("Label"))) << "the offered keys after the fixed orders";
    EXPECT_EQ(actionTexts(pickerMenu(QStringLiteral("Direction"))), (QStringList{"Oldest first", "Newest first"}));
    ASSERT_TRUE(pickerMenu(QStringLiteral("Groups by")));
    // The second "Count" is the order by the view's measure, which is also the count at this
    // point; the first is the fixed order by number of issues.
    EXPECT_EQ(actionTexts(pickerMenu(QStringLiteral("Groups by"))), (QStringList{"Board order", "Count", "Count"}))
        << "the measure's row is named after the view's measure";
    // Gathers the ticked rows over the three pickers; three entries in all means exactly one
    // choice is in force in each of them.
    QStringList checkedRows;
    for (const QString &title : {QStringLiteral("Issues by"), QStringLiteral("Direction"), QStringLiteral("Groups by")})
        for (const QAction *action : pickerMenu(title)->actions())
            if (action->isChecked())
                checkedRows.append(action->text());
    EXPECT_EQ(checkedRows, (QStringList{"Created", "Newest first", "Board order"})) << "one row checked in each picker";
    // Leaves the loop as soon as the entry is triggered. The trigger saves the view, and the
    // entries being walked may no longer exist after that.
    for (QAction *action : pickerMenu(QStringLiteral("Issues by"))->actions()) {
        if (action->text() == u"Title") {
            action->trigger();
            break;
        }
    }
    // Only what is sorted by has changed. The direction stays descending, and since it is named
    // after what is sorted, the second picker now reads "A to Z" and "Z to A".
    EXPECT_EQ(stored(view.id)->sort, (FieldSort{FieldSortBy::of(FieldSortBy::Case::title), true}));
    ASSERT_TRUE(pickerMenu(QStringLiteral("Direction")));
    EXPECT_EQ(actionTexts(pickerMenu(QStringLiteral("Direction"))), (QStringList{"A to Z", "Z to A"}));

    QStringList fieldRows = actionTexts(p->fieldsButton()->menu());
    EXPECT_FALSE(fieldRows.contains(QStringLiteral("Board fields"))) << "no board fields among the keys";
    EXPECT_FALSE(fieldRows.contains(QStringLiteral("Show None")));
    for (QAction *action : p->fieldsButton()->menu()->actions()) {
        if (action->text() == u"Label") {
            action->trigger();
            break;
        }
    }
    EXPECT_EQ(stored(view.id)->shownFields, QList<FieldKey>{FieldKey::of(Case::label)});
    // The sort chosen earlier is still stored after the fields menu has saved its own member, so
    // the menu did not write back an older view.
    EXPECT_EQ(stored(view.id)->sort.by, FieldSortBy::of(FieldSortBy::Case::title));
    EXPECT_EQ(p->fieldsButton()->toolTip(), QStringLiteral("Showing Label"));
    EXPECT_TRUE(actionTexts(p->fieldsButton()->menu()).contains(QStringLiteral("Show None")));
    // The rows now carry their label chips.
    const QModelIndex bugIssue = p->outline().index(0, 0, p->outline().index(0, 0));
    // The row is issue 4, the newest one labelled bug, and it shows both of its labels, not just
    // the one its group stands for.
    EXPECT_EQ(bugIssue.data(FieldOutlineModel::ChipsRole).toStringList(), (QStringList{"bug", "ui"}));
    EXPECT_EQ(bugIssue.data(FieldOutlineModel::ChipHelpRole).toStringList(), (QStringList{"Label: bug", "Label: ui"}));

    // Hovering tells each chip's key and value; the rest of the row has no help.
    p->resize(900, 700);
    p->show();
    p->expandButton()->click();
    QTreeView *tree = nullptr;
    // Picks out the tree that shows the outline's model, as the page holds more than one tree.
    for (QTreeView *each : p->findChildren<QTreeView *>()) {
        if (each->model() == &p->outline())
            tree = each;
    }
    ASSERT_TRUE(tree);
    // Lays the rows out now, so that the rectangle read next is the current one and not left for a
    // later turn.
    tree->doItemsLayout();
    const QModelIndex shown = p->outline().index(0, 0, p->outline().index(0, 0));
    const QRect row = tree->visualRect(shown);
    ASSERT_FALSE(row.isEmpty());
    QStringList helps;
    // Probes the whole row on a grid of two points and keeps each distinct answer once. The result
    // must be the two chips in reading order, so neither the title nor the gaps may answer with
    // something else.
    for (int y = row.top(); y <= row.bottom(); y += 2) {
        for (int x = row.left(); x <= row.right(); x += 2) {
            const QString help = fieldRowHelpAt(tree, shown, QPoint(x, y));
            if (!help.isEmpty() && !helps.contains(help))
                helps.append(help);
        }
    }
    EXPECT_EQ(helps, (QStringList{"Label: bug", "Label: ui"}));
    EXPECT_EQ(fieldRowHelpAt(tree, shown, row.topLeft() + QPoint(8, 6)), QString()) << "the title has none";
}

TEST_F(FieldViewPageTest, GridAsksForItsColumnsThenListsThePickedCell)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::grid;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("columns"));
    EXPECT_EQ(p->columnsDescription(), QStringLiteral("Rows are Label. Choose what the columns are."));
    const QStringList choices = actionTexts(p->columnsButton()->menu());
    EXPECT_FALSE(choices.contains(QStringLiteral("Label"))) << "a key in use is not offered";
    // Fifteen fixed keys less the label, which is already used for the rows. The view has no
    // board, so no board fields are added.
    EXPECT_EQ(choices.size(), 14);
    for (QAction *action : p->columnsButton()->menu()->actions()) {
        if (action->text() == u"Repository") {
            action->trigger();
            break;
        }
    }
    // The chosen key is put after the one that was there: the first is for the rows, the second
    // for the columns.
    EXPECT_EQ(stored(view.id)->dimensions, (QList<FieldKey>{FieldKey::of(Case::label), FieldKey::of(Case::repository)}));
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    EXPECT_FALSE(p->hasPickedCell());

    // Rows bug, ui, No value and the totals; one column, api, and the totals; the issue with two
    // labels counts in both rows and once in the totals.
    const QAbstractItemModel *grid = p->gridModel();
    ASSERT_EQ(grid->rowCount(), 4);
    ASSERT_EQ(grid->columnCount(), 3);
    // The issue with both labels adds one to bug and one to ui, yet the totals row says five, as
    // it counts issues and not marks. With a single column, the row totals repeat that column.
    const QStringList expected[] = {{"bug", "3", "3"}, {"ui", "2", "2"}, {"No value", "1", "1"}, {"Total", "5", "5"}};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ((QStringList{grid->index(row, 0).data().toString(), grid->index(row, 1).data().toString(),
                               grid->index(row, 2).data().toString()}),
                  expected[row]);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Label by Repository"));
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Total"));

    // Issue 1 is selected while no list is shown. A selection alone does not bring the bar up;
    // there has to be a list for it to speak about.
    p->setSelected({QStringLiteral("I1")});
    EXPECT_FALSE(p->showsSelectionBar()) << "no cell, no list, no bar";
    p->pickCell(1, 0);
    EXPECT_EQ(p->listHeader(), QStringLiteral("ui, api: 2 issues"));
    EXPECT_FALSE(p->expandButton()->isVisibleTo(p.get())) << "two keys: plain rows";
    // The rows are the two issues of the cell directly, without groups around them, since both of
    // the view's keys are already fixed by the cell.
    EXPECT_EQ(p->outline().rowCount(), 2);
    EXPECT_TRUE(p->showsSelectionBar());
    // The bar appears with the list, but the selected issue has the label bug and is not in this
    // cell, so the list shows none of the selection.
    EXPECT_EQ(p->selectionCount(), QStringLiteral("0 selected"));
    p->pickCell(2, 0);
    EXPECT_EQ(p->listHeader(), QStringLiteral("No value, api: 1 issue"));
    // Picking is a toggle: the first call on a cell shows its issues and the second on the same
    // cell takes the list away.
    p->pickCell(2, 0);
    EXPECT_FALSE(p->hasPickedCell()) << "the picked cell again drops the pick";

    p->pickCell(0, 0);
    ASSERT_TRUE(p->hasPickedCell());
    QAction *number = entryIn(p->sortButton()->menu(), QStringLiteral("Number"));
    ASSERT_TRUE(number);
    // A picked cell is only meaningful for the view it was picked in, so a saved change of the
    // view drops it, even one that leaves the cells the same.
    number->trigger(); // another order: a change of the view
    EXPECT_FALSE(p->hasPickedCell());
}

TEST_F(FieldViewPageTest, GridKeepsItsRowNamesInViewAndShowsACutNameWholeOnHover)
{
    // Rows by label, one column per assignee: thirty columns, far wider than the page.
    const QString longName = QStringLiteral("A label long enough that no grid column could ever show it whole");
    const QString wideName = QStringLiteral("Within sixty characters, yet wider than 220");
    // Issue 1 gets the very long label, issue 2 the one that is short enough in characters but too
    // wide, and the rest "bug". This gives three rows and the totals, with one column for each of
    // thirty people.
    QList<IssueRecord> issues;
    for (int n = 1; n <= 30; ++n)
        issues.append(record(QStringLiteral("I%1").arg(n), n, 1, {QStringLiteral("person-%1").arg(n, 2, 10, QChar(u'0'))},
                             {n == 1 ? longName : n == 2 ? wideName : QStringLiteral("bug")}));
    setIssues(issues);
    FieldView view = storeView({FieldKey::of(Case::label), FieldKey::of(Case::assignee)});
    view.layout = FieldViewLayout::grid;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    p->resize(900, 700);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    QTreeView *grid = p->gridView();
    // The names are drawn a second time by an overlay on top of the grid; the test has to look at
    // that overlay, because the grid's own first column scrolls away.
    auto *names = grid->findChild<FrozenColumn *>();
    ASSERT_TRUE(names) << "the grid keeps its rows' names in view";
    EXPECT_EQ(names->column(), 0);

    QScrollBar *sideways = grid->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "thirty columns do not fit 900 points";
    // Scrolls as far to the right as possible, which is where the row names would be lost without
    // the overlay.
    sideways->setValue(sideways->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(names->isVisible());
    EXPECT_EQ(names->geometry().left(), grid->viewport()->geometry().left());
    EXPECT_EQ(names->width(), grid->header()->sectionSize(0));
    // A position left of zero shows that the header really moved, so the overlay is what keeps the
    // names in view and the check is not passed by a grid that never scrolled.
    EXPECT_LT(grid->header()->sectionViewportPosition(0), 0) << "the table itself scrolled its names away";
    const QAbstractItemModel *model = p->gridModel();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Each name's cell centre has to lie inside the overlay's visible part, so the rows there
        // are as complete as in the grid.
        const QRect cell = names->visualRect(model->index(row, 0));
        EXPECT_TRUE(names->viewport()->rect().contains(cell.center())) << row;
        shown.append(model->index(row, 0).data().toString());
    }
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown.at(3), QStringLiteral("Total"));
    // Two kinds of cutting are told apart: a name over the length limit is already short in the
    // model, while the other is whole in the model and only cut by the column's width when drawn.
    const qsizetype cut = shown.indexOf(kit::outsideName(longName));
    ASSERT_GE(cut, 0);
    EXPECT_TRUE(shown.at(cut).endsWith(u'…')) << "a name this long is cut for its length";
    const qsizetype wide = shown.indexOf(wideName);
    ASSERT_GE(wide, 0);
    const qsizetype fits = shown.indexOf(QStringLiteral("bug"));
    ASSERT_GE(fits, 0);

    // Hovering a name: a cut one shows whole, one shown whole shows nothing.
    const auto helpAt = [&](qsizetype row) {
        // Sends a tooltip event to the middle of the name's cell in the overlay and reads what is
        // shown. Nothing visible counts as no help.
        const QPoint point = names->visualRect(model->index(int(row), 0)).center();
        QHelpEvent help(QEvent::ToolTip, point, names->viewport()->mapToGlobal(point));
        QApplication::sendEvent(names->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(helpAt(cut), longName);
    EXPECT_EQ(helpAt(wide), wideName) << "cut to its column";
    helpAt(fits);
    // A tooltip may take a moment to go, so the test waits for it to be gone instead of asking
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QToolTip::isVisible(); })) << "!QToolTip::isVisible()";
}

namespace {

// The board used by the fill-in and board-layout tests. Its third field has no options on purpose:
// it has to be left out wherever a value is to be picked.
Board roadmap()
{
    Board board;
    board.id = QStringLiteral("PVT_4");
    board.number = 4;
    board.title = QStringLiteral("Roadmap");
    board.boardFields = {selectField(QStringLiteral("Status"), {QStringLiteral("Todo"), QStringLiteral("Done")}),
                         selectField(QStringLiteral("Priority"), {QStringLiteral("P1"), QStringLiteral("P2")}),
                         selectField(QStringLiteral("Empty"), {})};
    return board;
}

} // namespace

// The order of picking decides the order in which fields are asked, and the second answer decides
// whether complete issues are visited as well.
TEST(FieldFillInRules, SetupKeepsThePickOrderAndChoosesTheIssues)
{
    QStringList picked;
    picked = fieldfillin::toggled(picked, QStringLiteral("Priority"), true);
    picked = fieldfillin::toggled(picked, QStringLiteral("Status"), true);
    // Taking "Priority" off and putting it back places it behind "Status"; it does not return to
    // where it was first.
    picked = fieldfillin::toggled(picked, QStringLiteral("Priority"), false);
    picked = fieldfillin::toggled(picked, QStringLiteral("Priority"), true);
    EXPECT_EQ(picked, (QStringList{"Status", "Priority"}));
    EXPECT_EQ(fieldfillin::missingText(0), QStringLiteral("Every issue has one"));
    EXPECT_EQ(fieldfillin::missingText(3), QStringLiteral("3 missing"));

    // Has a value for both fields, so it is the one issue that only "every issue" should bring in.
    const IssueRecord both = [] {
        IssueRecord r = onBoard(bareIssue(QStringLiteral("A"), 1), 4, QStringLiteral("Status"), QStringLiteral("Todo"));
        r.projectFields[0].values.insert(QStringLiteral("Priority"), IssueFieldValue::option(QStringLiteral("P1"), 0));
        return r;
    }();
    const IssueRecord statusOnly = onBoard(bareIssue(QStringLiteral("B"), 2), 4, QStringLiteral("Status"), QStringLiteral("Todo"));
    const IssueRecord offBoard = bareIssue(QStringLiteral("C"), 3);
    const QList<IssueRecord> issues{both, statusOnly, offBoard};
    // An issue belongs here when any picked field is missing: issue 2 lacks a priority, and issue
    // 3 is not on the board and lacks both. Issue 1 is complete and left out.
    const FieldFillInRequest missing = fieldfillin::start(picked, false, issues, 4);
    EXPECT_EQ(numbers(missing.issues), (QStringList{"2", "3"}));
    const FieldFillInRequest every = fieldfillin::start(picked, true, issues, 4);
    EXPECT_EQ(numbers(every.issues), (QStringList{"1", "2", "3"}));
    EXPECT_NE(every.id, missing.id);
    // When no issue is missing the field, the request is simply empty and the walk that follows
    // has nothing to ask.
    EXPECT_TRUE(fieldfillin::start({QStringLiteral("Status")}, false, {both}, 4).issues.isEmpty());
}

// Follows a walk over two issues and two fields. It moves on by itself once the current issue has
// no field waiting, and at the end lists only picks that differ from what the issues already hold.
TEST(FieldFillInRules, TheWalkAdvancesWhenAnIssueHasNoPendingFieldAndCountsRealChanges)
{
    const IssueRecord done = onBoard(bareIssue(QStringLiteral("A"), 1), 4, QStringLiteral("Status"), QStringLiteral("Done"));
    const IssueRecord bare = bareIssue(QStringLiteral("B"), 2);
    fieldfillin::Walk walk({QUuid::createUuid(), {QStringLiteral("Status"), QStringLiteral("Priority")}, {done, bare}},
                           roadmap());
    EXPECT_EQ(walk.title(), QStringLiteral("Fill In Status, Priority"));
    EXPECT_EQ(walk.counter(), QStringLiteral("1 of 2"));
    EXPECT_EQ(walk.nextField(done), QStringLiteral("Priority")) << "a field with a value is not pending";
    // Picks the value that the issue already has. It counts as an answer but not as a change, and
    // the walk stays on this issue because the priority is still open.
    walk.choose(QStringLiteral("Done"), QStringLiteral("Status"), done); // the value it has: no change
    EXPECT_EQ(walk.index(), 0) << "Priority still waits";
    // Skipping also settles a field, so the first issue is finished and the walk goes on, still
    // with no change recorded.
    walk.skip(QStringLiteral("Priority"), done);
    EXPECT_EQ(walk.index(), 1);
    EXPECT_TRUE(walk.changes().isEmpty());
    walk.choose(QStringLiteral("Todo"), QStringLiteral("Status"), bare);
    walk.choose(QStringLiteral("P2"), QStringLiteral("Priority"), bare);
    EXPECT_TRUE(walk.finished());
    // The index is 2 at the end, one past the last issue, but the counter stays at the last number
    // and does not read "3 of 2".
    EXPECT_EQ(walk.counter(), QStringLiteral("2 of 2"));
    const QList<FieldChange> changes = walk.changes();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).label(), QStringLiteral("Status to Todo"));
    EXPECT_EQ(changes.at(1).label(), QStringLiteral("Priority to P2"));
    EXPECT_EQ(walk.changesText(), QStringLiteral("2 changes to write"));
    walk.previous();
    EXPECT_EQ(walk.index(), 1);
    // The first step returns to the end and the second has nowhere to go, so the index must not
    // grow beyond the number of issues.
    walk.next();
    walk.next();
    EXPECT_EQ(walk.index(), 2) << "next stops past the last issue";

    // A walk without issues is finished from the start, and a missing board gives no options
    // instead of failing.
    fieldfillin::Walk empty({QUuid::createUuid(), {QStringLiteral("Status")}, {}}, std::nullopt);
    EXPECT_TRUE(empty.finished());
    EXPECT_EQ(empty.counter(), QStringLiteral("0 of 0"));
    EXPECT_TRUE(empty.options(QStringLiteral("Status")).isEmpty()) << "no board, no options";
}

TEST_F(FieldViewPageTest, FillInFromTheToolbarThroughTheWriteSheet)
{
    // Writes the board to the place where the store keeps its copy, so loading it needs neither a
    // sign-in nor the network.
    files::writeAtomically(files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, 4),
                           json::encode(BoardCache(roadmap(), QDateTime::currentDateTimeUtc())));
    // Loads the board and waits for the result, since the page's fill-in and set-field menus
    // depend on the board being in the cache when it is built.
    async::runToCompletion(m_projects.loadBoard(acme, 4, false));
    ASSERT_TRUE(m_projects.cache(acme, 4));

    FieldView view = storeView({FieldKey::boardField(QStringLiteral("Status"))});
    view.projectNumber = 4;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    // Issue 1 has a status but no priority and issue 2 the reverse, so each field is missing
    // exactly once and the two can be told apart in the menus.
    setIssues({onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
               onBoard(record(QStringLiteral("I2"), 2, 2), 4, QStringLiteral("Priority"), QStringLiteral("P1"))});
    auto p = page(view.id);
    ASSERT_TRUE(p->fillInButton()->isVisibleTo(p.get()));
    EXPECT_EQ(actionTexts(p->fillInButton()->menu()), (QStringList{"Status (1)", "Priority (1)", "Several Fields"}));
    // The counts are of the issues the search leaves, also after the menu was made once.
    p->searchField()->setText(QStringLiteral("#1"));
    // With only issue 1 left by the search, no status is missing, so that entry disappears while
    // priority still has one.
    EXPECT_EQ(actionTexts(p->fillInButton()->menu()), (QStringList{"Priority (1)", "Several Fields"}));
    p->searchField()->clear();
    EXPECT_EQ(actionTexts(p->fillInButton()->menu()), (QStringList{"Status (1)", "Priority (1)", "Several Fields"}));
    p->setSelected({QStringLiteral("I1"), QStringLiteral("I2")});
    ASSERT_TRUE(p->setFieldButton()->isEnabled()) << "the board is cached";
    EXPECT_EQ(p->setFieldButton()->text(), QStringLiteral("Set Field on 2"));
    const QList<QAction *> fields = p->setFieldButton()->menu()->actions();
    ASSERT_EQ(fields.size(), 2) << "Status and Priority; a field without options is left out";
    EXPECT_EQ(actionTexts(fields.at(0)->menu()), (QStringList{"Todo", "Done", "Clear Status"}));
    fields.at(0)->menu()->actions().at(0)->trigger(); // Todo: I1 has it already
    ASSERT_TRUE(p->writeSheet());
    ASSERT_EQ(p->writing().size(), 1);
    EXPECT_EQ(p->writing().first().issue.id, QStringLiteral("I2"));
    p->writeSheetClosed();
    EXPECT_TRUE(p->selected().isEmpty()) << "closed without writing, the selection is emptied all the same";
    EXPECT_TRUE(p->writing().isEmpty());

    // The no-value group of Status offers its Fill In.
    const QModelIndex noStatus = p->outline().index(1, 0);
    ASSERT_TRUE(noStatus.data(FieldOutlineModel::NoValueRole).toBool());
    std::unique_ptr<QMenu> groupMenu(p->groupMenu(noStatus));
    // The group holds one issue, which gives the short wording, and the fill-in names the group's
    // own field.
    EXPECT_EQ(actionTexts(groupMenu.get()), (QStringList{"Select Issue", "Fill In Status"}));

    p->fillInButton()->menu()->actions().first()->trigger(); // Status (1)
    FieldFillInSheet *sheet = p->fillInSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->stage(), QStringLiteral("walk"));
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Fill In Status"));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Fill In")) << "a window manager's title bar names the sheet";
    EXPECT_EQ(sheet->counterText(), QStringLiteral("1 of 1"));
    // There is nothing to review until at least one pick differs from the present values.
    EXPECT_FALSE(sheet->reviewButton()->isEnabled());
    const QList<QPushButton *> options = sheet->optionButtons(QStringLiteral("Status"));
    ASSERT_EQ(options.size(), 2);
    // The options answer to number keys by their place, the second one to 2, so a walk can be done
    // without the mouse.
    EXPECT_EQ(options.at(1)->shortcut(), QKeySequence(Qt::Key_2));
    EXPECT_EQ(sheet->otherValueChips(), QStringList{QStringLiteral("Priority: P1")}) << "the asked field is left out";
    EXPECT_TRUE(sheet->summaryText().startsWith(QStringLiteral("Open Opened ")));
    EXPECT_TRUE(sheet->summaryText().endsWith(QStringLiteral("acme/api#2")));
    options.at(1)->click(); // Done
    EXPECT_EQ(sheet->finishedText(), QStringLiteral("Review and Write shows the changes before anything is written to GitHub."));
    EXPECT_EQ(sheet->changesText(), QStringLiteral("1 change to write"));
    // Selects the other issue before the review, to see at the end that cancelling a fill-in
    // leaves the selection alone, unlike closing a sheet that was opened from the selection.
    p->setSelected({QStringLiteral("I1")});
    sheet->show();
    sheet->reviewButton()->click();
    ASSERT_TRUE(p->writeSheet());
    EXPECT_TRUE(sheet->isHidden()) << "the write sheet takes the fill-in's place";
    ASSERT_EQ(p->writing().size(), 1);
    EXPECT_EQ(p->writing().first().label(), QStringLiteral("Status to Done"));
    EXPECT_EQ(p->writing().first().issue.id, QStringLiteral("I2"));
    p->writeSheetClosed();
    // The sheet is the same object as before, so its picks are still there; a new one would have
    // started the walk over.
    ASSERT_EQ(p->fillInSheet(), sheet) << "cancelled before writing: back to the walk";
    EXPECT_FALSE(sheet->isHidden());
    EXPECT_EQ(sheet->changesText(), QStringLiteral("1 change to write")) << "with its picks";
    EXPECT_FALSE(p->selected().isEmpty());
}

class FieldFillInSetupTest : public FieldViewPageTest
{
protected:
    //! A view of the roadmap board (number 4) over `issues`, with "Several Fields" chosen.
    std::unique_ptr<FieldViewPage> severalFields(const QList<IssueRecord> &issues)
    {
        // The board has to be stored and loaded before the page is made, as the toolbar's fill-in
        // menu takes its fields from the cached board.
        files::writeAtomically(files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, 4),
                               json::encode(BoardCache(roadmap(), QDateTime::currentDateTimeUtc())));
        async::runToCompletion(m_projects.loadBoard(acme, 4, false));
        FieldView view = storeView({FieldKey::boardField(QStringLiteral("Status"))});
        view.projectNumber = 4;
        m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
        setIssues(issues);
        auto p = page(view.id);
        // The last entry of the menu is the one for several fields. The page is returned with its
        // sheet open and has to be kept for as long as a test uses that sheet.
        p->fillInButton()->menu()->actions().last()->trigger(); // Several Fields
        return p;
    }
};

// The issues have a value in a field that the board does not list, so they are on the board while
// both offered fields are missing for both.
TEST_F(FieldFillInSetupTest, SeveralFieldsStartsWithTheSetup)
{
    // On the board, with neither field set.
    auto p = severalFields({onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Area"), QStringLiteral("x")),
                            onBoard(record(QStringLiteral("I2"), 2, 2), 4, QStringLiteral("Area"), QStringLiteral("x"))});
    FieldFillInSheet *sheet = p->fillInSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->stage(), QStringLiteral("setup"));
    EXPECT_EQ(sheet->size(), QSize(440, 520));
    ASSERT_EQ(sheet->fieldSwitches().size(), 2) << "a field without options is not offered";
    EXPECT_EQ(sheet->fieldSwitches().at(0)->text(), QStringLiteral("Status\n2 missing"));
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    // Both answers of "Issues" in sight, the missing ones chosen; choosing one clears the other.
    const QList<QRadioButton *> choices = sheet->issuesChoices();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices.at(0)->text(), QStringLiteral("Missing any of these"));
    EXPECT_EQ(choices.at(1)->text(), QStringLiteral("Every issue in the view"));
    EXPECT_TRUE(choices.at(0)->isChecked());
    EXPECT_TRUE(choices.at(0)->isVisibleTo(sheet) && choices.at(1)->isVisibleTo(sheet));
    // Clicks each answer once to see that the two exclude each other, and ends with the missing
    // ones chosen, as it began.
    choices.at(1)->click();
    EXPECT_FALSE(choices.at(0)->isChecked());
    choices.at(0)->click();
    EXPECT_FALSE(choices.at(1)->isChecked());
    // Ticks the second field before the first. The walk has to ask in this order and not in the
    // board's, which the title and the hints below confirm.
    sheet->fieldSwitches().at(1)->setChecked(true);
    sheet->fieldSwitches().at(0)->setChecked(true);
    EXPECT_EQ(sheet->picked(), (QStringList{"Priority", "Status"}));
    sheet->startButton()->click();
    ASSERT_EQ(sheet->stage(), QStringLiteral("walk"));
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Fill In Priority, Status"));
    EXPECT_EQ(sheet->sectionHint(QStringLiteral("Priority")), QStringLiteral("1 to 2, or 0 to skip"));
    EXPECT_EQ(sheet->sectionHint(QStringLiteral("Status")), QString()) << "only the active field has a hint";
    // Number keys belong to the field being asked. The field after it has no shortcuts yet, as the
    // same key would otherwise stand for two options.
    EXPECT_TRUE(sheet->optionButtons(QStringLiteral("Status")).first()->shortcut().isEmpty());
    ASSERT_TRUE(sheet->skipButton());
    // Skipping the first field passes the hint on to the second; skipping that one too leaves
    // nothing open, and the walk shows the second issue.
    sheet->skipButton()->click();
    EXPECT_EQ(sheet->sectionHint(QStringLiteral("Status")), QStringLiteral("1 to 2, or 0 to skip"));
    sheet->skipButton()->click();
    EXPECT_EQ(sheet->counterText(), QStringLiteral("2 of 2"));
}

// Return is pressed on a check box, which does not treat it as its own key, so the sheet has to
// pass it on to its main button and must not do so while that button is disabled.
TEST_F(FieldFillInSetupTest, ReturnStartsTheSetupOnceAFieldIsPicked)
{
    auto p = severalFields({onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Area"), QStringLiteral("x"))});
    FieldFillInSheet *sheet = p->fillInSheet();
    ASSERT_TRUE(sheet);
    sheet->show();
    ASSERT_EQ(sheet->stage(), QStringLiteral("setup"));
    QCheckBox *status = sheet->fieldSwitches().at(0);
    // Nothing picked: Return does nothing, as "Start" is disabled.
    QTest::keyClick(status, Qt::Key_Return);
    EXPECT_EQ(sheet->stage(), QStringLiteral("setup"));
    status->setChecked(true);
    QTest::keyClick(status, Qt::Key_Return);
    ASSERT_EQ(sheet->stage(), QStringLiteral("walk")) << "Return is the set-up's Start";
    EXPECT_EQ(sheet->titleText(), QStringLiteral("Fill In Status"));
    // The main button changes with the stage. Two defaults at once would make it unclear what
    // Return does.
    EXPECT_TRUE(sheet->reviewButton()->isDefault()) << "in the walk, Return is Review and Write";
    EXPECT_FALSE(sheet->startButton()->isDefault());
}

TEST_F(FieldFillInSetupTest, ASwitchsSecondLineIsFainterThanTheFieldsName)
{
    auto p = severalFields({onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Area"), QStringLiteral("x"))});
    FieldFillInSheet *sheet = p->fillInSheet();
    ASSERT_TRUE(sheet);
    sheet->show();
    QCheckBox *status = sheet->fieldSwitches().at(0);
    ASSERT_EQ(status->text(), QStringLiteral("Status\n1 missing"));
    // Asks the style where the text of the check box lies, so that the pixels of the box itself
    // are not taken for letters.
    QStyleOptionButton option;
    option.initFrom(status);
    option.text = status->text();
    const QRect text = status->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, status);
    // Paints the switch into a picture. The picture may have more pixels than points, so positions
    // are multiplied by the ratio before pixels are read.
    const QImage image = status->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The darkest pixel of each line: the name in the text colour, the count in the secondary one.
    const auto darkest = [&](int top, int bottom) {
        // Starts from white and keeps the lowest grey value found. Taking the darkest pixel avoids
        // the soft edges of letters, which are lighter than their colour.
        int least = 255;
        for (int y = int(top * ratio); y < int(bottom * ratio); ++y)
            for (int x = int(text.left() * ratio); x < int(text.right() * ratio); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // The upper half of the text area holds the field's name and the lower half the count, so the
    // two halves are measured apart.
    const int name = darkest(text.top(), text.center().y());
    const int count = darkest(text.center().y() + 1, text.bottom());
    EXPECT_LT(name, 100) << "the name is drawn";
    EXPECT_LT(count, 220) << "the count is drawn";
    EXPECT_GT(count, name + 30) << "the count is fainter than the name";
}

// From 1000 points up the panel takes seven tenths of the width: 1000 gives 700 and 1286 gives
// 900.2. On narrow layouts it takes a larger share, 520 of 600 and 480 of 500, and still leaves a
// strip beside it.
TEST(FieldViewInspector, WidthFollowsTheLayoutsWidth)
{
    const std::pair<double, double> rows[] = {{500, 480}, {600, 520}, {1000, 700}, {1200, 840}, {2000, 1400}, {1286, 900.2}};
    for (const auto &[width, panel] : rows)
        EXPECT_NEAR(fieldviewpage::inspectorWidth(width), panel, 0.01) << width;
    EXPECT_LT(fieldviewpage::inspectorWidth(1285), 900);
}

TEST(FieldViewInspector, ShapeRoundsOnlyTheLeadingCorners)
{
    const QPainterPath shape = fieldviewpage::inspectorShape(QRectF(0, 0, 400, 300));
    struct Row
    {
        QPointF point;
        bool inside;
    };
    // Points one unit away from a left corner fall outside the shape, while points half a unit
    // from a right corner are inside. The point at 12 along the top shows how soon the curve ends.
    const Row rows[] = {
        {{1, 1}, false},     // top-left: rounded away
        {{1, 299}, false},   // bottom-left
        {{399.5, 0.5}, true}, // top-right: square
        {{399.5, 299.5}, true},
        {{12, 1}, true},     // past the curve
        {{200, 150}, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shape.contains(row.point), row.inside) << row.point.x() << ',' << row.point.y();
}

TEST_F(FieldViewPageTest, TheInspectorIsFramedAgainstTheTrailingEdgeAndABackdropClickClosesIt)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    // The last argument builds the panel's content. An empty widget is enough, because only the
    // frame around it, its shadow and the clicks matter here.
    auto p = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {}, {},
        [](const IssueReference &, const IssueViews::SheetActions &, QWidget *parent) { return new QWidget(parent); }});
    p->resize(1400, 800);
    p->show();
    p->openSelection({QStringLiteral("I4")});
    QWidget *panel = p->inspectorPanel();
    ASSERT_TRUE(panel);
    QWidget *frame = panel->parentWidget();
    ASSERT_EQ(frame->objectName(), QStringLiteral("inspectorFrame"));
    QWidget *layer = frame->parentWidget();
    // Works out the panel's width from the layer it slides over, by the same rule the page uses,
    // so the expected place follows the window's size.
    const int width = int(fieldviewpage::inspectorWidth(layer->width()));
    // The slide-in ends where the frame belongs.
    const QRect docked(layer->width() - width, 0, width, layer->height());
    (void)QTest::qWaitFor([&] { return frame->geometry() == docked; }, 2000);
    ASSERT_EQ(frame->geometry(), docked);
    // Its shadow: black at a quarter's opacity under the frame, fading out over the 24 points of
    // its blur to the left, moved 4 points that way; it takes no clicks.
    const QPointer<QWidget> shadow = layer->findChild<QWidget *>(QStringLiteral("inspectorShadow"));
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The shadow's widget reaches further left than the blur's 24 points, which leaves room for
    // the fade to end, and it runs on beneath the frame.
    EXPECT_LT(shadow->geometry().left(), frame->geometry().left() - 24);
    EXPECT_GT(shadow->geometry().right(), frame->geometry().left());
    const QImage shade = shadow->grab().toImage();
    const auto opacity = [&](int fromFrame) {
        // Takes a distance from the frame's left edge, negative to the left of it, and reads the
        // opacity of the shadow's picture there at half its height, away from the ends.
        return shade.pixelColor(frame->geometry().left() + fromFrame - shadow->geometry().left(), shade.height() / 2).alphaF();
    };
    // Far under the frame the shadow has its full strength of a quarter. At the edge it is weaker
    // but clearly there, twelve points out it is weaker still, and 32 points out, past the shift
    // of 4 and the blur of 24, it is gone.
    EXPECT_NEAR(opacity(shadow->geometry().right() - frame->geometry().left()), 0.25, 0.02) << "under the frame";
    EXPECT_GT(opacity(-1), 0.08) << "just beside it";
    EXPECT_LT(opacity(-1), 0.24);
    EXPECT_GT(opacity(-1), opacity(-12)) << "fading";
    EXPECT_LT(opacity(-4 - 24 - 4), 0.01) << "gone past the blur";

    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(width / 2, 10));
    EXPECT_TRUE(p->inspected()) << "a click on the panel keeps it";
    // The frame is deleted at the end of its slide, so it is watched through a guarded pointer;
    // the plain one must not be used after that.
    const QPointer<QWidget> leaving = frame;
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(p->inspected()) << "a click beside the panel closes it";
    // The layer is hidden at once, while the panel is still moving out, so the page beneath can be
    // used without waiting for the animation.
    EXPECT_FALSE(layer->isVisible()) << "the layer lets clicks through at once";
    // The panel slides out past the trailing edge, then goes, with its shadow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leaving; }, 2000)) << "!leaving";
    EXPECT_FALSE(shadow);
}

// The page hands the panel a set of actions each time it builds it. The test keeps the latest set
// and the ids it was built for, then steps, searches and closes through those actions alone.
TEST_F(FieldViewPageTest, TheInspectorStepsThroughTheOutlinesOrderAndCloses)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    IssueViews::SheetActions actions;
    QStringList shown;
    auto p = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {},
        [this](const IssueRecord &issue) { m_opened.append(issue.id); },
        [&actions, &shown](const IssueReference &reference, const IssueViews::SheetActions &given, QWidget *parent) {
            // Copies the actions out of the factory. A later panel replaces them, so the test
            // speaks to the panel shown last.
            actions = given;
            shown.append(reference.id);
            return new QWidget(parent);
        }});
    // Outline order, each issue once: bug (4, 2, 1), ui (3), no value (5).
    EXPECT_EQ(numbers(p->orderedIssues()), (QStringList{"4", "2", "1", "3", "5"}));
    p->openSelection({QStringLiteral("I4")});
    ASSERT_TRUE(p->inspected());
    EXPECT_TRUE(m_opened.isEmpty()) << "one issue opens in the inspector";
    {
        // Several open each in a window of their own, in the list's order (newest first); the
        // inspector stays.
        QStringList windows;
        // A second page with a way to open windows but no panel: three issues go to three windows
        // in the list's order, whatever order the selection was written in.
        auto several = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
            m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {}, {}, {}, nullptr,
            nullptr, nullptr, [&windows](const IssueRecord &issue) { windows.append(issue.id); }});
        several->openSelection({QStringLiteral("I3"), QStringLiteral("I4"), QStringLiteral("I1")});
        EXPECT_EQ(windows, (QStringList{"I4", "I3", "I1"}));
        EXPECT_FALSE(several->inspected());
    }
    // Issue 4 is first of five in the outline's order, although it appears in two groups. The
    // first issue offers no step back, which is expressed by an action left empty.
    EXPECT_EQ(p->inspectorPosition(), (std::pair{1, 5}));
    EXPECT_FALSE(actions.previous);
    ASSERT_TRUE(actions.next);
    actions.next();
    EXPECT_EQ(p->inspected()->id, QStringLiteral("I2"));
    EXPECT_TRUE(actions.previous);
    const QWidget *panel = p->inspectorPanel();
    p->searchField()->setText(QStringLiteral("Issue"));
    // The panel is the same widget before and after the search, so a redraw does not throw away
    // what the user was reading or had scrolled to.
    EXPECT_EQ(p->inspectorPanel(), panel) << "a redraw that changes nothing about the panel keeps it";
    p->searchField()->clear();
    p->inspect(bareIssue(QStringLiteral("I5"), 5));
    EXPECT_EQ(p->inspectorPosition(), (std::pair{5, 5}));
    EXPECT_FALSE(actions.next) << "the last issue has no next";

    p->searchField()->setText(QStringLiteral("#3"));
    EXPECT_TRUE(p->inspected()) << "a search that hides the issue keeps it shown";
    // The issue is no longer in the list, so it has no place and no neighbours, but what is being
    // read stays open.
    EXPECT_FALSE(p->inspectorPosition());
    EXPECT_FALSE(actions.previous);
    EXPECT_FALSE(actions.next);
    actions.close();
    EXPECT_FALSE(p->inspected());
    // Issue 5 was built twice: once when it was inspected, and again when the search took its
    // place away and the panel had to lose its steps.
    EXPECT_EQ(shown, (QStringList{"I4", "I2", "I5", "I5"}));
}

// The card shows the fields that are not being asked, as a help in deciding. "Area" stands before
// "area", because capitals come first in plain string order.
TEST(FieldFillInRules, TheCardsSummaryAndOtherValues)
{
    IssueRecord issue = onBoard(bareIssue(QStringLiteral("A"), 7), 4, QStringLiteral("Status"), QStringLiteral("Todo"));
    issue.projectFields[0].values.insert(QStringLiteral("Area"), IssueFieldValue::text(QStringLiteral("API")));
    issue.projectFields[0].values.insert(QStringLiteral("area"), IssueFieldValue::text(QStringLiteral("low")));
    EXPECT_EQ(fieldfillin::otherValues(issue, roadmap(), {QStringLiteral("Status")}),
              (QList<std::pair<QString, QString>>{{"Area", "API"}, {"area", "low"}}))
        << "by field name in plain string order, the asked field left out";
    EXPECT_TRUE(fieldfillin::otherValues(bareIssue(QStringLiteral("B")), roadmap(), {}).isEmpty());

    // Without an author the line starts the sentence itself, with a capital "Opened"; with one the
    // name stands in front and the word is small.
    QStringList parts = fieldfillin::summary(issue, QString());
    EXPECT_EQ(parts.first(), QStringLiteral("Open"));
    EXPECT_EQ(parts.at(1), QStringLiteral("Opened"));
    EXPECT_EQ(parts.last(), QStringLiteral("acme/api#7"));
    issue.author = QStringLiteral("amy");
    issue.issueType = QStringLiteral("Bug");
    // A closing time turns the first word to "Closed", while the date in the line is still the one
    // of opening. Time zone and language are passed in, so the text does not depend on the
    // machine.
    issue.closedAt = issue.createdAt.addDays(1);
    parts = fieldfillin::summary(issue, QStringLiteral("Amy Adams"), QTimeZone::utc(), QLocale(QLocale::English));
    EXPECT_EQ(parts.mid(0, 4), (QStringList{"Closed", "Amy Adams", "opened", "Mar 1, 2025"})) << "an abbreviated date";
    EXPECT_EQ(parts.last(), QStringLiteral("Bug"));
}

TEST(FieldIssueRows, FacesLeaveThePaintersFontAndAnUnfocusedSelectionKeepsItsTitleReadable)
{
    // The faces are painted before the title: they must not leave their initials' small font behind.
    QImage canvas(200, 40, QImage::Format_ARGB32);
    // The painter's font is set before the faces are drawn and compared after, so any font they
    // set for initials must have been put back.
    QPainter painter(&canvas);
    QFont body = theme::font(TextStyle::Body);
    painter.setFont(body);
    fieldlayoutviews::paintAvatars(&painter, QRectF(0, 0, 60, 18), {QStringLiteral("ana"), QStringLiteral("bo")}, 18, {});
    EXPECT_EQ(painter.font(), body);
    painter.end();

    struct Case
    {
        QStyle::State state;
        ThemeColor color;
    };
    // White text is only right on the accent colour, which needs both states at once. A selected
    // row in a window without focus has a pale background and keeps the ordinary text colour.
    const Case cases[] = {
        {QStyle::State_Selected | QStyle::State_Active, ThemeColor::TextOnAccent},
        {QStyle::State_Selected, ThemeColor::TextPrimary},
        {QStyle::State_Active, ThemeColor::TextPrimary},
        {QStyle::State_None, ThemeColor::TextPrimary},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fieldlayoutviews::titleColor(c.state), theme::color(c.color)) << int(c.state);
}

TEST(FieldFillInSheetView, ReturnAtTheEndOfTheWalkPressesReviewAndWrite)
{
    const QList<IssueRecord> issues{bareIssue(QStringLiteral("A"), 1)};
    QList<FieldChange> reviewed;
    // The sheet is used without a page: the third argument receives the changes to review and the
    // fourth is called on cancel.
    FieldFillInSheet sheet(FieldFillInRequest{QUuid::createUuid(), {QStringLiteral("Status")}, issues}, roadmap(),
                           [&reviewed](QList<FieldChange> changes) { reviewed = std::move(changes); }, [] {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QList<QPushButton *> options = sheet.optionButtons(QStringLiteral("Status"));
    ASSERT_FALSE(options.isEmpty());
    options.first()->click();
    // At the end of the walk the focus may rest on another button of the walk; Return still means
    // the review.
    QPushButton *previous = nullptr;
    for (QPushButton *button : sheet.findChildren<QPushButton *>())
        if (button->text() == u"Previous")
            previous = button;
    ASSERT_NE(previous, nullptr);
    // Moves the focus to a button that would take Return for itself, which is the situation the
    // sheet has to handle.
    previous->setFocus();
    QTest::keyClick(previous, Qt::Key_Return);
    EXPECT_EQ(reviewed.size(), 1) << "the walk's one pick goes to the review";
}

// The footer's buttons stay whole inside the sheet whatever it holds: a board with more fields
// than the set-up's height scrolls them, and a walk squeezed by a short screen scrolls the issue.
TEST(FieldFillInSheetView, TheFooterStaysInsideTheSheet)
{
    // Fourteen more fields than the board's two with options, which is more than the set-up can
    // show at once.
    Board many = roadmap();
    for (int i = 1; i <= 14; ++i)
        many.boardFields.append(selectField(QStringLiteral("Field %1").arg(i), {QStringLiteral("A"), QStringLiteral("B")}));
    const QList<IssueRecord> issues{bareIssue(QStringLiteral("A"), 1)};
    struct Row
    {
        const char *what;
        QStringList fields;
        int squeezedTo; // the sheet's height on a short screen, 0: as sized
        QStringList buttons;
    };
    // No fields in the request opens the set-up, while named fields open the walk. The second row
    // also shrinks the sheet, as a small screen would.
    const Row rows[] = {
        {"a set-up of sixteen fields", {}, 0, {QStringLiteral("Cancel"), QStringLiteral("Start")}},
        {"a walk of two fields on a short screen",
         {QStringLiteral("Status"), QStringLiteral("Priority")},
         300,
         {QStringLiteral("Previous"), QStringLiteral("Next"), QStringLiteral("Cancel"), QStringLiteral("Review and Write")}},
    };
    for (const Row &row : rows) {
        FieldFillInSheet sheet(FieldFillInRequest{QUuid::createUuid(), row.fields, issues}, many, [](QList<FieldChange>) {},
                               [] {});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet)) << row.what;
        QCoreApplication::processEvents();
        if (row.squeezedTo > 0) {
            // The sheet has a fixed size of its own, so it has to be given a new fixed size; a
            // plain resize would be held back by the old one.
            sheet.setFixedSize(sheet.width(), row.squeezedTo);
            QCoreApplication::processEvents();
        }
        for (const QCheckBox *toggle : sheet.findChildren<QCheckBox *>())
            if (toggle->isVisibleTo(&sheet)) {
                // A switch may be scrolled out of sight but not squeezed: when the list has to
                // give way it must scroll, or the two lines of a switch would run into each other.
                EXPECT_GE(toggle->height(), toggle->sizeHint().height()) << row.what << ": a field's switch is squeezed";
            }
        for (const QString &text : row.buttons) {
            // Takes only a button that is visible in the sheet, as the set-up and the walk are
            // both parts of it and each has its own "Cancel".
            const QPushButton *button = nullptr;
            for (const QPushButton *candidate : sheet.findChildren<QPushButton *>())
                if (candidate->text() == text && candidate->isVisibleTo(&sheet))
                    button = candidate;
            ASSERT_NE(button, nullptr) << row.what << ": " << text.toStdString();
            // Turns the button's place into the sheet's own points, since its position is given
            // relative to the part it stands in.
            const QRect at(button->mapTo(&sheet, QPoint(0, 0)), button->size());
            EXPECT_TRUE(sheet.rect().contains(at)) << row.what << ": " << text.toStdString() << " runs past the sheet's edge";
        }
        // Shows that the room was found by scrolling: at least one visible area must have
        // something to scroll, or the content was short enough and the test proved nothing.
        bool scrolls = false;
        for (const QScrollArea *scroll : sheet.findChildren<QScrollArea *>())
            scrolls = scrolls || (scroll->isVisibleTo(&sheet) && scroll->verticalScrollBar()->maximum() > 0);
        EXPECT_TRUE(scrolls) << row.what << ": what does not fit scrolls inside";
    }
}

TEST(FieldFillInSheetView, TheHeadingIsOneSemiboldLineCutToTheSheetAndFiguresKeepOneWidth)
{
    Board many = roadmap();
    QStringList fields{QStringLiteral("Status")};
    // Eight long field names make a heading several times the sheet's width.
    for (int i = 1; i <= 8; ++i) {
        fields.append(QStringLiteral("Customer commitment quarter %1").arg(i));
        many.boardFields.append(selectField(fields.constLast(), {QStringLiteral("A"), QStringLiteral("B")}));
    }
    const QList<IssueRecord> issues{bareIssue(QStringLiteral("A"), 1), bareIssue(QStringLiteral("B"), 2)};
    FieldFillInSheet sheet(FieldFillInRequest{QUuid::createUuid(), fields, issues}, many, [](QList<FieldChange>) {}, [] {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();

    const QString whole = QStringLiteral("Fill In ") + fields.join(QStringLiteral(", "));
    // The sheet still knows the whole title; only the label is cut, and its tooltip gives the
    // rest. The window's name and the tests can use the full text.
    EXPECT_EQ(sheet.titleText(), whole);
    const auto *heading = sheet.findChild<QLabel *>(QStringLiteral("fillInHeading"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->font().weight(), QFont::DemiBold);
    EXPECT_FALSE(heading->wordWrap());
    EXPECT_TRUE(heading->text().endsWith(QChar(0x2026))) << heading->text().toStdString();
    EXPECT_EQ(heading->toolTip(), whole);
    // The width has to stay as it is. A label that asked for its whole text would push the sheet
    // wider than the screen.
    EXPECT_EQ(sheet.width(), 720) << "a long heading does not widen the sheet";
    const QRect at(heading->mapTo(&sheet, QPoint(0, 0)), heading->size());
    EXPECT_TRUE(sheet.rect().contains(at));

    const auto *counter = sheet.findChild<QLabel *>(QStringLiteral("fillInCounter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), QStringLiteral("1 of 2"));
    EXPECT_TRUE(digitsOfOneWidth(counter->font()));
    // Compares the whole font and not just the digits, so the size and weight have to come from
    // the body style as well.
    EXPECT_EQ(counter->font(), kit::withMonospacedDigits(theme::font(TextStyle::Body))) << "the counter's figures go through the kit";
    const QList<QPushButton *> options = sheet.optionButtons(QStringLiteral("Status"));
    ASSERT_FALSE(options.isEmpty());
    const auto *number = options.first()->findChild<QLabel *>(QStringLiteral("optionNumber"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->font(), kit::withMonospacedDigits(theme::font(TextStyle::Caption)));
}

// Number keys reach from 1 to 9, so the tenth and eleventh options show none. A field that is not
// being asked shows none at all.
TEST(FieldFillInSheetView, OptionsShowTheirDescriptionAndNumberInColumns)
{
    Board board = roadmap();
    // Eleven options, the second with a description: numbers stop at 9.
    BoardField &status = board.boardFields[0];
    // Replaces the board's options by eleven of known names; changing the local board does not
    // touch any other test.
    status.options.clear();
    for (int i = 1; i <= 11; ++i) {
        BoardOption option;
        option.id = QStringLiteral("O%1").arg(i);
        option.name = QStringLiteral("Option %1").arg(i);
        status.options.append(option);
    }
    // One description alone lets the test see both cases: an option with a second line and one
    // without.
    status.options[1].description = QStringLiteral("Waiting for someone outside the team");
    const QList<IssueRecord> issues{bareIssue(QStringLiteral("A"), 1)};
    struct Row
    {
        QStringList fields;
        const char *what;
        QStringList numbers; // of Status's options, "" where none
        int height;
    };
    QStringList oneToNine;
    for (int i = 1; i <= 9; ++i)
        oneToNine.append(QString::number(i));
    const Row rows[] = {
        {{QStringLiteral("Status")}, "one field: live", oneToNine + QStringList{QString(), QString()}, 620},
        {{QStringLiteral("Priority"), QStringLiteral("Status")}, "a field after the active one: no numbers",
         QStringList(11, QString()), 720},
    };
    for (const Row &row : rows) {
        FieldFillInSheet sheet(FieldFillInRequest{QUuid::createUuid(), row.fields, issues}, board, [](QList<FieldChange>) {},
                               [] {});
        // Smallest and largest size are equal, so the sheet cannot be resized. The height is 620
        // for one field and 720 for two.
        EXPECT_EQ(sheet.minimumSize(), QSize(720, row.height)) << row.what;
        EXPECT_EQ(sheet.maximumSize(), QSize(720, row.height)) << "a fixed size";
        const QList<QPushButton *> options = sheet.optionButtons(QStringLiteral("Status"));
        ASSERT_EQ(options.size(), 11) << row.what;
        QStringList numbers;
        for (QPushButton *option : options) {
            const QLabel *number = option->findChild<QLabel *>(QStringLiteral("optionNumber"));
            // An option without a number label is written as an empty text, so the list keeps one
            // entry per option and the places stay comparable.
            numbers.append(number ? number->text() : QString());
        }
        EXPECT_EQ(numbers, row.numbers) << row.what;
        const QLabel *description = options.at(1)->findChild<QLabel *>(QStringLiteral("optionDescription"));
        ASSERT_TRUE(description) << row.what;
        EXPECT_EQ(description->text(), QStringLiteral("Waiting for someone outside the team"));
        EXPECT_FALSE(options.at(0)->findChild<QLabel *>(QStringLiteral("optionDescription"))) << "none without one";
        EXPECT_EQ(options.at(0)->findChild<QLabel *>(QStringLiteral("optionName"))->text(), QStringLiteral("Option 1"));
        // 720 wide: three columns of at least 180, the fourth option opens the second row.
        const QWidget *section = options.at(0)->parentWidget();
        auto *grid = section->findChild<QGridLayout *>();
        ASSERT_TRUE(grid) << row.what;
        int r = -1, c = -1, rs = 0, cs = 0;
        // The grid is asked for the fourth option's cell through four output values, of which row
        // and column are used. Row 1, column 0 means the first three filled one row.
        grid->getItemPosition(grid->indexOf(options.at(3)), &r, &c, &rs, &cs);
        EXPECT_EQ(std::pair(r, c), std::pair(1, 0)) << row.what;
    }
}

TEST(FieldFillInSheetView, ALongOptionIsCutWithAnEllipsisInsideItsButtonAndWholeOnHover)
{
    Board board = roadmap();
    BoardField &status = board.boardFields[0];
    // Repeats a phrase until it is too long for any button here, and trims the blank that the
    // repetition leaves at the end.
    const QString longName = QStringLiteral("Waiting on the platform team's review ").repeated(6).trimmed();
    const QString longDescription = QStringLiteral("Someone outside the team has to answer before this can move. ").repeated(8).trimmed();
    status.options[0].name = longName;
    status.options[0].description = longDescription;
    status.options[1].description = QStringLiteral("Short");
    FieldFillInSheet sheet(FieldFillInRequest{QUuid::createUuid(), {QStringLiteral("Status")}, {bareIssue(QStringLiteral("A"), 1)}},
                           board, [](QList<FieldChange>) {}, [] {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();
    const QList<QPushButton *> options = sheet.optionButtons(QStringLiteral("Status"));
    ASSERT_GE(options.size(), 2);
    QPushButton *cut = options.at(0);
    // The button's own width is checked first: if it grew with its text, the label would fit
    // inside the button and still lie outside the sheet.
    EXPECT_TRUE(sheet.rect().contains(QRect(cut->mapTo(&sheet, QPoint(0, 0)), cut->size()))) << "the button stays inside the sheet";
    const auto *name = cut->findChild<QLabel *>(QStringLiteral("optionName"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_LE(name->x() + name->width(), cut->width());
    const auto *description = cut->findChild<ClampedText *>(QStringLiteral("optionDescription"));
    ASSERT_TRUE(description);
    // The description knows whether it lost text, which is asked besides the ellipsis, since a
    // text could end with that sign by itself.
    EXPECT_TRUE(description->isCut());
    EXPECT_TRUE(description->text().endsWith(QChar(0x2026))) << "the second line ends with an ellipsis";
    // What the button shows on hover: none when it lets the hover go unanswered.
    const auto hover = [](QWidget *button) {
        // A button with nothing to add leaves the event unaccepted. That is read as no help,
        // whatever text an earlier tooltip still holds.
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(button, &help);
        return help.isAccepted() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(cut), longName + u'\n' + longDescription) << "both whole on hover";
    // A short option shows whole, its description in full, and has nothing more to say on hover.
    const auto *whole = options.at(1)->findChild<ClampedText *>(QStringLiteral("optionDescription"));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->isCut());
    EXPECT_EQ(whole->text(), QStringLiteral("Short"));
    EXPECT_EQ(hover(options.at(1)), QString());
    // The tooltip is shared by the whole application, so it is taken down before the next test
    // starts.
    QToolTip::hideText();
}

namespace {

// Adds to the page fixture what the layouts need: a cached board, issues with histories, ways to
// pick in a chip's menu, and drags on the board.
class FieldLayoutsPageTest : public FieldViewPageTest
{
protected:
    //! Five completed issues that took 1 to 5 days in progress.
    QList<IssueRecord> completedInOneToFiveDays() const
    {
        QList<IssueRecord> out;
        // All five end on the same day and start one to five days before it, so the durations are
        // exactly the whole days 1 to 5 and percentiles can be worked out by hand.
        const QDateTime end = utc(2025, 4, 20, 9);
        for (int days = 1; days <= 5; ++days) {
            IssueRecord done = closed(record(QStringLiteral("C%1").arg(days), 100 + days, 1), 20);
            done.statusChanges = {{end.addDays(-days), QStringLiteral("In Progress"), std::nullopt, std::nullopt},
                                  {end, QStringLiteral("Done"), std::nullopt, std::nullopt}};
            out.append(done);
        }
        return out;
    }

    void cacheRoadmap()
    {
        // Stores the board as the project store would have saved it and loads it from there, so
        // the page finds board 4 in the cache without a sign-in.
        files::writeAtomically(files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, 4),
                               json::encode(BoardCache(roadmap(), QDateTime::currentDateTimeUtc())));
        async::runToCompletion(m_projects.loadBoard(acme, 4, false));
    }

    //! That a board by Status refilled its cells in place: Todo holds the one card `id`, Done none.
    static void expectOneTodoCardInPlace(FieldBoardView *board, const QPointer<FieldBoardCell> &todo,
                                         const QPointer<QWidget> &content, const QString &id)
    {
        // A static helper that asserts returns only from itself, so the tests ask for a fatal
        // failure after calling it before they go on.
        EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "1" }));
        EXPECT_EQ(board->columnHeader(1), (QStringList { "Done", "0" }));
        ASSERT_TRUE(todo) << "the same columns keep their cells";
        // Compares the cell now in place with the one from before. Reading the right card from a
        // new cell would look the same to a user but would cost the cell's scroll place and its
        // measured cards.
        EXPECT_EQ(board->cell(0, 0), todo.data());
        EXPECT_EQ(board->widget(), content.data());
        ASSERT_EQ(todo->cards().rowCount(), 1);
        EXPECT_EQ(todo->cards().card(0).issue.id, id);
    }

    //! Three issues on the roadmap: I1 ("bug") and I2 ("ui") in Todo, I3 ("bug") in Done.
    void setLabelledIssues()
    {
        setIssues({ onBoard(record(QStringLiteral("I1"), 1, 1, {}, { QStringLiteral("bug") }), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                    onBoard(record(QStringLiteral("I2"), 2, 2, {}, { QStringLiteral("ui") }), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                    onBoard(record(QStringLiteral("I3"), 3, 3, {}, { QStringLiteral("bug") }), 4, QStringLiteral("Status"), QStringLiteral("Done")) });
    }

    //! Picks the Label chip's entry `text` as its menu does; stored in the turn after the pick.
    //! Ticks or unticks the label `text` in the Label chip's menu; the page drawn from it, and
    //! the pick stored unless only the drawing's turn is to run (`stored` false).
    static void tickLabel(FieldViewPage *page, const QString &text, bool stored = true)
    {
        // The label chip is the last of the four quick chips; its text must start with the key, or
        // a change in the chips' order would go unnoticed.
        QToolButton *labels = page->quickChips().at(3);
        ASSERT_TRUE(labels->text().startsWith(QStringLiteral("Label")));
        EXPECT_TRUE(kit::isFilterChip(labels)) << "the page walk picks in its menu";
        const QList<QAction *> actions = labels->menu()->actions();
        // The entry is found by its full text with the count, such as "ui (1)", so a wrong count
        // fails here before anything is picked.
        const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                        [&text](QAction *action) { return action->text() == text; });
        ASSERT_NE(found, actions.cend()) << text.toStdString();
        (*found)->trigger();
        if (stored) {
            pickLands();
            return;
        }
        // Only until the page is drawn from the pick: the turns after it are the caller's.
        const QList<IssueRecord> before = page->pageIssues();
        // The copy taken before shares its data with the page's list until the page makes a new
        // one, so equal addresses mean it has not been drawn yet. Holding the copy also keeps that
        // address from being used again. The loop ends after 200 turns at the latest.
        for (int turn = 0; turn < 200 && page->pageIssues().constData() == before.constData(); ++turn)
            QCoreApplication::processEvents();
    }

    //! A grid of Label by Assignee over I1 (ann and bob, "bug"), I2 (ann, "ui") and I3 (bob, "docs").
    FieldView labelByAssigneeGrid()
    {
        FieldView view = storeView({FieldKey::of(Case::label), FieldKey::of(Case::assignee)});
        view.layout = FieldViewLayout::grid;
        m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
        // Two people and three labels give a grid with gaps: ann has no docs and bob has no ui.
        // Ticking a person or a label therefore removes rows or whole columns.
        setIssues({record(QStringLiteral("I1"), 1, 1, {QStringLiteral("ann"), QStringLiteral("bob")}, {QStringLiteral("bug")}),
                   record(QStringLiteral("I2"), 2, 2, {QStringLiteral("ann")}, {QStringLiteral("ui")}),
                   record(QStringLiteral("I3"), 3, 3, {QStringLiteral("bob")}, {QStringLiteral("docs")})});
        return view;
    }

    // Like the plain helper, but tied to board 4 and a layout, and saved a second time so that the
    // page reads both.
    FieldView boardView(QList<FieldKey> dimensions, FieldViewLayout layout)
    {
        FieldView view = storeView(std::move(dimensions));
        view.projectNumber = 4;
        view.layout = layout;
        m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
        return view;
    }

    // Builds a page with services such as the editor of a board's fields, which the ordinary
    // helper leaves out; a null pointer means there are none.
    std::unique_ptr<FieldViewPage> pageWith(const QUuid &id, const FieldViewServices *services)
    {
        return std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
            m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, id, {},
            [this](const IssueRecord &issue) { m_opened.append(issue.id); }, {}, nullptr, services});
    }

    static void send(QWidget *target, QEvent *event) { QCoreApplication::sendEvent(target, event); }

    //! A drag that enters the cell and drops there (a drop goes where the drag last entered).
    static void dropOn(FieldBoardCell *cell, QMimeData *data)
    {
        // The entering event has to come first. It makes the cell the target, and Qt delivers a
        // drop to the widget that accepted the drag.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        send(cell->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        send(cell->viewport(), &drop);
    }
};

} // namespace

// A column's value too long for the column's fixed width is cut there with "…" and shows whole on
// hover, rather than clipped.
TEST_F(FieldLayoutsPageTest, ALongColumnValueIsCutWithAnEllipsisAndShowsWholeOnHover)
{
    cacheRoadmap();
    // The label gives the columns here, so its long value becomes a column's title, where the
    // width is fixed.
    const FieldView view = boardView({FieldKey::of(Case::label), FieldKey::boardField(QStringLiteral("Status"))},
                                     FieldViewLayout::board);
    const QString longLabel = QStringLiteral("needs a decision from the architecture review board before work starts");
    IssueRecord issue = onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo"));
    issue.labels = {longLabel};
    setIssues({issue});
    auto p = page(view.id);
    p->resize(1000, 700);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    // The header still reports the whole value; what is cut is only the text painted in the
    // column.
    ASSERT_EQ(p->boardView()->columnHeader(0).value(0), longLabel);
    kit::Label *title = nullptr;
    // Finds the label by its full name, since its shown text is already shortened and would not
    // match.
    for (kit::Label *each : p->boardView()->findChildren<kit::Label *>())
        if (each->name() && *each->name() == longLabel)
            title = each;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().endsWith(u'…')) << title->text().toStdString();
    // The shortened text must fit the room it has, or the column would clip the ellipsis itself.
    EXPECT_GE(title->contentsRect().width(), title->fontMetrics().horizontalAdvance(title->text()));
    EXPECT_EQ(title->toolTip(), longLabel);
}

// Follows a card from the board's columns through a drag to the write sheet, and ends with a run
// that fails for want of a sign-in. The drop only proposes a change; writing needs the sheet's
// button.
TEST_F(FieldLayoutsPageTest, BoardShowsOptionColumnsAndADropOpensTheWriteSheet)
{
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::label)},
                                     FieldViewLayout::board);
    IssueRecord todo = onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo"));
    todo.labels = {QStringLiteral("bug")};
    setIssues({todo, onBoard(record(QStringLiteral("I2"), 2, 2), 4, QStringLiteral("Priority"), QStringLiteral("P1"))});
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    FieldBoardView *board = p->boardView();
    EXPECT_EQ(board->columnHeader(0), (QStringList{"Todo", "1"}));
    // Columns come from the board's options and not from the issues, so an empty option still has
    // a column to drop on. The no-value column comes last, here for the issue without a status.
    EXPECT_EQ(board->columnHeader(1), (QStringList{"Done", "0"})) << "an option no issue has";
    EXPECT_EQ(board->columnHeader(2), (QStringList{"No value", "1"}));
    // A lane's header has three parts: its value, the key it comes from and its count. Lanes
    // without a label come after those with one.
    EXPECT_EQ(board->laneHeader(0), (QStringList{"bug", "Label", "1"}));
    EXPECT_EQ(board->laneHeader(1), (QStringList{"No value", "Label", "1"}));
    ASSERT_TRUE(board->cell(0, 0));
    EXPECT_EQ(board->cell(0, 0)->cards().rowCount(), 1);
    EXPECT_EQ(board->cell(0, 1)->cards().rowCount(), 0);

    // The card drags as its issue's id.
    std::unique_ptr<QMimeData> dragged(board->cell(0, 0)->model()->mimeData({board->cell(0, 0)->model()->index(0, 0)}));
    EXPECT_EQ(dragged->text(), QStringLiteral("I1"));

    // Hovering: only the cell under the drag is highlighted.
    FieldBoardCell *done = board->cell(0, 1);
    FieldBoardCell *none = board->cell(0, 2);
    // Events are sent to the cell's viewport, which is where an item view receives its drags.
    QDragEnterEvent enterDone(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    send(done->viewport(), &enterDone);
    EXPECT_EQ(board->target(), done->key());
    EXPECT_TRUE(done->isHighlighted());
    QDragLeaveEvent leaveDone;
    // Leaving clears the board's target before the next cell is entered, so at no time are two
    // cells highlighted.
    send(done->viewport(), &leaveDone);
    EXPECT_FALSE(board->target());
    QDragEnterEvent enterNone(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    send(none->viewport(), &enterNone);
    EXPECT_EQ(board->target(), none->key());
    EXPECT_TRUE(none->isHighlighted());
    EXPECT_FALSE(done->isHighlighted());

    // Onto its own cell: nothing to confirm.
    dropOn(board->cell(0, 0), dragged.get());
    EXPECT_FALSE(p->writeSheet());
    EXPECT_FALSE(board->target()) << "the drop ends the hover";

    dropOn(done, dragged.get());
    ASSERT_TRUE(p->writeSheet());
    EXPECT_EQ(p->writeSheet()->titleText(), QStringLiteral("Change 1 issue on Roadmap?"));
    EXPECT_EQ(p->writeSheet()->actionButton()->text(), QStringLiteral("Write Change"));
    EXPECT_TRUE(p->writeSheet()->rowText(0).contains(QStringLiteral("acme/api#1: Status to Done")));
    ASSERT_EQ(p->writing().size(), 1);

    // Signed out: the row fails with the sheet's sentence and nothing is written.
    p->setSelected({QStringLiteral("I1")});
    p->writeSheet()->actionButton()->click();
    // Waits for the run by turning the event loop, with a short pause and an upper limit, so a run
    // that hangs ends in a failed assertion and not in a test that never returns.
    for (int i = 0; i < 200 && p->writeSheet()->run().phase() != BulkWrite::Phase::Finished; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_EQ(p->writeSheet()->run().phase(), BulkWrite::Phase::Finished);
    EXPECT_EQ(p->writeSheet()->run().error(0), QStringLiteral("Not signed in, or the board hasn't loaded"));
    p->writeSheetClosed();
    EXPECT_TRUE(p->selected().isEmpty()) << "nothing was written, and the selection is emptied all the same";
}

TEST_F(FieldLayoutsPageTest, ARedrawDuringADragKeepsTheDraggedCellUntilTheDragEnds)
{
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status"))}, FieldViewLayout::board);
    setIssues({onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo"))});
    auto p = page(view.id);
    // A guarded pointer shows later whether the cell is still alive; the drag that started in it
    // needs it until it ends.
    QPointer<FieldBoardCell> dragged = p->boardView()->cell(0, 0);
    ASSERT_TRUE(dragged);
    // Calls what the cell calls when a drag begins, since a real drag would block the test in a
    // loop of its own.
    dragged->onDrag(true);
    p->searchField()->setText(QStringLiteral("1")); // a redraw while the drag runs
    // The board shows another cell at this place, because the one being dragged from may not be
    // refilled or deleted under the drag.
    ASSERT_NE(p->boardView()->cell(0, 0), dragged.data());
    EXPECT_TRUE(dragged) << "the drag's cell outlives the redraw";
    dragged->onDrag(false);
    // Carries out the deletion that was held back by the drag; before the end of the drag the cell
    // must survive, and after it must not be kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dragged) << "and goes once the drag has ended";
}

TEST_F(FieldLayoutsPageTest, TableKeepsEachViewsColumnsAndOpensTheFirstChosenRow)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::table;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    FieldView other = storeView({FieldKey::of(Case::label)});
    other.layout = FieldViewLayout::table;
    m_configs.updateSlice<FieldViewSettings>(acme, [&other](FieldViewSettings &s) { s.saveFieldView(other); });
    labelledIssues();
    const QStringList all{"Issue", "Label", "In status", "In progress", "Attention", "Assignees"};
    // The columns are kept per view under a name made of the view's id in capitals without braces.
    // Writing to that name directly is how the test plants settings that cannot be read.
    const QString key = QStringLiteral("fieldViewColumns.") + view.id.toString(QUuid::WithoutBraces).toUpper();
    m_preferences.setValue(key, QByteArray("{corrupt"));
    {
        auto p = page(view.id);
        ASSERT_EQ(p->state(), QStringLiteral("table"));
        EXPECT_EQ(p->tableView()->shownHeaders(), all) << "unreadable columns: every one, in order";
        const FieldTableModel &rows = p->tableView()->rows();
        // The rows are in the view's order, newest first: row 0 is issue 5 without a label and row
        // 1 is issue 4 with two, which share a cell joined by a comma.
        ASSERT_EQ(rows.rowCount(), 5);
        // Newest first, as the view sorts: I5 has no label, I4 two.
        EXPECT_EQ(rows.index(1, 1).data().toString(), QStringLiteral("bug, ui"));
        EXPECT_EQ(rows.index(0, 1).data().toString(), QStringLiteral("No value"));
        EXPECT_TRUE(rows.index(0, 1).data(FieldTableModel::NoValueRole).toBool());
        EXPECT_FALSE(rows.index(1, 1).data(FieldTableModel::NoValueRole).toBool());
        for (int column : {2, 3}) {
            // The two duration columns keep the body font and only gain digits of one width, so
            // they line up without looking different from the rest of the row.
            const QFont durations = rows.index(0, column).data(Qt::FontRole).value<QFont>();
            EXPECT_EQ(durations, kit::withMonospacedDigits(theme::font(TextStyle::Body))) << "the rows' face, figures of one width";
            EXPECT_TRUE(digitsOfOneWidth(durations));
        }
        // Hides one column and resizes another. Both have to be saved under this view, which a
        // second page shows once the first is gone.
        p->tableView()->setColumnHidden(QStringLiteral("attention"), true);
        QHeaderView *header = p->tableView()->horizontalHeader();
        EXPECT_EQ(header->sectionSize(0), 360) << "the issue column's ideal width";
        header->resizeSection(0, 100);
        // The column is asked for 100 points but does not go below 220, so a drag cannot make the
        // issue's title vanish.
        EXPECT_EQ(header->sectionSize(0), 220) << "never below its minimum";
        header->resizeSection(0, 400);

        // The page's selection is the table's: the bar shows it, the menu and the primary action use it.
        p->setSelected({QStringLiteral("I3"), QStringLiteral("I1")});
        EXPECT_EQ(p->tableView()->selectionModel()->selectedRows().size(), 2);
        EXPECT_TRUE(p->showsSelectionBar());
        QStringList menuIds;
        // The menu is opened on row 2, which is issue 3 and part of the selection, so it covers
        // both selected issues and not only the row under the pointer.
        for (const IssueRecord &issue : p->tableView()->menuIssues(2))
            menuIds.append(issue.id);
        EXPECT_EQ(menuIds, (QStringList{"I3", "I1"})) << "the selection, in table order";
        // The ids are given in one order and the table has another; the row that comes first in
        // the table is the one opened.
        p->tableView()->activate({QStringLiteral("I1"), QStringLiteral("I3")});
        EXPECT_EQ(m_opened, QStringList{QStringLiteral("I3")}) << "only the first in table order opens";
        // Return is the same primary action on the rows chosen.
        m_opened.clear();
        QTest::keyClick(p->tableView(), Qt::Key_Return);
        EXPECT_EQ(m_opened, QStringList{QStringLiteral("I3")}) << "Return opens the first chosen row alone";
        // The connection works in the other direction as well: choosing a row in the table
        // replaces the page's selection.
        p->tableView()->selectRow(1);
        EXPECT_EQ(p->selected(), QSet<QString>{QStringLiteral("I4")});
    }
    QStringList without = all;
    without.removeAll(QStringLiteral("Attention"));
    // A new page reads the columns that were kept: "Attention" is still hidden and the first
    // column is 400 wide. The other view was not touched and shows the full set.
    auto again = page(view.id);
    EXPECT_EQ(again->tableView()->shownHeaders(), without) << "kept for the view";
    EXPECT_EQ(again->tableView()->horizontalHeader()->sectionSize(0), 400);
    EXPECT_EQ(page(other.id)->tableView()->shownHeaders(), all) << "another view keeps its own";
}

TEST_F(FieldLayoutsPageTest, TheTablesFirstShownColumnStaysInViewWhileItScrollsSideways)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::table;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    p->resize(700, 500);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    ASSERT_EQ(p->state(), QStringLiteral("table"));
    FieldTableView *table = p->tableView();
    QTableView *frozen = table->frozenColumn();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    ASSERT_EQ(table->frozenLogical(), 0) << "the issue column";
    // The overlay has the same columns as the table, with all but the first hidden, so its row and
    // column numbers can be used as they are.
    for (int column = 1; column < table->rows().columnCount(); ++column)
        EXPECT_TRUE(frozen->isColumnHidden(column)) << column;
    EXPECT_EQ(frozen->width(), table->horizontalHeader()->sectionSize(0));

    table->horizontalHeader()->resizeSection(1, 800); // a long label column
    // Sends what the resizing posted, so the scroll bar already knows the new total width.
    QCoreApplication::sendPostedEvents();
    QScrollBar *sideways = table->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the columns are wider than the page";
    sideways->setValue(sideways->maximum());
    // A point 20 from the left edge at the height of the third row. The same point is asked in the
    // table and in the overlay, which must give different columns and the same row.
    const QPoint inRow2(20, table->visualRect(table->rows().index(2, 0)).center().y());
    EXPECT_NE(table->indexAt(inRow2).column(), 0) << "the table itself has scrolled the issue column away";
    EXPECT_EQ(frozen->geometry().left(), table->frameWidth());
    EXPECT_EQ(frozen->indexAt(inRow2), table->rows().index(2, 0)) << "the overlay still shows it, level with its row";

    // Rows picked or opened in the overlay are the table's.
    const int scrolled = sideways->value();
    ASSERT_GT(scrolled, 0);
    // Clicks the overlay while the table is scrolled far to the right. The row has to be chosen
    // without the table jumping back to make its first column visible.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, inRow2);
    const QString third = table->rows().issue(2).id;
    EXPECT_EQ(p->selected(), QSet<QString>{third});
    EXPECT_EQ(sideways->value(), scrolled) << "a row picked in the overlay keeps the table where it was";
    EXPECT_TRUE(table->hasFocus()) << "the table takes the focus, and draws the overlay's selection as its own";
    // Both can report the focus at once because a widget that passes its focus on answers with
    // that of the widget it passes it to.
    EXPECT_TRUE(frozen->hasFocus());
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, inRow2);
    EXPECT_EQ(m_opened, QStringList{third});

    // Resized through the overlay's header, the table's column follows.
    frozen->horizontalHeader()->resizeSection(0, 300);
    // The widths are kept equal from the overlay to the table, so a change made where the user
    // sees the column reaches the column beneath it.
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), 300);
    EXPECT_EQ(frozen->width(), 300);

    // The overlay follows the header's order and what it hides.
    table->setColumnHidden(QStringLiteral("issue"), true);
    // Frozen is whichever column is shown first, not a fixed one: with the issue column hidden the
    // next takes its place.
    EXPECT_EQ(table->frozenLogical(), 1) << "the label column is now the first shown";
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_TRUE(frozen->isColumnHidden(0));
    QHeaderView *header = table->horizontalHeader();
    const int last = table->rows().columnCount() - 1;
    // Moves the last column to the front. Places on screen and the model's column numbers now
    // differ, and the overlay has to follow the place on screen.
    header->moveSection(header->visualIndex(last), 0);
    EXPECT_EQ(table->frozenLogical(), last);
    EXPECT_EQ(frozen->width(), header->sectionSize(last));
}

TEST_F(FieldLayoutsPageTest, TheGridIsAsTallAsItsRowsNeedUpTo360)
{
    FieldView view = storeView({FieldKey::of(Case::label), FieldKey::of(Case::assignee)});
    view.layout = FieldViewLayout::grid;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    QList<IssueRecord> issues;
    // Each issue has a label of its own and the same assignee, so every issue adds exactly one row
    // to the grid.
    for (int i = 1; i <= 5; ++i)
        issues.append(record(QStringLiteral("I%1").arg(i), i, i, {QStringLiteral("ann")}, {QStringLiteral("l%1").arg(i)}));
    setIssues(issues);
    auto p = page(view.id);
    p->resize(1000, 800);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    QTreeView *grid = p->gridView();
    ASSERT_EQ(grid->model()->rowCount(), 6) << "five labels and the totals";
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "every row in sight, no scrolling";
    EXPECT_LT(grid->height(), 360);
    QCoreApplication::processEvents(); // the page lays out again for the table's new height
    EXPECT_EQ(grid->geometry().topLeft(), QPoint(16, 16)) << "16 points of room about the table";
    // The right edge reported by a rectangle is its last point and not the one after it, hence the
    // further point taken off to get 16.
    EXPECT_EQ(grid->parentWidget()->width() - grid->geometry().right() - 1, 16);
    const QModelIndex totals = grid->model()->index(5, 1);
    EXPECT_LE(grid->visualRect(totals).bottom(), grid->viewport()->height()) << "the totals row whole";

    // Grows the same page to thirty labels. With the totals that is 31 rows, too many for 360
    // points, so from here on the height stops and the scroll bar works.
    for (int i = 6; i <= 30; ++i)
        issues.append(record(QStringLiteral("I%1").arg(i), i, i, {QStringLiteral("ann")}, {QStringLiteral("l%1").arg(i)}));
    setIssues(issues);
    ASSERT_EQ(grid->model()->rowCount(), 31);
    EXPECT_EQ(grid->height(), 360) << "no taller than that; the rest scrolls";
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
}

TEST_F(FieldLayoutsPageTest, GridShowsTotalsAndCannotPickAnEmptyCell)
{
    FieldView view = storeView({FieldKey::of(Case::label), FieldKey::of(Case::assignee)});
    view.layout = FieldViewLayout::grid;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    setIssues({record(QStringLiteral("I1"), 1, 1, {QStringLiteral("ann"), QStringLiteral("bob")}, {QStringLiteral("bug")}),
               record(QStringLiteral("I2"), 2, 2, {QStringLiteral("ann")}, {QStringLiteral("ui")})});
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    const FieldGridModel *grid = p->gridModel();
    // Rows bug, ui, Total; columns ann, bob, Total.
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Label by Assignee"));
    // Issue 1 counts for ann and for bob, yet its row's total is one, as totals count issues and
    // not cells.
    EXPECT_EQ(grid->index(0, 3).data().toString(), QStringLiteral("1")) << "the issue with two assignees counts once";
    EXPECT_EQ(grid->index(2, 1).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(grid->index(2, 3).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(grid->index(1, 2).data().toString(), QString()) << "an empty cell shows no number";
    // The shade runs with the cell's number: an empty cell is almost clear at 0.04, and the cell
    // with the largest number gets 0.72.
    EXPECT_DOUBLE_EQ(grid->index(1, 2).data(FieldGridModel::ShadeRole).toDouble(), 0.04);
    EXPECT_DOUBLE_EQ(grid->index(0, 1).data(FieldGridModel::ShadeRole).toDouble(), 0.72);
    EXPECT_EQ(grid->index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("bug, bob: 1"));
    // An empty cell is disabled in the model and also refused when picked through the page, so
    // neither a click nor a call leads to an empty list.
    EXPECT_FALSE(grid->flags(grid->index(1, 2)) & Qt::ItemIsEnabled);
    p->pickCell(1, 1); // ui, bob: empty
    EXPECT_FALSE(p->hasPickedCell());
    p->pickCell(0, 1);
    ASSERT_TRUE(p->hasPickedCell());
    // The picked cell is marked by the model. Cell column 1 is column 2 there, since the first
    // column of the model holds the row names.
    EXPECT_TRUE(p->gridModel()->index(0, 2).data(FieldGridModel::PickedRole).toBool());
}

// A change in place keeps the scrolling and avoids measuring everything again; a reset is only
// right when the columns themselves differ. The signals of the model tell which of the two
// happened.
TEST_F(FieldLayoutsPageTest, AChipPickChangesTheGridsRowsInPlaceAndResetsItOnlyForOtherColumns)
{
    const FieldView view = labelByAssigneeGrid();
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    FieldGridModel *grid = p->gridModel();
    QSignalSpy resets(grid, &QAbstractItemModel::modelReset);
    QSignalSpy removed(grid, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(grid, &QAbstractItemModel::rowsInserted);
    // Each row of the grid: its name, then each cell's number, then the row's total.
    const auto cells = [grid] {
        // Reads the grid as text row by row, with the empty text for a cell without issues, so a
        // whole state can be compared at once.
        QList<QStringList> out;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid->columnCount(); ++c)
                row.append(grid->index(r, c).data().toString());
            out.append(row);
        }
        return out;
    };
    const auto headers = [grid] {
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            out.append(grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return out;
    };
    // Picks by the entry's text with its count, then runs the turns in which the page is drawn and
    // the pick stored. It asserts, so the loop below asks for a fatal failure after each call.
    const auto pick = [&p](int chip, const QString &text) {
        QMenu *menu = p->quickChips().at(chip)->menu();
        const QList<QAction *> actions = menu->actions();
        const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                        [&text](QAction *action) { return action->text() == text; });
        ASSERT_NE(found, actions.cend()) << text.toStdString();
        (*found)->trigger();
        pickLands();
    };
    const QList<QStringList> all{{"bug", "1", "1", "1"}, {"docs", "", "1", "1"}, {"ui", "1", "", "1"}, {"Total", "2", "2", "3"}};
    ASSERT_EQ(cells(), all);
    ASSERT_EQ(headers(), (QStringList{"Label by Assignee", "ann", "bob", "Total"}));

    struct Step
    {
        const char *what;
        int chip;
        QString entry;
        QList<QStringList> cells;
        QStringList headers;
        int resets, removed, inserted;
    };
    // With ann ticked, issues 1 and 2 are left. Issue 1 is also bob's, so both columns remain and
    // only the row docs goes. With docs ticked, issue 3 alone is left and ann has no column, which
    // forces the reset.
    const QList<Step> steps{
        {"ann ticked: docs goes, the columns stay", 0, QStringLiteral("ann (2)"),
         {{"bug", "1", "1", "1"}, {"ui", "1", "", "1"}, {"Total", "2", "1", "2"}},
         {"Label by Assignee", "ann", "bob", "Total"}, 0, 1, 0},
        {"ann unticked: docs comes back in its place", 0, QStringLiteral("ann (2)"), all,
         {"Label by Assignee", "ann", "bob", "Total"}, 0, 1, 1},
        {"docs ticked: ann's column goes, so the grid starts again", 3, QStringLiteral("docs (1)"),
         {{"docs", "1", "1"}, {"Total", "1", "1"}}, {"Label by Assignee", "bob", "Total"}, 1, 1, 1},
    };
    for (const Step &step : steps) {
        pick(step.chip, step.entry);
        ASSERT_FALSE(HasFatalFailure()) << step.what;
        EXPECT_EQ(cells(), step.cells) << step.what;
        EXPECT_EQ(headers(), step.headers) << step.what;
        // The three numbers are running totals over the steps, not the signals of one step: the
        // last step adds a reset and no further rows removed or inserted.
        EXPECT_EQ(resets.size(), step.resets) << step.what;
        EXPECT_EQ(removed.size(), step.removed) << step.what;
        EXPECT_EQ(inserted.size(), step.inserted) << step.what;
    }
    // The first two picks cancelled each other, so a single filter is stored, the one on the
    // label.
    ASSERT_EQ(stored(view.id)->filters.size(), 1) << "the pick kept for the view, the one undone dropped";
    EXPECT_EQ(stored(view.id)->filters.first().key, FieldKey::of(Case::label));
    EXPECT_EQ(numbers(p->pageIssues()), (QStringList{"3"}));
}

namespace {

//! Counts the header sections it measures.
class HeaderMeasures final : public QProxyStyle
{
public:
    // Measuring is passed on unchanged, so the header gets the sizes it would get otherwise and
    // the count is all that is added.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override
    {
        if (type == CT_HeaderSection)
            ++count;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    // Changed inside a const function, which the style interface requires, so it has to be
    // mutable.
    mutable int count = 0;
};

} // namespace

TEST_F(FieldLayoutsPageTest, TheGridsHeaderMeasuresEachTextOnceThroughPicksThatBringOtherColumns)
{
    const FieldView view = labelByAssigneeGrid();
    // Declared before the page, so it is destroyed after the header that uses it; setting a style
    // on a widget does not hand it over.
    HeaderMeasures style;
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    QHeaderView *header = p->gridView()->header();
    header->setStyle(&style);
    // What a header measuring every section gives for the same columns.
    const auto plainHint = [&style, &p] {
        // A new header without anything remembered measures each section itself. Its hint is the
        // reference for what the grid's header should answer.
        QHeaderView plain(Qt::Horizontal);
        plain.setStyle(&style);
        plain.setModel(p->gridModel());
        return plain.sizeHint();
    };
    const QSize first = header->sizeHint();
    // Four sections, four measurements. From now on each of these texts is known, which is what
    // the picks below rely on.
    EXPECT_EQ(style.count, 4) << "the corner, ann, bob and Total";
    EXPECT_EQ(first, plainHint());

    struct Step
    {
        const char *what;
        QString entry;
        int columns;
    };
    // The pick removes ann's column and its undo brings it back. Both times the model starts
    // again, which would make an ordinary header forget its sizes.
    for (const Step &step : {Step{"docs ticked: ann's column goes", QStringLiteral("docs (1)"), 3},
                             Step{"docs unticked: ann's column is back", QStringLiteral("docs (1)"), 4}}) {
        const QList<QAction *> actions = p->quickChips().at(3)->menu()->actions();
        const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                        [&step](QAction *action) { return action->text() == step.entry; });
        ASSERT_NE(found, actions.cend()) << step.what;
        (*found)->trigger();
        pickLands();
        ASSERT_EQ(p->gridModel()->columnCount(), step.columns) << step.what;
        // Set back to zero first, as the check before this one let the plain header count as well.
        style.count = 0;
        const QSize hint = header->sizeHint();
        EXPECT_EQ(style.count, 0) << step.what << ": every text was measured before";
        style.count = 0;
        EXPECT_EQ(hint, plainHint()) << step.what;
        // Proves that the counter still works with these columns, so the zero found above means
        // remembered sizes and not a style that is no longer asked.
        EXPECT_GT(style.count, 0) << step.what << ": the plain header measures";
    }
}

TEST_F(FieldLayoutsPageTest, OutlineAndGridOrderOptionsAsTheBoardDoesNow)
{
    // Every option here was stored at place 0, as when the board's options were since reordered:
    // the board lists Todo before Done.
    cacheRoadmap();
    const QList<IssueRecord> issues{onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Done")),
                                    onBoard(record(QStringLiteral("I2"), 2, 2), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                                    onBoard(record(QStringLiteral("I3"), 3, 3), 4, QStringLiteral("Status"), QStringLiteral("Done"))};
    const FieldKey status = FieldKey::boardField(QStringLiteral("Status"));
    struct Row
    {
        FieldViewLayout layout;
        const char *state;
    };
    for (const Row &row : {Row{FieldViewLayout::outline, "outline"}, Row{FieldViewLayout::grid, "grid"}}) {
        // The second key is there for the grid, which needs columns; the outline shows it as a
        // second level and its top groups are compared.
        const FieldView view = boardView({status, FieldKey::of(Case::repository)}, row.layout);
        setIssues(issues);
        auto p = page(view.id);
        ASSERT_EQ(p->state(), QString::fromLatin1(row.state));
        if (row.layout == FieldViewLayout::outline) {
            EXPECT_EQ(topGroups(p->outline()), (QStringList{"Todo=1/3", "Done=2/3"}));
        } else {
            const FieldGridModel *grid = p->gridModel();
            ASSERT_EQ(grid->rowCount(), 3);
            EXPECT_EQ(grid->index(0, 0).data().toString(), QStringLiteral("Todo"));
            EXPECT_EQ(grid->index(1, 0).data().toString(), QStringLiteral("Done"));
        }
    }
}

TEST_F(FieldLayoutsPageTest, GridColumnHeadersTakeUpToTwoLines)
{
    FieldView view = storeView({FieldKey::of(Case::assignee), FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::grid;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    const QString shortName = QStringLiteral("bug");
    const QString twoLines = QStringLiteral("needs a design review");
    const QString many = QStringLiteral("waiting on the customer to answer all of our open questions");
    // Labels order as file names do: bug, needs…, waiting….
    setIssues({record(QStringLiteral("I1"), 1, 1, {QStringLiteral("ann")}, {shortName, twoLines, many})});
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("grid"));
    const FieldGridModel *grid = p->gridModel();
    ASSERT_EQ(grid->columnCount(), 5); // corner, three labels, Total
    // Takes the font from the header itself, so the widths worked out here are those of the text
    // as drawn.
    const QFontMetrics caption(grid->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>());
    // A column is 84 points wide and the style keeps a margin on both sides of a header's text,
    // which leaves this much for a line.
    const int width = 84 - 2 * QApplication::style()->pixelMetric(QStyle::PM_HeaderMargin);
    // If the name fitted on one line in the font of this machine, the row that expects two lines
    // would fail for no fault of the grid.
    ASSERT_GT(caption.horizontalAdvance(twoLines), width) << "the fixture needs a name wider than a column";
    struct Row
    {
        int section;
        QString name;
        int lines;
        bool cut;
    };
    const Row rows[] = {
        {1, shortName, 1, false},
        {2, twoLines, 2, false},
        {3, many, 2, true},
        {4, QStringLiteral("Total"), 1, false},
    };
    for (const Row &row : rows) {
        // The header breaks the name itself and puts a line break into the text, so the lines can
        // be counted by splitting it.
        const QStringList lines = grid->headerData(row.section, Qt::Horizontal, Qt::DisplayRole).toString().split(u'\n');
        ASSERT_EQ(lines.size(), row.lines) << row.name.toStdString();
        for (const QString &line : lines)
            EXPECT_LE(caption.horizontalAdvance(line), width) << line.toStdString();
        if (row.cut) {
            EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u2026"))) << lines.last().toStdString();
            EXPECT_TRUE(row.name.startsWith(lines.first()));
        } else {
            // Joined by blanks, the lines give the name again, so breaking happened between words
            // and dropped nothing but the blank.
            EXPECT_EQ(lines.join(u' '), row.name) << "nothing lost";
        }
    }

    QHeaderView *header = p->gridView()->header();
    // The header's height has to follow the text with the most lines, or the second line would be
    // hidden in the column that needs it.
    EXPECT_GE(header->sizeHint().height(), 2 * caption.height()) << "the header is tall enough for both lines";
}

TEST_F(FieldLayoutsPageTest, AgingPlotsEveryIssueAndListsNothingWithoutLines)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::aging;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("aging"));
    FieldAgingView *aging = p->agingView();
    // Five issues give five points, although issue 4 has two labels: the chart shows each issue
    // once.
    EXPECT_EQ(aging->points().size(), 5);
    // No issue here was completed after a time in progress, so there are no lines to be past. The
    // list then says so, and the chart has no rules to draw.
    EXPECT_EQ(aging->listHeader(), QStringLiteral("Nothing past the 85th percentile"));
    EXPECT_EQ(aging->axisTitle(), QStringLiteral("Days in Label"));
    EXPECT_TRUE(aging->chart()->chart().valueRules.isEmpty());
    EXPECT_EQ(aging->chart()->chart().timeLabels.size(), 3);
    // Three labelled places stand at 0, 1 and 2, with half a place of room at either side, so the
    // axis runs from -0.5 to 2.5.
    EXPECT_DOUBLE_EQ(aging->chart()->chart().x.start, -0.5);
    EXPECT_DOUBLE_EQ(aging->chart()->chart().x.end, 2.5);

    // The chart stands 16 points in from every edge of its part of the layout.
    p->resize(900, 800);
    p->show();
    QCoreApplication::processEvents();
    const QRect chartArea(aging->chart()->mapTo(aging, QPoint(0, 0)), aging->chart()->size());
    EXPECT_EQ(chartArea.left(), 16);
    EXPECT_EQ(aging->width() - 1 - chartArea.right(), 16);
    EXPECT_GT(chartArea.top(), 16) << "under the axis title, itself 16 points down";
    EXPECT_GE(chartArea.height(), 280);

    // A click on a dot opens its issue; far from every dot, nothing.
    aging->chart()->resize(600, 300);
    // Takes the layout after the chart has been given a fixed size, because the dot's position is
    // worked out from it.
    const chart::ChartLayout layout = aging->chart()->chartLayout();
    const fieldaging::Point &first = aging->points().first();
    // Clicks three points beside the dot's centre: a dot can be hit without aiming at its exact
    // middle.
    aging->clickAt(layout.position(fieldaging::agingX(first), first.days) + QPointF(3, 0));
    EXPECT_EQ(m_opened, QStringList{first.issue.id});
    aging->clickAt(QPointF(-100, -100));
    EXPECT_EQ(m_opened.size(), 1);
}

// The lines come from the times of completed issues and take time to work out. The page does this
// ahead while another layout shows, so that switching to the chart finds them ready.
TEST_F(FieldLayoutsPageTest, TheAgingLinesAreWorkedOutWhileAnotherLayoutShows)
{
    // The labelled open issues on the outline, and five completed ones that took 1 to 5 days.
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    QList<IssueRecord> issues = m_issues.history(acme)->issues.values();
    // The open issues stay in the set. They have no completed time and must not move the lines,
    // which come from the five completed ones alone.
    issues.append(completedInOneToFiveDays());
    setIssues(issues);
    auto p = page(view.id);
    p->show();
    FieldAgingView *aging = p->agingView();
    ASSERT_EQ(p->state(), QStringLiteral("outline"));
    EXPECT_EQ(aging->percentilesScope(), 0u) << "nothing is timed before the page shows";
    // Waits inside the event loop for the work to report back, with an upper limit on the number
    // of turns instead of a fixed pause.
    for (int i = 0; i < 1000 && aging->isPreparing(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_NE(aging->percentilesScope(), 0u) << "worked out while the outline shows";

    p->layoutButton(FieldViewLayout::aging)->click();
    ASSERT_EQ(p->state(), QStringLiteral("aging"));
    const QList<chart::ValueRule> &rules = aging->chart()->chart().valueRules;
    ASSERT_EQ(rules.size(), 2);
    // Of the durations 1, 2, 3, 4 and 5 the middle one is 3. For 85% the share has to cover more
    // than four of the five, which leads to 5.
    EXPECT_NEAR(rules.at(0).value, 3, 1e-9) << "half took up to 3 days";
    EXPECT_NEAR(rules.at(1).value, 5, 1e-9) << "85% up to 5";
}

TEST_F(FieldLayoutsPageTest, TheAgingListDrawsItsAssigneesPictures)
{
    // Pictures from a loopback port where nothing listens.
    m_preferences.setValue(github::webUrlSetting, QStringLiteral("http://127.0.0.1:1/"));
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.layout = FieldViewLayout::aging;
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    // Completed issues that took 1 to 5 days, and an open one a month in progress, past them all.
    QList<IssueRecord> issues;
    issues.append(completedInOneToFiveDays());
    IssueRecord stuck = record(QStringLiteral("I1"), 1, 1, {QStringLiteral("ann")}, {QStringLiteral("bug")});
    // Thirty days in progress is beyond the longest completed time of five, so this one issue must
    // be listed as past the line.
    stuck.statusChanges = {{QDateTime::currentDateTimeUtc().addDays(-30), QStringLiteral("In Progress"), std::nullopt, std::nullopt}};
    issues.append(stuck);
    setIssues(issues);
    // Declared before the page that draws from it, so the cache outlives the page when the test
    // ends.
    AvatarCache pictures;
    auto p = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {},
        [this](const IssueRecord &issue) { m_opened.append(issue.id); }, {}, &pictures});
    p->resize(1000, 800);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    ASSERT_EQ(p->state(), QStringLiteral("aging"));
    FieldAgingView *aging = p->agingView();
    for (int i = 0; i < 1000 && aging->isPreparing(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    p->layoutButton(FieldViewLayout::aging)->click();
    ASSERT_EQ(aging->past().size(), 1);
    // Paints the list now. A row asks for its picture while it is painted, so without this the
    // cache might not have been asked yet.
    aging->list()->viewport()->repaint();
    const std::optional<QUrl> ann = github::loginAvatarUrl(m_preferences, QStringLiteral("ann"));
    ASSERT_TRUE(ann.has_value());
    ASSERT_EQ(ann->host(), QStringLiteral("127.0.0.1"));
    // Nothing answers at that address, so the picture cannot arrive. That the cache is trying, or
    // is waiting after a failed try, is proof enough that the row asked.
    EXPECT_TRUE(pictures.isLoading(*ann) || pictures.isResting(*ann)) << "the row asked the cache for ann's picture";
}

TEST_F(FieldLayoutsPageTest, BoardFieldsOpensTheEditorOfTheViewsBoard)
{
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status"))}, FieldViewLayout::outline);
    labelledIssues();
    QList<std::pair<QString, qint64>> opened;
    FieldViewServices services;
    // Stands for the editor of a board's fields and records what it was asked to open: the
    // organisation and the number of the view's board.
    services.openBoardFields = [&opened](const QString &org, qint64 number, QWidget *) { opened.append({org, number}); };
    auto p = pageWith(view.id, &services);
    ASSERT_TRUE(p->boardFieldsButton()->isVisibleTo(p.get())) << "shown before the board is cached";
    EXPECT_EQ(p->boardFieldsButton()->toolTip(), QStringLiteral("Add, rename and reorder the board's fields and their options"));
    p->boardFieldsButton()->click();
    EXPECT_EQ(opened, (QList<std::pair<QString, qint64>>{{acme, 4}}));

    EXPECT_FALSE(pageWith(view.id, nullptr)->boardFieldsButton()->isVisibleTo(p.get())) << "no editor, no button";
    const FieldView noBoard = storeView({FieldKey::of(Case::label)});
    // The service is there this time but the view has no board, so there is nothing to edit and
    // the button is hidden for that reason.
    auto q = pageWith(noBoard.id, &services);
    EXPECT_FALSE(q->boardFieldsButton()->isVisibleTo(q.get())) << "a view without a board";
}

TEST_F(FieldLayoutsPageTest, TheFillInCardShowsTheIssueAndItsBodyOnceLoaded)
{
    QStringList fetched;
    DetailStore details{m_auth, DetailStore::Dependencies{
                                    [&fetched](GitHubAPI, QString id, CancellationToken) -> QCoro::Task<std::optional<ItemDetail>> {
                                        fetched.append(id);
                                        // The body is longer than the card will show: seven
                                        // characters of text and 5000 more, of which 4000 in all
                                        // are to remain.
                                        ItemDetail detail;
                                        detail.body = QStringLiteral("Steps: ") + QString(5000, u'x');
                                        co_return detail;
                                    },
                                    [](const QString &, const QByteArray &) {}}};
    // The store needs a sign-in before it will ask for details; the loader above replaces the real
    // request, so the token is not sent anywhere by it.
    m_auth.setToken(QStringLiteral("gho_test"));
    IssueRecord issue = onBoard(record(QStringLiteral("I7"), 7, 1), 4, QStringLiteral("Priority"), QStringLiteral("P1"));
    issue.issueType = QStringLiteral("Bug");
    issue.closedAt = issue.createdAt.addDays(1);
    FieldFillInSheet sheet({QUuid::createUuid(), {QStringLiteral("Status")}, {issue}}, roadmap(), [](QList<FieldChange>) {},
                           [] {});
    // The sources are given after the sheet was built, so a card that is already showing has to
    // start loading its body at this point.
    sheet.setCardSources({nullptr, {}, &details});
    for (int i = 0; i < 100 && !sheet.bodyView(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    // One id in the list means one request, even though the card was first made without a source
    // and then given one.
    EXPECT_EQ(fetched, QStringList{QStringLiteral("I7")}) << "asked for once";
    EXPECT_EQ(sheet.stateText(), QStringLiteral("Closed"));
    EXPECT_EQ(sheet.otherValueChips(), QStringList{QStringLiteral("Priority: P1")});
    ASSERT_TRUE(sheet.bodyView());
    EXPECT_EQ(sheet.bodyView()->source().size(), 4000) << "cut at 4,000 characters";
    EXPECT_EQ(sheet.bodyView()->source().left(10), QStringLiteral("Steps: xxx"));
    // Signs out again so that nothing made after this starts with a token.
    m_auth.setToken(std::nullopt);
}

// A long title wraps over the card's width, up to three lines, the last cut with "…" and the whole
// title on hover; one that fits shows whole, over more than sixty characters.
TEST_F(FieldLayoutsPageTest, TheFillInCardsTitleWrapsAndAVeryLongOneIsCutWithTheWholeOnHover)
{
    IssueRecord fits = record(QStringLiteral("I7"), 7, 1);
    // More than sixty characters, which is where other places shorten a title, yet short enough
    // for the card's three lines.
    fits.title = QStringLiteral("Invoice export loses the customer's input when the session token expires mid-edit");
    IssueRecord huge = record(QStringLiteral("I8"), 8, 2);
    // One word of twenty thousand letters has no blank to break at, so it tests the width as well
    // as the number of lines.
    huge.title = QString(20000, u'w');
    FieldFillInSheet sheet({QUuid::createUuid(), {QStringLiteral("Status")}, {fits, huge}}, roadmap(), [](QList<FieldChange>) {},
                           [] {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();
    const auto *title = sheet.findChild<ClampedText *>(QStringLiteral("fillInTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_GT(fits.title.size(), 60);
    EXPECT_EQ(title->fullText(), fits.title);
    EXPECT_FALSE(title->isCut()) << "shown whole";
    EXPECT_FALSE(title->text().contains(u'…'));
    EXPECT_TRUE(title->toolTip().isEmpty());

    QTest::mouseClick(sheet.nextButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Looked up again, as moving to the next issue may have built a new card and the old label may
    // be gone.
    title = sheet.findChild<ClampedText *>(QStringLiteral("fillInTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isCut());
    EXPECT_TRUE(title->text().endsWith(u'…'));
    // Allows three line heights, the label's own margins and two points for rounding.
    EXPECT_LE(title->height(), 3 * title->fontMetrics().lineSpacing() + title->contentsMargins().top() + title->contentsMargins().bottom() + 2)
        << "three lines at most";
    EXPECT_EQ(title->toolTip(), huge.title);
    EXPECT_LE(sheet.width(), sheet.screen()->availableGeometry().width()) << "the title does not widen the sheet";
}

// The card's title in title 3 semibold, its summary line 8 below it with the link in the callout
// font; moving on to the next issue drops the load of the body of the one before.
TEST_F(FieldLayoutsPageTest, TheFillInCardsTitleAndLinkAndTheBodyLoadOfTheIssueShown)
{
    QList<std::pair<QString, CancellationToken>> asked;
    DetailStore details{m_auth, DetailStore::Dependencies{
                                    [&asked](GitHubAPI, QString id, CancellationToken token) -> QCoro::Task<std::optional<ItemDetail>> {
                                        // Keeps the cancellation token with the id, so the test
                                        // can see later whether the page gave the load up.
                                        asked.append({id, token});
                                        co_return std::nullopt;
                                    },
                                    [](const QString &, const QByteArray &) {}}};
    m_auth.setToken(QStringLiteral("gho_test"));
    FieldFillInSheet sheet({QUuid::createUuid(), {QStringLiteral("Status")}, {record(QStringLiteral("I7"), 7, 1), record(QStringLiteral("I8"), 8, 2)}},
                           roadmap(), [](QList<FieldChange>) {}, [] {});
    sheet.setCardSources({nullptr, {}, &details});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 2000));

    const auto *title = sheet.findChild<QLabel *>(QStringLiteral("fillInTitle"));
    const auto *link = sheet.findChild<QPushButton *>(QStringLiteral("fillInLink"));
    ASSERT_TRUE(title && link);
    EXPECT_EQ(title->font().pointSizeF(), theme::font(TextStyle::Title3).pointSizeF());
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(link->font().pointSizeF(), theme::font(TextStyle::Callout).pointSizeF());
    // Looks for the topmost visible part below the title among the direct neighbours of the link;
    // this is where the summary line starts, whichever of its parts is the tallest.
    int lineTop = std::numeric_limits<int>::max();
    for (const QWidget *part : link->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (part->isVisible() && part != title && part->geometry().top() > title->geometry().bottom())
            lineTop = std::min(lineTop, part->geometry().top());
    EXPECT_EQ(lineTop, title->geometry().bottom() + 1 + 8) << "the summary line 8 below the title";

    EXPECT_EQ(asked.first().first, QStringLiteral("I7"));
    EXPECT_FALSE(asked.first().second.isCancelled());
    // Moves on while the first body may still be wanted. The second issue's load starts, and the
    // first one's token must be cancelled so that a late answer cannot fill the wrong card.
    QTest::mouseClick(sheet.nextButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, 2000));
    EXPECT_EQ(asked.last().first, QStringLiteral("I8"));
    EXPECT_TRUE(asked.first().second.isCancelled()) << "the former issue's load is dropped";
    EXPECT_FALSE(asked.last().second.isCancelled());
    m_auth.setToken(std::nullopt);
}

TEST_F(FieldLayoutsPageTest, RowChipsFlowOntoMoreLinesWhenNarrow)
{
    // Grouped by repository, so both issues stand in one group, with only the label shown as
    // chips: one row has eight of them and the other none.
    FieldView view = storeView({FieldKey::of(Case::repository)});
    view.shownFields = {FieldKey::of(Case::label)};
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    QStringList labels;
    for (int i = 0; i < 8; ++i)
        labels.append(QStringLiteral("label-number-%1").arg(i));
    setIssues({record(QStringLiteral("I1"), 1, 1, {}, labels), record(QStringLiteral("I2"), 2, 2)});
    auto p = page(view.id);
    std::unique_ptr<QStyledItemDelegate> delegate(makeFieldRowDelegate(nullptr));
    // Asks the delegate for a row's height at a given width without a view. The width is passed in
    // the rectangle, as the chips are broken into lines by it.
    const auto height = [&](const QModelIndex &index, int width) {
        QStyleOptionViewItem option;
        option.fontMetrics = QFontMetrics(QFont());
        option.rect = QRect(0, 0, width, 20);
        return delegate->sizeHint(option, index).height();
    };
    QModelIndex chipped;
    QModelIndex plain;
    const QModelIndex group = p->outline().index(0, 0);
    // Sorts the two rows by whether they carry chips, so the test does not depend on which issue
    // comes first.
    for (int row = 0; row < p->outline().rowCount(group); ++row) {
        const QModelIndex index = p->outline().index(row, 0, group);
        (index.data(FieldOutlineModel::ChipsRole).toStringList().isEmpty() ? plain : chipped) = index;
    }
    ASSERT_TRUE(chipped.isValid() && plain.isValid());
    // A row without chips is equally tall at both widths, which ties the difference found for the
    // other row to its chips.
    EXPECT_EQ(height(plain, 300), height(plain, 3000)) << "no chips, no chip lines";
    EXPECT_LT(height(plain, 3000), height(chipped, 3000)) << "one line of chips";
    EXPECT_LT(height(chipped, 3000), height(chipped, 300)) << "more lines when narrow";
}

// Uses the real issue sheet inside the inspector, so it shows that the page's steps, position and
// signals arrive there, not only that they are offered.
TEST_F(FieldLayoutsPageTest, TheInspectorsSheetShowsItsPlaceAndSignalsAndStepsThroughThem)
{
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::of(Case::label)}, FieldViewLayout::outline);
    // Outline order: bug (4, 2, 1), ui (3), no value (5); only 2 has a status on the view's board.
    const auto onRoadmap = [](IssueRecord r) { return onBoard(std::move(r), 4, QStringLiteral("Priority"), QStringLiteral("P1")); };
    setIssues({onRoadmap(record(QStringLiteral("I1"), 1, 1, {}, {QStringLiteral("bug")})),
               onBoard(record(QStringLiteral("I2"), 2, 2, {}, {QStringLiteral("bug")}), 4, QStringLiteral("Status"),
                       QStringLiteral("In Review")),
               onRoadmap(record(QStringLiteral("I3"), 3, 3, {}, {QStringLiteral("ui")})),
               onRoadmap(record(QStringLiteral("I4"), 4, 4, {}, {QStringLiteral("bug"), QStringLiteral("ui")})),
               onRoadmap(record(QStringLiteral("I5"), 5, 5))});
    // Points the web address at a local port for the length of this test, so pictures and links
    // cannot reach the network; the former value comes back when the object goes.
    ScopedEnvironment web{"DOVRIN_GITHUB_WEB_URL", "http://127.0.0.1:9"};
    DetailStore details{m_auth, DetailStore::Dependencies{
                                    [](GitHubAPI, QString, CancellationToken) -> QCoro::Task<std::optional<ItemDetail>> {
                                        co_return std::nullopt;
                                    },
                                    [](const QString &, const QByteArray &) {}}};
    AvatarCache avatars;
    auto p = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {}, {},
        [&](const IssueReference &reference, const IssueViews::SheetActions &actions, QWidget *parent) -> QWidget * {
            return IssueSheet::fromActions({m_issues, m_configs, details, m_orgs, avatars}, reference, actions, parent);
        }});
    p->resize(1400, 800);
    p->show();
    // The panel is replaced when another issue is shown, so it is fetched again for each check and
    // not held in a variable.
    const auto sheet = [&p] { return qobject_cast<IssueSheet *>(p->inspectorPanel()); };
    // Searches the sheet's cells by title and gives nothing when there is no such cell, which
    // differs from a cell with an empty text.
    const auto cellText = [](const IssueSheet *shown, const QString &title) -> std::optional<QString> {
        for (const issuesheet::Cell &cell : shown->cells()) {
            if (cell.title == title)
                return cell.text;
        }
        return std::nullopt;
    };

    p->openSelection({QStringLiteral("I4")});
    ASSERT_TRUE(sheet());
    ASSERT_TRUE(sheet()->positionLabel());
    EXPECT_EQ(sheet()->positionLabel()->text(), QStringLiteral("1 of 5"));
    EXPECT_FALSE(sheet()->previousButton()->isEnabled()) << "the first issue has no previous";
    // Issue 4 is on the board but has no status there, so the sheet has no status cell at all.
    // Issue 2, one step on, has one.
    EXPECT_FALSE(cellText(sheet(), QStringLiteral("Status"))) << "no status on the board: no signals to show";

    QTest::mouseClick(sheet()->nextButton(), Qt::LeftButton);
    ASSERT_EQ(p->inspected()->id, QStringLiteral("I2"));
    ASSERT_TRUE(sheet() && sheet()->positionLabel());
    EXPECT_EQ(sheet()->positionLabel()->text(), QStringLiteral("2 of 5"));
    EXPECT_TRUE(sheet()->previousButton()->isEnabled());
    EXPECT_EQ(cellText(sheet(), QStringLiteral("Status")), QStringLiteral("In Review")) << "the page's signals reach the sheet";

    QTest::mouseClick(sheet()->previousButton(), Qt::LeftButton);
    ASSERT_EQ(p->inspected()->id, QStringLiteral("I4"));
    EXPECT_EQ(sheet()->positionLabel()->text(), QStringLiteral("1 of 5"));

    // Shows the last issue directly. A record with just the id is enough for the page to find the
    // issue's place in its own list.
    p->inspect(bareIssue(QStringLiteral("I5"), 5));
    ASSERT_TRUE(sheet() && sheet()->positionLabel());
    EXPECT_EQ(sheet()->positionLabel()->text(), QStringLiteral("5 of 5"));
    EXPECT_FALSE(sheet()->nextButton()->isEnabled()) << "the last issue has no next";

    p->searchField()->setText(QStringLiteral("#3"));
    ASSERT_TRUE(sheet()) << "a search that hides the issue keeps it shown";
    // The label is missing and not merely empty: an issue outside the list has no place to state.
    EXPECT_FALSE(sheet()->positionLabel()) << "but without a place";
}

// Both pages listen to the same settings, so each hears of the other's save. A page has to tell
// whether its own view changed before it lays itself out again.
TEST_F(FieldViewPageTest, AnotherViewsLayoutSwitchLeavesThisPageAsItWas)
{
    const FieldView shown = storeView({ FieldKey::of(Case::label) });
    const FieldView other = storeView({ FieldKey::of(Case::repository) });
    labelledIssues();
    auto mine = page(shown.id);
    auto theirs = page(other.id);
    ASSERT_EQ(topGroups(mine->outline()), (QStringList { "bug=3/5", "ui=2/5", "No value=1/5" }));
    // Counts how often the first page's outline starts over, which is the sign of a full redraw.
    QSignalSpy resets(&mine->outline(), &QAbstractItemModel::modelReset);

    theirs->layoutButton(FieldViewLayout::table)->click();
    ASSERT_EQ(stored(other.id)->layout, FieldViewLayout::table);
    EXPECT_EQ(resets.count(), 0) << "the other view's save does not lay this one out again";
    EXPECT_EQ(mine->state(), QStringLiteral("outline"));

    // A change every view reads, and this view's own change, still show at once.
    m_configs.toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    // The excluded repositories apply to all views, so this change must redraw a page although its
    // view is the same.
    EXPECT_GE(resets.count(), 1);
    const int afterFilter = resets.count();
    mine->layoutButton(FieldViewLayout::table)->click();
    EXPECT_EQ(mine->state(), QStringLiteral("table"));
    mine->layoutButton(FieldViewLayout::outline)->click();
    // Going to the table and back draws the outline again with the page's own change, so the count
    // has to grow once more.
    EXPECT_GT(resets.count(), afterFilter);
}

// A value picked in a chip's menu filters the page and is kept for the view, while the filter bar
// stands: the chips and their menus stay the same objects, the chip's text follows the pick, and a
// menu lists what the view now offers when it next opens. The chip of another filter, which the
// pick left as it was, stays too and removes its filter from the view as it is after the pick.
TEST_F(FieldViewPageTest, AChipPickFiltersAndKeepsTheFilterBarStanding)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    // A filter on a key without a quick chip, accepting issues without a milestone. All the test
    // issues pass it, so it changes nothing in the list and only adds another chip.
    view.filters = {fieldviewfixtures::filter(FieldKey::of(Case::milestone), {std::nullopt})};
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    const QList<QToolButton *> chips = p->quickChips();
    ASSERT_EQ(chips.size(), 4);
    ASSERT_EQ(p->otherChips().size(), 1);
    // Watches the chips, their menus and the other filter's chip. Any of them that is deleted and
    // built anew turns null here, even if the new one looks the same.
    QList<QPointer<QObject>> standing;
    for (QToolButton *chip : chips) {
        standing.append(chip);
        standing.append(chip->menu());
    }
    standing.append(p->otherChips().first());
    QMenu *labels = chips.at(3)->menu();
    ASSERT_EQ(actionTexts(labels), (QStringList{"bug (3)", "ui (2)", "No value (1)"}));

    labels->actions().at(0)->trigger(); // bug
    // The chip's own text follows at once, before the page is drawn, so the user sees that the
    // pick was taken.
    EXPECT_EQ(chips.at(3)->text(), QStringLiteral("Label: bug")) << "the chip shows the pick in the key's turn";
    pickLands();
    EXPECT_EQ(numbers(p->pageIssues()), (QStringList{"4", "2", "1"}));
    ASSERT_TRUE(stored(view.id));
    // The view had one filter and the pick adds a second behind it; replacing the list of filters
    // from an older copy of the view would lose one.
    ASSERT_EQ(stored(view.id)->filters.size(), 2) << "the other filter stays";
    EXPECT_EQ(stored(view.id)->filters.at(1).key, FieldKey::of(Case::label));
    EXPECT_EQ(stored(view.id)->filters.at(1).values.names, QSet<QString>{QStringLiteral("bug")});
    for (qsizetype i = 0; i < standing.size(); ++i)
        EXPECT_TRUE(standing.at(i)) << "part " << i << " of the filter bar stands";
    EXPECT_EQ(p->otherChips(), QList<QWidget *>{qobject_cast<QWidget *>(standing.last().data())});
    EXPECT_EQ(chips.at(3)->text(), QStringLiteral("Label: bug"));

    // Opened, the menu is made for the view as it is now: the value ticked, and Clear.
    labels->popup(QPoint(0, 0));
    EXPECT_EQ(actionTexts(labels), (QStringList{"bug (3)", "ui (2)", "No value (1)", "Clear"}));
    EXPECT_TRUE(labels->actions().at(0)->isChecked());
    EXPECT_FALSE(labels->actions().at(1)->isChecked());
    labels->hide();
    EXPECT_EQ(actionTexts(p->quickChips().at(0)->menu()), (QStringList{"No value (3)"})) << "other chips count the pick";

    QToolButton *remove = p->otherChips().first()->findChild<QToolButton *>();
    ASSERT_TRUE(remove);
    // The chip was made before the pick. Removing its filter from the view as it was then would
    // undo the pick, so the label filter must still be stored.
    remove->click();
    ASSERT_EQ(stored(view.id)->filters.size(), 1) << "the pick is kept";
    EXPECT_EQ(stored(view.id)->filters.first().key, FieldKey::of(Case::label));
    EXPECT_EQ(numbers(p->pageIssues()), (QStringList{"4", "2", "1"}));
}

// Another filter's chip names its key in the secondary colour, then what it accepts in plain
// code-point order, and offers to remove itself.
TEST_F(FieldViewPageTest, AnOtherFiltersChipNamesItsKeyApartFromWhatItAccepts)
{
    FieldView view = storeView({FieldKey::of(Case::label)});
    view.filters = {fieldviewfixtures::filter(FieldKey::of(Case::milestone),
                                              {QStringLiteral("b"), std::nullopt, QStringLiteral("A")})};
    m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    labelledIssues();
    auto p = page(view.id);
    ASSERT_EQ(p->otherChips().size(), 1);
    QWidget *chip = p->otherChips().first();
    auto *open = chip->findChild<QPushButton *>();
    ASSERT_TRUE(open);
    const QList<kit::Label *> parts = open->findChildren<kit::Label *>();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0)->text(), FieldKey::of(Case::milestone).label());
    EXPECT_EQ(parts.at(0)->color(), ThemeColor::TextSecondary);
    EXPECT_EQ(parts.at(1)->text(), QStringLiteral("A, No value, b"));
    EXPECT_EQ(parts.at(1)->color(), ThemeColor::TextPrimary);
    EXPECT_EQ(open->toolTip(), QStringLiteral("Only issues where ") + FieldKey::of(Case::milestone).label()
                                   + QStringLiteral(" is A, No value, b. Click to change."));
    // Makes the button's layout work out its sizes now, as the page is not shown and nothing else
    // would do it before the width is read.
    open->layout()->activate();
    EXPECT_GE(open->width(), parts.at(0)->sizeHint().width() + parts.at(1)->sizeHint().width())
        << "the button is as wide as both of its labels";
    auto *remove = chip->findChild<QToolButton *>();
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove this filter"));
}

// Divides a pick into its steps and looks after each: the chip's text in the same turn, the
// drawing in a later one, the storing after that, and the storing even if the page is closed
// before.
TEST_F(FieldViewPageTest, AChipPickShowsOnItsChipAtOnceIsDrawnInTheNextTurnAndStoredOnceEvenAsThePageGoes)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    // Counts the saves. Two quick picks must end in one save, and none may happen before the page
    // has been drawn.
    QSignalSpy heard(&m_configs, &OrgConfigStore::settingsChanged);
    const auto pick = [&p](const QString &text) {
        const QList<QAction *> actions = p->quickChips().at(3)->menu()->actions();
        const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                        [&text](QAction *action) { return action->text() == text; });
        ASSERT_NE(found, actions.cend()) << text.toStdString();
        (*found)->trigger();
    };
    struct Case
    {
        const char *what;
        QStringList picks;
        QStringList shown;
        QSet<QString> kept;
    };
    // The second case picks two labels before any event is handled, so both have to be in the one
    // filter that is stored.
    const QList<Case> cases{
        {"one pick", {"bug (3)"}, {"4", "2", "1"}, {QStringLiteral("bug")}},
        {"two picks in one turn", {"ui (2)", "bug (3)"}, {"4", "3", "2", "1"}, {QStringLiteral("ui"), QStringLiteral("bug")}},
    };
    for (const Case &each : cases) {
        // Puts the view back without filters, then empties the queue and the counter, so the
        // second case starts as the first did.
        m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
        QCoreApplication::sendPostedEvents();
        heard.clear();
        for (const QString &text : each.picks) {
            pick(text);
            ASSERT_FALSE(HasFatalFailure()) << each.what;
        }
        EXPECT_TRUE(p->quickChips().at(3)->text().startsWith(QStringLiteral("Label: ")))
            << each.what << ": the chip shows the pick in the key's turn";
        EXPECT_EQ(p->pageIssues().size(), 5) << each.what << ": the page is drawn in a later turn";
        EXPECT_EQ(heard.count(), 0) << each.what << ": neither drawn nor stored in the key's turn";
        // Sending posted events lets a waiting paint through but is not a turn of the loop, so the
        // list must still hold all five issues.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(p->pageIssues().size(), 5) << each.what << ": nor with the paint the key left";
        // One turn draws the page from the pick. The save must still be to come, which the next
        // check of the counter confirms.
        QCoreApplication::processEvents();
        EXPECT_EQ(numbers(p->pageIssues()), each.shown) << each.what << ": drawn in a turn of its own";
        EXPECT_EQ(heard.count(), 0) << each.what << ": stored once that has painted";
        pickLands();
        EXPECT_EQ(heard.count(), 1) << each.what << ": stored once";
        ASSERT_EQ(stored(view.id)->filters.size(), 1) << each.what;
        EXPECT_EQ(stored(view.id)->filters.first().values.names, each.kept) << each.what;
        EXPECT_EQ(numbers(p->pageIssues()), each.shown) << each.what;
    }

    // A page closed in the pick's turn keeps the pick all the same: ui unticked.
    pick(QStringLiteral("ui (2)"));
    ASSERT_FALSE(HasFatalFailure());
    // Destroys the page straight after the pick, before it has been drawn or stored. What was
    // waiting has to be saved on the way out; both labels were ticked, so bug remains.
    p.reset();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(stored(view.id)->filters.size(), 1);
    EXPECT_EQ(stored(view.id)->filters.first().values.names, QSet<QString>{QStringLiteral("bug")});
}

// On a shown page a letter is painted first and the list follows, so typing stays quick however
// long the list is. The pending state tells which of the two has happened.
TEST_F(FieldViewPageTest, KeysTypedIntoTheSearchOfAShownOutlineAreDrawnBeforeTheIssuesFollow)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    p->resize(900, 700);
    p->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.get()));
    const QStringList before = numbers(p->pageIssues());
    ASSERT_GT(before.size(), 1);

    const auto *clear = p->searchField()->parentWidget()->findChild<QToolButton *>();
    ASSERT_NE(clear, nullptr);
    // Types two keys without running the loop in between. The field has both letters, while the
    // issues are still those from before the search.
    QTest::keyClicks(p->searchField(), QStringLiteral("#4"));
    EXPECT_EQ(p->searchField()->text(), QStringLiteral("#4"));
    EXPECT_EQ(numbers(p->pageIssues()), before) << "the keys' turns draw the letters alone";
    EXPECT_TRUE(clear->isHidden()) << "the clear button, which makes the capsule taller, comes with the issues";
    EXPECT_TRUE(p->searchPending());
    // Waits until the page has caught up. The clear button and the new groups come together then,
    // so the layout moves once and not twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->searchPending(); }));
    EXPECT_FALSE(clear->isHidden());
    EXPECT_EQ(numbers(p->pageIssues()), QStringList { "4" });
    EXPECT_EQ(topGroups(p->outline()), (QStringList { "bug=1/1", "ui=1/1" }));

    // Emptied from outside (the clear button), the issues come back at once.
    p->searchField()->clear();
    // A change that does not come from the keyboard is not put off, so the list is complete again
    // in the same call.
    EXPECT_EQ(numbers(p->pageIssues()), before);
}

// The page was not shown here, so the keys act at once. A search looks through the issues already
// selected for the view, and the chips, which do not depend on it, must be left standing.
TEST_F(FieldViewPageTest, AKeystrokeSearchesTheKeptSelectionAndLeavesTheChipsStanding)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    const QList<QToolButton *> chips = p->quickChips();
    ASSERT_EQ(chips.size(), 4);
    QList<QPointer<QToolButton>> watched;
    for (QToolButton *chip : chips)
        watched.append(chip);

    // Issue 4 is found by its number, one key at a time, then the search is emptied again.
    QTest::keyClicks(p->searchField(), QStringLiteral("#4"));
    // Carries out put-off deletions, so a chip that had been replaced would be seen as gone below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(numbers(p->pageIssues()), QStringList { "4" });
    EXPECT_EQ(topGroups(p->outline()), (QStringList { "bug=1/1", "ui=1/1" }));
    EXPECT_EQ(p->quickChips(), chips) << "the chips do not read the search";
    for (const QPointer<QToolButton> &chip : watched)
        EXPECT_TRUE(chip);

    // New issues while a search stands: the selection is made again and searched.
    setIssues({ record(QStringLiteral("I4"), 4, 4, {}, { QStringLiteral("ui") }),
                record(QStringLiteral("I13"), 13, 5, {}, { QStringLiteral("bug") }) });
    // Issue 13 arrives with the label bug but does not match the search, so it stays out, and
    // issue 4 shows under its new label.
    EXPECT_EQ(numbers(p->pageIssues()), QStringList { "4" });
    EXPECT_EQ(topGroups(p->outline()), QStringList { "ui=1/1" });
    p->searchField()->clear();
    QStringList all = numbers(p->pageIssues());
    // Sorted as text for the comparison, which puts "13" before "4"; the order of the page is not
    // the matter here.
    all.sort();
    EXPECT_EQ(all, (QStringList { "13", "4" }));
}

// Measuring text is slow, so a height is kept for each card and width. The counter shows when the
// measuring function was called and when a kept value was used.
TEST(FieldCardModel, MeasuresEachCardOncePerWidthUntilItsCardsChange)
{
    FieldCardModel cards;
    FieldCardData one;
    one.issue = bareIssue(QStringLiteral("I1"), 1);
    FieldCardData two;
    two.issue = bareIssue(QStringLiteral("I2"), 2);
    cards.setCards({one, two});
    int measured = 0;
    // Makes a measuring function that counts its call and returns a chosen height. Offering 99 for
    // a card kept at 70 shows which of the two was used.
    const auto measure = [&measured](int height) {
        return [&measured, height] {
            ++measured;
            return height;
        };
    };
    EXPECT_EQ(cards.cardHeight(0, 254, measure(70)), 70);
    EXPECT_EQ(cards.cardHeight(0, 254, measure(99)), 70) << "the same card at the same width is not measured again";
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(cards.cardHeight(1, 254, measure(80)), 80) << "each card has its own height";
    EXPECT_EQ(cards.cardHeight(0, 300, measure(60)), 60) << "another width measures again";
    EXPECT_EQ(measured, 3);
    // The new list puts the second card at row 0. The height kept for that row belonged to another
    // card, so it has to be measured anew and gives 55.
    cards.setCards({two});
    EXPECT_EQ(cards.cardHeight(0, 300, measure(55)), 55) << "new cards are measured anew";
    // The model holds one card, so row 5 does not exist. It still gets an answer, which brings the
    // count to five.
    EXPECT_EQ(cards.cardHeight(5, 300, measure(40)), 40) << "a row past the cards is measured and kept nowhere";
    EXPECT_EQ(measured, 5);
}

TEST(FieldCardDelegate, TheTimeRowIsInTheSmallCaptionSizeWithDigitsOfOneWidth)
{
    const QFont caption2 = theme::font(TextStyle::Caption2);
    const QFont status = FieldCardDelegate::statusFont();
    const QFont progress = FieldCardDelegate::progressFont();
    for (const QFont &font : {status, progress}) {
        EXPECT_TRUE(digitsOfOneWidth(font));
        EXPECT_EQ(font.pointSizeF(), caption2.pointSizeF());
    }
    // The status stands in a coloured pill and is heavier, while the time in progress keeps the
    // weight of the ordinary small caption.
    EXPECT_EQ(status.weight(), QFont::DemiBold) << "the time in status's pill is semibold";
    EXPECT_EQ(progress.weight(), caption2.weight());
    // Durations of as many digits take the same room, whichever digits they are.
    EXPECT_EQ(QFontMetricsF(status).horizontalAdvance(u"11d"_qs), QFontMetricsF(status).horizontalAdvance(u"88d"_qs));
}

TEST(FieldGridDelegate, ACellsMeasureIsInTheSmallCaptionSizeWithDigitsOfOneWidth)
{
    const QFont measure = FieldGridDelegate::measureFont();
    EXPECT_TRUE(digitsOfOneWidth(measure));
    EXPECT_EQ(measure.pointSizeF(), theme::font(TextStyle::Caption2).pointSizeF());
    // Compares two texts of the same shape but other digits. Equal widths mean that measures in a
    // column line up whatever their value.
    EXPECT_EQ(QFontMetricsF(measure).horizontalAdvance(u"1.5d"_qs), QFontMetricsF(measure).horizontalAdvance(u"8.0d"_qs));
}

TEST(FieldGridDelegate, CountsAndTotalsAreInTheDefaultFontWithDigitsOfOneWidth)
{
    const QFont count = FieldGridDelegate::countFont();
    const QFont body = theme::font(TextStyle::Body);
    EXPECT_TRUE(digitsOfOneWidth(count));
    EXPECT_EQ(count.pointSizeF(), body.pointSizeF());
    EXPECT_EQ(count.weight(), body.weight());
    // The family is only compared when the default font's own digits are of one width; otherwise
    // another family may have to be used to line them up.
    if (digitsOfOneWidth(body)) {
        EXPECT_EQ(count.family(), body.family()) << "the default family, not a monospaced one, when its digits line up";
    }
    EXPECT_EQ(QFontMetricsF(count).horizontalAdvance(u"10"_qs), QFontMetricsF(count).horizontalAdvance(u"88"_qs));
}

// The delegate keeps what it has laid out. A kept layout must be right at another place and must
// give way when the row gets another card, so pictures from a used and a new delegate are
// compared.
TEST(FieldCardDelegate, PaintsWhatItsCardsAreNowWhereverTheyStand)
{
    const auto card = [](const char *title, int number) {
        FieldCardData data;
        data.issue = bareIssue(QStringLiteral("I%1").arg(number), number);
        data.issue.title = QString::fromUtf8(title);
        data.reference = QStringLiteral("api#%1").arg(number);
        return data;
    };
    // Paints row 0 on white at a given rectangle and returns the picture, so two delegates can be
    // compared point by point.
    const auto painted = [](const FieldCardDelegate &delegate, const FieldCardModel &model, const QRect &rect) {
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = rect;
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();
        return image;
    };
    FieldCardModel cards;
    cards.setCards({card("Fix the login flow when the token expires", 1)});
    FieldCardDelegate kept{FieldAvatars{}};
    const QImage first = painted(kept, cards, QRect(10, 10, 254, 120));
    EXPECT_EQ(painted(kept, cards, QRect(10, 10, 254, 120)), first) << "painted again, the card looks the same";

    // Moved down, it looks as a card laid out there afresh.
    FieldCardDelegate fresh{FieldAvatars{}};
    // The used delegate has this card from its first place. If positions were kept with the
    // layout, the card would be painted there and the pictures would differ.
    EXPECT_EQ(painted(kept, cards, QRect(20, 140, 254, 120)), painted(fresh, cards, QRect(20, 140, 254, 120)));

    // New cards: the same row shows the new card, not the one it showed before.
    cards.setCards({card("Document the export", 2)});
    FieldCardDelegate another{FieldAvatars{}};
    const QImage now = painted(kept, cards, QRect(10, 10, 254, 120));
    // The pictures have to differ from the first, or the check after it could pass with a delegate
    // that paints nothing of the title.
    EXPECT_NE(now, first);
    EXPECT_EQ(now, painted(another, cards, QRect(10, 10, 254, 120)));
}

namespace {

// A card whose title wraps to one, two or three lines by its number, so the cards differ in height.
FieldCardData wrappingCard(int number)
{
    FieldCardData card;
    card.issue = bareIssue(QStringLiteral("I%1").arg(number), number);
    QString title = QStringLiteral("Card %1").arg(number);
    // The remainder by three decides the length: card 3 has the short title, card 4 one added
    // phrase and card 5 two, and then it starts over.
    for (int i = 0; i < number % 3; ++i)
        title += QStringLiteral(" with a title long enough to take a line of its own in the cell");
    card.issue.title = title;
    card.reference = QStringLiteral("api#%1").arg(number);
    return card;
}

QList<FieldCardData> wrappingCards(int count)
{
    // Numbers start at 1 and the same count gives the same cards each time, which the tests use to
    // refill a cell with equal data in new objects.
    QList<FieldCardData> cards;
    for (int i = 1; i <= count; ++i)
        cards.append(wrappingCard(i));
    return cards;
}

//! A board cell in a scrolling area of 300×400, its cards laid out in `layouts`.
struct CellInArea
{
    // The layouts are shared with the delegate through a shared pointer, so a test can count what
    // was laid out or drawn while the cell uses the same object.
    QScrollArea area;
    FieldBoardCell *cell = new FieldBoardCell(QStringLiteral("todo"));
    std::shared_ptr<FieldCardLayouts> layouts = std::make_shared<FieldCardLayouts>();

    // Fills and fits the cell before it is placed in the area, so a test can look at what filling
    // alone has measured. The delegate belongs to the cell.
    explicit CellInArea(int cards)
    {
        area.resize(300, 400);
        cell->setItemDelegate(new FieldCardDelegate(FieldAvatars{}, cell, layouts));
        cell->cards().setCards(wrappingCards(cards));
        cell->fitToCards();
    }

    bool show()
    {
        // The scrolling area takes the cell over at this point and deletes it with itself.
        area.setWidget(cell);
        area.show();
        return QTest::qWaitForWindowExposed(&area);
    }

    //! Repaints the area and runs what that posted, a few times over.
    void paint()
    {
        // Painting may find out real heights and post a new layout, which has to be painted in
        // turn; several rounds let that come to rest.
        for (int i = 0; i < 3; ++i) {
            area.viewport()->repaint();
            QCoreApplication::sendPostedEvents();
        }
    }

    //! What shows, over white.
    QImage shown()
    {
        // Renders the visible part only, over a fixed background, so two pictures can be compared
        // without regard to what was behind.
        QImage image(area.viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        area.viewport()->render(&image);
        return image;
    }
};

} // namespace

// With 600 cards, measuring each would be slow. Filling measures a sample and assumes its height
// for the rest; real heights are found as cards come into sight.
TEST(FieldBoardCell, MeasuresOnlyTheCardsInSightAndASample)
{
    constexpr int count = 600;
    CellInArea fixture(count);
    QScrollArea &area = fixture.area;
    FieldBoardCell *cell = fixture.cell;
    const std::shared_ptr<FieldCardLayouts> &layouts = fixture.layouts;
    EXPECT_LE(cell->cards().measured(), CardHeights::kSample) << "filling the cell measures a sample";
    EXPECT_GT(cell->height(), count * 40) << "the cards not measured stand at the sample's height";
    ASSERT_TRUE(fixture.show());

    const auto inSight = [&] {
        // Collects the rows whose rectangle touches the visible part. Rectangles are given in the
        // cell's own points, so the offset of its viewport is added before comparing.
        QList<int> rows;
        const QRect seen(QPoint(0, area.verticalScrollBar()->value()), area.viewport()->size());
        for (int row = 0; row < count; ++row) {
            const QRect laid = cell->visualRect(cell->cards().index(row, 0)).translated(cell->viewport()->pos());
            if (laid.intersects(seen))
                rows.append(row);
        }
        return rows;
    };
    const auto settle = [&] {
        // Finding a real height moves the cards below it, which can bring others into sight, so
        // painting and laying out are repeated until the view has settled.
        for (int i = 0; i < 4; ++i) {
            area.viewport()->repaint();
            QCoreApplication::sendPostedEvents();
        }
    };
    const auto expectInSightMeasured = [&](const char *where) {
        const QList<int> rows = inSight();
        EXPECT_FALSE(rows.isEmpty()) << where;
        // What the user sees must stand at its measured height. An assumed one would leave a gap
        // or cover part of a neighbour.
        for (int row : rows)
            EXPECT_TRUE(cell->cards().isMeasured(row, FieldBoardCell::kCardWidth)) << where << ": row " << row;
        // Laid out at their own heights, the cards in sight do not overlap.
        for (qsizetype i = 1; i < rows.size(); ++i)
            EXPECT_LT(cell->visualRect(cell->cards().index(rows.at(i - 1), 0)).bottom(),
                      cell->visualRect(cell->cards().index(rows.at(i), 0)).top())
                << where << ": row " << rows.at(i);
        return rows.size();
    };
    settle();
    const qsizetype first = expectInSightMeasured("at the top");
    // Allows the cards in sight and two samples, far less than the 600 there are; the next check
    // puts the limit at a tenth.
    EXPECT_LE(cell->cards().measured(), first + 2 * CardHeights::kSample) << "the cards in sight and a sample";
    EXPECT_LT(cell->cards().measured(), count / 10);
    EXPECT_LE(layouts->laidOut(), cell->cards().measured() + 2 * CardHeights::kSample) << "each laid out once";

    // Goes to the end twice. The first visit measures the last cards, which changes the cell's
    // height and so moves the end itself.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    settle();
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    settle();
    const qsizetype last = expectInSightMeasured("at the end");
    EXPECT_TRUE(cell->cards().isMeasured(count - 1, FieldBoardCell::kCardWidth)) << "the last card, now in sight";
    EXPECT_LE(cell->cards().measured(), first + last + 4 * CardHeights::kSample);
    // A card from the middle was passed over by the jump and must not have been measured on the
    // way.
    EXPECT_FALSE(cell->cards().isMeasured(count / 2 + 1, FieldBoardCell::kCardWidth)) << "a card never in sight";
}

// A card's layout is found again by what the card shows and the width it has. Each row changes one
// of these and must lead to exactly one new layout.
TEST(FieldCardLayouts, KeepsEachCardsPartsUntilWhatItShowsChanges)
{
    FieldCardLayouts layouts;
    const FieldCardData card = wrappingCard(2);
    const double height = layouts.height(card, 254);
    EXPECT_EQ(layouts.laidOut(), 1);
    EXPECT_EQ(layouts.height(card, 254), height);
    EXPECT_EQ(layouts.laidOut(), 1) << "the same card at the same width";

    struct Change
    {
        const char *what;
        std::function<void(FieldCardData &)> change;
        int width;
    };
    const QList<Change> changes{
        {"another width", [](FieldCardData &) {}, 300},
        {"a new title", [](FieldCardData &c) { c.issue.title = QStringLiteral("Short"); }, 254},
        {"a chip more", [](FieldCardData &c) { c.chips.append(QStringLiteral("ui")); c.chipSymbols.append(QString()); }, 254},
        {"a time in status", [](FieldCardData &c) { c.signals.timeInStatus = 86400.0 * 3; }, 254},
        {"an assignee", [](FieldCardData &c) { c.issue.assignees = {QStringLiteral("ana")}; }, 254},
        {"another card", [](FieldCardData &c) { c = wrappingCard(5); }, 254},
    };
    for (const Change &row : changes) {
        FieldCardData changed = card;
        row.change(changed);
        const qsizetype before = layouts.laidOut();
        const double now = layouts.height(changed, row.width);
        EXPECT_EQ(layouts.laidOut(), before + 1) << row.what;
        // Compares with layouts that know nothing yet, so a layout wrongly shared between two
        // similar cards would give another height.
        EXPECT_EQ(now, FieldCardLayouts().height(changed, row.width)) << row.what << ": as laid out afresh";
    }
    EXPECT_EQ(layouts.height(card, 254), height) << "back as it was: laid out as it was";
}

TEST(FieldBoardCell, ARefillWithTheSameCardsLaysNoCardOutAgain)
{
    CellInArea fixture(40);
    FieldBoardCell *cell = fixture.cell;
    const std::shared_ptr<FieldCardLayouts> &layouts = fixture.layouts;
    ASSERT_TRUE(fixture.show());
    const auto paint = [&fixture] { fixture.paint(); };
    paint();
    // The number laid out for the first picture. The refill has to leave it as it is, though the
    // card objects are all new.
    const qsizetype laid = layouts->laidOut();
    ASSERT_GT(laid, 0);
    const auto shown = [&fixture] { return fixture.shown(); };
    const QImage before = shown();

    // A keystroke or a chip that keeps these cards refills the cell with them anew.
    cell->cards().setCards(wrappingCards(40));
    cell->fitToCards();
    paint();
    EXPECT_EQ(layouts->laidOut(), laid) << "no card laid out again";
    EXPECT_EQ(shown(), before) << "and the cell looks the same";

    // One card's title changed: that card alone is laid out again.
    QList<FieldCardData> changed = wrappingCards(40);
    // Card 1 is in sight at the top, so its new title is needed at once and adds exactly one
    // layout; the other cards are recognised as before.
    changed[0].issue.title = QStringLiteral("Renamed");
    cell->cards().setCards(changed);
    cell->fitToCards();
    paint();
    EXPECT_EQ(layouts->laidOut(), laid + 1);
}

TEST(FieldBoardCell, CardsAreDrawnOnceAndCopiedUntilWhatTheyShowChanges)
{
    // A pick and its undo bring back cards drawn before: copied, not drawn again.
    CellInArea fixture(12);
    FieldBoardCell *cell = fixture.cell;
    const std::shared_ptr<FieldCardLayouts> &layouts = fixture.layouts;
    ASSERT_TRUE(fixture.show());
    const auto paint = [&fixture] { fixture.paint(); };
    // The cell laid out at once with its new cards, as the view's next turn would.
    const auto refill = [&](const QList<FieldCardData> &cards) {
        // Lays the items out directly, so that the paint after it shows the new cards and the
        // number drawn does not depend on when a put-off layout runs.
        cell->cards().setCards(cards);
        cell->fitToCards();
        cell->doItemsLayout();
    };
    const auto shown = [&fixture] { return fixture.shown(); };
    paint();
    const qsizetype drawn = layouts->drawn();
    ASSERT_GT(drawn, 0);
    EXPECT_LE(drawn, 12) << "each card in sight drawn once";
    const QImage first = shown();

    struct Step
    {
        const char *what;
        std::function<void()> change;
        qsizetype drawnAgain;
    };
    // The second step draws the two other cards and copies the twelve when they return. The colour
    // step paints twice with changed chips, first red and then blue, hence two. A selected card
    // looks different and is drawn once more.
    const QList<Step> steps{
        {"repainted", [] {}, 0},
        {"the other cards of a pick, then these again",
         [&] {
             refill({wrappingCard(30), wrappingCard(31)});
             paint();
             refill(wrappingCards(12));
         },
         2},
        // Renamed in as many lines, so that no other card comes into sight.
        {"one card renamed",
         [&] {
             QList<FieldCardData> cards = wrappingCards(12);
             cards[0].issue.title.replace(QStringLiteral("Card"), QStringLiteral("Bard"));
             refill(cards);
         },
         1},
        {"one card's dot in another colour",
         [&] {
             QList<FieldCardData> cards = wrappingCards(12);
             cards[0].issue.title.replace(QStringLiteral("Card"), QStringLiteral("Bard"));
             cards[1].chips = {QStringLiteral("ui")};
             cards[1].chipHelp = {QStringLiteral("Label ui")};
             cards[1].chipColors = {Qt::red};
             cards[1].chipSymbols = {QString()};
             refill(cards);
             paint();
             cards[1].chipColors = {Qt::blue};
             refill(cards);
         },
         2},
        {"one card selected", [&] { cell->selectionModel()->select(cell->cards().index(2, 0), QItemSelectionModel::Select); }, 1},
    };
    for (const Step &step : steps) {
        // Takes the number before each step and compares the difference, so a step is judged by
        // itself and not by what came before it.
        const qsizetype before = layouts->drawn();
        step.change();
        paint();
        EXPECT_EQ(layouts->drawn() - before, step.drawnAgain) << step.what;
    }

    // Copied cards look as the cards drawn afresh do.
    cell->selectionModel()->clearSelection();
    refill(wrappingCards(12));
    paint();
    EXPECT_EQ(shown(), first) << "back as they were";
    // Copies could be consistent with each other and still be wrong, so the last comparison is
    // with a cell that has drawn each card itself.
    CellInArea fresh(12);
    ASSERT_TRUE(fresh.show());
    fresh.paint();
    EXPECT_EQ(fresh.shown(), first) << "as a cell of its own draws them";
}

TEST_F(FieldLayoutsPageTest, AChipTickedRefillsTheBoardsCellsInPlace)
{
    cacheRoadmap();
    const FieldView view = boardView({ FieldKey::boardField(QStringLiteral("Status")) }, FieldViewLayout::board);
    setLabelledIssues();
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    FieldBoardView *board = p->boardView();
    ASSERT_EQ(board->columnHeader(0), (QStringList { "Todo", "2" }));
    // The cell and the board's content are watched through guarded pointers, as the helper below
    // asks whether they are the very same objects afterwards.
    const QPointer<FieldBoardCell> todo = board->cell(0, 0);
    const QPointer<QWidget> content = board->widget();

    const auto tick = [&p](const QString &text) { tickLabel(p.get(), text); };
    tick(QStringLiteral("ui (1)"));
    ASSERT_EQ(stored(view.id)->filters.size(), 1);
    expectOneTodoCardInPlace(board, todo, content, QStringLiteral("I2"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(p->quickChips().at(3)->text(), QStringLiteral("Label: ui"));

    // The chip's counts stay those of the other keys' filters: every label is still offered.
    tick(QStringLiteral("bug (2)"));
    // A second tick on the same key widens the filter: with ui and bug accepted all three issues
    // are back.
    EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "2" }));
    EXPECT_EQ(board->columnHeader(1), (QStringList { "Done", "1" }));
    EXPECT_EQ(board->cell(0, 0), todo.data());
}

TEST_F(FieldLayoutsPageTest, AChipThatDropsALaneKeepsTheCellsOfTheLanesThatStay)
{
    // Lanes by label: a pick of "bug" leaves the "ui" lane out, and its undo brings it back.
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::label)},
                                     FieldViewLayout::board);
    setLabelledIssues();
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    FieldBoardView *board = p->boardView();
    // Lanes move when one is left out, so they are looked up by name each time; -1 means there is
    // no such lane at present.
    const auto laneOf = [board](const QString &name) {
        for (int lane = 0; lane < board->layout().lanes.size(); ++lane)
            if (board->laneHeader(lane).value(0) == name)
                return lane;
        return -1;
    };
    ASSERT_EQ(board->layout().lanes.size(), 2);
    ASSERT_TRUE(board->isLaneMade(laneOf(QStringLiteral("bug"))));
    ASSERT_TRUE(board->isLaneMade(laneOf(QStringLiteral("ui"))));
    // Watches a cell of each lane, one that will stay and one that will go, to see that only the
    // second is deleted.
    const QPointer<FieldBoardCell> bugTodo = board->cell(laneOf(QStringLiteral("bug")), 0);
    const QPointer<FieldBoardCell> uiTodo = board->cell(laneOf(QStringLiteral("ui")), 0);
    const QPointer<QWidget> content = board->widget();

    // Stops once the page has been drawn from the pick and lets deletions happen, without running
    // the turns that follow, in which further lanes are made.
    const auto pick = [&p](const QString &text) {
        tickLabel(p.get(), text, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    pick(QStringLiteral("bug (2)"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(board->layout().lanes.size(), 1);
    EXPECT_EQ(board->laneHeader(0), (QStringList { "bug", "Label", "2" }));
    EXPECT_EQ(board->widget(), content.data()) << "the board stays";
    ASSERT_TRUE(bugTodo) << "the lane that stays keeps its cells";
    // The lane is kept by its value and not by its number, so the cell remains the right one even
    // though lanes may have moved up.
    EXPECT_EQ(board->cell(0, 0), bugTodo.data());
    ASSERT_EQ(bugTodo->cards().rowCount(), 1);
    EXPECT_EQ(bugTodo->cards().card(0).issue.id, QStringLiteral("I1"));
    EXPECT_FALSE(uiTodo) << "the lane that went is gone";

    pick(QStringLiteral("bug (2)"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(board->layout().lanes.size(), 2);
    const int bug = laneOf(QStringLiteral("bug"));
    const int ui = laneOf(QStringLiteral("ui"));
    EXPECT_EQ(board->cell(bug, 0), bugTodo.data());
    EXPECT_EQ(board->cell(bug, 1)->cards().rowCount(), 1);
    EXPECT_FALSE(board->isLaneMade(ui)) << "the pick's drawing only paints: the lane is made in the next turn";
    EXPECT_EQ(board->laneHeader(ui), (QStringList { "ui", "Label", "1" }));
    // Runs the loop for a few turns until the returned lane has been made; until then its header
    // already stands there with its count.
    for (int turn = 0; turn < 8 && !board->isLaneMade(ui); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(board->isLaneMade(ui)) << "the lane back in sight is made";
    ASSERT_EQ(board->cell(ui, 0)->cards().rowCount(), 1);
    EXPECT_EQ(board->cell(ui, 0)->cards().card(0).issue.id, QStringLiteral("I2"));
    EXPECT_EQ(board->laneHeader(ui), (QStringList { "ui", "Label", "1" }));
    // The lanes stand in the board in their order, each below the one before.
    QWidget *bugSlot = board->cell(bug, 0)->parentWidget();
    QWidget *uiSlot = board->cell(ui, 0)->parentWidget();
    board->widget()->layout()->activate();
    // Whichever order the two lanes have, the one with the lower number must stand higher. A lane
    // put back in the wrong place of the layout would break this.
    EXPECT_EQ(bug < ui, bugSlot->y() < uiSlot->y());
}

TEST_F(FieldLayoutsPageTest, AChipsMenuIsMadeOnceAndSetInPlaceAsItsTicksChange)
{
    cacheRoadmap();
    const FieldView view = boardView({ FieldKey::boardField(QStringLiteral("Status")) }, FieldViewLayout::board);
    setLabelledIssues();
    auto p = page(view.id);
    QMenu *menu = p->quickChips().at(3)->menu();
    ASSERT_EQ(actionTexts(menu), (QStringList { "bug (2)", "ui (1)" }));
    // Watches the entries themselves. They have to survive a tick, as an open menu would otherwise
    // lose the row under the pointer.
    const QPointer<QAction> bug = menu->actions().at(0);
    const QPointer<QAction> ui = menu->actions().at(1);

    tickLabel(p.get(), QStringLiteral("ui (1)"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(p->quickChips().at(3)->menu(), menu);
    // The tick adds "Clear" at the end and leaves the entries before it in place, with only their
    // check marks changed.
    EXPECT_EQ(actionTexts(menu), (QStringList { "bug (2)", "ui (1)", "Clear" }));
    ASSERT_TRUE(bug && ui) << "the values' entries stay";
    EXPECT_EQ(menu->actions().at(0), bug.data());
    EXPECT_EQ(menu->actions().at(1), ui.data());
    EXPECT_FALSE(bug->isChecked());
    EXPECT_TRUE(ui->isChecked());

    tickLabel(p.get(), QStringLiteral("ui (1)"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(actionTexts(p->quickChips().at(3)->menu()), (QStringList { "bug (2)", "ui (1)" })) << "Clear goes with the tick";
    ASSERT_TRUE(bug && ui);
    EXPECT_EQ(menu->actions().at(1), ui.data());
    EXPECT_FALSE(ui->isChecked());

    // Other values are other entries: the menu is made anew for them.
    tickLabel(p.get(), QStringLiteral("bug (2)"));
    ASSERT_FALSE(HasFatalFailure());
    // Chip 1 does not hold the labels, so its entries depend on the label pick. It is read while
    // bug is ticked and again after.
    QMenu *assignees = p->quickChips().at(1)->menu();
    ASSERT_FALSE(assignees->actions().isEmpty());
    const QStringList before = actionTexts(assignees);
    tickLabel(p.get(), QStringLiteral("bug (2)"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(actionTexts(p->quickChips().at(1)->menu()), before) << "the other chips count the pick's undo";
}

namespace {

//! Counts the entries added to the menus of `buttons` (whichever menus they hold then).
class EntriesAdded final : public QObject
{
public:
    explicit EntriesAdded(QList<QToolButton *> buttons)
        : m_buttons(std::move(buttons))
    {
        // Installed on the application, since the menus may be replaced during the test and a
        // filter on one menu would miss its successor.
        qApp->installEventFilter(this);
    }
    ~EntriesAdded() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionAdded) {
            // A menu counts when its parent is one of the watched buttons at that moment; entries
            // added to the chips' menus are not counted.
            if (auto *menu = qobject_cast<QMenu *>(watched);
                menu && m_buttons.contains(qobject_cast<QToolButton *>(menu->parentWidget())))
                ++count;
        }
        return false;
    }

private:
    QList<QToolButton *> m_buttons;
};

} // namespace

TEST_F(FieldLayoutsPageTest, AChipPickLeavesTheToolbarsMenusToBeMadeAsTheyOpen)
{
    cacheRoadmap();
    const FieldView view = boardView({ FieldKey::boardField(QStringLiteral("Status")) }, FieldViewLayout::board);
    setLabelledIssues();
    auto p = page(view.id);
    QToolButton *fillIn = p->fillInButton();
    ASSERT_TRUE(fillIn->isVisibleTo(p.get()));
    const QPointer<QMenu> fill = fillIn->menu();
    // All three issues have a status and none has a priority, so only the priority is offered
    // beside the entry for several fields.
    ASSERT_EQ(actionTexts(fill), (QStringList { "Priority (3)", "Several Fields" }));
    const QPointer<QMenu> sort = p->sortButton()->menu();
    const QPointer<QMenu> fields = p->fieldsButton()->menu();

    // Counting starts here, after the menus have been read once, so only entries added because of
    // the pick are seen.
    EntriesAdded added({ fillIn, p->sortButton(), p->fieldsButton() });
    tickLabel(p.get(), QStringLiteral("bug (2)"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(numbers(p->pageIssues()).size(), 2);
    // The menus are stale after the pick but nobody has opened them, so the work of filling them
    // is left until someone does.
    EXPECT_EQ(added.count, 0) << "no toolbar menu is made for a pick";
    ASSERT_TRUE(fill && sort && fields);
    ASSERT_EQ(fillIn->menu(), fill.data()) << "each stays";

    // Opened, each is made for the view as it is now.
    fill->popup(QPoint(0, 0));
    EXPECT_EQ(actionTexts(fill), (QStringList { "Priority (2)", "Several Fields" })) << "the picked issues counted";
    fill->hide();
    EXPECT_GT(added.count, 0);

    // Looks at the menu's own entries only, unlike the search through pickers used for the sort
    // menu, since the fields menu lists its keys directly.
    const auto entry = [](QMenu *menu, const QString &text) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    };
    QAction *title = entryIn(sort, QStringLiteral("Title"));
    ASSERT_TRUE(title);
    // The menu was made before the pick. Its entry must still save into the present view, and the
    // next opening shows the tick moved to the new order.
    title->trigger();
    EXPECT_EQ(stored(view.id)->sort.by, FieldSortBy::of(FieldSortBy::Case::title));
    ASSERT_TRUE(sort);
    sort->popup(QPoint(0, 0));
    ASSERT_TRUE(entryIn(sort, QStringLiteral("Title")) && entryIn(sort, QStringLiteral("Created")));
    EXPECT_TRUE(entryIn(sort, QStringLiteral("Title"))->isChecked());
    EXPECT_FALSE(entryIn(sort, QStringLiteral("Created"))->isChecked());
    EXPECT_TRUE(entryIn(sort, QStringLiteral("Z to A"))) << "the direction named for the title";
    sort->hide();

    QAction *label = entry(fields, QStringLiteral("Label"));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->isChecked());
    label->trigger();
    ASSERT_TRUE(fields);
    fields->popup(QPoint(0, 0));
    ASSERT_TRUE(entry(fields, QStringLiteral("Label")));
    EXPECT_TRUE(entry(fields, QStringLiteral("Label"))->isChecked());
    EXPECT_TRUE(entry(fields, QStringLiteral("Show None")));
    fields->hide();
}

// The same guarantee as for a chip: as long as the columns stay, a search only changes the cards
// inside the cells, and the board with its cells is not built again.
TEST_F(FieldLayoutsPageTest, TypingInTheSearchRefillsTheBoardsCellsInPlace)
{
    cacheRoadmap();
    const FieldView view = boardView({ FieldKey::boardField(QStringLiteral("Status")) }, FieldViewLayout::board);
    setIssues({ onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                onBoard(record(QStringLiteral("I2"), 2, 2), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                onBoard(record(QStringLiteral("I3"), 3, 3), 4, QStringLiteral("Status"), QStringLiteral("Done")) });
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    FieldBoardView *board = p->boardView();
    ASSERT_EQ(board->columnHeader(0), (QStringList { "Todo", "2" }));
    ASSERT_EQ(board->columnHeader(1), (QStringList { "Done", "1" }));
    const QPointer<FieldBoardCell> todo = board->cell(0, 0);
    const QPointer<QWidget> content = board->widget();

    QTest::keyClicks(p->searchField(), QStringLiteral("1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectOneTodoCardInPlace(board, todo, content, QStringLiteral("I1"));
    ASSERT_FALSE(HasFatalFailure());

    p->searchField()->clear();
    EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "2" }));
    // Read through the guarded pointer from the start of the test, so the cell that lost a card is
    // the one that has it back.
    EXPECT_EQ(todo->cards().rowCount(), 2);

    // An issue without a Status brings a column: the board is drawn anew with it.
    setIssues({ onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                onBoard(record(QStringLiteral("I4"), 4, 4), 4, QStringLiteral("Priority"), QStringLiteral("P1")) });
    EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "1" }));
    EXPECT_EQ(board->columnHeader(2), (QStringList { "No value", "1" }));
    EXPECT_EQ(board->cell(0, 2)->cards().rowCount(), 1);
}

TEST_F(FieldLayoutsPageTest, ALetterTypedOverABoardOnScreenIsDrawnFirstAndTheBoardFollowsInTheNextTurn)
{
    cacheRoadmap();
    const FieldView view = boardView({ FieldKey::boardField(QStringLiteral("Status")) }, FieldViewLayout::board);
    setIssues({ onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                onBoard(record(QStringLiteral("I2"), 2, 2), 4, QStringLiteral("Status"), QStringLiteral("Todo")),
                onBoard(record(QStringLiteral("I3"), 3, 3), 4, QStringLiteral("Status"), QStringLiteral("Done")) });
    auto p = page(view.id);
    p->resize(1000, 700);
    p->show();
    QCoreApplication::processEvents();
    FieldBoardView *board = p->boardView();
    ASSERT_EQ(board->columnHeader(0), (QStringList { "Todo", "2" }));
    const QPointer<FieldBoardCell> todo = board->cell(0, 0);
    const QPointer<QWidget> content = board->widget();

    // The page is on screen now, so the letter has to be painted before the board does its work;
    // the header must still give the old count.
    QTest::keyClicks(p->searchField(), QStringLiteral("1"));
    EXPECT_EQ(p->searchField()->text(), QStringLiteral("1"));
    EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "2" })) << "the letter's own turn leaves the board";
    // Waits a few turns at most for the count to change. The check after the loop fails if it
    // never did.
    for (int turn = 0; turn < 4 && board->columnHeader(0).value(1) != QStringLiteral("1"); ++turn)
        QCoreApplication::processEvents();
    expectOneTodoCardInPlace(board, todo, content, QStringLiteral("I1"));
    ASSERT_FALSE(HasFatalFailure());

    // A redraw asked for meanwhile (a key that changes the view) reads the search as it is: the
    // turn after draws nothing more.
    QTest::keyClicks(p->searchField(), QStringLiteral("0"));
    // Asks for a redraw at once while the search is still waiting. That redraw has to use the text
    // as it stands, "10", and so finishes the waiting work as well.
    p->setGroupExpanded(QStringLiteral("nothing"), false);
    EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "0" })) << "\"10\" matches no title or number";
    QCoreApplication::processEvents();
    EXPECT_EQ(board->columnHeader(0), (QStringList { "Todo", "0" }));
}

TEST_F(FieldLayoutsPageTest, ABoardMakesTheLanesNearSightAndTheOthersAsTheyAreScrolledTo)
{
    // Forty assignees, a lane each, each with a "Crash" and a "Tidy" card in Todo and one in Done.
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::assignee)},
                                     FieldViewLayout::board);
    QList<IssueRecord> issues;
    QList<std::pair<QString, IssueRecord>> cards; // lane, card
    for (int person = 0; person < 40; ++person) {
        // Two digits with a leading zero make the names sort in the order of the numbers, from
        // dev00 to dev39.
        const QString login = QStringLiteral("dev%1").arg(person, 2, 10, QLatin1Char('0'));
        for (int k = 0; k < 3; ++k) {
            const int number = person * 3 + k + 1;
            IssueRecord issue = record(QStringLiteral("I%1").arg(number), number, 1 + k, {login});
            issue.title = k == 0 ? QStringLiteral("Crash") : QStringLiteral("Tidy");
            issue = onBoard(issue, 4, QStringLiteral("Status"), k == 2 ? QStringLiteral("Done") : QStringLiteral("Todo"));
            issues.append(issue);
            cards.append({login, issue});
        }
    }
    setIssues(issues);

    struct Row
    {
        const char *search;
        const char *what;
    };
    const Row rows[] = {
        {"", "the whole board"},
        {"crash", "a search typed before scrolling: the lanes not made yet are made from the searched board"},
    };
    for (const Row &row : rows) {
        auto p = page(view.id);
        p->resize(1000, 700);
        p->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(p->state(), QStringLiteral("board")) << row.what;
        FieldBoardView *board = p->boardView();
        const int lanes = int(board->layout().lanes.size());
        ASSERT_EQ(lanes, 40) << row.what;
        // Counts the lanes that have been made by asking each for its first cell, which is null
        // for a lane that is still only a place on the board.
        const auto made = [board, lanes] {
            int count = 0;
            for (int lane = 0; lane < lanes; ++lane)
                count += board->cell(lane, 0) ? 1 : 0;
            return count;
        };
        const QPointer<FieldBoardCell> first = board->cell(0, 0);
        ASSERT_TRUE(first) << "the first lane is in sight: " << row.what;
        EXPECT_FALSE(board->cell(lanes - 1, 0)) << "the last is far out of sight: " << row.what;
        // Fewer than a quarter of the lanes may exist at the start; making all forty at once is
        // what the board is to avoid.
        EXPECT_LT(made(), lanes / 4) << row.what;

        const QString search = QString::fromUtf8(row.search);
        if (!search.isEmpty()) {
            // The search comes while most lanes are not made. They must later be filled from what
            // the search left and not from the board as it was first drawn.
            QTest::keyClicks(p->searchField(), search);
            QCoreApplication::processEvents();
            EXPECT_EQ(board->cell(0, 0), first.data()) << "a lane made is refilled in place";
            EXPECT_FALSE(board->cell(lanes - 1, 0)) << "and one out of sight is not made by the search";
        }

        // Page by page to the end: every lane is made, and every card of the board is in its lane.
        QScrollBar *bar = board->verticalScrollBar();
        // Scrolls page by page and lets the loop run after each step, because lanes are made as
        // they come near. The number of steps is limited, so a lane that is never made fails the
        // next check.
        for (int step = 0; step < 400; ++step) {
            QCoreApplication::processEvents();
            if (bar->value() >= bar->maximum() && made() == lanes)
                break;
            bar->setValue(bar->value() + bar->pageStep());
        }
        EXPECT_EQ(made(), lanes) << row.what;
        QSet<QString> shown;
        for (int lane = 0; lane < lanes; ++lane) {
            const QString name = board->layout().lanes.at(lane)->name.value_or(QString());
            for (int column = 0; column < int(board->layout().columns.size()); ++column) {
                FieldBoardCell *cell = board->cell(lane, column);
                // A missing cell would be a null pointer in the lines below, so the test stops
                // here.
                ASSERT_TRUE(cell) << row.what;
                for (int card = 0; card < cell->cards().rowCount(); ++card)
                    shown.insert(name + u'/' + cell->cards().card(card).issue.id);
            }
        }
        // Builds the expected pairs of lane and issue from the fixture's own list. Comparing pairs
        // finds a card that landed in the wrong lane, which a mere count would miss.
        QSet<QString> expected;
        for (const auto &[lane, issue] : cards) {
            if (search.isEmpty() || issue.title.contains(search, Qt::CaseInsensitive))
                expected.insert(lane + u'/' + issue.id);
        }
        EXPECT_EQ(shown, expected) << row.what;
    }
}

TEST_F(FieldLayoutsPageTest, EndOnABoardShowsTheLastLaneWithAllItsCardsAndWorksOutOnlyThoseDrawn)
{
    // Twelve assignees, a lane each, each with sixty cards in Todo: a lane far taller than the page.
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::assignee)},
                                     FieldViewLayout::board);
    // Twelve lanes of sixty cards make each lane much taller than the window, so only a part of
    // one is in sight at any time.
    constexpr int people = 12;
    constexpr int each = 60;
    QList<IssueRecord> issues;
    for (int person = 0; person < people; ++person) {
        const QString login = QStringLiteral("dev%1").arg(person, 2, 10, QLatin1Char('0'));
        for (int k = 0; k < each; ++k) {
            const int number = person * each + k + 1;
            IssueRecord issue = record(QStringLiteral("I%1").arg(number), number, 1 + k % 5, {login});
            issue.title = QStringLiteral("Card %1").arg(number);
            issues.append(onBoard(issue, 4, QStringLiteral("Status"), QStringLiteral("Todo")));
        }
    }
    setIssues(issues);
    auto p = page(view.id);
    p->resize(1000, 700);
    p->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    FieldBoardView *board = p->boardView();
    const int lanes = int(board->layout().lanes.size());
    ASSERT_EQ(lanes, people);
    int todo = -1;
    for (qsizetype c = 0; c < board->layout().columns.size(); ++c)
        if (board->layout().columns.at(c).value.name == QStringLiteral("Todo"))
            todo = int(c);
    ASSERT_GE(todo, 0);
    ASSERT_FALSE(board->isLaneMade(lanes - 1)) << "the last lane is out of sight until End";
    // The first lane's cell, made and drawn, holds every card of its lane but works out only
    // those it draws or measures.
    FieldBoardCell *firstCell = board->cell(0, todo);
    ASSERT_TRUE(firstCell);
    EXPECT_EQ(firstCell->cards().rowCount(), each);
    // The cell knows all sixty rows, but the data of a card is worked out when it is first needed;
    // fewer than half may have been needed so far.
    EXPECT_LT(firstCell->cards().made(), each / 2);

    // Jumps over all the lanes between at once, so the last one has to be made on arrival and then
    // scrolled to its true end.
    QTest::keyClick(board->viewport(), Qt::Key_End);
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    board->viewport()->repaint();
    ASSERT_TRUE(board->isLaneMade(lanes - 1)) << "End made the last lane";
    FieldBoardCell *last = board->cell(lanes - 1, todo);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->cards().rowCount(), each);
    EXPECT_LT(last->cards().made(), each / 2) << "the cards out of sight are not worked out";
    // Every card is there when asked for, in the board's order: the last lane's are its own.
    const QString login = board->layout().lanes.at(lanes - 1)->name.value_or(QString());
    QSet<QString> ids;
    for (int card = 0; card < last->cards().rowCount(); ++card) {
        const IssueRecord &issue = last->cards().card(card).issue;
        // Reading a card works it out on demand. Each has to belong to the person of this lane, so
        // a card made late is not taken from another.
        EXPECT_EQ(issue.assignees, QStringList{login});
        ids.insert(issue.id);
    }
    EXPECT_EQ(ids.size(), each);
    // After the loop has asked for all of them, the number worked out equals the number of cards,
    // which shows that the lower count before was no error of counting.
    EXPECT_EQ(last->cards().made(), each);
    // The last card stands at the board's end, in sight.
    const QRect lastCard = last->visualRect(last->cards().index(each - 1, 0));
    // Turns the last card's lower edge into the board's own points. It has to lie within the
    // visible height, so the jump neither stopped short nor went past.
    const QPoint bottom = last->viewport()->mapTo(board->viewport(), lastCard.bottomLeft());
    EXPECT_LE(bottom.y(), board->viewport()->height());
    EXPECT_GE(bottom.y(), 0);
}

namespace {

//! What the board's content and everything in it paint, in the board's viewport's points.
class BoardPaints final : public QObject
{
public:
    explicit BoardPaints(FieldBoardView *board)
        : m_board(board)
    {
        // Watches the whole application, since the paint events go to each cell and header by
        // itself and the widgets may change while it runs.
        qApp->installEventFilter(this);
    }
    ~BoardPaints() override { qApp->removeEventFilter(this); }

    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *content = m_board->widget();
        // Counts the content and whatever lies inside it. The painted region is given in the
        // widget's own points and is moved to the viewport's, so that regions of different widgets
        // can be joined.
        if (event->type() == QEvent::Paint && widget && content && (widget == content || content->isAncestorOf(widget)))
            painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(m_board->viewport(), QPoint()));
        return false;
    }

private:
    FieldBoardView *m_board;
};

} // namespace

TEST_F(FieldLayoutsPageTest, TheInspectorSlidesInOverTheBoardWithoutPaintingTheCardsItCovers)
{
    // Eight assignees with forty cards each in Todo: the window is full of cards.
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(Case::assignee)},
                                     FieldViewLayout::board);
    QList<IssueRecord> issues;
    // Fills the window with cards, so that whatever the panel covers would have something to
    // paint.
    for (int person = 0; person < 8; ++person) {
        for (int k = 0; k < 40; ++k) {
            const int number = person * 40 + k + 1;
            IssueRecord issue = record(QStringLiteral("I%1").arg(number), number, 1 + k % 5, {QStringLiteral("dev%1").arg(person)});
            issue.title = QStringLiteral("Card %1").arg(number);
            issues.append(onBoard(issue, 4, QStringLiteral("Status"), QStringLiteral("Todo")));
        }
    }
    setIssues(issues);
    auto p = std::make_unique<FieldViewPage>(FieldViewPage::Inputs{
        m_issues, m_configs, m_projects, m_harness, m_auth, m_orgs, m_preferences, acme, view.id, {}, {},
        [](const IssueReference &, const IssueViews::SheetActions &, QWidget *parent) { return new QWidget(parent); }});
    // A width of 1400 leaves a broad strip of the board beside the panel, which the last check
    // needs.
    p->resize(1400, 800);
    p->show();
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    FieldBoardView *board = p->boardView();
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    };
    // Lets the lanes and card heights come to rest first, so that no painting left over from
    // building the board is taken for the panel's doing.
    settle();
    p->repaint();
    p->inspect(issues.first());
    const QPointer<QWidget> frame = p->findChild<QWidget *>(QStringLiteral("inspectorFrame"));
    ASSERT_TRUE(frame);
    const QPointer<QPropertyAnimation> slide = frame->findChild<QPropertyAnimation *>();
    ASSERT_TRUE(slide) << "the panel slides in";
    // Holds the animation and sets its time by hand, so the test decides where the panel stands
    // and does not depend on the speed of the machine.
    slide->pause();
    slide->setCurrentTime(100);
    settle();
    ASSERT_TRUE(frame && slide) << "the panel stays as the page settles";
    const QRect from = frame->geometry();
    // Starts recording after the first position has settled, so only the step from 100 to 140 is
    // seen.
    BoardPaints paints(board);
    slide->setCurrentTime(140);
    settle();
    ASSERT_TRUE(frame && slide);
    const QRect to = QRect(board->viewport()->mapFromGlobal(frame->mapToGlobal(QPoint())), frame->size());
    ASSERT_LT(frame->geometry().left(), from.left()) << "the step moved the panel";
    // Takes the panel's area less 16 points at the left, top and bottom, leaving out its rounded
    // corners and its edge, where the board may rightly show through.
    const QRegion under = paints.painted & QRegion(to.adjusted(16, 16, 0, -16));
    EXPECT_TRUE(under.isEmpty()) << "painted under the panel: " << under.boundingRect().width() << "x" << under.boundingRect().height();

    // Once in place, what is beside the panel is the board itself again, drawn as it changes.
    slide->setCurrentTime(slide->duration());
    settle();
    ASSERT_TRUE(frame);
    BoardPaints after(board);
    // Asks the content to paint itself again once the slide has ended. Something beside the panel
    // must be painted, or the board would have stayed frozen after the animation.
    board->widget()->update();
    settle();
    const QRect beside = QRect(board->viewport()->mapFromGlobal(frame->mapToGlobal(QPoint())), frame->size());
    EXPECT_FALSE((after.painted - QRegion(beside)).isEmpty()) << "the board beside the panel is drawn again";
}

TEST_F(FieldViewPageTest, ALayoutSwitchKeepsTheFilterChipsAndIsToldOnlyToTheViewsFollowers)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    labelledIssues();
    auto p = page(view.id);
    QList<QPointer<QToolButton>> chips;
    for (QToolButton *chip : p->quickChips())
        chips.append(chip);
    ASSERT_EQ(chips.size(), 4);
    const QPointer<QMenu> labels = chips.at(3)->menu();
    ASSERT_TRUE(labels);
    // The settings send two signals: one for a change of the whole and one for a change of a part.
    // A layout switch may only use the second, or every listener in the window would do needless
    // work.
    QSignalSpy whole(&m_configs, &OrgConfigStore::configChanged);
    QSignalSpy slices(&m_configs, &OrgConfigStore::settingsChanged);

    p->layoutButton(FieldViewLayout::table)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(p->state(), QStringLiteral("table"));
    EXPECT_EQ(slices.count(), 1);
    EXPECT_EQ(whole.count(), 0) << "the window's other listeners read no view";
    for (qsizetype i = 0; i < chips.size(); ++i) {
        ASSERT_TRUE(chips.at(i)) << "chip " << i << " is kept";
        // Both the pointer and the page's own list are checked, so a chip that is alive but no
        // longer used would be noticed.
        EXPECT_EQ(p->quickChips().at(i), chips.at(i).data());
    }
    EXPECT_TRUE(labels) << "with its menu";

    // A value picked changes the filters: the chips follow it.
    labels->actions().at(0)->trigger(); // bug
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(p->quickChips().at(3)->text(), QStringLiteral("Label: bug"));
    // The chip was made while the view was an outline. Saving a copy from that time would bring
    // the old layout back, so the table must still be stored.
    EXPECT_EQ(stored(view.id)->layout, FieldViewLayout::table) << "a chip kept over the switch keeps the new layout";
    EXPECT_EQ(whole.count(), 0);

    // So does the sort menu, which the switch kept too.
    p->layoutButton(FieldViewLayout::board)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sort menu has outlived two switches as well; what it saves must carry the board layout
    // chosen last.
    QAction *byTitle = entryIn(p->sortButton()->menu(), QStringLiteral("Title"));
    ASSERT_TRUE(byTitle);
    byTitle->trigger();
    EXPECT_EQ(stored(view.id)->sort.by, FieldSortBy::of(FieldSortBy::Case::title));
    EXPECT_EQ(stored(view.id)->layout, FieldViewLayout::board);
}

TEST_F(FieldViewsLandingTest, ARowStaysThroughChangesOfItsViewAndFollowsItsName)
{
    FieldView first = storeView({FieldKey::of(Case::label)});
    const FieldView second = storeView({FieldKey::of(Case::repository)});
    auto l = landing();
    // Finds the rows by object name and watches them, as the question is whether a row is changed
    // in place or built anew.
    QList<QPointer<QPushButton>> buttons;
    for (QPushButton *button : l->findChildren<QPushButton *>(QStringLiteral("fieldViewRow")))
        buttons.append(button);
    ASSERT_EQ(buttons.size(), 2);
    const auto save = [this](const FieldView &view) {
        m_configs.updateSlice<FieldViewSettings>(acme, [&view](FieldViewSettings &s) { s.saveFieldView(view); });
    };
    // Reads the texts actually shown on a row, which could lag behind the list of rows that the
    // landing reports.
    const auto rowLabels = [](QPushButton *button) {
        QStringList out;
        for (const QLabel *label : button->findChildren<QLabel *>())
            out.append(label->text());
        return out;
    };

    // The layout is not part of what a row shows, so this save must leave both the rows and their
    // texts alone.
    first.layout = FieldViewLayout::table;
    save(first);
    ASSERT_TRUE(buttons.at(0) && buttons.at(1)) << "a layout switch keeps the rows";
    EXPECT_EQ(l->rows().at(0), (std::pair<QString, QString>{"Triage", "Label"}));

    first.name = QStringLiteral("Renamed");
    // Changes the name and the groupings together; the row has to show both, with the two keys
    // joined by the angle sign.
    first.dimensions.append(FieldKey::of(Case::assignee));
    save(first);
    ASSERT_TRUE(buttons.at(0) && buttons.at(1)) << "so does a rename";
    EXPECT_EQ(rowLabels(buttons.at(0)), (QStringList{"Renamed", QStringLiteral("Label \u203A Assignee")}));
    EXPECT_EQ(rowLabels(buttons.at(1)), (QStringList{"Triage", "Repository"}));

    m_configs.updateSlice<FieldViewSettings>(acme, [&second](FieldViewSettings &s) { s.removeFieldView(second.id); });
    ASSERT_TRUE(buttons.at(0));
    EXPECT_FALSE(buttons.at(1)) << "a deleted view's row goes";
    // Counts the rows besides checking the pointers, so a second row for the same view would not
    // go unnoticed.
    EXPECT_EQ(l->findChildren<QPushButton *>(QStringLiteral("fieldViewRow")).size(), 1);
    buttons.at(0)->click();
    EXPECT_EQ(m_openedViews, (QList<QUuid>{first.id}));
}

TEST_F(FieldLayoutsPageTest, OnlyWhatTheViewsOwnBoardDefinesDrawsThePageAgain)
{
    cacheRoadmap();
    const FieldView view = boardView({FieldKey::boardField(QStringLiteral("Status"))}, FieldViewLayout::board);
    setIssues({onBoard(record(QStringLiteral("I1"), 1, 1), 4, QStringLiteral("Status"), QStringLiteral("Todo"))});
    auto p = page(view.id);
    ASSERT_EQ(p->state(), QStringLiteral("board"));
    // Stores a board and loads it as a refresh would, then runs put-off deletions, so chips
    // replaced by a redraw are really gone when they are checked.
    const auto cache = [this](const Board &board) {
        files::writeAtomically(files::bundleFolder() + u'/' + ProjectStore::boardLocation(acme, board.number),
                               json::encode(BoardCache(board, QDateTime::currentDateTimeUtc())));
        async::runToCompletion(m_projects.loadBoard(acme, board.number, false));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // Another board taken into the cache: the chips (made again with every drawing from a new
    // scope) stay as they were.
    const QPointer<QToolButton> chip = p->quickChips().first();
    Board other = roadmap();
    // The same fields under another number. Only the number tells the page that this is not its
    // board.
    other.id = QStringLiteral("PVT_5");
    other.number = 5;
    cache(other);
    ASSERT_TRUE(m_projects.cache(acme, 5));
    EXPECT_TRUE(chip) << "another board leaves the page as drawn";
    EXPECT_EQ(p->quickChips().first(), chip.data());

    // Its own board read again with another option: the page follows it.
    Board changed = roadmap();
    // Copies an existing option to keep its other values and gives the copy a name and an id of
    // its own; equal ids would make it the same option.
    changed.boardFields[0].options.append(changed.boardFields[0].options.first());
    changed.boardFields[0].options.last().name = QStringLiteral("Blocked");
    changed.boardFields[0].options.last().id = QStringLiteral("blocked");
    // Empties the store's cache so that the next load reads the changed board from disk and does
    // not answer with the one it holds.
    m_projects.clearCache();
    cache(changed);
    EXPECT_EQ(p->boardView()->columnHeader(2), (QStringList{"Blocked", "0"}));
    EXPECT_EQ(p->boardView()->columnHeader(0), (QStringList{"Todo", "1"}));
}

TEST(FieldViewSheetActions, TheSheetsButtonsOpenAPageAndAWindowAsTheWindowDoes)
{
    // Three lists for three ways of opening something. An action that took the wrong way would put
    // its entry into another list, which the checks would show.
    QList<DetailSelection> navigated;
    QList<DetailSelection> pages;
    QList<std::pair<DetailSelection, OpenPlacement>> elsewhere;
    PageEnvironment environment;
    environment.org = QStringLiteral("acme");
    environment.navigate = [&](const DetailSelection &s) { navigated.append(s); };
    environment.openAsPage = [&](const DetailSelection &s) { pages.append(s); };
    environment.openElsewhere = OpenElsewhereAction{[&](const DetailSelection &s, OpenPlacement p) { elsewhere.append({s, p}); }, {}};
    bool closed = false;
    // What the page itself has to say about the sheet: how to close it and that it is wide. The
    // function adds the window's ways of opening and must leave these two as given.
    IssueViews::SheetActions given;
    given.close = [&] { closed = true; };
    given.isWide = true;

    const IssueViews::SheetActions actions = fieldviewsviews::sheetActions(given, environment);
    const IssueReference issue{QStringLiteral("acme"), QStringLiteral("I_1"), 1, QStringLiteral("One"), QStringLiteral("acme/api"),
                               QUrl(QStringLiteral("https://github.com/acme/api/issues/1"))};
    // An action that is not available is left empty, so each is checked before it is called.
    ASSERT_TRUE(actions.openAsPage);
    actions.openAsPage(IssueReferenceSelection{issue});
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(navigated.isEmpty()) << "a page, not a drawer";
    ASSERT_TRUE(actions.openWindow);
    actions.openWindow(issue);
    ASSERT_EQ(elsewhere.size(), 1);
    EXPECT_EQ(elsewhere[0].second, OpenPlacement::Window);
    // The issue has to arrive as the same kind of selection that opening as a page uses, with the
    // reference unchanged.
    EXPECT_EQ(elsewhere[0].first, DetailSelection(IssueReferenceSelection{issue}));
    ASSERT_TRUE(actions.navigate);
    actions.close();
    EXPECT_TRUE(closed) << "what the page gave is kept";
    EXPECT_TRUE(actions.isWide);

    // A window without a page stack or other windows offers neither.
    const IssueViews::SheetActions bare = fieldviewsviews::sheetActions(given, PageEnvironment{});
    EXPECT_FALSE(bare.openAsPage);
    EXPECT_FALSE(bare.openWindow);
}

TEST_F(FieldViewPageTest, AGroupWhoseNameCannotFitIsCutWithAnEllipsisAndShowsWholeOnHover)
{
    const FieldView view = storeView({FieldKey::of(Case::label)});
    // One long word joined by hyphens, wider than the narrower pages below leave for a name, but
    // not than the widest.
    const QString longName = QStringLiteral("needs-a-decision-from-the-architecture-group-before-anyone-starts-on-it");
    setIssues({record(QStringLiteral("I1"), 1, 1, {}, {longName}), record(QStringLiteral("I2"), 2, 2, {}, {QStringLiteral("ui")})});
    auto p = page(view.id);
    p->show();
    QTreeView *tree = nullptr;
    // The page holds several trees; the one that shows the outline's model is wanted, and it is
    // null if none does.
    for (QTreeView *each : p->findChildren<QTreeView *>()) {
        if (each->model() == &p->outline())
            tree = each;
    }
    ASSERT_TRUE(tree);
    QModelIndex longGroup;
    QModelIndex shortGroup;
    for (int row = 0; row < p->outline().rowCount(); ++row) {
        const QModelIndex index = p->outline().index(row, 0);
        (index.data().toString() == longName ? longGroup : shortGroup) = index;
    }
    ASSERT_TRUE(longGroup.isValid());
    ASSERT_TRUE(shortGroup.isValid());

    struct Case
    {
        int width;
        bool cut;
    };
    // The widths are taken from wide to narrow on the same page, so a name shown whole first has
    // to be cut again after each resize.
    for (const Case c : {Case{2400, false}, Case{520, true}, Case{380, true}}) {
        p->resize(c.width, 600);
        QCoreApplication::processEvents();
        // Lays the rows out for the new width at once, since the shown name and the row's
        // rectangle are read directly after.
        tree->doItemsLayout();
        const QString shown = fieldGroupNameShown(tree, longGroup);
        const QRect row = tree->visualRect(longGroup);
        ASSERT_FALSE(row.isEmpty()) << c.width;
        // Over the name (just past the dot) the whole name shows only when it is cut.
        const QPoint overName = row.topLeft() + QPoint(4 + 17 + 6, row.height() / 2);
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << c.width << " " << shown.toStdString();
            // Without its last character, the ellipsis, the shown text must be the beginning of
            // the name; cutting in the middle would fail here.
            EXPECT_TRUE(longName.startsWith(shown.chopped(1))) << shown.toStdString();
            // Takes the room of the other parts of the row off its width, so the cut name is shown
            // to end before them and not merely before the row's edge.
            EXPECT_LT(QFontMetrics(tree->font()).horizontalAdvance(shown), row.width() - 4 - 17 - 8 - 36 - 98)
                << "the name stops short of the bar and count";
            EXPECT_EQ(fieldRowHelpAt(tree, longGroup, overName), longName) << c.width;
        } else {
            EXPECT_EQ(shown, longName) << c.width;
            EXPECT_EQ(fieldRowHelpAt(tree, longGroup, overName), QString()) << c.width;
        }
        // A short name is never cut and has no help of its own.
        EXPECT_EQ(fieldGroupNameShown(tree, shortGroup), QStringLiteral("ui")) << c.width;
        // Points just past the dot of the short group, where its name stands, to make sure that a
        // name shown whole offers no help at any of the three widths.
        const QRect shortRow = tree->visualRect(shortGroup);
        EXPECT_EQ(fieldRowHelpAt(tree, shortGroup, shortRow.topLeft() + QPoint(4 + 17 + 2, shortRow.height() / 2)), QString());
    }
}
