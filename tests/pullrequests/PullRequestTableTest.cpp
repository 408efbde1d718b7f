// The pull-request table as values: its sections under each state, the sort keys and the sort within
// sections, the stored columns, and what the window of one pull request shows as its pill.
#include "pullrequests/PullRequestTable.h"
#include "pullrequests/PullRequestWindowFacts.h"

#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using pullrequesttable::Column;
// Checks how lists of pull requests become table content, row keys, model cells, stored columns
// and window texts, with values built in memory and no widget. The pull requests are made relative
// to one fixed moment, so update order, staleness and the expected dates come out the same on
// every run. Most table cases pass pointers to open and merged pull requests through the build
// step and then read the sections back, some of them through the model. Those pointers refer to
// lists owned by the test, so a list is edited first, then pointed to, and must outlive what was
// built from it.
const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());

// Ages are whole days before the fixed moment: pull(3, 9, 9) is updated and merged on 1 June at
// 12:00 UTC. The state text stays "OPEN" even with a merge time, so the cases that expect a merged
// row rest on mergedAt and not on the text.
PullRequest pull(qint64 number, int updatedDaysAgo, std::optional<int> mergedDaysAgo = std::nullopt)
{
    PullRequest made;
    made.id = QStringLiteral("PR_") + QString::number(number);
    made.number = number;
    made.title = QStringLiteral("Change ") + QString::number(number);
    made.repo = QStringLiteral("acme/api");
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-30);
    made.updatedAt = now.addDays(-updatedDaysAgo);
    // Left unset without a third argument, which is how pull request 5 ends up in the merged list
    // and is still shown as open.
    if (mergedDaysAgo)
        made.mergedAt = now.addDays(-*mergedDaysAgo);
    return made;
}

// Keeps the order of the rows, so comparing the result checks the sort as well as the membership.
QList<qint64> numbers(const PullRequestTableSection &section)
{
    QList<qint64> result;
    for (const PullRequestTableRow &row : section.rows)
        result.append(row.number());
    return result;
}

// Holds the two input lists by value. A test may edit them before it calls build, which reads them
// afresh at each call.
class PullRequestSectionsTest : public testing::Test
{
protected:
    // 1 and 2 open, 3 and 4 merged, 5 in the merged list without a merge time (an open row).
    QList<PullRequest> m_open{pull(1, 5), pull(2, 1)};
    QList<PullRequest> m_merged{pull(3, 9, 9), pull(4, 2, 2), pull(5, 3)};

    // The state argument replaces whatever state the base filters hold, so callers set only the
    // search and the picked values in them.
    PullRequestTableContent build(PullRequestFilters::State state, const PullRequestFilters &base = {}) const
    {
        // The lists hold addresses of elements of the members. Appending to or clearing a member
        // list afterwards can leave them dangling, so content built earlier is not read after such
        // a change.
        QList<const PullRequest *> open, merged;
        for (const PullRequest &each : m_open)
            open.append(&each);
        for (const PullRequest &each : m_merged)
            merged.append(&each);
        PullRequestFilters filters = base;
        filters.state = state;
        // 14 is the number of days that the title of the merged section repeats.
        return pullrequesttable::build(open, merged, 14, filters);
    }
};

TEST_F(PullRequestSectionsTest, EachStateShowsItsSections)
{
    using State = PullRequestFilters::State;
    // Number 5 comes from the merged list but counts here, which makes three open rows. Newest
    // update first gives 2 (1 day ago), 5 (3 days), 1 (5 days).
    const PullRequestTableContent openOnly = build(State::Open);
    ASSERT_EQ(openOnly.sections.size(), 1);
    EXPECT_EQ(openOnly.sections[0].header(), QStringLiteral("Open (3)"));
    EXPECT_EQ(numbers(openOnly.sections[0]), (QList<qint64>{2, 5, 1}));

    const PullRequestTableContent mergedOnly = build(State::Merged);
    ASSERT_EQ(mergedOnly.sections.size(), 1);
    EXPECT_EQ(mergedOnly.sections[0].header(), QStringLiteral("Merged in the last 14 days (2)"));
    // Number 4 was merged 2 days ago and 3 was merged 9 days ago, so 4 leads.
    EXPECT_EQ(numbers(mergedOnly.sections[0]), (QList<qint64>{4, 3}));

    const PullRequestTableContent both = build(State::All);
    ASSERT_EQ(both.sections.size(), 2);
    EXPECT_EQ(both.sections[0].title, QStringLiteral("Open"));
    // The pool has the pull requests of the chosen state from both lists: 2 from the open list and
    // 3 from the merged one.
    EXPECT_EQ(both.statePool.size(), 5);
    // With rows to show there is no empty title; a null QString compares equal to an empty one.
    EXPECT_EQ(both.emptyTitle(), QString());
}

TEST_F(PullRequestSectionsTest, EmptyTitlesTellNoneFromNoneMatching)
{
    // The pool still has open pull requests here, so the title must blame the search and not claim
    // that there are none.
    PullRequestFilters filters;
    filters.search = QStringLiteral("nothing like this");
    const PullRequestTableContent none = build(PullRequestFilters::State::Open, filters);
    EXPECT_TRUE(none.sections.isEmpty());
    EXPECT_EQ(none.emptyTitle(), QStringLiteral("No pull requests match"));
    // The content built above has been read to its end by now, as clearing the lists removes the
    // pull requests it was built from.
    m_open.clear();
    m_merged.clear();
    EXPECT_EQ(build(PullRequestFilters::State::All).emptyTitle(), QStringLiteral("No pull requests"));
}

// The search as the page filtered before it kept an index, written out here on its own: every word
// (split at white space) in one of the texts, ignoring case.
bool searchedBefore(const QString &search, const PullRequest &pull)
{
    // Empty parts are skipped, so a blank search gives no words at all, and all_of over no words
    // is true: a search of "   " finds every pull request.
    const QStringList words = search.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The number is there with and without its sign. "#12" is part of "#12" and "#125" but not of
    // "#212", while a plain "12" is part of all three.
    QStringList texts{pull.title, pull.repo, u'#' + QString::number(pull.number), QString::number(pull.number)};
    // A missing name and an empty one both fall back to the login. The login is then in the list
    // twice, which changes no result.
    const auto add = [&texts](const Person &person) {
        texts.append(person.login);
        texts.append(person.name && !person.name->isEmpty() ? *person.name : person.login);
    };
    if (pull.author)
        add(*pull.author);
    for (const QList<Person> *list : {&pull.assignees, &pull.requestedReviewers, &pull.reviewers})
        for (const Person &person : *list)
            add(person);
    // Words may be found in different texts: "vance fix" finds number 12 by an assignee's name and
    // by its title. One word found nowhere is enough to fail, as in "tax zebra".
    return std::all_of(words.cbegin(), words.cend(), [&texts](const QString &word) {
        return std::any_of(texts.cbegin(), texts.cend(), [&word](const QString &text) { return text.contains(word, Qt::CaseInsensitive); });
    });
}

// Leaving the name out gives no name at all, while passing QString() gives a name that is present
// but empty. Both kinds are needed, since the search must read each as the login.
Person named(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person{login, std::move(name), std::nullopt};
}

// Pull requests whose texts differ in the ways a search can tell: names with and without accents or
// of other scripts, an empty name, no author, people in every role, numbers that hold each other.
QList<PullRequest> searchedPulls()
{
    QList<PullRequest> pulls;
    // The login is written without the accent and the name with it, so "zoe" can be found by the
    // login and "zoë" by the name.
    PullRequest first = pull(12, 1);
    first.title = QStringLiteral("Fix the Straße lookup");
    first.author = named(QStringLiteral("zoe"), QStringLiteral("Zoë Ünal"));
    first.assignees = {named(QStringLiteral("cy"), QStringLiteral("Cyrus Vance"))};
    pulls.append(first);
    // 125 contains both "12" and "25", so a search by number has to find parts of a number and not
    // only whole ones.
    PullRequest second = pull(125, 2);
    second.title = QStringLiteral("ΣΟΦΙΑ's change to the api");
    second.repo = QStringLiteral("acme/web");
    second.author = named(QStringLiteral("bob"), QString());
    second.requestedReviewers = {named(QStringLiteral("ana"), QStringLiteral("Ana Lima"))};
    pulls.append(second);
    // The only one with a merge time, which puts it in the merged list and out of the open state.
    // Its number holds "12" too.
    PullRequest third = pull(212, 3, 3);
    third.title = QStringLiteral("Merge the tax tables");
    // The same person is a requested reviewer of 125 and a reviewer here, so "ana" has to be found
    // through both roles.
    third.reviewers = {named(QStringLiteral("dee"), QStringLiteral("Dee Ōta")), named(QStringLiteral("ana"), QStringLiteral("Ana Lima"))};
    pulls.append(third);
    PullRequest fourth = pull(7, 4);
    fourth.title = QStringLiteral("Рефакторинг поиска");
    // States outright that there is no author, which a search has to pass over without reading a
    // person.
    fourth.author.reset();
    pulls.append(fourth);
    return pulls;
}

// The parameter is a search typed by the user, as UTF-8 bytes. It is decoded in the test, because
// several queries are not ASCII.
class PullRequestSearchTest : public testing::TestWithParam<const char *>
{};

// Compares two paths with the plain search above: the rows that the built table lists, and the
// filters' own answer for a single pull request. The expected numbers are computed for each query,
// so a new query needs no list of results.
TEST_P(PullRequestSearchTest, TheIndexFindsWhatTheSearchFoundBefore)
{
    const QList<PullRequest> pulls = searchedPulls();
    QList<const PullRequest *> open, merged;
    // A merge time alone decides the list. The addresses stay good because the list of pull
    // requests is const and lives to the end of the test.
    for (const PullRequest &each : pulls)
        (each.mergedAt ? merged : open).append(&each);
    const QString search = QString::fromUtf8(GetParam());
    for (PullRequestFilters::State state : PullRequestFilters::allStates) {
        PullRequestFilters filters;
        filters.state = state;
        filters.search = search;
        // The table shows only what belongs to the state, so the expected set needs the state test
        // as well as the search. Sets are used because order is not the question here.
        QSet<qint64> expected;
        for (const PullRequest &each : pulls)
            if (PullRequestFilters::includes(state, each) && searchedBefore(search, each))
                expected.insert(each.number);
        QSet<qint64> listed;
        // The sections are a data member of the temporary content, so binding to them keeps the
        // whole temporary alive for the loop. A getter that returned a reference would not.
        for (const PullRequestTableSection &section : pullrequesttable::build(open, merged, 14, filters).sections)
            for (const PullRequestTableRow &row : section.rows)
                listed.insert(row.number());
        EXPECT_EQ(listed, expected) << qPrintable(rawValue(state));
        // Here the state is not part of the question: under the open state the filters must still
        // match the merged 212 when the search finds it.
        for (const PullRequest &each : pulls)
            EXPECT_EQ(filters.matches(each), searchedBefore(search, each)) << each.number;
    }
}

// Covers blank searches, changed case in three scripts, parts of numbers, words spread over
// several texts, and tabs and newlines between words or at the end. "web api" finds 125 by its
// repository and its title, since the others have no "web".
INSTANTIATE_TEST_SUITE_P(Queries, PullRequestSearchTest,
                         testing::Values("", "   ", "fix", "FIX the", "straße", "STRASSE", "zoë", "ZOË ünal", "zoe", "Σοφια",
                                         "σοφια's", "рефакторинг", "ПОИСКА", "#12", "12", "#212", "25", "acme/web", "web api",
                                         "cyrus", "vance fix", "ana", "ana lima", "lima\nana", "dee ōta", "ŌTA", "bob", "7",
                                         "nobody", "tax zebra", "e\n", "the\tstraße"));

// Follows one index through three updates and counts the texts made in each one: 4 at first, 2
// after two changes, 3 on going back.
TEST(PullRequestSearchIndexTest, OnlyChangedPullRequestsAreIndexedAgain)
{
    QList<PullRequest> pulls = searchedPulls();
    // Returns addresses into the list it is given, so that list must stay alive and unchanged
    // while the index is read.
    const auto pointers = [](const QList<PullRequest> &list) {
        QList<const PullRequest *> made;
        for (const PullRequest &each : list)
            made.append(&each);
        return made;
    };
    PullRequestSearchIndex index;
    index.update(pointers(pulls), {});
    // An index that starts empty has to make a text for each of the four pull requests.
    EXPECT_EQ(index.madeTexts(), pulls.size());

    // The same texts in new copies (a new snapshot) are kept; a new title and a new reviewer's name
    // are indexed again, and what they no longer say is no longer found.
    QList<PullRequest> next = pulls;
    // Copies of a QList share their elements until one is written to. Detaching gives the new list
    // elements at other addresses, so the index cannot recognise an unchanged pull request by its
    // address.
    next.detach();
    next[0].title = QStringLiteral("Rename the cache");
    next[2].reviewers[0].name = QStringLiteral("Dee Park");
    // Drops the fourth, so three are left: the first and third changed, the second as it was.
    next.removeAt(3);
    index.update(pointers(next), {});
    // The count is for the latest update alone; a running total would be 6 here.
    EXPECT_EQ(index.madeTexts(), 2);
    ASSERT_EQ(index.pulls().size(), 3);
    const QStringList straße = pullrequestsearch::words(QStringLiteral("straße"));
    const QStringList rename = pullrequestsearch::words(QStringLiteral("rename"));
    const QStringList park = pullrequestsearch::words(QStringLiteral("park"));
    EXPECT_FALSE(pullrequestsearch::matches(straße, index.text(0)));
    EXPECT_TRUE(pullrequestsearch::matches(rename, index.text(0)));
    EXPECT_TRUE(pullrequestsearch::matches(park, index.text(2)));
    // The reviewer's earlier name held this word and the new one does not. Finding it would mean
    // that the old text had been added to and not replaced.
    EXPECT_FALSE(pullrequestsearch::matches(pullrequestsearch::words(QStringLiteral("ōta")), index.text(2)));

    // The removed one comes back as a new text.
    index.update(pointers(pulls), {});
    // The title and the reviewer's name go back to what they were, which counts as two changes,
    // and the removed one makes three. The second pull request is still kept.
    EXPECT_EQ(index.madeTexts(), 3);
}

TEST_F(PullRequestSectionsTest, TheIndexKeepsTheTableOrder)
{
    // Ties in the update time keep the lists' order, as the table's own sort did.
    m_open.append(pull(6, 5));
    // Number 6 ties with 1 at 5 days and 7 ties with 4 at 2 days. Each was appended last, so it
    // must come after its equal: 1 before 6, 4 before 7.
    m_merged.append(pull(7, 2, 2));
    using State = PullRequestFilters::State;
    const PullRequestTableContent both = build(State::All);
    ASSERT_EQ(both.sections.size(), 2);
    // Number 5 lies between the others by its update time although it comes from the merged list,
    // so the two lists are put in order together.
    EXPECT_EQ(numbers(both.sections[0]), (QList<qint64>{2, 5, 1, 6}));
    EXPECT_EQ(numbers(both.sections[1]), (QList<qint64>{4, 7, 3}));
}

TEST_F(PullRequestSectionsTest, MenusCountedFromWhatTheTablePassesAsTheFiltersCount)
{
    // Authors, a picked status and a search: each menu counted over what passes every other test.
    m_open[0].author = named(QStringLiteral("ana"));
    // Numbers 2 and 3 share an author across the open and the merged list, so that author's count
    // has to draw on both. Number 4 keeps no author.
    m_open[1].author = named(QStringLiteral("bob"));
    m_merged[0].author = named(QStringLiteral("bob"));
    m_merged[2].author = named(QStringLiteral("cy"));
    m_merged[2].isDraft = true;
    PullRequestFilters filters;
    filters.state = PullRequestFilters::State::All;
    filters.search = QStringLiteral("change");
    // The values are the titles the status menu shows. With an author picked as well, the status
    // and author menus each have a pick of their own to leave out of their count.
    filters.setPicked(PullRequestFilters::Key::Status, {QStringLiteral("Needs review"), QStringLiteral("Merged")});
    filters.setPicked(PullRequestFilters::Key::Author, {QStringLiteral("bob")});
    const PullRequestTableContent content = build(PullRequestFilters::State::All, filters);
    const std::optional<QString> me = QStringLiteral("ana");
    for (PullRequestFilters::Key key : PullRequestFilters::allKeys) {
        // The content already knows which tests each pull request passes, and the menus are
        // counted from that. The result must equal the filters' own count over the same pool.
        const FilterOptions counted = pullrequesttable::options(key, content.statePool, content.passes, me);
        EXPECT_EQ(counted, filters.options(key, content.statePool, me)) << qPrintable(rawValue(key));
        // Two empty menus would be equal too, so each menu must offer at least one entry for the
        // comparison above to mean something.
        EXPECT_FALSE(counted.others.isEmpty() && counted.leading.isEmpty()) << qPrintable(rawValue(key));
    }
}

TEST(PullRequestTableRowTest, KeysAndReviewers)
{
    PullRequest item = pull(42, 1);
    item.repo = QStringLiteral("zeta-owner/alpha");
    item.author = Person{QStringLiteral("ana"), QStringLiteral("Ana Diaz"), std::nullopt};
    // This reviewer is requested and has also reviewed. The two lists hold three entries but two
    // people, and the requested one comes first.
    item.requestedReviewers = {Person{QStringLiteral("bob"), std::nullopt, std::nullopt}};
    item.reviewers = {Person{QStringLiteral("cy"), std::nullopt, std::nullopt}, Person{QStringLiteral("bob"), std::nullopt, std::nullopt}};
    item.additions = 10;
    item.deletions = 4;
    // The row reads through the pointer each time, so the later changes to the item show in it.
    // The item must outlive the row.
    const PullRequestTableRow row{&item};
    // The key is the part after the slash, so rows sort by "alpha" and not by the owner. A
    // repository without a slash is its own key, as checked below.
    EXPECT_EQ(row.repository(), QStringLiteral("alpha"));
    EXPECT_EQ(row.author(), QStringLiteral("ana diaz"));
    EXPECT_EQ(row.reviewerCount(), 2);
    EXPECT_EQ(row.allReviewers().first().login, QStringLiteral("bob"));
    // Size is the changed lines added up: 10 added and 4 deleted.
    EXPECT_EQ(row.size(), 14);
    item.repo = QStringLiteral("plain");
    EXPECT_EQ(row.repository(), QStringLiteral("plain"));
    item.mergedAt = now;
    // The item was updated a day earlier, so getting the later moment shows that a merge time
    // takes the place of the update time.
    EXPECT_EQ(row.updated(), now);
}

TEST(PullRequestTableModelTest, SortsWithinSectionsOnly)
{
    // The third open pull request is given no author, which makes its sort key empty. The other
    // authors mix upper and lower case, so a plain comparison by character code would put "Zed"
    // before "amy".
    QList<PullRequest> open{pull(1, 1), pull(2, 2), pull(3, 3)};
    open[0].author = Person{QStringLiteral("Zed"), std::nullopt, std::nullopt};
    open[1].author = Person{QStringLiteral("amy"), std::nullopt, std::nullopt};
    QList<PullRequest> merged{pull(4, 1, 1), pull(5, 2, 2)};
    merged[0].author = Person{QStringLiteral("Bea"), std::nullopt, std::nullopt};
    merged[1].author = Person{QStringLiteral("al"), std::nullopt, std::nullopt};
    QList<const PullRequest *> openList{&open[0], &open[1], &open[2]};
    QList<const PullRequest *> mergedList{&merged[0], &merged[1]};
    PullRequestFilters filters;
    filters.state = PullRequestFilters::State::All;
    PullRequestTableModel model;
    // The set holds the ids of hidden pull requests. Number 2 stays in the table and is only
    // marked, which the hidden role reads further down.
    model.setContent(pullrequesttable::build(openList, mergedList, 30, filters), {QStringLiteral("PR_2")}, now);
    ASSERT_EQ(model.rowCount(), 2);
    model.sort(int(Column::Author));
    // Case ignored, no author first; each section sorted by itself.
    EXPECT_EQ(numbers(model.content().sections[0]), (QList<qint64>{3, 2, 1}));
    // "al" comes before "bea". Sorted across both sections, the merged rows would have mixed with
    // the open ones.
    EXPECT_EQ(numbers(model.content().sections[1]), (QList<qint64>{5, 4}));
    model.sort(int(Column::Number), Qt::DescendingOrder);
    EXPECT_EQ(numbers(model.content().sections[0]), (QList<qint64>{3, 2, 1}));
    // The model has two levels: sections at the top and pull requests below them. A cell therefore
    // needs the index of its section as its parent.
    const QModelIndex first = model.index(0, int(Column::Number), model.index(0, 0));
    EXPECT_EQ(first.data().toString(), QStringLiteral("#3"));
    // After the sort by number, descending, the open rows are 3, 2, 1, so the second row is the
    // hidden number 2.
    EXPECT_EQ(model.index(1, 0, model.index(0, 0)).data(PullRequestTableModel::HiddenRole).toBool(), true);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Open (3)"));
    // The menu acts on the first listed row of the set, in section order.
    EXPECT_EQ(model.firstOf({QStringLiteral("PR_4"), QStringLiteral("PR_1")})->number, 1);
    // An id that is not in the table gives a null pointer, which a caller has to check before use.
    EXPECT_EQ(model.firstOf({QStringLiteral("nope")}), nullptr);
}

TEST(PullRequestTableModelTest, HelpTexts)
{
    // Ten days without an update is past the seven days that the help text names. The moment to
    // count from is passed to the model, so the result does not depend on the clock.
    PullRequest stale = pull(7, 10);
    stale.linkedIssues = {LinkedItem{}, LinkedItem{}};
    stale.linkedIssues[0].number = 3;
    stale.linkedIssues[1].number = 8;
    // Just as old as the open one, but merged, so its age must not mark it as stale.
    PullRequest merged = pull(8, 10, 10);
    QList<const PullRequest *> open{&stale};
    QList<const PullRequest *> done{&merged};
    PullRequestFilters filters;
    filters.state = PullRequestFilters::State::All;
    PullRequestTableModel model;
    model.setContent(pullrequesttable::build(open, done, 30, filters), {}, now);
    const QModelIndex openRow = model.index(0, 0, model.index(0, 0));
    const QModelIndex mergedRow = model.index(0, 0, model.index(1, 0));
    // Takes the row and section from an index in the first column and moves to the wanted column,
    // as each column has help of its own.
    const auto cell = [&model](const QModelIndex &row, Column column) { return model.index(row.row(), int(column), row.parent()); };
    EXPECT_TRUE(cell(openRow, Column::Status).data(PullRequestTableModel::StaleRole).toBool());
    EXPECT_EQ(cell(openRow, Column::Status).data(Qt::ToolTipRole).toString(), QStringLiteral("No activity for 7 days"));
    EXPECT_FALSE(cell(mergedRow, Column::Status).data(PullRequestTableModel::StaleRole).toBool());
    EXPECT_EQ(cell(mergedRow, Column::Updated).data(Qt::ToolTipRole).toString(), QStringLiteral("Merged"));
    EXPECT_EQ(cell(openRow, Column::Updated).data(Qt::ToolTipRole).toString(), QStringLiteral("Last updated"));
    EXPECT_EQ(cell(openRow, Column::Linked).data(Qt::ToolTipRole).toString(), QStringLiteral("#3, #8"));
    // The cell shows how many issues are linked, and its help text names them.
    EXPECT_EQ(cell(openRow, Column::Linked).data().toString(), QStringLiteral("2"));
}

TEST(PullRequestColumnsTest, StoredColumnsOrDefaults)
{
    QList<Column> every;
    // Relies on the column values running from 0 without gaps, so that each number below the count
    // is a column.
    for (int i = 0; i < pullrequesttable::columnCount; ++i)
        every.append(Column(i));
    const QList<Column> chosen{Column::Status, Column::Title};
    // One unknown name spoils the whole stored list: "title" is known, yet the answer is every
    // column and not the title alone. Valid JSON of another shape falls back in the same way. The
    // last case goes through encoding and back and must keep its order, status before title.
    const struct
    {
        QByteArray data;
        QList<Column> expected;
    } cases[] = {
        {QByteArray(), every},
        {QByteArrayLiteral("not json"), every},
        {QByteArrayLiteral("{\"shown\":[\"title\",\"nonsense\"]}"), every},
        {QByteArrayLiteral("[1,2]"), every},
        {pullrequesttable::encodeColumns(chosen), chosen},
    };
    // The data is added to the message because the cases share one line, and a failure would not
    // otherwise say which of them it was.
    for (const auto &each : cases)
        EXPECT_EQ(pullrequesttable::decodeColumns(each.data), each.expected) << each.data.toStdString();
    EXPECT_EQ(pullrequesttable::identifier(Column::Linked), QStringLiteral("linked"));
    EXPECT_EQ(pullrequesttable::header(Column::Claude), QStringLiteral("Claude"));
    EXPECT_FALSE(pullrequesttable::sorts(Column::Claude));
}

// One pull request, where it can be found, and the pill expected for it.
struct PillCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, as
    // GoogleTest demands.
    const char *name;
    std::function<void(PullRequest &)> change;
    bool inSnapshot;
    // What the caller knows of a merge from elsewhere. The cases use it when the snapshot does not
    // have the pull request.
    bool merged;
    QString text;
    ThemeColor color;
};

class PullRequestPillTest : public testing::TestWithParam<PillCase>
{};

TEST_P(PullRequestPillTest, ReadsItsStatus)
{
    OrgSnapshot snapshot;
    PullRequest item = pull(9, 1);
    GetParam().change(item);
    // The change has run by now, so a merge time set by it picks the merged list.
    if (GetParam().inSnapshot)
        (item.mergedAt ? snapshot.mergedPullRequests : snapshot.openPullRequests).append(item);
    const PullRequest *found = pullrequestwindow::find(&snapshot, item.id);
    // Without an entry in the snapshot the search gives null, and the pill has to accept null and
    // fall back on the merged flag.
    EXPECT_EQ(found != nullptr, GetParam().inSnapshot);
    EXPECT_EQ(pullrequestwindow::pill(found, GetParam().merged), (PullRequestPill{GetParam().text, GetParam().color}));
}

// For cases that need the pull request just as it was made: open, no draft, no review decision.
const auto same = [](PullRequest &) {};

// The cases fix which fact wins: a draft stays "Draft" though approved, and a merge time beats the
// state "CLOSED". With nothing found, the merged flag decides between "Merged" and the plain "Pull
// request".
INSTANTIATE_TEST_SUITE_P(
    Cases, PullRequestPillTest,
    testing::Values(
        PillCase{"InReview", same, true, false, QStringLiteral("In review"), ThemeColor::Blue},
        PillCase{"DraftApproved", [](PullRequest &p) { p.isDraft = true; p.reviewDecision = PullRequest::ReviewState::Approved; }, true,
                 false, QStringLiteral("Draft"), ThemeColor::Gray},
        // The snapshot's merged pull requests are searched too.
        PillCase{"MergedInSnapshot", [](PullRequest &p) { p.mergedAt = now; p.state = QStringLiteral("CLOSED"); }, true, false,
                 QStringLiteral("Merged"), ThemeColor::Purple},
        PillCase{"Closed", [](PullRequest &p) { p.state = QStringLiteral("CLOSED"); }, true, false, QStringLiteral("Closed"),
                 ThemeColor::Red},
        PillCase{"ChangesRequested", [](PullRequest &p) { p.reviewDecision = PullRequest::ReviewState::ChangesRequested; }, true, false,
                 QStringLiteral("Changes requested"), ThemeColor::Orange},
        PillCase{"MergedByWorkLog", same, false, true, QStringLiteral("Merged"), ThemeColor::Purple},
        PillCase{"Unknown", same, false, false, QStringLiteral("Pull request"), ThemeColor::TextSecondary}),
    [](const testing::TestParamInfo<PillCase> &param) { return param.param.name; });

TEST(PullRequestReferenceTest, CodingEqualityAndTitles)
{
    const PullRequestReference reference{QStringLiteral("acme"), QStringLiteral("PR_1"), 42, QStringLiteral("Faster sync"),
                                         QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/pull/42"))};
    const QByteArray encoded = json::encode(reference);
    const QJsonObject object = QJsonDocument::fromJson(encoded).object();
    // One key for each of the six values above, so a field left out of the encoding shows up here.
    EXPECT_EQ(object.keys().size(), 6);
    EXPECT_EQ(json::decode<PullRequestReference>(encoded), reference);
    // Equality takes in the title and the organization, so the same pull request seen under
    // another title or organization is a different reference, though the id is the same.
    PullRequestReference retitled = reference;
    retitled.title = QStringLiteral("Faster sync, again");
    EXPECT_NE(retitled, reference);
    PullRequestReference elsewhere = reference;
    elsewhere.org = QStringLiteral("acme-watch");
    EXPECT_NE(elsewhere, reference);
    // An unknown key is ignored when decoding, but a missing title throws and is not filled in as
    // empty.
    QJsonObject extra = object;
    extra.insert(QStringLiteral("more"), 1);
    EXPECT_EQ(json::decode<PullRequestReference>(QJsonDocument(extra).toJson()), reference);
    QJsonObject untitled = object;
    untitled.remove(QStringLiteral("title"));
    EXPECT_THROW(json::decode<PullRequestReference>(QJsonDocument(untitled).toJson()), json::DecodeError);
    EXPECT_EQ(pullrequestwindow::title(reference, false), QStringLiteral("acme/api#42"));
    // The flag stands for a window embedded in another one, which gets no title of its own.
    EXPECT_EQ(pullrequestwindow::title(reference, true), std::nullopt);
    EXPECT_EQ(pullrequestwindow::subtitle(reference), QStringLiteral("Faster sync"));
}

TEST(PullRequestWindowFactsTest, SummaryAndActivityFromTheWorkLog)
{
    // The summary takes the date format from its caller. A fixed ISO format keeps the expected
    // texts independent of the machine's locale.
    const auto format = [](const QDateTime &date) { return date.toString(Qt::ISODate); };
    WorkLogPullRequest record;
    record.id = QStringLiteral("PR_1");
    record.createdAt = now.addDays(-3);
    // No author, no commits, no reviews, not merged.
    EXPECT_EQ(pullrequestwindow::summary(record, format),
              (QList<pullrequestwindow::SummaryRow>{{QStringLiteral("Commits"), QStringLiteral("0, 0 lines changed")},
                                                    {QStringLiteral("Reviews"), QStringLiteral("0")}}));
    // With no author known, the creation time alone gives neither an "Opened" row nor an event.
    EXPECT_TRUE(pullrequestwindow::activity(record).isEmpty());
    record.mergedAt = now;
    // A merge without a known person shows a dash in the name's place. The row comes first here
    // because there is still no "Opened" row.
    EXPECT_EQ(pullrequestwindow::summary(record, format).first().value, QStringLiteral("-, ") + format(now));
    record.mergedBy = QStringLiteral("cy");
    EXPECT_EQ(pullrequestwindow::summary(record, format).first().value, QStringLiteral("cy, ") + format(now));

    record.author = QStringLiteral("ana");
    // The lines changed are 10 + 2 from the first commit and 3 + 0 from the second, 15 together.
    // The second commit has no author and must still be counted.
    record.commits = {WorkLogCommit{now.addDays(-2), QStringLiteral("ana"), 10, 2, std::nullopt, std::nullopt, std::nullopt},
                      WorkLogCommit{now.addDays(-1), std::nullopt, 3, 0, std::nullopt, std::nullopt, std::nullopt}};
    // The author's own review counts in the summary, not in the activity.
    record.reviews = {WorkLogReview{now.addDays(-1), QStringLiteral("bob"), QStringLiteral("APPROVED")},
                      WorkLogReview{now.addDays(-1), QStringLiteral("ana"), QStringLiteral("COMMENTED")}};
    const QList<pullrequestwindow::SummaryRow> rows = pullrequestwindow::summary(record, format);
    // Opened, merged, commits and reviews, in that order; the author set above is what brings the
    // first row.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (pullrequestwindow::SummaryRow{QStringLiteral("Opened"), QStringLiteral("ana, ") + format(record.createdAt)}));
    EXPECT_EQ(rows[2].value, QStringLiteral("2, 15 lines changed"));
    EXPECT_EQ(rows[3].value, QStringLiteral("2"));
    QStringList kinds;
    for (const WorkLogEvent &event : pullrequestwindow::activity(record))
        kinds.append(WorkLogEvent::kindText(event.kind));
    // Newest first; the second commit and the review share a time and keep the work log's order.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("PR merged"), QStringLiteral("Commit"), QStringLiteral("Review"), QStringLiteral("Commit"),
                                  QStringLiteral("PR opened")}));
    // The work log alone is enough for the pill: no pull request from a snapshot, only the fact
    // that a merge time exists.
    EXPECT_EQ(pullrequestwindow::pill(nullptr, record.mergedAt.has_value()), (PullRequestPill{QStringLiteral("Merged"), ThemeColor::Purple}));
}

} // namespace
