// The Harness page's list rules: which documents are listed, search, the filter keys and their
// menus' counts and order, the default order, and the words of labels and empty tables.
#include "harness/HarnessParsing.h"
#include "harness/HarnessTable.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// A plan whose heading is the front matter's title (the heading names a document).
HarnessDocument plan(const QString &path, const QString &frontMatter, QString body = {})
{
    // Without a body of its own the document gets a heading cut from the front matter, seven being
    // the length of "title: ". For "title: Alpha\nsummary: Cache the pages" the search gives 0,
    // mid(7) starts at "Alpha", and section keeps the text up to the line break, so the body is "#
    // Alpha\n". Front matter that has no title yields "# T\n".
    if (body.isEmpty()) {
        const qsizetype at = frontMatter.indexOf(QStringLiteral("title: "));
        body = QStringLiteral("# ") + (at < 0 ? QStringLiteral("T") : frontMatter.mid(at + 7).section(u'\n', 0, 0))
            + u'\n';
    }
    // A null string and an empty one differ here: QString() is null and leaves the front matter
    // fences out altogether, which is how the document at plans/d.md comes to have none. An empty
    // but non-null string would still be wrapped in the two "---" lines.
    return harnessparse::parseDocument(path, QStringLiteral("sha"), HarnessKind::plans,
                         frontMatter.isNull() ? body : QStringLiteral("---\n") + frontMatter + QStringLiteral("\n---\n") + body);
}

// The list is taken by value, so the move empties this function's own copy. The index belongs to
// acme/harness, the name the searches below pass as the home of paths that carry no repository in
// front.
HarnessIndex indexOf(QList<HarnessDocument> documents)
{
    HarnessIndex index;
    index.repo = QStringLiteral("acme/harness");
    index.documents = std::move(documents);
    return index;
}

// Keeps the order of the documents, so that comparing the result checks the order as well as which
// documents are there.
QStringList paths(const QList<HarnessDocument> &documents)
{
    QStringList out;
    for (const HarnessDocument &d : documents)
        out.append(d.path);
    return out;
}

TEST(HarnessTable, OnlyDocumentsWithFrontMatterAndASummaryAreListedAndNarrowedAsAsked)
{
    // Five documents, three of them listable: the first names its issue in the front matter, the
    // second only mentions one in its text, and the last comes from another harness, shown by the
    // repository before the colon in its path. The third lacks a summary and the fourth lacks
    // front matter, so neither may turn up in a case below.
    const HarnessIndex index = indexOf({
        plan(QStringLiteral("plans/2025-03-01-a.md"), QStringLiteral("title: Alpha\nsummary: Cache the pages\nissue: acme/web#12")),
        plan(QStringLiteral("plans/2025-03-02-b.md"), QStringLiteral("title: Beta\nsummary: Mentions only"),
             QStringLiteral("# Beta\nSee acme/web#120.\n")),
        plan(QStringLiteral("plans/c.md"), QStringLiteral("title: No summary")),
        plan(QStringLiteral("plans/d.md"), QString()),
        plan(QStringLiteral("acme/other:plans/e.md"), QStringLiteral("title: Elsewhere\nsummary: In another harness\ndomains: [data-platform]")),
    });
    struct Case
    {
        const char *name;
        HarnessFilters filters;
        QStringList listed;
    };
    HarnessFilters unlinked;
    unlinked.unlinkedOnly = true;
    HarnessFilters other;
    other.harness = QStringLiteral("acme/other");
    HarnessFilters first;
    first.harness = QStringLiteral("acme/harness");
    const auto search = [](const char *text) {
        HarnessFilters f;
        f.search = QString::fromUtf8(text);
        return f;
    };
    // A search is split at blanks and each word must be found somewhere in the document. "#12" is
    // also the start of "#120", so it finds two plans, while "web#120" finds one. " CACHE  alpha "
    // takes one word from the summary and one from the title. "alpha beta" finds nothing, because
    // the two words sit in different documents.
    const std::vector<Case> cases{
        {"nothing set", {}, {"plans/2025-03-01-a.md", "plans/2025-03-02-b.md", "acme/other:plans/e.md"}},
        {"blanks only", search("   "), {"plans/2025-03-01-a.md", "plans/2025-03-02-b.md", "acme/other:plans/e.md"}},
        {"not linked keeps mentions", unlinked, {"plans/2025-03-02-b.md", "acme/other:plans/e.md"}},
        {"another harness", other, {"acme/other:plans/e.md"}},
        {"the first harness", first, {"plans/2025-03-01-a.md", "plans/2025-03-02-b.md"}},
        {"#12 matches #120 too", search("#12"), {"plans/2025-03-01-a.md", "plans/2025-03-02-b.md"}},
        {"repository and number", search("web#120"), {"plans/2025-03-02-b.md"}},
        {"words anywhere, case folded", search(" CACHE  alpha "), {"plans/2025-03-01-a.md"}},
        {"a domain", search("data-plat"), {"acme/other:plans/e.md"}},
        {"a qualified path", search("acme/other"), {"acme/other:plans/e.md"}},
        {"no match", search("alpha beta"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument says which harness the unprefixed paths belong to. With it, the filter
        // on acme/harness keeps the two plain paths and drops the one that starts with acme/other.
        EXPECT_EQ(paths(harnesstable::searched(index, HarnessKind::plans, c.filters, QStringLiteral("acme/harness"))),
                  c.listed);
    }
    // "Not Linked" means nothing to findings.
    EXPECT_TRUE(harnesstable::searched(index, HarnessKind::findings, unlinked, QStringLiteral("acme/harness")).isEmpty());
    // A search of one blank counts as set although, as the "blanks only" case shows, it narrows
    // nothing.
    EXPECT_TRUE(search(" ").anySet());
    EXPECT_FALSE(HarnessFilters{}.anySet());
}

TEST(HarnessTable, FilterValuesKeysAndMenus)
{
    // The values are chosen to need normalising: "Done" and "done", "mara" and "Mara", and one
    // touched file written with two different line numbers. The keys severity, zeta, branch and
    // type are there to be left out of the filters.
    const QList<HarnessDocument> documents{
        plan(QStringLiteral("plans/a.md"),
             QStringLiteral("summary: s\nstatus: Done\nowner: mara\ntouches: [src/a.cpp:12, ::src/b.cpp]\nseverity: high")),
        plan(QStringLiteral("plans/b.md"), QStringLiteral("summary: s\nstatus: done\nowner: Mara\ntouches: src/a.cpp:40\nseverity: low")),
        plan(QStringLiteral("plans/c.md"), QStringLiteral("summary: s\nstatus: in-progress\nowner: theo\nbranch: x\ntype: plan")),
        plan(QStringLiteral("plans/d.md"), QStringLiteral("summary: s\nstatus: weird\nowner: theo\nzeta: one\nalpha: same")),
        plan(QStringLiteral("plans/e.md"), QStringLiteral("summary: s\nstatus: draft\nalpha: same")),
    };
    // A touched path loses its line number and its leading colons before it becomes a filter
    // value: "src/a.cpp:12" gives src/a.cpp and "::src/b.cpp" gives src/b.cpp. Without that, plans
    // that touch one file at different lines would not meet under one value.
    EXPECT_EQ(harnesstable::filterValues(documents[0], QStringLiteral("touches")),
              (QSet<QString>{QStringLiteral("src/a.cpp"), QStringLiteral("src/b.cpp")}));
    EXPECT_EQ(harnesstable::filterValues(documents[1], QStringLiteral("status")), QSet<QString>{QStringLiteral("done")});
    EXPECT_TRUE(harnesstable::filterValues(documents[2], QStringLiteral("touches")).isEmpty());

    // Severity differs in each, zeta is alone, branch and type are never offered.
    EXPECT_EQ(harnesstable::filterKeys(documents),
              (QStringList{QStringLiteral("status"), QStringLiteral("owner"), QStringLiteral("touches"), QStringLiteral("alpha")}));

    // The second member has no display name, which is why the owner menu below titles that option
    // with the login itself.
    const QList<Person> members{{QStringLiteral("mara"), QStringLiteral("Mara Lind"), {}}, {QStringLiteral("theo"), {}, {}}};
    struct Option
    {
        QString value;
        QString title;
        int count;
    };
    struct Case
    {
        QString key;
        QMap<QString, QSet<QString>> picked;
        std::vector<Option> options;
    };
    // Status options follow a fixed progression with an unknown word last, so "done" stands after
    // "in-progress" in spite of the alphabet. In the second case the owner choice leaves plans c
    // and d, giving one in-progress and one weird; the choice of "done" is ignored for its own
    // menu. A touched path is titled by its last piece while its value stays whole.
    const std::vector<Case> cases{
        {QStringLiteral("status"), {},
         {{"draft", "Draft", 1}, {"in-progress", "In progress", 1}, {"done", "Done", 2}, {"weird", "Weird", 1}}},
        // Counts under the other keys' choices; this key's own choice does not narrow its counts.
        {QStringLiteral("status"), {{QStringLiteral("owner"), {QStringLiteral("theo")}}, {QStringLiteral("status"), {QStringLiteral("done")}}},
         {{"in-progress", "In progress", 1}, {"weird", "Weird", 1}}},
        {QStringLiteral("owner"), {}, {{"mara", "Mara Lind", 2}, {"theo", "theo", 2}}},
        {QStringLiteral("touches"), {}, {{"src/a.cpp", "a.cpp", 2}, {"src/b.cpp", "b.cpp", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const QList<HarnessFilterOption> options = harnesstable::filterOptions(c.key, documents, c.picked, members);
        // Has to stop the test when the sizes differ, because the loop indexes the expected
        // options with the same position.
        ASSERT_EQ(options.size(), qsizetype(c.options.size()));
        for (qsizetype i = 0; i < options.size(); ++i) {
            EXPECT_EQ(options[i].value, c.options[size_t(i)].value);
            EXPECT_EQ(options[i].title, c.options[size_t(i)].title);
            EXPECT_EQ(options[i].count, c.options[size_t(i)].count);
        }
    }
    // Values under one key are alternatives: done brings a and b, draft brings e. A key with an
    // empty set of values, as the owner has here, does not narrow the list.
    EXPECT_EQ(paths(harnesstable::picked(documents, {{QStringLiteral("status"), {QStringLiteral("done"), QStringLiteral("draft")}},
                                                      {QStringLiteral("owner"), {}}})),
              (QStringList{QStringLiteral("plans/a.md"), QStringLiteral("plans/b.md"), QStringLiteral("plans/e.md")}));
}

TEST(HarnessTable, Labels)
{
    struct Case
    {
        QString in;
        QString domain;
        QString menu;
    };
    // A domain label capitalises the first letter and leaves the later words small, while a menu
    // title capitalises each word. The abbreviation is spelled in capitals when it is the whole
    // domain: "api" becomes "API", but "ui-x" becomes "Ui x". Menu titles don't treat it specially
    // and give "Api".
    const std::vector<Case> cases{
        {QStringLiteral("data-platform"), QStringLiteral("Data platform"), QStringLiteral("Data Platform")},
        {QStringLiteral("api"), QStringLiteral("API"), QStringLiteral("Api")},
        {QStringLiteral("ui-x"), QStringLiteral("Ui x"), QStringLiteral("Ui X")},
        {QStringLiteral("due-date"), QStringLiteral("Due date"), QStringLiteral("Due Date")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(harnesstable::domainLabel(c.in), c.domain);
        EXPECT_EQ(harnesstable::menuTitle(c.in), c.menu);
    }
    EXPECT_EQ(harnesstable::optionTitle(QStringLiteral("status"), QStringLiteral("wont-fix"), {}), QStringLiteral("Wont fix"));
    // What stands before the colon counts as a harness when it has the form owner/name. In
    // "a:b.md" the part before the colon has no slash, so the colon belongs to the file name and
    // the given harness is the answer.
    EXPECT_EQ(harnesstable::harnessOf(QStringLiteral("acme/x:plans/a.md"), QStringLiteral("acme/h")), QStringLiteral("acme/x"));
    EXPECT_EQ(harnesstable::harnessOf(QStringLiteral("a:b.md"), QStringLiteral("acme/h")), QStringLiteral("acme/h"));
    // Logins are matched with their case: "Mara" is not the member "mara", so the name is shown as
    // it was written.
    EXPECT_EQ(harnesstable::ownerName(QStringLiteral("Mara"), {{QStringLiteral("mara"), QStringLiteral("M"), {}}}),
              QStringLiteral("Mara"));

    // One filters object is built up through these checks, so their order matters. "Not Linked"
    // changes the sentence for plans and is ignored for findings, and once a status is picked the
    // answer is the general one.
    HarnessFilters filters;
    EXPECT_EQ(harnesstable::emptyText(HarnessKind::plans, filters, QStringLiteral("acme/h")), QStringLiteral("No plans in acme/h."));
    filters.unlinkedOnly = true;
    EXPECT_EQ(harnesstable::emptyText(HarnessKind::plans, filters, QStringLiteral("acme/h")), QStringLiteral("Every one names an issue."));
    EXPECT_EQ(harnesstable::emptyText(HarnessKind::findings, filters, QStringLiteral("acme/h")), QStringLiteral("No findings in acme/h."));
    filters.picked.insert(QStringLiteral("status"), {QStringLiteral("done")});
    EXPECT_EQ(harnesstable::emptyText(HarnessKind::findings, filters, QStringLiteral("acme/h")), QStringLiteral("Nothing matches."));
}

TEST(HarnessTable, NewestFirstThenUndatedByTitle)
{
    // The list starts out of order and mixes dated and undated paths. Two plans share the date
    // 2025-06-01 so that the title has to decide between them, and the titles Alpha 9 and Alpha 10
    // tell number order from letter order.
    QList<HarnessDocument> documents{
        plan(QStringLiteral("plans/zeta.md"), QStringLiteral("title: Zeta\nsummary: s")),
        plan(QStringLiteral("plans/2025-01-01-old.md"), QStringLiteral("title: Old\nsummary: s")),
        plan(QStringLiteral("plans/alpha10.md"), QStringLiteral("title: Alpha 10\nsummary: s")),
        plan(QStringLiteral("plans/2025-06-01-b.md"), QStringLiteral("title: b\nsummary: s")),
        plan(QStringLiteral("plans/alpha9.md"), QStringLiteral("title: Alpha 9\nsummary: s")),
        plan(QStringLiteral("plans/2025-06-01-a.md"), QStringLiteral("title: A\nsummary: s")),
    };
    // std::sort requires a strict weak ordering from its comparison, so documentOrder must answer
    // false for two documents it regards as equal.
    std::sort(documents.begin(), documents.end(), harnesstable::documentOrder);
    QStringList titles;
    for (const HarnessDocument &d : documents)
        titles.append(d.title);
    // The dates run downwards and the titles settle ties: A and b from June, then Old from
    // January. The undated plans follow by title with numbers read as numbers, which puts Alpha 9
    // before Alpha 10.
    EXPECT_EQ(titles, (QStringList{"A", "b", "Old", "Alpha 9", "Alpha 10", "Zeta"}));
}

} // namespace
