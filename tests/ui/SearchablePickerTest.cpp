// The searchable picker offscreen: the button's label, opening the list, typing, the keys, picks
// by Return and by click, the clear button, and loading.
#include "ui/SearchablePicker.h"

#include "platform/Theme.h"
#include "support/HoverText.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

SearchableChoice choice(const QString &title, std::optional<QString> section = std::nullopt)
{
    return SearchableChoice{title, title, std::move(section)};
}

// The sections form two runs, so the unfiltered list has five rows: "Octo", its two choices,
// "Personal" and "widgets". The row numbers and counts below depend on this.
const QList<SearchableChoice> kRepos = {choice(QStringLiteral("octo/app-widget"), QStringLiteral("Octo")),
                                        choice(QStringLiteral("octo/widget-service"), QStringLiteral("Octo")),
                                        choice(QStringLiteral("widgets"), QStringLiteral("Personal"))};

// Drives a picker with simulated clicks and keys and records every value its callback delivers,
// along with whether the list was still open at that moment.
class Picker : public testing::Test
{
protected:
    // A second call in one test replaces the picker but leaves the recorded picks alone. The
    // callback captures the fixture and looks up m_picker when it runs, so it must not be called
    // before the assignment here is complete.
    void make(QList<SearchableChoice> choices, std::optional<QString> selection, bool loading = false)
    {
        m_picker = std::make_unique<SearchablePicker>(std::move(choices), std::move(selection),
                                                      QStringLiteral("Filter repositories"), loading,
                                                      [this](const std::optional<QString> &value) {
                                                          m_picks.append(value);
                                                          m_openWhenPicked.append(m_picker->isPresented());
                                                      });
        // The picker is a window of its own with no layout around it, so it gets its preferred
        // size by hand.
        m_picker->resize(m_picker->sizeHint());
        m_picker->show();
    }

    // The picker is itself the button. The list is looked up after the click, and tests that open
    // it again ask for it again.
    SearchableList *open()
    {
        QTest::mouseClick(m_picker.get(), Qt::LeftButton);
        return m_picker->list();
    }

    // Keys are sent to the search field, as it has the focus while the list is open. Even the
    // arrows and Return start there and must be passed on to the list.
    void type(const QString &text) { QTest::keyClicks(m_picker->list()->searchField(), text); }
    void key(Qt::Key k) { QTest::keyClick(m_picker->list()->searchField(), k); }

    // Returns the display text of all rows, so headings and the closing note appear among the
    // titles.
    QStringList rows() const
    {
        QStringList result;
        const SearchableListModel *model = m_picker->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            result.append(model->index(row).data().toString());
        return result;
    }

    std::optional<QString> highlighted() const { return m_picker->list()->model()->state().highlighted(); }

    std::unique_ptr<SearchablePicker> m_picker;
    QList<std::optional<QString>> m_picks;
    QList<bool> m_openWhenPicked;
};

} // namespace

TEST_F(Picker, ButtonNamesTheSelection)
{
    make(kRepos, QStringLiteral("widgets"));
    EXPECT_EQ(m_picker->label(), QStringLiteral("widgets"));
    m_picker->setSelection(QStringLiteral("gone/repo"));
    EXPECT_EQ(m_picker->label(), QStringLiteral("gone/repo"));
    m_picker->setSelection(std::nullopt);
    EXPECT_EQ(m_picker->label(), QStringLiteral("None"));
}

TEST_F(Picker, OpensBelowWithHeadingsAndTheSelectionHighlighted)
{
    make(kRepos, QStringLiteral("octo/widget-service"));
    EXPECT_FALSE(m_picker->isPresented());
    SearchableList *list = open();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(m_picker->isPresented());
    EXPECT_EQ(list->width(), SearchableList::kWidth);
    EXPECT_GE(list->height(), SearchableList::kMinHeight);
    EXPECT_LE(list->height(), SearchableList::kMaxHeight);
    // The list's y is compared in screen coordinates, hence the mapping of the button's lower
    // edge. The list may start there or further down, but must not cover the button.
    EXPECT_GE(list->y(), m_picker->mapToGlobal(QPoint(0, m_picker->height())).y());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Octo"), QStringLiteral("octo/app-widget"),
                                   QStringLiteral("octo/widget-service"), QStringLiteral("Personal"),
                                   QStringLiteral("widgets")}));
    EXPECT_EQ(highlighted(), QStringLiteral("octo/widget-service"));
    EXPECT_EQ(list->searchField()->placeholderText(), QStringLiteral("Filter repositories"));
    EXPECT_TRUE(list->searchField()->hasFocus());
    // isVisibleTo() asks whether the button would show whenever the list does, so the answer does
    // not depend on the list being on screen.
    EXPECT_FALSE(list->clearButton()->isVisibleTo(list));
}

TEST_F(Picker, TypingRanksTheWidExampleAndReturnPicksTheFirst)
{
    make(kRepos, QStringLiteral("octo/app-widget"));
    open();
    type(QStringLiteral("wid"));
    // While a query is set the section headings are gone, and the rows stand in ranked order
    // rather than list order.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("octo/widget-service"), QStringLiteral("widgets"),
                                   QStringLiteral("octo/app-widget")}));
    EXPECT_EQ(highlighted(), QStringLiteral("octo/widget-service"));
    EXPECT_TRUE(m_picker->list()->clearButton()->isVisibleTo(m_picker->list()));
    key(Qt::Key_Return);
    ASSERT_EQ(m_picks.size(), 1);
    EXPECT_EQ(m_picks[0], QStringLiteral("octo/widget-service"));
    EXPECT_EQ(m_openWhenPicked[0], false); // closed before the owner hears of it
    // The control never changes the selection itself.
    EXPECT_EQ(m_picker->selection(), QStringLiteral("octo/app-widget"));
}

TEST_F(Picker, ArrowsMoveTheHighlightWithoutWrappingAndNeverReachTheField)
{
    make(kRepos, std::nullopt);
    open();
    key(Qt::Key_Up);
    EXPECT_EQ(highlighted(), QStringLiteral("octo/app-widget"));
    // The highlight goes from the first row to the second and then the third, and the last press
    // leaves it there. The Up below then lands on the second row, which is the one picked.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringLiteral("widgets"));
    EXPECT_TRUE(m_picker->list()->searchField()->text().isEmpty());
    key(Qt::Key_Up);
    // Qt reports the keypad's key as Key_Enter, apart from Key_Return, and both have to pick.
    key(Qt::Key_Enter);
    ASSERT_EQ(m_picks.size(), 1);
    EXPECT_EQ(m_picks[0], QStringLiteral("octo/widget-service"));
}

TEST_F(Picker, ClearRestoresHeadingsAndHighlightsTheFirstChoice)
{
    // The selection is the last choice on purpose: after clearing, a highlight on the first choice
    // cannot be mistaken for a return to the selection.
    make(kRepos, QStringLiteral("widgets"));
    open();
    type(QStringLiteral("service"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("octo/widget-service")});
    QTest::mouseClick(m_picker->list()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(m_picker->list()->searchField()->text().isEmpty());
    EXPECT_FALSE(m_picker->list()->clearButton()->isVisibleTo(m_picker->list()));
    EXPECT_EQ(rows().first(), QStringLiteral("Octo"));
    EXPECT_EQ(highlighted(), QStringLiteral("octo/app-widget"));
}

TEST_F(Picker, ClickingARowPicksIt)
{
    make(kRepos, std::nullopt);
    SearchableList *list = open();
    QListView *view = list->listView();
    const QRect rect = view->visualRect(list->model()->index(4)); // "widgets"
    ASSERT_TRUE(rect.isValid());
    // An item view takes its mouse events on the viewport, and visualRect() gives viewport
    // coordinates too.
    QTest::mouseMove(view->viewport(), rect.center());
    // The move may not be delivered until the event loop runs, so the highlight is polled instead
    // of read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlighted() == QStringLiteral("widgets"); }, 5000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(m_picks.size(), 1);
    EXPECT_EQ(m_picks[0], QStringLiteral("widgets"));
    EXPECT_FALSE(m_picker->isPresented());
}

TEST_F(Picker, NoChoicesShowsNoMatchesOrLoading)
{
    make({}, std::nullopt);
    open();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("No matches")});
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(m_picks.isEmpty());
    EXPECT_FALSE(highlighted().has_value());

    // Loading: only the loading row; when the choices arrive they show in the open list.
    m_picker->list()->close();
    make({}, std::nullopt, true);
    open();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Loading")});
    m_picker->setChoices(kRepos);
    EXPECT_EQ(rows().size(), 6); // two headings, three choices, still loading
    m_picker->setLoading(false);
    EXPECT_EQ(rows().size(), 5);
}

TEST_F(Picker, EscapeClosesWithoutAPickAndANewOpeningStartsAfresh)
{
    make(kRepos, std::nullopt);
    open();
    type(QStringLiteral("wid"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_picker->isPresented(); }, 5000));
    EXPECT_TRUE(m_picks.isEmpty());
    open();
    EXPECT_TRUE(m_picker->list()->searchField()->text().isEmpty());
    // While "wid" was typed the highlight was on "octo/widget-service". Finding it on the first
    // choice shows that neither query nor highlight carried over.
    EXPECT_EQ(highlighted(), QStringLiteral("octo/app-widget"));
}

TEST_F(Picker, TheNoValueChoiceIsHandedOverAsNoValue)
{
    make({SearchableChoice{std::nullopt, QStringLiteral("Default branch"), std::nullopt}, choice(QStringLiteral("main"))},
         QStringLiteral("main"));
    open();
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    // The count is checked first because the picked value is itself empty: only the size tells a
    // pick of no value from no pick.
    ASSERT_EQ(m_picks.size(), 1);
    EXPECT_EQ(m_picks[0], std::nullopt);
}

TEST_F(Picker, TheHighlightedRowIsScrolledIntoView)
{
    QList<SearchableChoice> many;
    // Padding to three digits gives "branch-000" to "branch-199", so "branch-19" matches exactly
    // ten titles, 190 to 199.
    for (int i = 0; i < 200; ++i)
        many.append(choice(QStringLiteral("branch-%1").arg(i, 3, 10, QChar(u'0'))));
    make(many, QStringLiteral("branch-150"));
    SearchableList *list = open();
    QListView *view = list->listView();
    EXPECT_EQ(list->height(), SearchableList::kMaxHeight);
    // A row counts as visible only if its whole rectangle lies inside the viewport; one cut off at
    // the edge does not.
    const auto visible = [&](int row) {
        return view->viewport()->rect().contains(view->visualRect(list->model()->index(row)));
    };
    // These choices have no section and so no headings, which makes row 150 the selected
    // "branch-150".
    EXPECT_TRUE(visible(150));
    EXPECT_FALSE(visible(0));
    type(QStringLiteral("branch-19"));
    EXPECT_TRUE(visible(0));
    // Typing put the highlight on row 0, so nine presses reach row 9, the last of the ten matches.
    for (int i = 0; i < 9; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), QStringLiteral("branch-199"));
    EXPECT_TRUE(visible(9));
}

// At the width it asks for, the button shows its whole label: a branch's default choice reads
// "Default (main)", not "Defau…main)".
TEST_F(Picker, AtItsOwnWidthTheWholeLabelShows)
{
    for (const QString &title : {QStringLiteral("Default (main)"), QStringLiteral("Default (trunk)"), QStringLiteral("Default"),
                                 QStringLiteral("release/2026-q4"), QStringLiteral("feature/\u00e9t\u00e9-fix"),
                                 QStringLiteral("Default (develop)"), QStringLiteral("ilililil WWWW")}) {
        for (const QFont &font : {theme::font(TextStyle::Body), theme::font(TextStyle::Callout), QFont()}) {
            // The only choice has no value and the selection is empty, so the button's label is
            // that choice's title.
            make({SearchableChoice{std::nullopt, title, std::nullopt}}, std::nullopt);
            // In the window's own fonts, whose letters' widths are fractions of a pixel.
            m_picker->setFont(font);
            // make() sized the picker for the font it had then. The width has to be asked for
            // again after the font changes, or the label would be measured in one font and drawn
            // in another.
            m_picker->resize(m_picker->sizeHint());
            ASSERT_EQ(m_picker->label(), title);
            EXPECT_EQ(m_picker->shownLabel(), title) << title.toStdString() << " in " << font.toString().toStdString();
        }
    }
    // Whole, it has nothing to say under the pointer.
    EXPECT_EQ(hoverText(*m_picker, m_picker->rect().center()), QString());
    // Narrower than that, it is cut in the middle, and shows whole under the pointer.
    m_picker->resize(m_picker->sizeHint().width() / 2, m_picker->height());
    // At half the preferred width the shown text differs from the label, while label() still
    // returns the full title for the hover text.
    EXPECT_NE(m_picker->shownLabel(), m_picker->label());
    EXPECT_TRUE(m_picker->shownLabel().contains(QChar(0x2026)));
    EXPECT_EQ(hoverText(*m_picker, m_picker->rect().center()), m_picker->label());
    // Qt keeps one tool tip for the whole application, so it is taken down here rather than left
    // for the next test.
    QToolTip::hideText();
}
