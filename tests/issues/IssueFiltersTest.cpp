/*
 * Checks the path of an issue filter from a pick or search, through matching and menu counts, to
 * storage with a window. Small in-memory records go through IssueFilters one at a time and through
 * filterIssues as a whole list, and the two have to agree. The helpers build records, lend
 * pointers to them and reduce results to ids, so expectations stay readable and also check order.
 * The last tests cover the text form of stored values and what survives when a window's filters
 * are read back.
 */
#include "IssueSamples.h"
#include "issues/IssueFilters.h"

#include <gtest/gtest.h>

namespace {

using Key = IssueFilters::Key;
using State = IssueFilters::State;

// Titles equal logins with this one, so an expected title can be read straight from the record.
const IssueFilters::Names logins = [](const QString &login) { return login; };
// Gives a display name that differs from its login, so the search test can tell a hit on the name
// from a hit on the login: "nordmann" occurs only here, not in any record.
const IssueFilters::Names names = [](const QString &login) {
    if (login == u"ola")
        return QStringLiteral("Ola Nordmann");
    if (login == u"kit")
        return QString(); // an empty name still is what the caller gives
    return login;
};

// Starts from bareIssue and sets only what filters pick by. A test that leaves out the repository
// gets acme/api, which matters wherever repositories are counted or searched.
IssueRecord issue(const QString &id, qint64 number, QStringList assignees = {}, QStringList labels = {},
                  const QString &repo = QStringLiteral("acme/api"))
{
    IssueRecord record = bareIssue(id, number);
    record.assignees = std::move(assignees);
    record.labels = std::move(labels);
    record.repo = repo;
    return record;
}

// The pointers lead into the caller's list and own nothing. That list has to outlive the result
// and stay unchanged meanwhile, so pass a named list and not a temporary that is kept past the
// statement. The loop variable must stay a reference, as the address of a copy would dangle.
QList<const IssueRecord *> pointers(const QList<IssueRecord> &records)
{
    QList<const IssueRecord *> list;
    for (const IssueRecord &record : records)
        list.append(&record);
    return list;
}

// Keeps the order of the input, so comparing with a list of ids also checks the order of the
// result.
QStringList ids(const QList<const IssueRecord *> &records)
{
    QStringList list;
    for (const IssueRecord *record : records)
        list.append(record->id);
    return list;
}

QSet<QString> set(std::initializer_list<QString> values) { return QSet<QString>(values); }

// State and picks are tested by separate calls: matches answers for search and picks, the static
// includes for the state. A caller that wants both has to ask both. The test relies on fullIssue
// being closed and bareIssue being open.
TEST(IssueFilters, DefaultsAreOpenWithNothingPicked)
{
    const IssueFilters filters;
    EXPECT_EQ(filters.state, State::Open);
    EXPECT_FALSE(filters.isFiltering());
    IssueRecord closed = fullIssue();
    EXPECT_TRUE(filters.matches(closed, std::nullopt, logins)) << "the state is not tested by matches";
    EXPECT_FALSE(IssueFilters::includes(State::Open, closed));
    EXPECT_TRUE(IssueFilters::includes(State::Closed, closed));
    EXPECT_TRUE(IssueFilters::includes(State::All, closed));
    EXPECT_TRUE(IssueFilters::includes(State::Open, bareIssue(QStringLiteral("I_1"))));
    EXPECT_FALSE(IssueFilters::includes(State::Closed, bareIssue(QStringLiteral("I_1"))));
}

TEST(IssueFilters, FilteringIsAnySearchOrPickButNotTheState)
{
    IssueFilters filters;
    filters.state = State::Closed;
    EXPECT_FALSE(filters.isFiltering());
    filters.search = QStringLiteral("   ");
    EXPECT_TRUE(filters.isFiltering()) << "a search of spaces counts";
    EXPECT_TRUE(filters.matches(fullIssue(), std::nullopt, logins)) << "yet narrows nothing";
    // Walking allKeys brings a newly added key under test by itself. Each round starts from fresh
    // filters, so isFiltering can only be true because of the one key just set.
    for (Key key : IssueFilters::allKeys) {
        IssueFilters picked;
        picked.setValues(key, set({QStringLiteral("x")}));
        EXPECT_TRUE(picked.isFiltering()) << rawValue(key).toStdString();
        EXPECT_EQ(picked.values(key), set({QStringLiteral("x")}));
    }
}

// Two picked values are not logins: the empty string stands for issues without assignees and "*"
// for issues with at least one. Several picks widen the result, so an issue passes when one of
// them fits.
TEST(IssueFilters, AssigneePicks)
{
    const IssueRecord none = issue(QStringLiteral("I_none"), 1);
    const IssueRecord a = issue(QStringLiteral("I_a"), 2, {QStringLiteral("a")});
    const IssueRecord b = issue(QStringLiteral("I_b"), 3, {QStringLiteral("b")});
    struct Case
    {
        QSet<QString> picked;
        bool none, a, b;
    };
    // Each row gives the picks, then whether the unassigned issue, the one of a and the one of b
    // pass. For {"a", ""} the unassigned issue passes by the empty string, a's by its login, and
    // b's by neither. No pick at all lets everything through, whereas an unknown login such as zed
    // lets nothing through.
    const QList<Case> cases{
        {{}, true, true, true},
        {set({QString(), QStringLiteral("*")}), true, true, true},
        {set({QStringLiteral("*")}), false, true, true},
        {set({QString()}), true, false, false},
        {set({QStringLiteral("a"), QString()}), true, true, false},
        {set({QStringLiteral("a")}), false, true, false},
        {set({QStringLiteral("zed")}), false, false, false},
    };
    for (const Case &c : cases) {
        IssueFilters filters;
        filters.assignees = c.picked;
        // Names the picks when a check in this round fails. A QSet has no fixed order, so the
        // joined text may list them differently from run to run.
        SCOPED_TRACE(QStringList(c.picked.values()).join(u',').toStdString());
        EXPECT_EQ(filters.matches(none, std::nullopt, logins), c.none);
        EXPECT_EQ(filters.matches(a, std::nullopt, logins), c.a);
        EXPECT_EQ(filters.matches(b, std::nullopt, logins), c.b);
        // Holds for every row, even for zed, which no issue has: the ignored key must not be
        // looked at. The option counts depend on this.
        EXPECT_TRUE(filters.matches(b, Key::Assignee, logins)) << "ignoring the key skips its filter";
    }
}

TEST(IssueFilters, LabelAndRepositoryPicks)
{
    const IssueRecord two = issue(QStringLiteral("I_2"), 2, {}, {QStringLiteral("bug"), QStringLiteral("p1")});
    const IssueRecord bare = issue(QStringLiteral("I_3"), 3, {}, {}, QStringLiteral("acme/web"));
    IssueFilters filters;
    // Only p1 is on the issue and docs is not, so a rule that asked for all picked labels would
    // fail here.
    filters.labels = set({QStringLiteral("p1"), QStringLiteral("docs")});
    EXPECT_TRUE(filters.matches(two, std::nullopt, logins)) << "picked labels are alternatives";
    EXPECT_FALSE(filters.matches(bare, std::nullopt, logins)) << "no labels never match a label pick";
    EXPECT_TRUE(filters.matches(bare, Key::Label, logins));

    // Clears the label pick first. The bare issue has no labels, so a pick left over would reject
    // it below whatever its repository.
    filters = {};
    filters.repositories = set({QStringLiteral("acme/web")});
    EXPECT_FALSE(filters.matches(two, std::nullopt, logins));
    EXPECT_TRUE(filters.matches(bare, std::nullopt, logins));
    filters.repositories = set({QStringLiteral("ACME/web")});
    EXPECT_FALSE(filters.matches(bare, std::nullopt, logins)) << "a repository matches exactly";
}

// A search is split at white space and every word has to be found, though each may be found in a
// different place: number, title, assignee, author, label or repository. Letter case does not
// count.
TEST(IssueFilters, SearchWords)
{
    IssueRecord seven = issue(QStringLiteral("I_7"), 7, {QStringLiteral("ola")}, {QStringLiteral("customer")});
    seven.title = QStringLiteral("Export fails offline");
    seven.author = QStringLiteral("mara");
    IssueRecord seventeen = issue(QStringLiteral("I_17"), 17, {}, {}, QStringLiteral("acme/billing"));
    seventeen.title = QStringLiteral("Invoices round wrongly");
    IssueRecord seventy = issue(QStringLiteral("I_70"), 70);
    seventy.title = QStringLiteral("Speed up sync");
    // The numbers 7, 17 and 70 are chosen to tell a prefix from a substring: 7 starts two of them
    // but occurs in all three.
    const QList<IssueRecord> records{seven, seventeen, seventy};

    struct Case
    {
        QString search;
        QStringList expected;
    };
    // "#7" compares from the start of the number, so it finds 7 and 70 but not 17, while a plain
    // "7" finds it anywhere. "EXPORT offline" skips the word between the two in the title. "export
    // sync" finds nothing because its words sit in two different issues. A lone "#" and mere white
    // space narrow nothing.
    const QList<Case> cases{
        {QStringLiteral("#7"), {QStringLiteral("I_7"), QStringLiteral("I_70")}},
        {QStringLiteral("7"), {QStringLiteral("I_7"), QStringLiteral("I_17"), QStringLiteral("I_70")}},
        {QStringLiteral("#17"), {QStringLiteral("I_17")}},
        {QStringLiteral("#"), {QStringLiteral("I_7"), QStringLiteral("I_17"), QStringLiteral("I_70")}},
        {QStringLiteral("EXPORT offline"), {QStringLiteral("I_7")}},
        {QStringLiteral("export sync"), {}},
        {QStringLiteral("OLA"), {QStringLiteral("I_7")}},
        {QStringLiteral("nordmann"), {QStringLiteral("I_7")}},
        {QStringLiteral("MARA"), {QStringLiteral("I_7")}},
        {QStringLiteral("custom"), {QStringLiteral("I_7")}},
        {QStringLiteral("billing"), {QStringLiteral("I_17")}},
        {QStringLiteral("  \t "), {QStringLiteral("I_7"), QStringLiteral("I_17"), QStringLiteral("I_70")}},
        {QStringLiteral("body-only-word"), {}},
    };
    for (const Case &c : cases) {
        IssueFilters filters;
        filters.search = c.search;
        QStringList found;
        for (const IssueRecord &record : records)
            if (filters.matches(record, std::nullopt, names))
                found.append(record.id);
        EXPECT_EQ(found, c.expected) << c.search.toStdString();
        // The indexed pass of a whole list finds the same.
        EXPECT_EQ(ids(filterIssues(filters, pointers(records), names, std::nullopt).shown), c.expected)
            << c.search.toStdString();
    }
}

// Counts are of issues, not of assignees: a and b are both on I_3, yet Anyone Assigned is 2, from
// I_2 and I_3. The signed-in user b moves to the leading rows as Me and is left out of the others,
// so no login is listed twice.
TEST(IssueFilters, AssigneeOptionsLeadWithMeAnyoneAndUnassigned)
{
    const QList<IssueRecord> records{issue(QStringLiteral("I_1"), 1),
                                     issue(QStringLiteral("I_2"), 2, {QStringLiteral("a")}),
                                     issue(QStringLiteral("I_3"), 3, {QStringLiteral("a"), QStringLiteral("b")})};
    const IssueFilters filters;
    // Upper-casing makes the name function visible in the result: a is titled A, while the fixed
    // titles such as Me do not pass through it.
    const FilterOptions options
        = filters.options(Key::Assignee, pointers(records), [](const QString &l) { return l.toUpper(); },
                          QStringLiteral("b"));
    const QList<FilterOption> leading{{QStringLiteral("b"), QStringLiteral("Me"), 1},
                                      {QStringLiteral("*"), QStringLiteral("Anyone Assigned"), 2},
                                      {QString(), QStringLiteral("Unassigned"), 1}};
    EXPECT_EQ(options.leading, leading);
    EXPECT_EQ(options.others, (QList<FilterOption>{{QStringLiteral("a"), QStringLiteral("A"), 2}}));

    // Without a signed-in user there is no Me row, and b returns to the others, which makes two.
    const FilterOptions signedOut = filters.options(Key::Assignee, pointers(records), logins, std::nullopt);
    EXPECT_EQ(signedOut.leading, leading.mid(1));
    EXPECT_EQ(signedOut.others.size(), 2);

    // The leading rows stay with a count of 0 when there are no issues, so the menu keeps its
    // shape. Other keys such as labels have no leading rows.
    const FilterOptions empty = filters.options(Key::Assignee, {}, logins, QStringLiteral("b"));
    EXPECT_EQ(empty.leading, (QList<FilterOption>{{QStringLiteral("b"), QStringLiteral("Me"), 0},
                                                  {QStringLiteral("*"), QStringLiteral("Anyone Assigned"), 0},
                                                  {QString(), QStringLiteral("Unassigned"), 0}}));
    EXPECT_TRUE(empty.others.isEmpty());
    EXPECT_TRUE(filters.options(Key::Label, {}, logins, std::nullopt).leading.isEmpty());
}

// Each key has its own order, and the records are chosen so that a wrong rule changes the result.
// Comparing case would put Bea before adam, ordering repositories by count would put web first,
// and comparing folded labels character by character would put v10 before V2.
TEST(IssueFilters, OptionOrderAndTitles)
{
    // I_1 carries v10 twice and I_3 once, which has to give 2 and not 3. The repository "odd/" has
    // nothing after its slash, so its title falls back to "odd" rather than being empty.
    const QList<IssueRecord> records{
        issue(QStringLiteral("I_1"), 1, {QStringLiteral("zoe")}, {QStringLiteral("v10"), QStringLiteral("v10")},
              QStringLiteral("acme/web")),
        issue(QStringLiteral("I_2"), 2, {QStringLiteral("adam")}, {QStringLiteral("V2")}, QStringLiteral("acme/web")),
        issue(QStringLiteral("I_3"), 3, {QStringLiteral("Bea")}, {QStringLiteral("v10")}, QStringLiteral("acme/web")),
        issue(QStringLiteral("I_4"), 4, {QStringLiteral("zoe")}, {}, QStringLiteral("acme/api")),
        issue(QStringLiteral("I_5"), 5, {}, {}, QStringLiteral("odd/")),
    };
    const IssueFilters filters;
    const auto titles = [](const QList<FilterOption> &options) {
        QStringList list;
        for (const FilterOption &option : options)
            list.append(option.title + u'=' + QString::number(option.count));
        return list;
    };
    // Assignees by count, then by title with case folded.
    EXPECT_EQ(titles(filters.options(Key::Assignee, pointers(records), logins, std::nullopt).others),
              (QStringList{u"zoe=2"_qs, u"adam=1"_qs, u"Bea=1"_qs}));
    // Repositories by title alone, named without their owner.
    EXPECT_EQ(titles(filters.options(Key::Repository, pointers(records), logins, std::nullopt).others),
              (QStringList{u"api=1"_qs, u"odd=1"_qs, u"web=3"_qs}));
    // Labels by title with digits by value; a label twice on one issue counts once.
    EXPECT_EQ(titles(filters.options(Key::Label, pointers(records), logins, std::nullopt).others),
              (QStringList{u"V2=1"_qs, u"v10=2"_qs}));
    // A title is never left empty here: a value without a slash is its own title, and so is a
    // slash alone.
    EXPECT_EQ(IssueFilters::optionTitle(QStringLiteral("plain"), Key::Repository, logins), u"plain"_qs);
    EXPECT_EQ(IssueFilters::optionTitle(QStringLiteral("/"), Key::Repository, logins), u"/"_qs);
}

// Options of a key are counted over the issues that pass all the other filters. Otherwise picking
// one login would drop the others to 0 and they could no longer be judged as alternatives.
TEST(IssueFilters, CountsIgnoreTheirOwnKey)
{
    const QList<IssueRecord> records{
        issue(QStringLiteral("I_1"), 1, {QStringLiteral("a")}, {QStringLiteral("bug")}, QStringLiteral("acme/api")),
        issue(QStringLiteral("I_2"), 2, {QStringLiteral("b")}, {QStringLiteral("bug")}, QStringLiteral("acme/web")),
        issue(QStringLiteral("I_3"), 3, {QStringLiteral("a")}, {QStringLiteral("docs")}, QStringLiteral("acme/web")),
    };
    IssueFilters filters;
    const FilterOptions before = filters.options(Key::Assignee, pointers(records), logins, std::nullopt);
    filters.assignees = set({QStringLiteral("a")});
    EXPECT_EQ(filters.options(Key::Assignee, pointers(records), logins, std::nullopt), before)
        << "picking a login leaves its siblings' counts";
    // With a picked, I_1 and I_3 remain. That leaves acme/web with 1 instead of 2, since I_2
    // belongs to b, and bug with 1 for the same reason.
    EXPECT_EQ(filters.options(Key::Repository, pointers(records), logins, std::nullopt).others,
              (QList<FilterOption>{{u"acme/api"_qs, u"api"_qs, 1}, {u"acme/web"_qs, u"web"_qs, 1}}));
    EXPECT_EQ(filters.options(Key::Label, pointers(records), logins, std::nullopt).others,
              (QList<FilterOption>{{u"bug"_qs, u"bug"_qs, 1}, {u"docs"_qs, u"docs"_qs, 1}}));

    // The one-pass result agrees with asking key by key, and lists what passes every filter.
    filters.labels = set({QStringLiteral("bug")});
    // None of the assignees, labels or repositories above contains this word, so the match has to
    // come from something bareIssue fills in. Changing that sample can empty the result below.
    filters.search = QStringLiteral("issue");
    // The same user has to be passed here and in the loop below, as the leading assignee rows
    // depend on it.
    const IssueFilterResult result = filterIssues(filters, pointers(records), logins, QStringLiteral("b"));
    EXPECT_EQ(ids(result.shown), QStringList{u"I_1"_qs});
    for (Key key : IssueFilters::allKeys)
        EXPECT_EQ(result.optionsOf(key), filters.options(key, pointers(records), logins, QStringLiteral("b")))
            << rawValue(key).toStdString();
}

// The Me row goes first and the rest follow by title with case folded. Picks beyond the limit are
// only counted.
TEST(FilterMenuSummary, NamesPickedTitlesMeFirstUpToTheLimit)
{
    const QList<FilterOption> leading{{u"me"_qs, u"Me"_qs, 1}, {u"*"_qs, u"Anyone Assigned"_qs, 2}};
    // The value me is here as well, titled Other. The leading title has to win and the pick has to
    // count once, so four picks with a limit of 2 read as two names and 2 more.
    const QList<FilterOption> options{{u"b"_qs, u"Bob"_qs, 1}, {u"a"_qs, u"al"_qs, 1}, {u"me"_qs, u"Other"_qs, 1}};
    struct Case
    {
        QSet<QString> picked;
        int limit;
        QString expected;
    };
    // With room for all, al comes before Anyone Assigned and Bob, although al is in lower case.
    // The pick acme/gone has no option any more and is shown by its raw value, so it does not
    // vanish from the summary.
    const QList<Case> cases{
        {{}, 2, u""_qs},
        {set({u"me"_qs}), 2, u"Me"_qs},
        {set({u"b"_qs, u"me"_qs, u"a"_qs, u"*"_qs}), 2, u"Me, al and 2 more"_qs},
        {set({u"b"_qs, u"me"_qs, u"a"_qs, u"*"_qs}), 10, u"Me, al, Anyone Assigned, Bob"_qs},
        {set({u"acme/gone"_qs}), 2, u"acme/gone"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterMenuSummary(leading, options, c.picked, c.limit), c.expected) << c.expected.toStdString();

    // Eleven picks against a limit of 10 leave 1 over. l10 follows l9 because digits compare by
    // value; compared as text, l10 and l11 would come right after l1.
    QList<FilterOption> labels;
    QSet<QString> picked;
    for (int i = 1; i <= 11; ++i) {
        labels.append({QStringLiteral("l%1").arg(i), QStringLiteral("l%1").arg(i), 1});
        picked.insert(QStringLiteral("l%1").arg(i));
    }
    EXPECT_EQ(filterMenuSummary({}, labels, picked, 10), u"l1, l2, l3, l4, l5, l6, l7, l8, l9, l10 and 1 more"_qs);
}

// Values are joined by line breaks, and an empty value is written as the character with code 1.
// Without that mark a set holding only the empty string, which means unassigned, would encode to
// the same text as an empty set, which means no pick.
TEST(StoredIssueFilters, ListEncoding)
{
    struct Case
    {
        QString text;
        QSet<QString> values;
    };
    const QList<Case> cases{
        {u""_qs, {}},
        {QString(QChar(1)), set({QString()})},
        {u"ana\nbo"_qs, set({u"ana"_qs, u"bo"_qs})},
        {QString(QChar(1)) + u"\nana\nbo"_qs, set({u"bo"_qs, QString(), u"ana"_qs})},
    };
    // Each row is checked in both directions, so its text has to be in the sorted form that
    // encodeList writes. Text that only parses is checked separately below.
    for (const Case &c : cases) {
        EXPECT_EQ(StoredIssueFilters::parseList(c.text), c.values);
        EXPECT_EQ(StoredIssueFilters::encodeList(c.values), c.text);
    }
    EXPECT_EQ(StoredIssueFilters::parseList(u"a\n\na\n"_qs), set({u"a"_qs, u""_qs}))
        << "empty pieces stay pieces and duplicates fold";
    EXPECT_EQ(StoredIssueFilters::storedValues(set({QString()})), QStringList{QString(QChar(1))});
    EXPECT_EQ(StoredIssueFilters::encodeList(set({u"b"_qs, u"B"_qs, u"a"_qs})), u"B\na\nb"_qs)
        << "sorted by scalar values, capitals first";
}

// The result has three outcomes: no value when the edit equals what is held, false when something
// other than the state changed, and true when the state did. An edit updates both the held filters
// and the store.
TEST(StoredIssueFilters, AdoptingAnEditStoresItAndSaysWhetherTheStateChanged)
{
    StoredIssueFilters stored(QStringLiteral("allIssues"), std::nullopt);
    IssueFilters held;
    EXPECT_EQ(stored.adopt(held, IssueFilters()), std::nullopt) << "no edit";

    IssueFilters labelled;
    labelled.labels = set({u"bug"_qs});
    EXPECT_EQ(stored.adopt(held, labelled), std::optional<bool>(false));
    EXPECT_EQ(held, labelled);
    EXPECT_EQ(stored.filters(), labelled);

    // Starts from the labelled filters, so the state is the only difference from what is held.
    IssueFilters closed = labelled;
    closed.state = State::Closed;
    EXPECT_EQ(stored.adopt(held, closed), std::optional<bool>(true));
    EXPECT_EQ(held.state, State::Closed);
    EXPECT_EQ(stored.filters().state, State::Closed);
    EXPECT_EQ(stored.adopt(held, closed), std::nullopt) << "the same again is no edit";
}

// Each part is stored under the list's key and a member name, such as allIssues.labels. The search
// is left out of the window but stays in the object that stored it.
TEST(StoredIssueFilters, KeepsEveryValueButTheSearchWithTheWindow)
{
    Preferences preferences;
    const QString id = WindowState::newWindowId(preferences, QStringLiteral("filters-test"));
    IssueFilters filters;
    filters.state = State::All;
    filters.search = QStringLiteral("login");
    filters.assignees = set({QString(), u"zed"_qs, u"amy"_qs});
    filters.repositories = set({u"acme/api"_qs});
    filters.labels = set({u"bug"_qs});
    {
        // The block ends this object before anything is read back, so the later checks see what
        // reached the window and not what the object remembers.
        StoredIssueFilters stored(QStringLiteral("allIssues"), WindowState(id, preferences));
        stored.store(filters);
        EXPECT_EQ(stored.filters(), filters);
    }
    const WindowState window(id, preferences);
    EXPECT_EQ(window.get<QString>(u"allIssues.state"_qs), u"All"_qs);
    // The empty string comes first as its mark, and amy precedes zed although zed was given first.
    // Sorted text means equal sets are stored alike.
    EXPECT_EQ(window.get<QString>(u"allIssues.assignees"_qs), QString(QChar(1)) + u"\namy\nzed"_qs);
    EXPECT_EQ(window.get<QString>(u"allIssues.repositories"_qs), u"acme/api"_qs);
    EXPECT_EQ(window.get<QString>(u"allIssues.labels"_qs), u"bug"_qs);

    const IssueFilters restored = StoredIssueFilters(QStringLiteral("allIssues"), WindowState(id, preferences)).filters();
    IssueFilters expected = filters;
    expected.search.clear();
    EXPECT_EQ(restored, expected) << "the search does not come back with the window";
    EXPECT_EQ(StoredIssueFilters(QStringLiteral("offBoard"), WindowState(id, preferences)).filters(), IssueFilters())
        << "another list's key sees nothing";

    // The stored state was All, so reading Open proves the fallback and not a value left over.
    // Names are compared with case: "closed" is not the name of a state.
    WindowState(id, preferences).setValue(u"allIssues.state"_qs, u"closed"_qs);
    EXPECT_EQ(StoredIssueFilters(QStringLiteral("allIssues"), WindowState(id, preferences)).filters().state, State::Open)
        << "an unknown state reads as open";
    WindowState(id, preferences).forget();

    // Without a window the object alone holds the filters, and there the search is kept too.
    StoredIssueFilters local(QStringLiteral("allIssues"), std::nullopt);
    local.store(filters);
    EXPECT_EQ(local.filters(), filters);
}

} // namespace
