// The part of seed-from-simulator that needs the program itself: the queries it sends (for the
// simulator to answer), the prompts it gives Claude (for the stand-in claude to answer), and the
// stored forms of what the simulator's answers become (the work-log and Actions caches, field notes,
// table columns, view keys, prompt snippets, the Ask workspace record), each written by the
// program's own encoder, so that every seed is an input the program could really read.
//
// Usage: dovrin-fuzz-seed queries                    the queries, as one JSON object
//        dovrin-fuzz-seed prompts <answers> <out>    the prompts, one file each in <out>
//        dovrin-fuzz-seed write <answers> <corpus>   the stored forms, into the corpus folders
// <answers> is the folder seed-from-simulator.js keeps the simulator's answers in.

#include "actions/ActionsRequests.h"
#include "boards/BoardModel.h"
#include "claude/AskConversations.h"
#include "claude/Triage.h"
#include "fieldnotes/FieldNotes.h"
#include "fieldviews/FieldLayouts.h"
#include "fieldviews/FieldView.h"
#include "github/GraphQLReply.h"
#include "harness/HarnessAuthoring.h"
#include "investments/InvestmentConfig.h"
#include "org/RawRecords.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/PromptSnippet.h"
#include "worklog/WorkLogHistory.h"
#include "worklog/WorkLogQueries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdio>

namespace {

// The simulator's world is dated from its start; what is kept is what a sync of it now would keep.
const QDateTime seededAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());

// Ends the whole program with status 1 when the file can't be opened, so callers use the returned
// bytes without a check of their own. Seeds written before that point stay on disk.
QByteArray readAnswer(const QDir &answers, const QString &name)
{
    QFile file(answers.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no answer %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return file.readAll();
}

// `target` is a folder below `corpus`, and passing "." puts the file in `corpus` itself. A seed of
// the same name is replaced, and a write that takes fewer bytes than given ends the program just
// as a failed open does.
void writeSeed(const QDir &corpus, const QString &target, const QString &name, const QByteArray &bytes)
{
    // Creates missing parent folders too. Its result needs no check, because a folder that could
    // not be made shows up as a failed open just below.
    corpus.mkpath(target);
    QFile file(corpus.filePath(target + u'/' + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// The data of a GraphQL answer, read as the client reads it.
template <typename T>
T answerData(const QByteArray &body)
{
    // Stays empty unless the callback below runs and decodes, which is how a reply that handed
    // over no data is told apart from one that did.
    std::optional<T> value;
    github::readGraphQLReply(body, [&value](const json::Value &data) { value = data.as<T>(); });
    if (!value) {
        std::fprintf(stderr, "an answer without data\n");
        std::exit(1);
    }
    // The explicit move is needed: `*value` is not a plain local variable, so returning it without
    // the move would copy the decoded answer.
    return std::move(*value);
}

// One node of the issue search answer. `fields` pairs each JSON key with the member it fills, so a
// new member is read only once it is listed there as well.
struct IssueNode
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    struct Repository
    {
        QString nameWithOwner;
        static constexpr auto fields = std::tuple{json::field("nameWithOwner", &Repository::nameWithOwner)};
    } repository;
    static constexpr auto fields = std::tuple{json::field("id", &IssueNode::id), json::field("number", &IssueNode::number),
                                              json::field("title", &IssueNode::title), json::field("url", &IssueNode::url),
                                              json::field("repository", &IssueNode::repository)};
};

// Nodes are decoded as plain IssueNode, not wrapped in json::Lossy as pull requests, runs and
// board fields are, so there is no skipping of single nodes here.
QList<IssueNode> issuesOf(const QDir &answers)
{
    return answerData<SearchResponse<IssueNode>>(readAnswer(answers, QStringLiteral("issues.json"))).search.nodes;
}

// The board's fields as the board store reads them, those that read.
QList<BoardField> boardFieldsOf(const QDir &answers)
{
    // Filled from inside the callback. If the callback is not run, an empty list goes back and the
    // callers carry on with no board fields, unlike answerData, which ends the program.
    QList<BoardField> fields;
    const QByteArray body = readAnswer(answers, QStringLiteral("board.json"));
    github::readGraphQLReply(body, [&fields](const json::Value &data) {
        const json::Value project = data.required<json::Value>("organization").required<json::Value>("projectV2");
        for (const auto &node : project.required<json::Value>("fields").required<QList<json::Lossy<BoardField>>>("nodes"))
            if (node.value)
                fields.append(*node.value);
    });
    return fields;
}

// Only the JSON object goes to standard output, since errors are printed to standard error, so the
// output can be parsed as it is.
int printQueries()
{
    // The search starts 120 days before `seededAt`, the same span writeWorkLog records as covered.
    // Change the two together, or the history will claim days that were never asked for.
    const QJsonObject queries{
        {QStringLiteral("workLog"), worklogqueries::searchPageQuery()},
        {QStringLiteral("workLogSearch"),
         worklogqueries::searchQuery(QStringLiteral("acme"), OwnerKind::Organisation, seededAt.addDays(-120), std::nullopt)},
        {QStringLiteral("watch"), reviewwatch::watchQuery}};
    std::printf("%s\n", QJsonDocument(queries).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// Turns the answers into the inputs of the prompt builders: issues become text blocks, board
// fields become the triage form of a field, and the harness prompts need no answers at all.
int writePrompts(const QDir &answers, const QDir &out)
{
    QStringList blocks;
    for (const IssueNode &node : issuesOf(answers)) {
        // Only these four members are set from the node; the rest of the record keeps its
        // defaults.
        IssueRecord issue;
        issue.id = node.id;
        issue.number = node.number;
        issue.title = node.title;
        issue.repo = node.repository.nameWithOwner;
        blocks.append(triage::issueBlock(issue, QStringLiteral("Seen by a customer on the login page.")));
    }
    // triage::BoardField is a different type from the BoardField that boardFieldsOf returns. Each
    // field is reduced to its name, data type and option names, and one without options is still
    // offered, with an empty list.
    QList<triage::BoardField> offered;
    for (const BoardField &field : boardFieldsOf(answers)) {
        QStringList options;
        for (const BoardOption &option : field.options)
            options.append(option.name);
        offered.append({field.name, field.dataType, options});
    }
    const QList<triage::BoardField> fields = triage::triageFields(offered, std::nullopt);
    writeSeed(out, QStringLiteral("."), QStringLiteral("triage.txt"),
              triage::triagePrompt(fields, InvestmentConfig::defaultCategories(), blocks).toUtf8());
    // The file name comes from typeWord, so the kinds need different words or a later prompt would
    // replace an earlier one.
    for (const HarnessKind kind : {HarnessKind::plans, HarnessKind::skills, HarnessKind::prompts})
        writeSeed(out, QStringLiteral("."), harnessauthoring::typeWord(kind) + QStringLiteral(".txt"),
                  harnessauthoring::draftingPrompt(kind, harnessauthoring::defaultAuthoringPrompt(kind),
                                                   QStringLiteral("retry uploads that time out"), std::nullopt, {}, {})
                      .toUtf8());
    return 0;
}

// Writes two seeds from one history object: first the current form, then the same object changed
// into an older one. The order matters, because the second step empties what the first one stores.
void writeWorkLog(const QDir &answers, const QDir &corpus)
{
    WorkLogHistory history;
    history.version = WorkLogHistory::currentVersion;
    history.orgLogin = QStringLiteral("acme");
    history.coveredFrom = seededAt.addDays(-120);
    history.fetchedAt = seededAt;
    const auto page = answerData<SearchResponse<json::Lossy<worklogqueries::RawPullRequest>>>(readAnswer(answers, QStringLiteral("worklog.json")));
    // A few pull requests reach every field; a small seed keeps what fuzzing adds to it small.
    for (const json::Lossy<worklogqueries::RawPullRequest> &node : page.search.nodes.mid(0, 3))
        if (node.value) {
            // Keyed by id, so a repeated pull request replaces the earlier one. Nodes that did not
            // read still count towards the three taken: if the second fails, two are kept.
            const WorkLogPullRequest pull = node.value->workLogPullRequest();
            history.pullRequests.insert(pull.id, pull);
        }
    writeSeed(corpus, QStringLiteral("worklog_cache"), QStringLiteral("sim-worklog.json"), worklogcache::encode(history));
    // A history of an older form, which the store does not read.
    history.version = WorkLogHistory::currentVersion - 1;
    // Owner and dates stay as they were; only the version and the pull requests differ from the
    // first seed.
    history.pullRequests.clear();
    writeSeed(corpus, QStringLiteral("worklog_cache"), QStringLiteral("sim-worklog-older.json"), worklogcache::encode(history));
}

// Builds one history in two passes. Runs have to be read before jobs, because the second pass
// looks up each job's run to decide whether its attempt is recorded.
void writeActions(const QDir &answers, const QDir &corpus)
{
    ActionsHistory history;
    history.orgLogin = QStringLiteral("acme");
    history.syncedAt = seededAt;
    // The 10 taken off the length below is the five characters of "runs-" plus the five of
    // ".json": "runs-acme_app.json" has 18, so the 8 from position 5 are kept, "acme_app", which
    // becomes "acme/app".
    for (const QString &name : answers.entryList({QStringLiteral("runs-*.json")}, QDir::Files, QDir::Name)) {
        // "runs-<owner>_<name>.json"
        const QString repo = name.mid(5, name.size() - 10).replace(u'_', u'/');
        ActionsRepository repository;
        repository.name = repo;
        repository.defaultBranch = QStringLiteral("main");
        repository.coveredFrom = seededAt.addDays(-30);
        repository.syncedAt = seededAt;
        // Inserted before the page is decoded, so a repository whose page holds no readable run is
        // still part of the history.
        history.repositories.insert(repo, repository);
        const auto page = GitHubAPI::decodeRESTReply<actionsrest::RawRunsPage>(readAnswer(answers, name));
        for (const json::Lossy<actionsrest::RawRun> &element : page.workflowRuns)
            if (element.value)
                history.runs.insert(element.value->id, element.value->workflowRun(repo));
    }
    // The file name only selects the file here. Which run a job belongs to comes from the job's
    // own `runID`.
    for (const QString &name : answers.entryList({QStringLiteral("jobs-*.json")}, QDir::Files, QDir::Name)) {
        const auto page = GitHubAPI::decodeRESTReply<actionsrest::RawJobsPage>(readAnswer(answers, name));
        for (const json::Lossy<actionsrest::RawJob> &element : page.jobs)
            if (element.value) {
                const WorkflowJob job = element.value->workflowJob();
                // The index operator creates the list at a run's first job, and later jobs are
                // appended in page order.
                history.jobs[job.runID].append(job);
                // The attempt is noted only for a run that is known and completed; other jobs are
                // kept without one. Several jobs of one run store the same value again, which
                // changes nothing.
                if (const auto run = history.runs.constFind(job.runID); run != history.runs.cend() && run->isCompleted())
                    history.jobsAttempt.insert(job.runID, run->attempt);
            }
    }
    writeSeed(corpus, QStringLiteral("actions_cache"), QStringLiteral("sim-actions.json"), actionscache::encode(history));
}

// A view of the board as the views editor makes one: its fields as dimensions and shown fields,
// a filter on the first select field's first options and a sort by it.
FieldView viewOf(const QList<BoardField> &fields)
{
    // A version 5 UUID is computed from its name, so the view has the same id each time the seeds
    // are made.
    FieldView view = FieldView::named(QUuid::createUuidV5(QUuid(), QStringLiteral("seed")), QStringLiteral("Board fields"));
    view.projectNumber = 1;
    view.dimensions = {FieldKey::of(FieldKey::Case::repository)};
    view.shownFields = {FieldKey::of(FieldKey::Case::assignee), FieldKey::of(FieldKey::Case::label),
                        FieldKey::of(FieldKey::Case::ageInStatus)};
    for (const BoardField &field : fields) {
        view.shownFields.append(FieldKey::boardField(field.name));
        // `filters` is filled inside this branch, so only the first field with options gets in.
        // Later fields are just added to the shown ones.
        if (view.filters.isEmpty() && !field.options.isEmpty()) {
            view.dimensions.append(FieldKey::boardField(field.name));
            FieldFilter filter{QUuid::createUuidV5(QUuid(), field.name), FieldKey::boardField(field.name), {}};
            filter.values.insert(field.options.first().name);
            // Puts an entry without a value beside the option name, so the written filter holds
            // both forms a value can take.
            filter.values.insert(std::nullopt);
            view.filters.append(filter);
            view.sort = FieldSort{FieldSortBy::byKey(FieldKey::boardField(field.name)), false};
        }
    }
    return view;
}

// Writes the parts of one view as separate seeds in a single folder, then a column arrangement
// derived from the same view.
void writeFieldViews(const QDir &answers, const QDir &corpus)
{
    const FieldView view = viewOf(boardFieldsOf(answers));
    const QString keys = QStringLiteral("field_key");
    writeSeed(corpus, keys, QStringLiteral("sim-shown-fields.json"), json::encode(view.shownFields));
    // Gives one file for the repository dimension, and a second when some board field has options.
    for (qsizetype i = 0; i < view.dimensions.size(); ++i)
        writeSeed(corpus, keys, QStringLiteral("sim-dimension-%1.json").arg(i), json::encode(view.dimensions[i]));
    // viewOf adds at most one filter, so the fixed file name is not written twice. With no field
    // that has options, no filter seed is written.
    for (const FieldFilter &filter : view.filters)
        writeSeed(corpus, keys, QStringLiteral("sim-filter.json"), json::encode(filter));
    writeSeed(corpus, keys, QStringLiteral("sim-sort.json"), json::encode(view.sort));

    // The table's columns as the user left them: the last first, one hidden, one narrowed.
    const QList<fieldtable::Column> columns = fieldtable::columns(view);
    fieldtable::ColumnArrangement arrangement;
    for (auto column = columns.crbegin(); column != columns.crend(); ++column)
        arrangement.columns.append({column->id, false, std::nullopt});
    // Indexes 1 and 2 are used below, so at least three columns are needed.
    if (arrangement.columns.size() > 2) {
        arrangement.columns[1].hidden = true;
        // The arrangement is reversed, so its index 2 is the third column from the end: with five
        // columns, `columns.at(2)`. The width is therefore that same column's own minimum.
        arrangement.columns[2].width = columns.at(columns.size() - 3).minimumWidth;
    }
    writeSeed(corpus, QStringLiteral("column_arrangement"), QStringLiteral("sim-columns.json"),
              fieldtable::encodeArrangement(arrangement));
}

void writeNotesAndSnippets(const QDir &answers, const QDir &corpus)
{
    const QList<IssueNode> issues = issuesOf(answers);
    QMap<QString, QList<FieldNote>> notes;
    QList<PromptSnippet> snippets;
    // The index decides which optional parts a note gets, so the notes differ from each other:
    // both linked and unlinked, both done and open, given enough issues.
    for (qsizetype i = 0; i < issues.size(); ++i) {
        const IssueNode &issue = issues[i];
        FieldNote note;
        note.id = QUuid::createUuidV5(QUuid(), issue.id);
        note.text = QStringLiteral("Customer asked about ") + issue.title;
        note.raisedAt = seededAt.addDays(-i);
        note.from = QStringLiteral("mara");
        if (i % 2 == 0) {
            note.customer = QStringLiteral("Northwind");
            // For i = 2 this gives kind 2 and urgency 2, for i = 4 kind 0 and urgency 1. The casts
            // do no range check, so the divisors must stay within the enums.
            note.kind = FieldNote::Kind(i % 4);
            note.urgency = FieldNote::Urgency(i % 3);
            note.issue = FieldNote::LinkedIssue{issue.id, issue.repository.nameWithOwner, issue.number, issue.title, issue.url};
        }
        // True for i = 1, 4, 7: note 1 is done without a linked issue, note 4 is done with one.
        if (i % 3 == 1)
            note.doneAt = seededAt;
        notes[QStringLiteral("acme")].append(note);
        // The id is made from the URL, while the note's is made from the issue id, so the two
        // differ for the same issue.
        snippets.append({QUuid::createUuidV5(QUuid(), issue.url.toString()), QStringLiteral("Look at #") + QString::number(issue.number),
                         QStringLiteral("Read ") + issue.url.toString() + QStringLiteral(" and say what it needs.")});
    }
    writeSeed(corpus, QStringLiteral("field_notes"), QStringLiteral("sim-notes.json"), fieldnotes::encodeNotes(notes));
    writeSeed(corpus, QStringLiteral("prompt_snippets"), QStringLiteral("sim-snippets.json"), json::encode(snippets));
    writeSeed(corpus, QStringLiteral("prompt_snippets"), QStringLiteral("sim-built-in.json"), json::encode(PromptSnippet::defaults()));

    // At most two names, each from the owner part of the repository ("acme" from "acme/app") and a
    // UUID that stays the same for the same issue.
    QStringList workspaces;
    for (const IssueNode &issue : issues.mid(0, 2))
        workspaces.append(AskConversations::workspaceName(issue.repository.nameWithOwner.section(u'/', 0, 0),
                                                          QUuid::createUuidV5(QUuid(), issue.id).toString(QUuid::WithoutBraces)));
    writeSeed(corpus, QStringLiteral("ask_workspaces"), QStringLiteral("sim-workspaces.json"), askworkspaces::record(workspaces));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // `value(1)` returns a default string when no command was given, where indexing would go out
    // of range; the call then falls through to the usage text.
    const QString command = arguments.value(1);
    if (command == u"queries" && arguments.size() == 2)
        return printQueries();
    if (command == u"prompts" && arguments.size() == 4)
        return writePrompts(QDir(arguments[2]), QDir(arguments[3]));
    // Each writer reads its own answers and fills its own folders, so their order is free. The
    // size test is what makes indexes 2 and 3 valid.
    if (command == u"write" && arguments.size() == 4) {
        const QDir answers(arguments[2]);
        const QDir corpus(arguments[3]);
        writeWorkLog(answers, corpus);
        writeActions(answers, corpus);
        writeFieldViews(answers, corpus);
        writeNotesAndSnippets(answers, corpus);
        return 0;
    }
    std::fprintf(stderr, "usage: dovrin-fuzz-seed queries | prompts <answers> <out> | write <answers> <corpus>\n");
    // Wrong usage returns 2, while a missing answer or failed write exits with 1, so a calling
    // script can tell them apart.
    return 2;
}
