// The harness model: status labels, the stored form of an index, its lookups (the memoised ones
// agree with the plain scans), combining indexes, document links and bodies, the cache file
// names, the write errors' sentences and the commit's input.
#include "harness/HarnessGitHub.h"
#include "harness/HarnessModels.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Checks the harness model's own rules, on values built in memory, with no server and no files.
// Status tests use a document that has nothing but a status; most of the others start from
// demoIndex, whose four documents are parsed from text by the real parser. Every call to demoIndex
// makes a new index, so a test may change its own freely. Several tests pick documents by
// position, so their order there is part of what those tests rely on.
HarnessDocument withStatus(std::optional<QString> status)
{
    HarnessDocument doc;
    doc.status = std::move(status);
    return doc;
}

TEST(HarnessModels, StatusLabels)
{
    struct Case
    {
        std::optional<QString> status;
        std::optional<QString> label;
    };
    // Blanks and asterisks around the text go, and known words get one spelling, as Completed
    // becomes Done. The hyphen of in-progress turns into a blank, but those of In-Progress and
    // "needs re-review" stay. Blanks alone give no label, while asterisks alone give an empty one.
    // Up to 32 characters stay whole; a longer text keeps its first 30, less a blank at the end,
    // and gets three dots. An e with its combining accent counts as one character, so 33 of them
    // become 30 and the dots.
    const Case cases[] = {
        {u"  **Done**  "_qs, u"Done"_qs},
        {u"Completed"_qs, u"Done"_qs},
        {u"NOT STARTED"_qs, u"Not started"_qs},
        {u"won't fix"_qs, u"Won't fix"_qs},
        {u"in-progress"_qs, u"In progress"_qs},
        {u"In-Progress"_qs, u"In-Progress"_qs},
        {u"needs re-review"_qs, u"Needs re-review"_qs},
        {u"   "_qs, std::nullopt},
        {u"**"_qs, QString()},
        {std::nullopt, std::nullopt},
        {QString(32, u'x'), u"X"_qs + QString(31, u'x')},
        {u"Waiting on the platform teams and more"_qs, u"Waiting on the platform teams..."_qs},
        {u"waiting on the platform team one"_qs, u"Waiting on the platform team one"_qs},
        {u"e\u0301"_qs.repeated(33), u"E\u0301"_qs + u"e\u0301"_qs.repeated(29) + u"..."_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withStatus(c.status).statusLabel(), c.label) << c.status.value_or(u"<none>"_qs).toStdString();
}

TEST(HarnessModels, ShortStatuses)
{
    // The short form stops before a bracket or a colon, so the date and the reason are dropped.
    EXPECT_EQ(withStatus(u"Done (2024-05-01)"_qs).shortStatus(), u"Done"_qs);
    EXPECT_EQ(withStatus(u"Blocked: waiting on review"_qs).shortStatus(), u"Blocked"_qs);
    // Seventeen letters are one too many: fifteen are kept and the dots follow. The sixteen on the
    // next line fit as they are.
    EXPECT_EQ(withStatus(u"Abcdefghijklmnopq"_qs).shortStatus(), u"Abcdefghijklmno..."_qs);
    EXPECT_EQ(withStatus(u"Abcdefghijklmnop"_qs).shortStatus(), u"Abcdefghijklmnop"_qs);
    // Text made of nothing but dots is kept rather than cut down to an empty status.
    EXPECT_EQ(withStatus(u"..."_qs).shortStatus(), u"..."_qs);
    EXPECT_FALSE(withStatus(std::nullopt).shortStatus());
}

// Positions count for the tests: 0 is the finding without front matter, 1 and 2 are the plans, and
// 3 is the requirement, which names its issue only as PRD-12.
HarnessIndex demoIndex()
{
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = u"acme/harness"_qs;
    index.branch = u"main"_qs;
    index.commit = u"c1"_qs;
    // A fixed time, so that the stored text can be compared exactly.
    index.fetchedAt = QDateTime::fromString(u"2026-03-02T09:15:00Z"_qs, Qt::ISODate);
    const auto add = [&index](const char *path, const char *text) {
        const QString p = QString::fromUtf8(path);
        // The kind is dereferenced unchecked, so a path added here must be one that kindForPath
        // knows.
        index.documents.append(harnessparse::parseDocument(p, u"sha-"_qs + p, *harnessparse::kindForPath(p), QString::fromUtf8(text)));
    };
    add("findings/b.md", "# B\nSeen in acme/app#12.");
    // Names issue 12 as its subject in the front matter, while PRD-7 and acme/app#5 are only
    // mentioned in the text.
    add("plans/2024-05-01-search.md", "---\nstatus: in-progress\nsummary: Search\nissues:\n  - acme/app#12\n---\n# Search\nPRD-7 and acme/app#5");
    // Has no front matter; its subject comes from the Issue row of the table. other/lib#12 shares
    // the number but belongs to another repository.
    add("plans/a.md", "# A\n| Issue | acme/app#12 |\nalso other/lib#12 and acme/app#12");
    add("requirements/r.md", "---\nsummary: R\n---\n# R\nPRD-12");
    index.dataFiles = QList<HarnessDataFile>{{u".dovrin/goals.json"_qs, u"g1"_qs, u"{}"_qs}};
    return index;
}

TEST(HarnessModels, TheStoredFormRoundTrips)
{
    const HarnessIndex index = demoIndex();
    const QByteArray bytes = json::encode(index);
    const HarnessIndex back = json::decode<HarnessIndex>(bytes);
    // Encoding the decoded index again must give the same bytes, which covers the stored fields
    // that are not compared one by one below.
    EXPECT_EQ(json::encode(back), bytes);
    EXPECT_EQ(back.documents, index.documents);
    EXPECT_EQ(back.fetchedAt, index.fetchedAt);

    const QJsonObject stored = QJsonDocument::fromJson(bytes).object();
    const QJsonObject plain = stored[u"documents"_qs].toArray()[0].toObject();
    EXPECT_EQ(plain[u"kind"_qs].toString(), u"Findings"_qs);
    EXPECT_EQ(plain[u"hasFrontMatter"_qs], false);
    // Fields without a value are left out of the object altogether and are not written as null.
    for (const char16_t *absent : {u"frontMatter", u"summary", u"domains", u"status"})
        EXPECT_FALSE(plain.contains(QString::fromUtf16(absent)));
    EXPECT_EQ(stored[u"fetchedAt"_qs].toString(), u"2026-03-02T09:15:00Z"_qs);

    QByteArray lower = bytes;
    // Only the case of the kind's name changes, and that is enough to refuse the whole index.
    lower.replace("\"Findings\"", "\"findings\"");
    EXPECT_THROW(json::decode<HarnessIndex>(lower), json::DecodeError);

    // A configuration with nothing but its repo can be read, and encoding it adds no empty branch
    // or repos.
    const HarnessConfig only = json::decode<HarnessConfig>(R"({"repo":"acme/harness"})");
    EXPECT_FALSE(only.branch);
    EXPECT_FALSE(only.repos);
    EXPECT_EQ(json::encode(only), QByteArray(R"({"repo":"acme/harness"})"));
}

TEST(HarnessModels, LookupsAgreeWithTheScansAndAreBuiltOnce)
{
    auto index = std::make_shared<const HarnessIndex>(demoIndex());
    EXPECT_EQ(index->primaryRepository(), u"acme/app"_qs);
    const HarnessLookups lookups(index);
    EXPECT_EQ(lookups.primaryRepository(), u"acme/app"_qs);
    // The pairs cover a number found in several documents, one reached only through PRD-7, the
    // same number in another repository, a plain mention, and a number that is nowhere.
    for (const auto &[repo, number] : {std::pair{u"acme/app"_qs, 12}, {u"acme/app"_qs, 7}, {u"other/lib"_qs, 12},
                                       {u"acme/app"_qs, 5}, {u"acme/app"_qs, 99}})
        EXPECT_EQ(lookups.matches(repo, number), index->matches(repo, number)) << repo.toStdString() << number;

    const QList<HarnessMatch> twelve = index->matches(u"acme/app"_qs, 12);
    QStringList order;
    for (const HarnessMatch &match : twelve)
        order.append(match.document.path + (match.isSubject ? u"*"_qs : QString()));
    // An asterisk marks a document that has the issue as its subject. Those come first, and the
    // ones that only mention it follow.
    EXPECT_EQ(order, (QStringList{u"plans/2024-05-01-search.md*"_qs, u"plans/a.md*"_qs, u"findings/b.md"_qs,
                                  u"requirements/r.md"_qs}))
        << "PRD-12 stands for the primary repository";
    // Of the two plans only the search one has a summary, so it alone counts as described.
    EXPECT_EQ(lookups.describedCount(HarnessKind::plans), 1);
    EXPECT_EQ(lookups.describedCount(HarnessKind::requirements), 1);

    HarnessIndex onlyPrd = demoIndex();
    // With the requirement alone no repository is named in full, so there is no primary one, and
    // PRD-12 can't be tied to acme/app.
    onlyPrd.documents = {onlyPrd.documents[3]};
    EXPECT_FALSE(onlyPrd.primaryRepository());
    EXPECT_TRUE(onlyPrd.matches(u"acme/app"_qs, 12).isEmpty());
}

TEST(HarnessModels, CombinedIndexesQualifyTheOthersPaths)
{
    const HarnessIndex first = demoIndex();
    // The same documents in another repository: the paths clash on purpose, so that only the
    // prefix tells them apart.
    HarnessIndex second = demoIndex();
    second.repo = u"acme/other"_qs;
    second.branch = u"release"_qs;
    second.dataFiles = QList<HarnessDataFile>{};
    EXPECT_EQ(first.merged({}).documents, first.documents);
    const HarnessIndex merged = first.merged({second});
    ASSERT_EQ(merged.documents.size(), 8);
    // The first index keeps positions 0 to 3 with plain paths; the other's documents start at 4
    // with their repository in front.
    EXPECT_EQ(merged.documents[4].path, u"acme/other:findings/b.md"_qs);
    EXPECT_EQ(merged.dataFiles, first.dataFiles);
    const QUrl web(u"https://github.com"_qs);
    // A document of another harness links to HEAD and not to that harness's branch, release. The
    // first index's own documents use its branch, main.
    EXPECT_EQ(merged.documentURL(merged.documents[4], web), QUrl(u"https://github.com/acme/other/blob/HEAD/findings/b.md"_qs));
    EXPECT_EQ(merged.documentURL(merged.documents[0], web), QUrl(u"https://github.com/acme/harness/blob/main/findings/b.md"_qs));
    HarnessDocument spaced = first.documents[0];
    spaced.path = u"plans/road map.md"_qs;
    EXPECT_EQ(first.documentURL(spaced, web)->toString(QUrl::FullyEncoded),
              u"https://github.com/acme/harness/blob/main/plans/road%20map.md"_qs);

    // A "#", "?" or "%" in a path is part of the file's name: the address leads to that file.
    const struct {
        QString path;
        // The path the address must decode to, without the slash in front.
        QString blob;
        QString encoded;
    } named[] = {
        {u"plans/road map.md"_qs, u"acme/harness/blob/main/plans/road map.md"_qs,
         u"https://github.com/acme/harness/blob/main/plans/road%20map.md"_qs},
        {u"findings/issue #12.md"_qs, u"acme/harness/blob/main/findings/issue #12.md"_qs,
         u"https://github.com/acme/harness/blob/main/findings/issue%20%2312.md"_qs},
        {u"plans/why?.md"_qs, u"acme/harness/blob/main/plans/why?.md"_qs,
         u"https://github.com/acme/harness/blob/main/plans/why%3F.md"_qs},
        {u"plans/100%41.md"_qs, u"acme/harness/blob/main/plans/100%41.md"_qs,
         u"https://github.com/acme/harness/blob/main/plans/100%2541.md"_qs},
        {u"acme/other:notes/a#b?c%d.md"_qs, u"acme/other/blob/HEAD/notes/a#b?c%d.md"_qs,
         u"https://github.com/acme/other/blob/HEAD/notes/a%23b%3Fc%25d.md"_qs},
    };
    for (const auto &c : named) {
        HarnessDocument document = first.documents[0];
        document.path = c.path;
        const std::optional<QUrl> url = first.documentURL(document, web);
        ASSERT_TRUE(url) << c.path.toStdString();
        // Decoding has to give the file's name back. In plans/100%41.md the percent sign itself is
        // encoded, as %2541; left alone, %41 would be read as the letter A and lead to another
        // file.
        EXPECT_EQ(url->path(QUrl::FullyDecoded), u'/' + c.blob) << c.path.toStdString();
        // An unencoded # would start a fragment and an unencoded ? a query, and the address would
        // then end in the middle of the file's name.
        EXPECT_FALSE(url->hasFragment()) << c.path.toStdString();
        EXPECT_FALSE(url->hasQuery()) << c.path.toStdString();
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), c.encoded) << c.path.toStdString();
        EXPECT_EQ(QUrl(c.encoded, QUrl::StrictMode), *url) << "read back, the same address";
    }
    HarnessIndex branched = demoIndex();
    // Branch names need the same treatment: fix#3 must become fix%233.
    branched.branch = u"fix#3"_qs;
    EXPECT_EQ(branched.documentURL(first.documents[0], web)->toString(QUrl::FullyEncoded),
              u"https://github.com/acme/harness/blob/fix%233/"_qs + first.documents[0].path);
    // The web address may have a path of its own. It is kept, and its closing slash is not
    // doubled.
    EXPECT_EQ(first.documentURL(first.documents[0], QUrl(u"https://ghe.example/github/"_qs))->toString(),
              u"https://ghe.example/github/acme/harness/blob/main/"_qs + first.documents[0].path);

    HarnessIndex third = demoIndex();
    third.repo = u"acme/third"_qs;
    // This index has a data file at the same path as the first one's, so the check below shows
    // that only the first index's data files are kept.
    third.dataFiles = QList<HarnessDataFile>{{u".dovrin/goals.json"_qs, u"t"_qs, u"{}"_qs}};
    const HarnessIndex twoOthers = first.merged({second, third});
    ASSERT_EQ(twoOthers.documents.size(), 12);
    // Four documents from each index: the second's start at 4 and the third's at 8, in the order
    // the indexes were given.
    EXPECT_EQ(twoOthers.documents[4].path, u"acme/other:"_qs + first.documents[0].path);
    EXPECT_EQ(twoOthers.documents[8].path, u"acme/third:"_qs + first.documents[0].path);
    EXPECT_EQ(twoOthers.dataFiles, first.dataFiles);

    const HarnessPath qualified = splitHarnessPath(u"acme/harness:plans/a.md"_qs);
    EXPECT_EQ(qualified.repo, u"acme/harness"_qs);
    EXPECT_EQ(qualified.path, u"plans/a.md"_qs);
    // The part before the colon has no slash and so is no owner/name; the colon then belongs to
    // the file's name.
    EXPECT_FALSE(splitHarnessPath(u"notes:ideas.md"_qs).repo);
}

TEST(HarnessModels, BodiesLoseTheirFrontMatterAndRepeatedTitle)
{
    HarnessDocument doc = harnessparse::parseDocument(u"plans/a.md"_qs, u"s"_qs, HarnessKind::plans,
                                                      u"---\nstatus: x\n---\n\n# A\nFixes #3\n```\n#4\n```\n#5"_qs);
    // The front matter, the blank line after it and the heading that repeats the title are gone.
    // The line break that ended the heading stays, which is why the body starts with one.
    EXPECT_EQ(doc.body(), u"\nFixes #3\n```\n#4\n```\n#5"_qs);
    // Issue numbers become links into the repository passed in, except #4, which stands inside a
    // code fence.
    EXPECT_EQ(doc.linkedBody(u"acme/app"_qs),
              u"\nFixes [#3](dovrin-issue://acme/app/3)\n```\n#4\n```\n[#5](dovrin-issue://acme/app/5)"_qs);
    // Only the text changes here; the title is still the A found when the document was parsed.
    doc.text = u"#  A\nbody"_qs;
    EXPECT_EQ(doc.body(), doc.text) << "a heading with two blanks is not the title";
    doc.text = u"---\n---\n# A"_qs;
    EXPECT_EQ(doc.body(), doc.text) << "an empty block is not removed";
    // A fence that is never closed runs to the end of the text, so neither number is linked.
    doc.text = u"```\n#1\nno closing fence #2"_qs;
    EXPECT_EQ(doc.linkedBody(u"acme/app"_qs), doc.text);
}

TEST(HarnessModels, ServesByFullNameOrBareName)
{
    // One entry names its owner and the other is a bare name, to show how differently the two
    // match.
    HarnessConfig harness{u"acme/harness"_qs, std::nullopt, QStringList{u"Acme/App"_qs, u"web"_qs}, {}};
    EXPECT_TRUE(harness::serves(harness, u"acme/app"_qs));
    // An entry with an owner needs the owner in the question too. The bare "web" below matches
    // under any owner.
    EXPECT_FALSE(harness::serves(harness, u"app"_qs));
    EXPECT_TRUE(harness::serves(harness, u"other/web"_qs));
    // With no list at all the harness serves nothing, not everything.
    harness.repos.reset();
    EXPECT_FALSE(harness::serves(harness, u"acme/app"_qs));
}

TEST(HarnessModels, CacheFileNamesGoThroughTheSafeNames)
{
    EXPECT_EQ(HarnessStore::cacheFileName(u"acme"_qs, u"acme/harness"_qs), u"acme@acme~harness.json"_qs);
    // Whatever the repository is called, the result must hold no slash, so that it stays a single
    // file name inside the cache folder.
    for (const QString &hostile : {u"../../etc"_qs, u"a/../../b"_qs, u"acme/harness/.."_qs}) {
        const QString name = HarnessStore::cacheFileName(u"acme"_qs, hostile);
        EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
        EXPECT_NE(name, HarnessStore::cacheFileName(u"acme"_qs, u"acme/harness"_qs));
    }
    EXPECT_FALSE(HarnessStore::cacheFileName(u"../x"_qs, u"acme/harness"_qs).contains(u'/'));
    // Merely swapping the slash for "~" would turn both into a~b~c, and two harnesses would share
    // one cache file.
    EXPECT_NE(HarnessStore::cacheFileName(u"acme"_qs, u"a~b/c"_qs), HarnessStore::cacheFileName(u"acme"_qs, u"a/b~c"_qs));
}

TEST(HarnessModels, WriteErrorSentencesAndTheCommitInput)
{
    EXPECT_EQ(HarnessWriteError::headMoved(u"acme/harness"_qs).message(),
              u"acme/harness changed while Dovrin was writing to it, twice. Try again."_qs);
    EXPECT_EQ(HarnessWriteError::invalidRepo(u"acme"_qs).message(), u"acme isn't owner/name."_qs);
    // Exactly two parts are needed. Empty parts don't count, so the extra slashes on the next line
    // do no harm.
    EXPECT_FALSE(harnessgithub::ownerAndName(u"acme/harness/tools"_qs));
    EXPECT_EQ(harnessgithub::ownerAndName(u"/acme//harness/"_qs), (std::pair{u"acme"_qs, u"harness"_qs}));

    // A file with text becomes an addition and one without a value a deletion.
    const QJsonObject one = harnessgithub::commitInput(u"acme/harness"_qs, u"main"_qs, u"h1"_qs,
                                                        {u" Dovrin: one "_qs, {{u"a.md"_qs, u"é"_qs}, {u"b.md"_qs, std::nullopt}}});
    // The headline keeps its outer blanks, and a message of one line gets no body.
    EXPECT_EQ(one[u"message"_qs].toObject(), (QJsonObject{{u"headline"_qs, u" Dovrin: one "_qs}}));
    EXPECT_EQ(one[u"expectedHeadOid"_qs], u"h1"_qs);
    const QJsonObject changes = one[u"fileChanges"_qs].toObject();
    // Contents travel as Base64 of the UTF-8 text: é is the bytes C3 A9, which give w6k=.
    EXPECT_EQ(changes[u"additions"_qs].toArray()[0].toObject()[u"contents"_qs].toString(), u"w6k="_qs);
    EXPECT_EQ(changes[u"deletions"_qs].toArray(), (QJsonArray{QJsonObject{{u"path"_qs, u"b.md"_qs}}}));

    const QJsonObject body = harnessgithub::commitInput(u"acme/harness"_qs, u"main"_qs, u"h1"_qs,
                                                         {u"Dovrin: team data\n\nline one\nline two\n"_qs, {}});
    // The first line is the headline; the rest is the body, without the blank line before it or
    // the line break at its end.
    EXPECT_EQ(body[u"message"_qs].toObject()[u"body"_qs], u"line one\nline two"_qs);
    EXPECT_EQ(body[u"fileChanges"_qs].toObject()[u"additions"_qs].toArray(), QJsonArray());
    const QJsonObject blank = harnessgithub::commitInput(u"r/x"_qs, u"main"_qs, u"h"_qs, {u"x\n  \n "_qs, {}});
    // A rest made only of blanks and line breaks counts as no body, and the key is left out.
    EXPECT_FALSE(blank[u"message"_qs].toObject().contains(u"body"_qs));

    // The phrase is found in any of the messages, here the second, and whatever its case.
    EXPECT_TRUE(harnessgithub::isHeadMovedError(APIError::graphQL({u"x"_qs, u"EXPECTED BRANCH to point"_qs})));
    EXPECT_FALSE(harnessgithub::isHeadMovedError(APIError::graphQL({u"Something else"_qs})));
    // An HTTP failure does not count as a moved head, even with the name of the expected head in
    // its text.
    EXPECT_FALSE(harnessgithub::isHeadMovedError(APIError::http(422, u"expectedHeadOid"_qs)));
}

} // namespace
