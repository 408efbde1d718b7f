// The off-board page's selection while its search is typed into, offscreen: rows the search hides
// stay selected in the model but not in the view, and come back selected when the search is cleared.
#include "workload/OffBoardPage.h"

#include "issues/IssueFilterBar.h"
#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives the off-board page with real mouse and key events, one scenario per parameter. The
// fixture stores four issues and shows the page before each case. The test then selects rows,
// types a search and compares three things: the rows listed, the rows the view highlights and the
// ids the model holds as selected. Clearing the search afterwards has to restore the first state,
// so each case checks both directions.
struct TypingCase
{
    // Doubles as the test's name suffix, so it has to be unique and hold no spaces or punctuation.
    const char *name;
    QStringList selected;
    //! Typed a key at a time.
    QString typed;
    // In list order, since it is compared unsorted; the same goes for viewSelectedAfter.
    QStringList shownAfter;
    QStringList viewSelectedAfter;
    QString selectedText;
};

// GoogleTest finds this by overload and prints the case's name in a failure instead of its raw
// bytes.
void PrintTo(const TypingCase &c, std::ostream *out)
{
    *out << c.name;
}

class OffBoardSelectionTest : public IssueListFixture, public testing::WithParamInterface<TypingCase>
{
protected:
    void SetUp() override
    {
        // Latest first: D (#12), C (#3), B (#2), A (#1).
        setIssues({record(QStringLiteral("A"), 1, 5), record(QStringLiteral("B"), 2, 6),
                   record(QStringLiteral("C"), 3, 7), record(QStringLiteral("D"), 12, 8)});
        m_page = std::make_unique<OffBoardPage>(m_issues, m_hidden, m_auth, m_preferences, m_avatars, acme,
                                                std::nullopt, [](const QString &) { return QList<OrgBoard>{}; },
                                                nullptr, nullptr);
        m_page->resize(900, 600);
        m_page->show();
        // Clicks and keys need a window on screen. A fatal failure here makes GoogleTest skip the
        // test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Control is held so that a click adds its row to those already selected. The ASSERT leaves
    // only this helper, not the test; the comparison of the view's selection after the clicks
    // catches a row that was missed.
    void toggleRow(const QString &id)
    {
        const QModelIndex index = m_page->model().indexOf(id);
        ASSERT_TRUE(index.isValid()) << qPrintable(id);
        QTest::mouseClick(m_page->list()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          m_page->list()->visualRect(index).center());
    }

    QStringList shownIds() const
    {
        QStringList ids;
        for (const OffBoardRow &row : m_page->model().rows())
            ids.append(row.reference.id);
        return ids;
    }

    //! The ids of the rows the view shows selected, in list order.
    QStringList viewSelectedIds() const
    {
        QModelIndexList rows = m_page->list()->selectionModel()->selectedRows();
        // selectedRows() promises no order, so the rows are sorted before their ids are compared
        // with an ordered list.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        QStringList ids;
        for (const QModelIndex &index : rows)
            if (const IssueRecord *record = m_page->model().recordAt(index))
                ids.append(record->id);
        return ids;
    }

    static QStringList sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }

    // Handed to the page, so it is declared before it: members are destroyed in reverse order and
    // the page goes first.
    AvatarCache m_avatars;
    std::unique_ptr<OffBoardPage> m_page;
};

TEST_P(OffBoardSelectionTest, TypingOverSelectedRowsKeepsTheSelectionAndShowsOnlyWhatIsListed)
{
    const TypingCase &c = GetParam();
    ASSERT_EQ(shownIds(), (QStringList{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    for (const QString &id : c.selected)
        toggleRow(id);
    ASSERT_EQ(sorted(viewSelectedIds()), sorted(c.selected));

    QLineEdit *field = m_page->filterBar()->searchField()->field();
    field->setFocus();
    QTest::keyClicks(field, c.typed);
    // Typed text reaches the filters only once the field has no edit pending; reading the model
    // sooner could find the old search.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_page->filterBar()->searchField()->editPending(); }));
    EXPECT_EQ(m_page->model().filters().search, c.typed);
    EXPECT_EQ(shownIds(), c.shownAfter);
    EXPECT_EQ(viewSelectedIds(), c.viewSelectedAfter);
    // The model's selection is compared with what was clicked, not with what is listed: with A and
    // B selected and "1" typed, the view has A alone but the model still has both.
    EXPECT_EQ(sorted(QStringList(m_page->model().selection().cbegin(), m_page->model().selection().cend())),
              sorted(c.selected))
        << "what the search hides stays selected";
    EXPECT_EQ(m_page->selectedText(), c.selectedText);

    // The search cleared: every row is back, the hidden ones selected as before.
    QTest::mouseClick(m_page->filterBar()->searchField()->clearButton(), Qt::LeftButton);
    // No wait here, unlike after typing: the clear button has to empty the search at once.
    EXPECT_EQ(m_page->model().filters().search, QString());
    EXPECT_EQ(shownIds().size(), 4);
    EXPECT_EQ(sorted(viewSelectedIds()), sorted(c.selected));
    EXPECT_EQ(m_page->selectedText(), QStringLiteral("%1 selected").arg(c.selected.size()));
}

// The searches work on the issue numbers: "1" keeps #1 and #12, "12" keeps #12 alone and "zzz"
// keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, OffBoardSelectionTest,
    testing::Values(
        TypingCase{"SomeSelectedRowsHidden", {QStringLiteral("B"), QStringLiteral("A")}, QStringLiteral("1"),
                   {QStringLiteral("D"), QStringLiteral("A")}, {QStringLiteral("A")}, QStringLiteral("1 selected")},
        TypingCase{"EverySelectedRowButOneHidden",
                   {QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")},
                   QStringLiteral("12"), {QStringLiteral("D")}, {QStringLiteral("D")}, QStringLiteral("1 selected")},
        TypingCase{"EveryRowHidden", {QStringLiteral("C")}, QStringLiteral("zzz"), {}, {}, QStringLiteral("0 selected")},
        TypingCase{"TheSelectedRowStays", {QStringLiteral("D")}, QStringLiteral("1"),
                   {QStringLiteral("D"), QStringLiteral("A")}, {QStringLiteral("D")}, QStringLiteral("1 selected")}),
    [](const testing::TestParamInfo<TypingCase> &param) { return std::string(param.param.name); });

} // namespace
