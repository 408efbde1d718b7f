/*
 * Feeds hand-built organisation data to files(), which turns it into a README and JSON files keyed
 * by name, and reads the results back. Inputs are set one part at a time, so each test sees what
 * that part adds and what is left out when a value is unknown. All times are offsets from one
 * fixed moment, which keeps the expected dates exact. Most checks parse the JSON again; a few look
 * at the raw bytes, where the formatting itself matters.
 */
#include "claude/OrgContext.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace orgcontext;

namespace {

// A fixed moment in UTC, so expected dates can be worked out by hand: 30 days earlier is
// 2026-02-08T12:00:00Z, one day earlier 2026-03-09T12:00:00Z.
const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A name that isn't among the files, or text that isn't JSON, gives an empty object, and toArray()
// on that is empty as well. A test that has to tell a missing file from an empty list looks at the
// keys instead.
QJsonValue parsed(const QMap<QString, QByteArray> &files, const QString &name)
{
    const QJsonDocument document = QJsonDocument::fromJson(files.value(name));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Splits the size into lines - 1 additions and one deletion, so a printed total of 2000 shows that
// both were summed (1999 + 1). The size has to be at least 1.
MetricPullRequest merged(qint64 number, qint64 lines)
{
    MetricPullRequest pr;
    pr.repo = QStringLiteral("acme/api");
    pr.number = number;
    pr.title = QStringLiteral("Change %1").arg(number);
    pr.additions = lines - 1;
    pr.deletions = 1;
    return pr;
}

// The id is what the history's map and a child's parentID refer to; the number is only what
// readers see. The address is built from issue.repo because the parameter has already been moved
// from.
IssueRecord record(QString id, QString repo, qint64 number)
{
    IssueRecord issue;
    issue.id = std::move(id);
    issue.repo = std::move(repo);
    issue.number = number;
    issue.title = QStringLiteral("Issue %1").arg(number);
    issue.url = QUrl(QStringLiteral("https://github.com/%1/issues/%2").arg(issue.repo).arg(number));
    issue.createdAt = now.addDays(-3);
    return issue;
}

} // namespace

TEST(OrgContextFiles, WithNothingButTheOrganisationHoldOnlyTheReadmeAndTimeOff)
{
    const auto written = files({.org = QStringLiteral("acme"), .now = now});
    // Parts that weren't supplied give no file at all, while time off is written even when empty,
    // as a list with nothing in it.
    EXPECT_EQ(written.keys(), (QStringList{"README.md", "time-off.json"}));
    EXPECT_EQ(written.value("time-off.json").trimmed(), "[\n]");
    const QStringList lines = QString::fromUtf8(written.value("README.md")).split(u'\n');
    // The README lists delivery.json although this run writes none. The date is the ninth and last
    // line, so no line break follows it.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.first(), u"# acme, as Dovrin sees it");
    EXPECT_EQ(lines[4], u"- delivery.json: merged-PR metrics for the stats window and the period before");
    EXPECT_EQ(lines[6], u"- time-off.json: booked time off from a week ago on");
    EXPECT_EQ(lines.last(), u"Written 2026-03-10T12:00:00Z.");
}

TEST(OrgContextFiles, LargestPullRequestsAreTheFirstTenWithTheirLines)
{
    QList<MetricPullRequest> large;
    // Sizes fall by 100 from 2000, so the tenth is number 109 with 2000 - 900 = 1100 lines, and
    // the last two are cut. They are already in order, as the function takes the first ten it is
    // given.
    for (int i = 0; i < 12; ++i)
        large.append(merged(100 + i, 2000 - i * 100));
    const QStringList lines = largestPRs(large);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), u"acme/api#100 Change 100, 2000 lines");
    EXPECT_EQ(lines.last(), u"acme/api#109 Change 109, 1100 lines");
    EXPECT_TRUE(largestPRs({}).isEmpty());
}

TEST(OrgContextFiles, DeliveryLeavesOutWhatWasNotMeasured)
{
    Delivery delivery;
    // The cycle time is left unset, and its key is then absent rather than zero. Stage times go in
    // as seconds and come out as hours: 7200 becomes 2.0.
    delivery.window = {.from = now.addDays(-30), .to = now, .merged = 0,
                       .stageMedianSeconds = {{QStringLiteral("Coding"), 7200}},
                       .byRepo = {{QStringLiteral("acme/api"), 3}}};
    delivery.mergedWithoutReview = {merged(5, 10)};
    delivery.large = {merged(6, 500)};
    const QJsonObject written = parsed(files({.org = "acme", .delivery = delivery, .now = now}), "delivery.json").toObject();
    EXPECT_EQ(written.keys(), (QStringList{"largestPRs", "mergedWithoutReview", "window"}));
    const QJsonObject window = written.value("window").toObject();
    EXPECT_EQ(window.value("from").toString(), u"2026-02-08T12:00:00Z");
    EXPECT_FALSE(window.contains("cycleTimeHours"));
    EXPECT_EQ(window.value("stageMedianHours").toObject().value("Coding").toDouble(), 2.0);
    EXPECT_EQ(window.value("byRepo").toObject().value("acme/api").toInt(), 3);
    // Here the line count is left off, while the largest pull requests carry it: 499 + 1 = 500.
    EXPECT_EQ(written.value("mergedWithoutReview").toArray().first().toString(), u"acme/api#5 Change 5");
    EXPECT_EQ(written.value("largestPRs").toArray().first().toString(), u"acme/api#6 Change 6, 500 lines");
}

TEST(OrgContextFiles, IssuesAreSortedFilteredAndCarryParentStatusAndLinks)
{
    IssueHistory history;
    // The parent's repository is filtered out below, so it gets no row of its own, yet its child
    // still names it by number.
    IssueRecord parent = record("P", "zed/hidden", 1);
    IssueRecord ten = record("T", "acme/api", 10);
    ten.parentID = QStringLiteral("P");
    // The last change gives the current status and the time it began, one day before now.
    ten.statusChanges = {{now.addDays(-2), QStringLiteral("Todo"), {}, {}}, {now.addDays(-1), QStringLiteral("In Progress"), {}, {}}};
    IssueLinkedPullRequest link;
    link.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/3"));
    link.state = QStringLiteral("MERGED");
    ten.linkedPullRequests = {link};
    IssueRecord nine = record("N", "acme/api", 9);
    // An id that isn't in the history leaves the parent out instead of failing.
    nine.parentID = QStringLiteral("missing");
    IssueRecord other = record("O", "a/z", 50);
    history.issues = {{"P", parent}, {"T", ten}, {"N", nine}, {"O", other}};
    Inputs inputs{.org = "acme", .issues = history, .now = now};
    inputs.filters.excludedRepos.insert(QStringLiteral("zed/hidden"));
    const QJsonArray rows = parsed(files(inputs), "issues.json").toArray();
    // Rows go by repository and then by number, compared as a number: a/z comes first, then 9
    // before 10, which text order would turn round.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject().value("repo").toString(), u"a/z");
    EXPECT_EQ(rows[1].toObject().value("number").toInt(), 9);
    EXPECT_FALSE(rows[1].toObject().contains("parent"));
    EXPECT_FALSE(rows[1].toObject().contains("status"));
    const QJsonObject row = rows[2].toObject();
    EXPECT_EQ(row.value("parent").toInt(), 1);
    EXPECT_EQ(row.value("status").toString(), u"In Progress");
    EXPECT_EQ(row.value("statusSince").toString(), u"2026-03-09T12:00:00Z");
    EXPECT_EQ(row.value("pullRequests").toArray().first().toString(), u"https://github.com/acme/api/pull/3 merged");
    // Looks at the bytes because a slash written as \/ would parse back to the same address and go
    // unnoticed.
    EXPECT_TRUE(files(inputs).value("issues.json").contains("\"https://github.com/acme/api/issues/10\""));

    // A focus set that is present but empty lets nothing through. Left unset, as above, it doesn't
    // narrow the list.
    inputs.filters.focusRepos = NameSet{};
    EXPECT_TRUE(parsed(files(inputs), "issues.json").toArray().isEmpty());
}

TEST(OrgContextFiles, AnIssuesInvestmentIsTheCategoryTheRulesOrAChoiceGiveIt)
{
    IssueHistory history;
    IssueRecord bug = record("B", "acme/api", 1);
    bug.labels = {QStringLiteral("bug")};
    IssueRecord chosen = record("C", "acme/api", 2);
    chosen.labels = {QStringLiteral("bug")};
    IssueRecord plain = record("X", "acme/api", 3);
    IssueRecord child = record("K", "acme/api", 4);
    child.parentID = QStringLiteral("B");
    history.issues = {{"B", bug}, {"C", chosen}, {"X", plain}, {"K", child}};
    Inputs inputs{.org = "acme", .issues = history, .now = now};
    // Points into the inputs' own category list, so that list must not change before the last use
    // below. Adding a manual choice doesn't touch it.
    const InvestmentCategory *newThings = &inputs.investments.categories.first();
    // The choice is keyed by the issue's id, not its number, and outranks the "bug" label this
    // issue shares with the first one.
    inputs.investments.manual.insert(QStringLiteral("C"), newThings->id);
    const QJsonArray rows = parsed(files(inputs), "issues.json").toArray();
    ASSERT_EQ(rows.size(), 4);
    // The numbers 1 to 4 fix the row order: labelled, chosen by hand, plain, child. The child has
    // no label of its own and takes the category of the parent it names.
    EXPECT_EQ(rows[0].toObject().value("investment").toString(), u"Keeping the lights on") << "by the rules";
    EXPECT_EQ(rows[1].toObject().value("investment").toString(), newThings->name) << "a choice by hand wins";
    EXPECT_FALSE(rows[2].toObject().contains("investment")) << "uncategorised";
    EXPECT_EQ(rows[3].toObject().value("investment").toString(), u"Keeping the lights on") << "the parent's";
}

TEST(OrgContextFiles, WorkloadRowsLeaveOutWhatIsNotKnown)
{
    PullRequest pr;
    pr.repo = QStringLiteral("acme/api");
    pr.number = 4;
    pr.createdAt = now;
    pr.updatedAt = now;
    PersonLoad load;
    load.person.login = QStringLiteral("ana");
    load.pullRequests = {pr};
    load.merged = 2;
    // Neither the person's name nor the pull request's author and review state was set, and each
    // unknown is dropped as a key rather than written empty.
    const QJsonObject person = parsed(files({.org = "acme", .workload = QList<PersonLoad>{load}, .now = now}),
                                    "workload.json").toArray().first().toObject();
    EXPECT_FALSE(person.contains("name"));
    EXPECT_EQ(person.value("mergedRecently").toInt(), 2);
    const QJsonObject open = person.value("openPRs").toArray().first().toObject();
    EXPECT_FALSE(open.contains("author"));
    EXPECT_FALSE(open.contains("review"));
    EXPECT_TRUE(open.value("reviewers").toArray().isEmpty());
}

TEST(OrgContextFiles, HarnessAndTimeOffKeepOnlyWhatQualifies)
{
    HarnessDocument plan{.path = "plans/a.md", .kind = "plan", .title = "A", .summary = QStringLiteral("Why"),
                         .issues = {"#4"}, .hasFrontMatter = true};
    // A document needs both front matter and a summary to be listed. This one lacks the summary,
    // the next one the front matter, so only the first stays.
    HarnessDocument noSummary{.path = "plans/b.md", .kind = "plan", .title = "B", .hasFrontMatter = true};
    HarnessDocument noFrontMatter{.path = "plans/c.md", .kind = "plan", .title = "C", .summary = QStringLiteral("x")};
    // 604800 seconds are seven days, so the limit is 2026-03-03T12:00:00Z.
    const QDateTime cutOff = now.addSecs(-604800);
    // The limit itself still counts: an absence that ends exactly on it is kept, one that ended a
    // second earlier is not. The future one is given first but comes out after ana's, so the list
    // is sorted on the way.
    const QList<Absence> absences{{"bo", true, now.addDays(30), now.addDays(31), {}},
                                  {"ana", false, cutOff.addDays(-2), cutOff, QStringLiteral("trip")},
                                  {"cy", false, cutOff.addDays(-2), cutOff.addSecs(-1), {}}};
    const auto written = files({.org = "acme", .harness = QList<HarnessDocument>{plan, noSummary, noFrontMatter},
                                .timeOff = absences, .now = now});
    const QJsonArray documents = parsed(written, "harness.json").toArray();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.first().toObject().value("issues").toArray().first().toString(), u"#4");
    EXPECT_FALSE(documents.first().toObject().contains("domains"));
    const QJsonArray timeOff = parsed(written, "time-off.json").toArray();
    ASSERT_EQ(timeOff.size(), 2);
    EXPECT_EQ(timeOff[0].toObject().value("login").toString(), u"ana");
    EXPECT_EQ(timeOff[0].toObject().value("note").toString(), u"trip");
    EXPECT_EQ(timeOff[1].toObject().value("kind").toString(), u"Sick");
    EXPECT_EQ(timeOff[1].toObject().value("note").toString(), u"");
}
