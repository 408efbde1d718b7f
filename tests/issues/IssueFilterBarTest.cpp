/*
 * Drives the filter row of an issue list as a user would, through clicks, keys and menu entries,
 * and checks the labels shown and the edits reported. Options and filters go in through setOptions
 * and setFilters; a user's change comes back as filtersEdited with the complete IssueFilters,
 * which the bar also keeps as the start of the next edit. A FilterMenu on its own works
 * differently: it reports a picked set, but goes on from the set it was last given. Signal spies
 * are attached after the initial contents are set, so their counts cover the user's steps.
 */
#include "issues/IssueFilterBar.h"

#include "platform/Theme.h"
#include "ui/Kit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Key = IssueFilters::Key;
using State = IssueFilters::State;

// An option is a key, a title and a count; the first list leads the menu and the second follows
// the separator. The empty key is a real choice here, Unassigned, and must not be mistaken for
// nothing picked.
FilterOptions assigneeOptions()
{
    return {{{u"me"_qs, u"Me"_qs, 2}, {u"*"_qs, u"Anyone Assigned"_qs, 5}, {QString(), u"Unassigned"_qs, 1}},
            {{u"ana"_qs, u"Ana"_qs, 3}, {u"bo"_qs, u"Bo"_qs, 2}, {u"cy"_qs, u"Cy"_qs, 1}}};
}

// Separators become "--", so that one list comparison checks their places along with the entries.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *action : actions)
        list.append(action->isSeparator() ? u"--"_qs : action->text());
    return list;
}

// Matches the full text with its count, such as "Bo (2)", and gives null when there is none. The
// tests use the result directly, so a changed count in the options has to be changed in the
// lookups too.
QAction *entry(FilterMenu *menu, const QString &text)
{
    for (QAction *action : menu->entries())
        if (action->text() == text)
            return action;
    return nullptr;
}

class IssueFilterBarTest : public testing::Test
{
protected:
    IssueFilterBarTest()
    {
        // The slots are indexed by the number behind Key, one for each of the three menus, so the
        // order in which they are filled here does not matter.
        std::array<FilterOptions, 3> options;
        options[size_t(Key::Assignee)] = assigneeOptions();
        options[size_t(Key::Repository)] = {{}, {{u"acme/api"_qs, u"api"_qs, 4}, {u"acme/web"_qs, u"web"_qs, 2}}};
        options[size_t(Key::Label)] = {{}, {{u"bug"_qs, u"bug"_qs, 3}}};
        m_bar.setOptions(options);
        m_bar.show();
    }

    //! The filters of the last edit the bar reported.
    IssueFilters lastEdit(const QSignalSpy &spy) const { return spy.last().at(0).value<IssueFilters>(); }

    // The true asks for the state switch; with false, stateButton returns null.
    IssueFilterBar m_bar{true};
};

TEST_F(IssueFilterBarTest, NothingPickedReadsAsTheTitle)
{
    FilterMenu *assignee = m_bar.menu(Key::Assignee);
    EXPECT_EQ(assignee->text(), u"Assignee"_qs);
    EXPECT_EQ(assignee->toolTip(), u"Only some values of Assignee"_qs);
    EXPECT_EQ(assignee->palette().color(QPalette::ButtonText), theme::color(ThemeColor::TextPrimary));
    // No Clear at the end while nothing is picked; it comes with the first pick, behind a
    // separator of its own.
    EXPECT_EQ(texts(assignee->entries()), (QStringList{u"Me (2)"_qs, u"Anyone Assigned (5)"_qs, u"Unassigned (1)"_qs,
                                                       u"--"_qs, u"Ana (3)"_qs, u"Bo (2)"_qs, u"Cy (1)"_qs}));
    EXPECT_EQ(texts(m_bar.menu(Key::Repository)->entries()), (QStringList{u"api (4)"_qs, u"web (2)"_qs}))
        << "no leading options, no separator at the top, no Clear";
    EXPECT_EQ(m_bar.menu(Key::Label)->text(), u"Label"_qs);
    EXPECT_TRUE(m_bar.clearAllButton()->isHidden());
    EXPECT_TRUE(m_bar.stateButton(State::Open)->isChecked());
}

TEST_F(IssueFilterBarTest, PickedValuesNameTheMenu)
{
    IssueFilters filters;
    filters.assignees = {u"me"_qs};
    m_bar.setFilters(filters);
    FilterMenu *assignee = m_bar.menu(Key::Assignee);
    EXPECT_EQ(assignee->text(), u"Assignee: Me"_qs);
    EXPECT_EQ(assignee->toolTip(), u"Only where Assignee is Me"_qs);
    EXPECT_EQ(assignee->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Accent));
    // The first seven entries are the three leading options, the separator and the three others,
    // so mid(7) leaves what the pick has added.
    EXPECT_EQ(texts(assignee->entries()).mid(7), (QStringList{u"--"_qs, u"Clear"_qs}));
    EXPECT_TRUE(entry(assignee, u"Me (2)"_qs)->isChecked());
    EXPECT_FALSE(entry(assignee, u"Ana (3)"_qs)->isChecked());

    // The picks form a set without order, so the label has to impose one. Two names are spelled
    // out and the remaining two of the four are counted; the tooltip lists all four. Unassigned
    // comes last there, although the menu offers it before Ana.
    filters.assignees = {u"cy"_qs, u"me"_qs, u"ana"_qs, QString()};
    m_bar.setFilters(filters);
    EXPECT_EQ(assignee->text(), u"Assignee: Me, Ana and 2 more"_qs);
    EXPECT_EQ(assignee->toolTip(), u"Only where Assignee is Me, Ana, Cy, Unassigned"_qs);
}

TEST_F(IssueFilterBarTest, TicksAndClearEditTheirSetOnly)
{
    IssueFilters filters;
    filters.state = State::Closed;
    filters.labels = {u"bug"_qs};
    m_bar.setFilters(filters);
    QSignalSpy edits(&m_bar, &IssueFilterBar::filtersEdited);

    entry(m_bar.menu(Key::Assignee), u"Bo (2)"_qs)->trigger();
    ASSERT_EQ(edits.size(), 1);
    // Starting from a copy of the given filters makes each comparison check the untouched parts
    // too: the Closed state and the label must come through an assignee tick.
    IssueFilters expected = filters;
    expected.assignees = {u"bo"_qs};
    EXPECT_EQ(lastEdit(edits), expected);

    // The test never hands the edit back, yet the second tick adds to the first: the bar has
    // already taken over its own edit. Unassigned enters the set as an empty string beside "bo".
    entry(m_bar.menu(Key::Assignee), u"Unassigned (1)"_qs)->trigger();
    expected.assignees = {u"bo"_qs, QString()};
    EXPECT_EQ(lastEdit(edits), expected);

    entry(m_bar.menu(Key::Assignee), u"Bo (2)"_qs)->trigger();
    expected.assignees = {QString()};
    EXPECT_EQ(lastEdit(edits), expected) << "unticking removes the value";

    // Clear empties the set of its own menu; the assignee pick made before stays in the reported
    // filters.
    entry(m_bar.menu(Key::Label), u"Clear"_qs)->trigger();
    expected.labels = {};
    EXPECT_EQ(lastEdit(edits), expected);
    EXPECT_EQ(m_bar.filters().state, State::Closed);
}

// With no option to supply a title, the menu falls back to the key itself. There is no entry left
// to untick either, so Clear and the clear-all button are the ways to drop such a pick.
TEST_F(IssueFilterBarTest, APickGoneFromThePoolStillShowsAndClears)
{
    IssueFilters filters;
    filters.repositories = {u"acme/gone"_qs};
    m_bar.setFilters(filters);
    FilterMenu *repository = m_bar.menu(Key::Repository);
    EXPECT_EQ(repository->text(), u"Repository: acme/gone"_qs);
    EXPECT_EQ(texts(repository->entries()), (QStringList{u"api (4)"_qs, u"web (2)"_qs, u"--"_qs, u"Clear"_qs}));
    EXPECT_FALSE(m_bar.clearAllButton()->isHidden());

    QSignalSpy edits(&m_bar, &IssueFilterBar::filtersEdited);
    QTest::mouseClick(m_bar.clearAllButton(), Qt::LeftButton);
    // One click gives one edit for the whole reset, not one for each filter.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(lastEdit(edits), IssueFilters());
    EXPECT_TRUE(m_bar.clearAllButton()->isHidden());
    EXPECT_EQ(repository->text(), u"Repository"_qs);
}

TEST_F(IssueFilterBarTest, TypingSearchesAndClearAllKeepsTheState)
{
    QSignalSpy edits(&m_bar, &IssueFilterBar::filtersEdited);
    QTest::mouseClick(m_bar.stateButton(State::All), Qt::LeftButton);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(lastEdit(edits).state, State::All);

    FilterSearchField *search = m_bar.searchField();
    EXPECT_EQ(search->field()->placeholderText(), u"Title, number, person or label"_qs);
    EXPECT_TRUE(search->clearButton()->isHidden());
    // Two spaces are two edits, on top of the one from the state button: 1 + 2 = 3. The search is
    // reported untrimmed.
    QTest::keyClicks(search->field(), u"  "_qs);
    EXPECT_EQ(edits.size(), 3) << "every keystroke is an edit";
    EXPECT_EQ(lastEdit(edits).search, u"  "_qs);
    EXPECT_FALSE(search->clearButton()->isHidden()) << "the clear button shows from the first character";
    EXPECT_FALSE(m_bar.clearAllButton()->isHidden()) << "a search of spaces counts as filtering";

    // The state is a choice of view and not a filter to be dropped, so All survives while the
    // search goes back to empty.
    QTest::mouseClick(m_bar.clearAllButton(), Qt::LeftButton);
    EXPECT_EQ(lastEdit(edits).search, QString());
    EXPECT_EQ(lastEdit(edits).state, State::All);
    EXPECT_EQ(search->text(), QString());
    EXPECT_TRUE(search->clearButton()->isHidden());

    QTest::keyClicks(search->field(), u"x"_qs);
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    EXPECT_EQ(lastEdit(edits).search, QString());
    EXPECT_TRUE(search->clearButton()->isHidden());
}

TEST_F(IssueFilterBarTest, TheClearButtonShowsWithoutMakingTheRowTaller)
{
    // The sizes are taken while the field is empty and its clear button hidden, and compared after
    // one letter has brought the button in. Width may grow, height may not.
    m_bar.adjustSize();
    FilterSearchField *search = m_bar.searchField();
    const int capsule = search->sizeHint().height();
    const int row = m_bar.sizeHint().height();
    const int width = search->sizeHint().width();
    QTest::keyClicks(search->field(), u"a"_qs);
    ASSERT_FALSE(search->clearButton()->isHidden());
    EXPECT_EQ(search->sizeHint().height(), capsule) << "the list below must not move at the first letter";
    EXPECT_EQ(m_bar.sizeHint().height(), row);
    EXPECT_GT(search->sizeHint().width(), width) << "the button takes room beside the field";
    EXPECT_LE(search->clearButton()->iconSize().height(), search->field()->sizeHint().height());
}

TEST(FilterSearchFieldTest, AFieldThatFollowsKeysSoonReportsARunOfKeysOnceAfterTheirTurns)
{
    FilterSearchField search(u"Search"_qs);
    // Switches from an edit per key to one edit after a pause in typing. Until then editPending is
    // true, and text set from outside is held off so that it can't overwrite the letters.
    search.followKeysSoon();
    QSignalSpy edits(&search, &FilterSearchField::textEdited);

    // The keys' turns show the letters; the edit, and the clear button, wait for the keys to stop.
    QTest::keyClicks(search.field(), u"fix"_qs);
    EXPECT_EQ(search.field()->text(), u"fix"_qs);
    EXPECT_TRUE(search.clearButton()->isHidden());
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_TRUE(search.editPending());
    // What the list shows meanwhile does not take the typed letters back.
    search.setText(QString());
    EXPECT_EQ(search.field()->text(), u"fix"_qs);
    // Runs the event loop until the signal comes, or gives up after a second; without it the
    // delayed report could not fire.
    ASSERT_TRUE(edits.wait(1000));
    ASSERT_EQ(edits.size(), 1) << "three keys, one edit";
    EXPECT_EQ(edits.first().first().toString(), u"fix"_qs);
    EXPECT_FALSE(search.clearButton()->isHidden());
    EXPECT_FALSE(search.editPending());

    // Backspace is a key like any other; the clear button reports at once and drops what waits.
    QTest::keyClick(search.field(), Qt::Key_Backspace);
    EXPECT_EQ(edits.size(), 1);
    // Clicked while the Backspace edit still waits. The count goes from one to two, for the clear
    // alone, since the pending edit is dropped.
    QTest::mouseClick(search.clearButton(), Qt::LeftButton);
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits.last().first().toString(), QString());
    EXPECT_FALSE(search.editPending());
    // Waits three times the settling time, long enough for a leftover timer to show itself as a
    // third edit.
    QTest::qWait(int(FilterSearchField::keysSettle.count()) * 3);
    EXPECT_EQ(edits.size(), 2) << "the key before the clear is not reported after it";

    // Set from outside with nothing waiting, the field shows it.
    search.setText(u"bug"_qs);
    EXPECT_EQ(search.field()->text(), u"bug"_qs);
}

TEST(IssueFilterBarText, EveryControlOfTheRowIsInTheCalloutSize)
{
    // The application's own text is the body size, as it is in the program.
    const QFont before = QApplication::font();
    QApplication::setFont(theme::font(TextStyle::Body));
    // The application font is shared by later tests. The guard puts it back even when an ASSERT
    // below leaves the test early.
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    const int callout = theme::textSize(TextStyle::Callout);
    ASSERT_NE(callout, theme::textSize(TextStyle::Body)) << "the two sizes must differ for this to tell";

    // Made without a parent: the bar adopts the widget it is given, so the bar's destructor
    // deletes it.
    auto *leading = new QPushButton(u"Board"_qs);
    IssueFilterBar bar(true, leading);
    IssueFilters filters;
    // A search text brings out the clear-all button, so that it is shown when its font is
    // measured.
    filters.search = u"x"_qs;
    bar.setFilters(filters);
    bar.show();
    ASSERT_TRUE(bar.clearAllButton()->isVisible());
    QList<QWidget *> controls{leading, bar.searchField()->field(), bar.clearAllButton(), bar.stateButton(State::All)};
    for (Key key : IssueFilters::allKeys)
        controls.append(bar.menu(key));
    // QFontInfo gives the size of the font really used, so a control that kept the body size is
    // caught whether it inherited that size or set it.
    for (QWidget *control : controls)
        EXPECT_EQ(QFontInfo(control->font()).pixelSize(), callout) << control->metaObject()->className();
}

TEST(IssueFilterBarWithoutState, HasNoSwitch)
{
    auto *leading = new QWidget;
    IssueFilterBar bar(false, leading);
    EXPECT_EQ(bar.stateButton(State::Open), nullptr);
    EXPECT_EQ(leading->parentWidget(), &bar);
    FilterOptions empty;
    // Options with a count of 0 are still offered. With no others behind them there is no
    // separator, and a menu without options has no entries at all.
    std::array<FilterOptions, 3> options{FilterOptions{{{u"*"_qs, u"Anyone Assigned"_qs, 0},
                                                        {QString(), u"Unassigned"_qs, 0}}, {}},
                                         empty, empty};
    bar.setOptions(options);
    EXPECT_EQ(texts(bar.menu(Key::Assignee)->entries()), (QStringList{u"Anyone Assigned (0)"_qs, u"Unassigned (0)"_qs}));
    EXPECT_TRUE(bar.menu(Key::Label)->entries().isEmpty());
}

// Qt reads a lone "&" in an action's text as a shortcut mark, so "R&D" would lose its ampersand
// and answer to Alt+D. Names from outside therefore have to reach the action with the ampersand
// doubled.
TEST(IssueFilterBarOutsideNames, AnAmpersandInANameShowsAsItStandsAndMakesNoShortcut)
{
    IssueFilterBar bar(false);
    std::array<FilterOptions, 3> options;
    options[size_t(Key::Label)] = {{}, {{u"tp"_qs, u"team & permissions"_qs, 2}, {u"rd"_qs, u"R&D"_qs, 1}}};
    bar.setOptions(options);
    QStringList shown;
    for (const QAction *action : bar.menu(Key::Label)->entries()) {
        // What a menu draws: each "&&" as "&", a lone "&" as the mark of the letter after it.
        shown.append(action->iconText());
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
    }
    EXPECT_EQ(shown, (QStringList{u"team & permissions (2)"_qs, u"R&D (1)"_qs}));
}

} // namespace

TEST(FilterMenuFit, TheTextStaysClearOfTheMenuMark)
{
    for (const QString &title : {u"Person"_qs, u"Assignee"_qs, u"Repository"_qs}) {
        SCOPED_TRACE(title.toStdString());
        FilterMenu menu;
        menu.setContent(title, FilterOptions{{}, {{u"ana"_qs, u"Ana"_qs, 1}}}, {});
        menu.resize(menu.sizeHint());
        const int text = menu.fontMetrics().horizontalAdvance(menu.text());
        // For centred text the right end is the left margin plus the text, (width - text) / 2 +
        // text, which is (width + text) / 2. A width of 100 with 60 of text ends at 80.
        const int textRight = (menu.width() + text) / 2;
        EXPECT_LT(textRight, menu.menuMarkRect().left()) << "the centred text ends before the mark";
    }
}

// A large organisation's two hundred and thirty authors: the menu keeps its leading options and
// ticks the others in a short list that scrolls, narrowed by typing; a few options stay a menu.
TEST(FilterMenuLongList, ManyOptionsTickInAShortScrollingListThatSearches)
{
    FilterOptions options;
    options.leading = {{u"me"_qs, u"Me"_qs, 4}};
    // Keys and titles are padded to three digits, so row 7 is author-007 and the row numbers below
    // can be read as author numbers.
    for (int i = 0; i < 230; ++i)
        options.others.append({u"author-%1"_qs.arg(i, 3, 10, QChar(u'0')), u"Author %1"_qs.arg(i, 3, 10, QChar(u'0')), i + 1});
    FilterMenu menu;
    menu.setContent(u"Author"_qs, options, {u"author-007"_qs});
    QSignalSpy edits(&menu, &FilterMenu::pickedEdited);

    QListWidget *list = menu.longList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 230);
    EXPECT_EQ(texts(menu.entries()).first(), u"Me (4)"_qs) << "the leading options stay entries of their own";
    EXPECT_EQ(texts(menu.entries()).last(), u"Clear"_qs);
    EXPECT_EQ(list->item(7)->checkState(), Qt::Checked) << "what is picked shows ticked";
    // The height is bounded by a fixed number of rows plus the frame at top and bottom, so it does
    // not grow with the 230 options.
    EXPECT_LE(list->height(), FilterMenu::longListRows * list->sizeHintForRow(0) + 2 * list->frameWidth());
    menu.menu()->adjustSize();
    EXPECT_LT(menu.menu()->height(), 700) << "a short list, not the screen's height";

    list->item(12)->setCheckState(Qt::Checked);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.last().at(0).value<QSet<QString>>(), (QSet<QString>{u"author-007"_qs, u"author-012"_qs}));
    // The earlier tick of author-012 is absent from this edit. The menu was never given the set it
    // reported, so it still works from {author-007}, and removing that leaves nothing. An owner
    // has to pass each edit back through setContent for ticks to add up.
    list->item(7)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(edits.last().at(0).value<QSet<QString>>(), QSet<QString>{}) << "its own picked set, as last given";

    auto *search = menu.menu()->findChild<QLineEdit *>(u"longListSearch"_qs);
    ASSERT_NE(search, nullptr);
    // The match may start inside the title: "or 21" is found in "Author 210" to "Author 219". The
    // keys have a hyphen in place of the space, so it is the title that is searched.
    QTest::keyClicks(search, u"or 21"_qs);
    int shown = 0;
    for (int row = 0; row < list->count(); ++row)
        shown += list->item(row)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 10) << "Author 210 to 219";
    EXPECT_FALSE(list->item(215)->isHidden());

    // Twenty options or fewer are a menu as before.
    options.others.resize(FilterMenu::longListAfter);
    // Exactly longListAfter options is the upper limit for a plain menu; the long list takes over
    // above it.
    menu.setContent(u"Author"_qs, options, {});
    EXPECT_EQ(menu.longList(), nullptr);
    // One leading option, one separator and the others; no Clear, as the picked set given is
    // empty.
    EXPECT_EQ(menu.entries().size(), 1 + 1 + FilterMenu::longListAfter);
}
