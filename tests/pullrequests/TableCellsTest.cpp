// The painted cells of the inbox and pull-request tables: what each model hands the delegate
// through its roles (a table of cases), what the delegate paints of the Claude review badge, and
// whose help a hover over a symbol shows.
#include "pullrequests/InboxTableModel.h"
#include "pullrequests/PullRequestTable.h"
#include "pullrequests/ReviewBadges.h"
#include "pullrequests/TableCellDelegate.h"
#include "pullrequests/TableCells.h"

#include "harness/HarnessModels.h"
#include "platform/Theme.h"
#include "support/QtPrinters.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "support/DigitsOfOneWidth.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPoint>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Taken once as the program starts and handed to the models as well, so an age such as "updated 10
// days ago" is the same span in a row's data and in the model that reads it, however long the
// tests run.
const QDateTime now = QDateTime::currentDateTimeUtc();
const QUrl bobPicture(QStringLiteral("https://avatars.example/bob.png"));

// The picture is left out, so such a person comes back as an empty QUrl in the avatar lists. A
// missing name and an empty one are different inputs here; in both cases the tests expect the
// login to be shown.
Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person{login, std::move(name), std::nullopt};
}

// The id carries the number: pull(1, ...) is "PR_1", which is what commentedBadge() and the set of
// hidden ids match on. updatedDaysAgo decides the row's place in the pull-request table and
// whether it counts as stale, so tests choose it to fix the order of their rows.
PullRequest pull(qint64 number, std::optional<ItemDetail::CheckState> checks, int updatedDaysAgo = 1)
{
    PullRequest made;
    made.id = QStringLiteral("PR_") + QString::number(number);
    made.number = number;
    made.title = QStringLiteral("Change ") + QString::number(number);
    made.repo = QStringLiteral("acme/api");
    made.author = Person{QStringLiteral("bob"), QStringLiteral("Bob Brown"), LazyUrl(bobPicture)};
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-20);
    made.updatedAt = now.addDays(-updatedDaysAgo);
    made.checks = checks;
    made.additions = 12;
    made.deletions = 3;
    return made;
}

//! The badge the review feature gives: "Commented" in blue for PR_1, none for any other.
std::unique_ptr<ReviewBadges> commentedBadge()
{
    auto badges = std::make_unique<ReviewBadges>();
    // Stands in for the review feature: the models ask by pull request id, and nullopt means that
    // there is no session to show. The caller keeps the returned object, since the models are
    // given a plain pointer to it.
    badges->status = [](const QString &id) -> std::optional<ReviewBadges::Badge> {
        if (id == QStringLiteral("PR_1"))
            return ReviewBadges::Badge{QStringLiteral("Commented"), QColor(42, 120, 214), QStringLiteral("eye")};
        return std::nullopt;
    };
    return badges;
}

// Builds one inbox section with a review, an own pull request, an assigned issue and a plan, so a
// test can reach a kind of row by its Row name. The records are members, which keeps the addresses
// passed to the row builders valid for the whole test.
class InboxCellsTest : public testing::Test
{
protected:
    using Column = InboxTableModel::Column;
    //! The fixture's rows, in their order.
    enum Row { Review, Own, Issue, Plan };

    InboxCellsTest()
    {
        m_review = pull(1, ItemDetail::CheckState::Failure);
        m_own = pull(2, ItemDetail::CheckState::Pending);
        // "bo" is both requested and a reviewer, to show that a person is listed once: ana, Bo and
        // cy make three pictures, not four. The name "Bo" comes from the requested entry, as the
        // reviewer entry has none, and cy's empty name falls back to the login.
        m_own.requestedReviewers = {person(QStringLiteral("ana")), person(QStringLiteral("bo"), QStringLiteral("Bo"))};
        m_own.reviewers = {person(QStringLiteral("bo")), person(QStringLiteral("cy"), QString())};
        m_issue.id = QStringLiteral("I_7");
        m_issue.number = 7;
        m_issue.title = QStringLiteral("Flaky export");
        m_issue.repo = QStringLiteral("acme/api");
        m_issue.createdAt = now.addDays(-9);
        m_plan.path = QStringLiteral("plans/launch.md");
        m_plan.title = QStringLiteral("Launch");
        // The row builders ask for the checks through a function instead of reading them
        // themselves; this one answers with what the pull request holds.
        const inboxrows::ChecksOf own = [](const PullRequest &each) { return each.checks; };
        // The two texts in the last list are the issue's flags. They give the state cell its amber
        // symbol and, joined by a line break, the help of that symbol, while "In Progress" remains
        // the help of the cell.
        InboxIssueSignals signals{QStringLiteral("In Progress"), std::nullopt, {QStringLiteral("Quiet in progress"), QStringLiteral("Closed, not done")}};
        // The order must match the Row enum, because cell() passes those values on as row numbers;
        // a row added in the middle here needs its name at the same place there.
        QList<InboxRow> rows{inboxrows::reviewRow(Inbox::Review{&m_review, now.addDays(-2)}, own),
                             inboxrows::pullRequestRow(m_own, true, own, now),
                             inboxrows::assignedIssueRow(Inbox::AssignedIssue{&m_issue, signals, true}, QStringLiteral("acme")),
                             inboxrows::planRow(m_plan)};
        // The only section, so it sits at row 0 of the root, where cell() looks for the parent of
        // its rows.
        m_model.setSections({InboxTableSection{InboxSection::Reviews, rows}}, now);
        m_model.setReviewBadges(m_badges.get());
    }

    // The model is a tree of two levels: sections under the root, rows under their section. An
    // index made without the section as its parent would name a section instead of a row.
    QModelIndex cell(int row, InboxTableModel::Column column) const
    {
        return m_model.index(row, int(column), m_model.index(0, 0));
    }

    PullRequest m_review;
    PullRequest m_own;
    IssueRecord m_issue;
    HarnessDocument m_plan;
    // Declared before m_model so that it is destroyed after it: the model holds no ownership of
    // the badges it is pointed to.
    std::unique_ptr<ReviewBadges> m_badges = commentedBadge();
    InboxTableModel m_model;
};

TEST_F(InboxCellsTest, EachCellHandsItsPartsToTheDelegate)
{
    // An expected QVariant() demands that the role gives no value at all, while QString() demands
    // a text that is empty; the two don't compare equal. Several names read on from the case
    // before them, so "in amber" belongs to "flags lead the state".
    const struct
    {
        const char *name;
        int row;
        Column column;
        int role;
        QVariant expected;
    } cases[] = {
        {"the review's dot is the first palette colour", Review, Column::Title, tablecells::DotRole, chart::paletteColor(0)},
        {"failing checks read Failing", Review, Column::Checks, Qt::DisplayRole, QStringLiteral("Failing")},
        {"failing checks are red", Review, Column::Checks, Qt::ForegroundRole, chart::red()},
        {"failing checks show a cross", Review, Column::Checks, tablecells::SymbolRole, QStringLiteral("xmark.circle.fill")},
        {"running checks read Running", Own, Column::Checks, Qt::DisplayRole, QStringLiteral("Running")},
        {"running checks are amber", Own, Column::Checks, tablecells::SymbolColorRole, chart::amber()},
        {"a plan has no checks", Plan, Column::Checks, tablecells::SymbolRole, QVariant()},
        {"the author's picture", Review, Column::Who, tablecells::AvatarsRole, QVariantList{bobPicture}},
        {"the author by name", Review, Column::Who, Qt::ToolTipRole, QStringLiteral("Bob Brown")},
        {"pictures only, no names", Review, Column::Who, Qt::DisplayRole, QString()},
        {"requested, then the other reviewers, once each", Own, Column::Who, Qt::ToolTipRole, QStringLiteral("ana, Bo, cy")},
        {"one picture a person", Own, Column::Who, tablecells::AvatarsRole, QVariantList{QUrl(), QUrl(), QUrl()}},
        {"lines added and removed", Review, Column::Size, tablecells::LinesRole, QPoint(12, 3)},
        {"their text", Review, Column::Size, Qt::DisplayRole, QStringLiteral("+12 -3")},
        {"an issue has no size", Issue, Column::Size, tablecells::LinesRole, QVariant()},
        {"flags lead the state", Issue, Column::State, tablecells::SymbolRole, tablecells::flagSymbol},
        {"in amber", Issue, Column::State, tablecells::SymbolColorRole, chart::amber()},
        {"each flag a line of its help", Issue, Column::State, tablecells::SymbolHelpRole,
         QStringLiteral("Quiet in progress\nClosed, not done")},
        {"the state's own help", Issue, Column::State, Qt::ToolTipRole, QStringLiteral("In Progress")},
        {"no flags, no symbol", Own, Column::State, tablecells::SymbolRole, QVariant()},
        {"a plan has no number", Plan, Column::Number, Qt::DisplayRole, QString()},
        {"the number", Issue, Column::Number, Qt::DisplayRole, QStringLiteral("#7")},
        {"in digits of one width", Issue, Column::Number, tablecells::DigitsRole, true},
        {"not the repository", Issue, Column::Repository, tablecells::DigitsRole, QVariant()},
        {"the badge is a capsule", Review, Column::Claude, tablecells::CapsuleRole, true},
        {"reading its state", Review, Column::Claude, Qt::DisplayRole, QStringLiteral("Commented")},
        {"in its colour", Review, Column::Claude, Qt::ForegroundRole, QColor(42, 120, 214)},
        {"with its symbol", Review, Column::Claude, tablecells::SymbolRole, QStringLiteral("eye")},
        {"and its help", Review, Column::Claude, Qt::ToolTipRole, ReviewBadges::helpText},
        {"no review session: no capsule", Own, Column::Claude, tablecells::CapsuleRole, false},
        {"and no text", Own, Column::Claude, Qt::DisplayRole, QString()},
    };
    // EXPECT rather than ASSERT, so one wrong cell doesn't hide the others; the name tells which
    // case failed.
    for (const auto &each : cases)
        EXPECT_EQ(cell(each.row, each.column).data(each.role), each.expected) << each.name;
}

// A column as wide as a cell's hint shows its text whole, as the delegate lays it out, and (where
// the delegate's layout is what decides) one point less cuts it: the table hands room over to the
// columns whose rows ask for more than they have.
TEST_F(InboxCellsTest, ACellsHintIsTheWidthItsTextShowsWholeIn)
{
    // `tight` asks for the second check, that one point less cuts the text. It holds where the
    // hint leaves no spare room; where the hint may be wider than the laid out text, only the
    // first check applies.
    const struct
    {
        const char *name;
        int row;
        Column column;
        bool tight;
    } cases[] = {
        {"a title after its dot", Review, Column::Title, true},
        {"an age", Review, Column::Since, true},
        {"a repository", Own, Column::Repository, true},
        // Its digits are narrower than the style measures the text in the view's font.
        {"a number in digits", Own, Column::Number, false},
        {"checks after their symbol", Own, Column::Checks, true},
        {"a state after its flag", Issue, Column::State, true},
        {"a badge's capsule", Review, Column::Claude, true},
    };
    // The view is never shown. It lends its font and style to the delegate, and the rectangles to
    // lay out in are made up below.
    QTreeView view;
    view.setModel(&m_model);
    TableCellDelegate delegate(&view, nullptr);
    QStyleOptionViewItem option;
    // Copies the view's font and palette into the option, so the hint is measured from the same
    // font that the delegate's layout starts from.
    option.initFrom(&view);
    for (const auto &c : cases) {
        const QModelIndex index = cell(c.row, c.column);
        // An empty text would fit at any width, and the case would pass its first check without
        // testing anything.
        ASSERT_FALSE(index.data().toString().isEmpty()) << c.name;
        // The hint is fed back as the cell's width. If it is 57, the text must fit whole in 57
        // points and, for a tight case, be cut in 56.
        const int width = delegate.sizeHint(option, index).width();
        EXPECT_TRUE(delegate.layout(QRect(0, 0, width, 24), index).textFits) << c.name << " at " << width;
        if (c.tight) {
            EXPECT_FALSE(delegate.layout(QRect(0, 0, width - 1, 24), index).textFits) << c.name << " at " << width - 1;
        }
    }
}

TEST(PullRequestCellsTest, EachCellHandsItsPartsToTheDelegate)
{
    using pullrequesttable::Column;
    // Ten days without an update is past the seven that the stale mark names; the one day of the
    // other pull request is not. The pull requests differ in most of what the cases look at, so a
    // case for one row often has its opposite in the other.
    PullRequest stale = pull(1, std::nullopt, 10);
    stale.requestedReviewers = {person(QStringLiteral("ana"))};
    // ana was asked and also reviewed, so she counts once: the expected pictures are her empty
    // QUrl and then bob's, two in all.
    stale.reviewers = {person(QStringLiteral("ana")), Person{QStringLiteral("bob"), std::nullopt, LazyUrl(bobPicture)}};
    stale.linkedIssues = {LinkedItem{}};
    stale.linkedIssues[0].number = 4;
    PullRequest fresh = pull(2, std::nullopt, 1);
    // With no author the avatar role has to give no value, not a list with an empty picture in it.
    fresh.author.reset();
    QList<const PullRequest *> open{&stale, &fresh};
    PullRequestTableModel model;
    // The second argument holds the ids of hidden pull requests. PR_2 is in it, yet it keeps its
    // row and is faded there, which the last two cases compare with a row that isn't hidden.
    model.setContent(pullrequesttable::build(open, {}, 30, PullRequestFilters{}), {QStringLiteral("PR_2")}, now);
    // Open rows newest first: the fresh one, then the stale one.
    const auto cell = [&model](int row, Column column) { return model.index(row, int(column), model.index(0, 0)); };
    const struct
    {
        const char *name;
        int row;
        Column column;
        int role;
        QVariant expected;
    } cases[] = {
        {"the author's picture", 1, Column::Author, tablecells::AvatarsRole, QVariantList{bobPicture}},
        {"beside the author's name", 1, Column::Author, Qt::DisplayRole, QStringLiteral("Bob Brown")},
        {"no author, no picture", 0, Column::Author, tablecells::AvatarsRole, QVariant()},
        {"a reviewer who was asked counts once", 1, Column::Reviewers, tablecells::AvatarsRole, QVariantList{QUrl(), bobPicture}},
        {"the dot in the status colour", 1, Column::Title, tablecells::DotRole, theme::color(ThemeColor::Blue)},
        {"the status in its colour", 1, Column::Status, Qt::ForegroundRole, theme::color(ThemeColor::Blue)},
        {"a stale one is marked after its status", 1, Column::Status, tablecells::TrailingSymbolRole, tablecells::staleSymbol},
        {"in orange", 1, Column::Status, tablecells::TrailingColorRole, theme::color(ThemeColor::Orange)},
        {"naming the days", 1, Column::Status, tablecells::TrailingHelpRole, QStringLiteral("No activity for 7 days")},
        {"a fresh one is not", 0, Column::Status, tablecells::TrailingSymbolRole, QVariant()},
        {"linked issues with the link symbol", 1, Column::Linked, tablecells::SymbolRole, QStringLiteral("link")},
        {"none linked, no symbol", 0, Column::Linked, tablecells::SymbolRole, QVariant()},
        {"lines added and removed", 1, Column::Size, tablecells::LinesRole, QPoint(12, 3)},
        {"the number in digits of one width", 1, Column::Number, tablecells::DigitsRole, true},
        {"not the title", 1, Column::Title, tablecells::DigitsRole, QVariant()},
        {"a hidden one is faded in every cell", 0, Column::Size, tablecells::FadedRole, true},
        {"another is not", 1, Column::Title, tablecells::FadedRole, false},
    };
    for (const auto &each : cases)
        EXPECT_EQ(cell(each.row, each.column).data(each.role), each.expected) << each.name;
}

//! A colour's distance from another, channel by channel.
int distance(const QColor &a, const QColor &b)
{
    // The sum of the three differences, from 0 for equal colours to 765 between black and white;
    // alpha is ignored. For example (42, 120, 214) and (40, 125, 210) are 2 + 5 + 4 = 11 apart.
    // The tests use it with a limit because smoothed edges and rounding keep painted pixels from
    // matching exactly.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour seen when `over` is painted with opacity `alpha` on an opaque `under`: 0 gives
// `under`, 1 gives `over`. With white under (42, 120, 214) at 0.14, red is 255 * 0.86 + 42 * 0.14,
// about 225, green about 236 and blue about 249.
QColor blend(const QColor &under, const QColor &over, double alpha)
{
    return QColor::fromRgbF(float(under.redF() * (1 - alpha) + over.redF() * alpha), float(under.greenF() * (1 - alpha) + over.greenF() * alpha),
                            float(under.blueF() * (1 - alpha) + over.blueF() * alpha));
}

//! A shown table of `open` whose first pull request has the commented badge.
struct BadgeTable
{
    explicit BadgeTable(const QList<const PullRequest *> &open)
    {
        // The content is set before the view is expanded, since expandAll() opens the sections
        // that exist at that moment. Rows of a collapsed section have an empty visualRect(), and
        // the tests would have no cell to look at.
        model.setContent(pullrequesttable::build(open, {}, 30, PullRequestFilters{}), {}, now);
        model.setReviewBadges(badges.get());
        view.setModel(&model);
        delegate = new TableCellDelegate(&view, nullptr);
        view.setItemDelegate(delegate);
        view.setRootIsDecorated(false);
        view.expandAll();
        view.resize(1400, 200);
        view.show();
    }

    PullRequestTableModel model;
    std::unique_ptr<ReviewBadges> badges = commentedBadge();
    // Declared after the model and the badges, so the view goes first and can't paint from either
    // once they are gone.
    QTreeView view;
    TableCellDelegate *delegate = nullptr;
};

TEST(TableCellDelegateTest, TheBadgeIsPaintedAsACapsuleOfItsColourAndNothingWithoutOne)
{
    // Updated one day ago against two, which puts the reviewed pull request in row 0 and the plain
    // one in row 1.
    PullRequest reviewed = pull(1, std::nullopt, 1);
    PullRequest plain = pull(2, std::nullopt, 2);
    BadgeTable table({&reviewed, &plain});
    // Positions and pixels are read only once the window is on screen and the view has been laid
    // out at its real size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));
    PullRequestTableModel &model = table.model;
    QTreeView &view = table.view;
    TableCellDelegate *delegate = table.delegate;
    // grab() paints the viewport afresh into a picture of device pixels, while the view's
    // rectangles are in logical points. On a screen with a ratio of 2, the point (100, 10) is
    // pixel (200, 20), so `pixel` scales before it reads.
    const QImage image = view.viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const auto pixel = [&image, ratio](QPoint at) { return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio)); };

    const QModelIndex badge = model.index(0, int(pullrequesttable::Column::Claude), model.index(0, 0));
    const QRect cell = view.visualRect(badge);
    const QRect capsule = delegate->layout(cell, badge).capsule;
    ASSERT_FALSE(capsule.isEmpty());
    EXPECT_TRUE(cell.contains(capsule));
    // Sampled near the cell's right edge, beyond the capsule, so the expected fill is worked out
    // from the row's colour as painted and the check doesn't depend on the palette. This needs a
    // column wider than its badge.
    const QColor background = pixel(QPoint(cell.right() - 2, cell.center().y()));
    const QColor ink(42, 120, 214);
    // The capsule's fill is the badge's colour, faint, over the row.
    EXPECT_LE(distance(pixel(QPoint(capsule.left() + 3, capsule.center().y())), blend(background, ink, 0.14)), 12);
    // Its symbol and text are drawn in the colour itself.
    int inked = 0;
    // Counts the pixels near the full colour. The faint fill isn't taken for ink: on a white row
    // it is about (225, 236, 249), some 334 away from the badge's colour and far above the limit
    // of 60.
    for (int x = capsule.left(); x <= capsule.right(); ++x)
        for (int y = capsule.top(); y <= capsule.bottom(); ++y)
            inked += distance(pixel(QPoint(x, y)), ink) < 60 ? 1 : 0;
    // A low bar on purpose: how many pixels reach the full colour depends on the font and its
    // smoothing, but a capsule without symbol and text would give none.
    EXPECT_GT(inked, 10);

    // Without a review session the cell is left as the row is.
    const QModelIndex none = model.index(1, int(pullrequesttable::Column::Claude), model.index(0, 0));
    EXPECT_TRUE(delegate->layout(view.visualRect(none), none).capsule.isEmpty());
    const QRect empty = view.visualRect(none);
    const QColor rowColour = pixel(QPoint(empty.right() - 2, empty.center().y()));
    // Walks the middle line of the cell, where a capsule, symbol or text would be, and keeps two
    // points away from the borders. Every third point is enough, as even a small capsule is wider
    // than that.
    for (int x = empty.left() + 2; x < empty.right() - 2; x += 3)
        EXPECT_EQ(pixel(QPoint(x, empty.center().y())), rowColour) << x;
}

// A column narrower than the badge keeps it inside: the capsule stops at the cell's edge, its label
// is cut with "…", and the tooltip gives the whole label with what a click does.
TEST(TableCellDelegateTest, ABadgeInANarrowColumnIsCutInsideItsCell)
{
    PullRequest reviewed = pull(1, std::nullopt, 1);
    BadgeTable table({&reviewed});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));
    PullRequestTableModel &model = table.model;
    QTreeView &view = table.view;
    TableCellDelegate *delegate = table.delegate;
    const QModelIndex badge = model.index(0, int(pullrequesttable::Column::Claude), model.index(0, 0));
    const QString label = badge.data().toString();
    const QString help = badge.data(Qt::ToolTipRole).toString();
    // An empty label would make the comparison of help texts below meaningless.
    ASSERT_FALSE(label.isEmpty());

    // First the same badge with room to spare: nothing is cut, so the hover gives the plain help
    // without repeating the label that can already be read.
    const QRect wide = view.visualRect(badge);
    const TableCellDelegate::Layout whole = delegate->layout(wide, badge);
    EXPECT_TRUE(whole.textFits);
    EXPECT_EQ(delegate->helpAt(wide, badge, whole.capsule.center()), help);

    // Half the width of the whole capsule can't hold the whole label, whatever the font, so the
    // cut doesn't hang on a fixed number of points. The cell's rectangle has to be asked for again
    // afterwards, since `wide` still describes the old column.
    view.header()->resizeSection(int(pullrequesttable::Column::Claude), whole.capsule.width() / 2);
    const QRect narrow = view.visualRect(badge);
    const TableCellDelegate::Layout cut = delegate->layout(narrow, badge);
    EXPECT_FALSE(cut.textFits);
    EXPECT_TRUE(narrow.contains(cut.capsule)) << "the capsule stays in its cell";
    // Once the label is cut, the hover leads with it in full: "Commented", a line break, then the
    // same help as before.
    EXPECT_EQ(delegate->helpAt(narrow, badge, cut.capsule.center()), label + u'\n' + help);
    // Nothing is drawn over the next column.
    const QImage image = view.viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The next column by its number in the model, which is also the neighbour on screen as long as
    // the header's sections haven't been moved.
    const QRect next = view.visualRect(model.index(0, int(pullrequesttable::Column::Claude) + 1, model.index(0, 0)));
    const QColor ink(42, 120, 214);
    int inked = 0;
    // The first 12 points beside the border are where a capsule or label running over its cell
    // would show. No pixel there may come near the badge's colour.
    for (int x = next.left(); x < next.left() + 12; ++x)
        for (int y = next.top(); y <= next.bottom(); ++y)
            inked += distance(image.pixelColor(int(x * ratio), int(y * ratio)), ink) < 60 ? 1 : 0;
    EXPECT_EQ(inked, 0);
}

//! The application's style, noting the rows of the item cells it is asked to draw.
class CellsDrawnStyle final : public QProxyStyle
{
public:
    // Wraps Fusion by name, so the drawing doesn't depend on the style a platform would pick. The
    // proxy takes ownership of the style it is given.
    CellsDrawnStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        // The section rows are item cells too, but their index has no parent; leaving them out
        // keeps the list to cells of pull requests. One entry is added for each cell, so a row
        // drawn in ten columns appears ten times.
        if (element == CE_ItemViewItem)
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option); item && item->index.parent().isValid())
                rows.append(item->index.row());
        // Passed on after noting, so the cell is still painted and the picture can be checked for
        // the highlight.
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Mutable because drawControl() is const in QStyle and still has to record what it saw.
    mutable QList<int> rows;
};

TEST(TableCellDelegateTest, OnlyTheCellsOfASelectedRowAskTheStyleAndTheRowStillShowsItsSelection)
{
    // Updated one, two and three days ago, so they take rows 0, 1 and 2 in this order and the
    // selected row has a neighbour on both sides.
    PullRequest first = pull(1, ItemDetail::CheckState::Success, 1);
    PullRequest second = pull(2, std::nullopt, 2);
    PullRequest third = pull(3, ItemDetail::CheckState::Failure, 3);
    QList<const PullRequest *> open{&first, &second, &third};
    PullRequestTableModel model;
    model.setContent(pullrequesttable::build(open, {}, 30, PullRequestFilters{}), {}, now);
    QTreeView view;
    CellsDrawnStyle style;
    view.setStyle(&style);
    view.setModel(&model);
    view.setItemDelegate(new TableCellDelegate(&view, nullptr));
    view.setRootIsDecorated(false);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.expandAll();
    view.resize(1400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QModelIndex section = model.index(0, 0);
    ASSERT_EQ(model.rowCount(section), 3);
    // Leaves no current cell that could be drawn differently from its row. It comes before the
    // selection because changing the current index can change the selection as well.
    view.setCurrentIndex({});
    // Names the first column alone; the Rows flag widens the selection to the whole row.
    view.selectionModel()->select(model.index(1, 0, section), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Showing the window has already painted cells. Emptying the list right before the grab leaves
    // exactly one painting in it, which the count below relies on.
    style.rows.clear();
    const QImage image = view.viewport()->grab().toImage();

    // Every cell of the selected row, and no other item's cell, went through the style.
    ASSERT_FALSE(style.rows.isEmpty());
    for (int row : std::as_const(style.rows))
        EXPECT_EQ(row, 1);
    // One call for each visible column: with 12 columns of which 2 are hidden, the list must hold
    // 10 entries. Fewer would mean a selected cell that skipped the style, more a cell drawn
    // twice.
    EXPECT_EQ(style.rows.size(), model.columnCount(section) - view.header()->hiddenSectionCount());

    // The selected row is filled with the highlight, the others are left as the view drew them.
    const qreal ratio = image.devicePixelRatio();
    const auto pixel = [&image, ratio](QPoint at) { return image.pixelColor(int(at.x() * ratio), int(at.y() * ratio)); };
    const int lastColumn = model.columnCount(section) - 1;
    // Reads one point inside the right edge of the last column, a spot clear of the cell's
    // content, so the colour found is the row's background.
    const auto emptyEdge = [&](int row) {
        const QRect cell = view.visualRect(model.index(row, lastColumn, section));
        return pixel(QPoint(cell.right() - 1, cell.center().y()));
    };
    EXPECT_EQ(emptyEdge(1), view.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_NE(emptyEdge(0), emptyEdge(1));
    // The neighbours must also agree with each other, so the difference from row 1 comes from the
    // selection and not from a background that varies by row.
    EXPECT_EQ(emptyEdge(0), emptyEdge(2));
}

TEST(InboxTableModelTest, ManyRowsThatLookOtherwiseAreToldARangeASectionWithoutAReset)
{
    // The ids are made from the section and the position, and the references from the position,
    // while only the titles carry the argument. Two calls with different words thus give the same
    // rows in the same order, looking different, which is what lets the model keep them.
    const auto sections = [](const QString &title) {
        QList<InboxTableSection> made;
        for (InboxSection kind : {InboxSection::Issues, InboxSection::Opened}) {
            InboxTableSection section{kind, {}};
            for (int i = 0; i < 40; ++i) {
                InboxRow row;
                row.id = QStringLiteral("issue-%1-%2").arg(int(kind)).arg(i);
                row.title = title + QString::number(i);
                row.reference = QStringLiteral("acme/api#%1").arg(i + 1);
                section.rows.append(row);
            }
            made.append(section);
        }
        return made;
    };
    InboxTableModel model;
    model.setSections(sections(QStringLiteral("Before ")), now);
    // The spies are set up after the first filling, so its signals aren't counted and what they
    // hold comes from the second call alone.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setSections(sections(QStringLiteral("After ")), now);
    EXPECT_EQ(resets.size(), 0);
    // All 80 rows changed, and two signals have to cover them, one for each section. ASSERT, since
    // the loop below reads both entries.
    ASSERT_EQ(changes.size(), 2);
    for (int section = 0; section < 2; ++section) {
        // The arguments of dataChanged are the first and last cell of the range. Both must lie
        // under the same section, as a range can't span two parents: the first signal covers rows
        // 0 to 39 of section 0, the second the same rows of section 1.
        const auto topLeft = changes.at(section).at(0).value<QModelIndex>();
        const auto bottomRight = changes.at(section).at(1).value<QModelIndex>();
        EXPECT_EQ(topLeft.parent(), model.index(section, 0));
        EXPECT_EQ(bottomRight.parent(), model.index(section, 0));
        EXPECT_EQ(topLeft.row(), 0);
        EXPECT_EQ(bottomRight.row(), 39);
        EXPECT_EQ(bottomRight.column(), InboxTableModel::columns - 1);
    }
    // The signals alone don't prove that the data was replaced, so a row from the middle of the
    // second section is read back.
    EXPECT_EQ(model.index(5, 0, model.index(1, 0)).data().toString(), QStringLiteral("After 5"));
}

//! An issue of acme/api titled "Flaky export", opened three days ago.
IssueRecord flakyExport(qint64 number)
{
    // The id stays the same whatever the number, so two of these records don't belong in one
    // model.
    IssueRecord record;
    record.id = QStringLiteral("I_1");
    record.number = number;
    record.title = QStringLiteral("Flaky export");
    record.repo = QStringLiteral("acme/api");
    record.createdAt = now.addDays(-3);
    return record;
}

TEST(TableCellDelegateTest, ASymbolWithHelpOfItsOwnShowsItAndTheRestOfTheCellItsHelp)
{
    const IssueRecord record = flakyExport(1);
    InboxIssueSignals signals{QStringLiteral("In Progress"), std::nullopt, {QStringLiteral("Quiet in progress")}};
    InboxTableModel model;
    model.setSections({InboxTableSection{InboxSection::Issues,
                                         {inboxrows::assignedIssueRow(Inbox::AssignedIssue{&record, signals, true}, QStringLiteral("acme"))}}},
                      now);
    QTreeView view;
    view.setModel(&model);
    TableCellDelegate delegate(&view, nullptr);
    const QModelIndex state = model.index(0, int(InboxTableModel::Column::State), model.index(0, 0));
    // A made-up cell in a view that is never shown: layout() and helpAt() work from the rectangle
    // and index they are given. Both must get the same rectangle, or the points taken from the
    // layout would miss their parts.
    const QRect cell(0, 0, 200, 24);
    const TableCellDelegate::Layout at = delegate.layout(cell, state);
    ASSERT_FALSE(at.symbol.isEmpty());
    // The symbol ends before the text begins, so the two hover points below fall on different
    // parts of the cell.
    EXPECT_LT(at.symbol.right(), at.text.left());
    EXPECT_EQ(delegate.helpAt(cell, state, at.symbol.center()), QStringLiteral("Quiet in progress"));
    EXPECT_EQ(delegate.helpAt(cell, state, at.text.center()), QStringLiteral("In Progress"));
}

// A number is laid out in the view's font with digits of one width, so numbers of a column line
// up; a title beside it keeps the view's own font.
TEST(TableCellDelegateTest, ANumberIsLaidOutInDigitsOfOneWidth)
{
    // The digit 1 is narrower than the others in many fonts, so a number with two of them tells
    // digits of one width from ordinary ones.
    const IssueRecord record = flakyExport(1071);
    InboxTableModel model;
    model.setSections({InboxTableSection{InboxSection::Issues,
                                         {inboxrows::assignedIssueRow(Inbox::AssignedIssue{&record, {}, true}, QStringLiteral("acme"))}}},
                      now);
    QTreeView view;
    view.setModel(&model);
    TableCellDelegate delegate(&view, nullptr);
    const QFont digits = kit::withMonospacedDigits(view.font());
    // Checks the font itself first. If its digits still differed in width, matching that font
    // would say nothing about numbers lining up.
    ASSERT_TRUE(digitsOfOneWidth(digits));
    // Wide enough for both texts whole, so the widths compared below are those of the full text
    // and not of a cut one.
    const QRect cell(0, 0, 300, 24);
    const QModelIndex number = model.index(0, int(InboxTableModel::Column::Number), model.index(0, 0));
    ASSERT_EQ(number.data().toString(), QStringLiteral("#1071"));
    EXPECT_EQ(delegate.layout(cell, number).text.width(), QFontMetrics(digits).horizontalAdvance(QStringLiteral("#1071")));
    const QModelIndex title = model.index(0, int(InboxTableModel::Column::Title), model.index(0, 0));
    EXPECT_EQ(delegate.layout(cell, title).text.width(), view.fontMetrics().horizontalAdvance(QStringLiteral("Flaky export")));
}

} // namespace
