/*
 * Turns a field note into a prompt for Claude and reads the reply back as an issue draft. The
 * prompt joins the note with the organisation's history, where repositories and labels are ranked
 * by use, so that cutting a list keeps the common names. It asks for one JSON object with four
 * members, and decodeDraft() looks those members up by the same names, so the two have to change
 * together. The functions keep no state and work from their arguments.
 */
#include "fieldnotes/WriteIssue.h"

#include "claude/ClaudeReply.h"
#include "org/OrgConfig.h"
#include "org/RepoProject.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace fieldnotes {

namespace {

//! The names by count, most first; ties by name so the order is stable.
QStringList byCount(const QHash<QString, int> &counts)
{
    QStringList names = counts.keys();
    std::sort(names.begin(), names.end(), [&counts](const QString &a, const QString &b) {
        const int ca = counts.value(a), cb = counts.value(b);
        // Counts of a: 2, b: 5, c: 2 give b, a, c. A QHash has no dependable key order, so the
        // name has to settle a tie.
        return ca != cb ? ca > cb : a < b;
    });
    return names;
}

} // namespace

QStringList writeIssueRepositories(const IssueHistory *history, const OrgConfig &config)
{
    QHash<QString, int> counts;
    if (history)
        for (const IssueRecord &record : history->issues)
            ++counts[record.repo];
    QStringList repos;
    // Filtering after ranking leaves the order intact. A null history gives no counts, and so an
    // empty list.
    for (const QString &repo : byCount(counts))
        if (!isRepoExcluded(repo, config.excludedRepos, config.focusRepos))
            repos.append(repo);
    return repos;
}

QString writeIssuePrompt(const FieldNote &note, const IssueHistory *history, const OrgConfig &config)
{
    QString prompt = QStringLiteral(
        "Customer success raised this in our prioritisation meeting. Write it up as a GitHub issue an engineer can "
        "pick up: a clear title, and a description with what was reported, who it affects, what's expected, and "
        "open questions. Don't invent details; say what's unknown.\n\nHeard");
    if (note.from)
        prompt += QStringLiteral(" from ") + *note.from;
    if (note.customer)
        prompt += QStringLiteral(", about the customer ") + *note.customer;
    if (note.kind)
        prompt += QStringLiteral(", a ") + label(*note.kind).toLower();
    if (note.urgency)
        prompt += QStringLiteral(", urgency ") + label(*note.urgency).toLower();
    prompt += QStringLiteral(":\n") + note.text;
    // The cut to 15 comes after the exclusions, so a repository left out doesn't use up a place. A
    // shorter list is taken whole.
    prompt += QStringLiteral("\n\nPick the repo from these (the first ones hold most issues): ")
            + writeIssueRepositories(history, config).mid(0, 15).join(QStringLiteral(", "));

    QHash<QString, int> labels;
    // Pointers into the history, valid because it isn't changed before the function returns.
    QList<const IssueRecord *> open;
    if (history)
        for (const IssueRecord &record : history->issues) {
            for (const QString &name : record.labels)
                ++labels[name];
            if (record.isOpen())
                open.append(&record);
        }
    prompt += QStringLiteral("\nLabels in use: ") + byCount(labels).mid(0, 40).join(QStringLiteral(", "));
    // Newest first, so the cut to eight below keeps the latest.
    std::sort(open.begin(), open.end(), [](const IssueRecord *a, const IssueRecord *b) { return a->createdAt > b->createdAt; });
    QStringList recent;
    for (const IssueRecord *record : open.mid(0, 8))
        recent.append(QStringLiteral("- ") + record->repo + QStringLiteral(": ") + record->title);
    prompt += QStringLiteral("\nRecent issues, for the house style:\n") + recent.join(u'\n');
    prompt += QStringLiteral("\n\nReply with only JSON: {\"repo\": \"owner/name\", \"title\": \"...\", \"body\": \"<Markdown>\", "
                             "\"labels\": [\"...\"]}");
    return prompt;
}

std::optional<IssueDraft> decodeDraft(const QString &reply)
{
    return claude::decodeReply(reply, [](const QJsonDocument &document) -> std::optional<IssueDraft> {
        if (!document.isObject())
            return std::nullopt;
        const QJsonObject object = document.object();
        const QJsonValue title = object.value(QStringLiteral("title"));
        const QJsonValue body = object.value(QStringLiteral("body"));
        if (!title.isString() || !body.isString())
            return std::nullopt;
        IssueDraft draft{std::nullopt, title.toString(), body.toString(), std::nullopt};
        // A missing member leaves the optional empty, but one of another type, null included,
        // refuses the document. A title and body alone make a draft; adding "labels": "bug" makes
        // it none.
        if (object.contains(QStringLiteral("repo"))) {
            const QJsonValue repo = object.value(QStringLiteral("repo"));
            if (!repo.isString())
                return std::nullopt;
            draft.repo = repo.toString();
        }
        if (object.contains(QStringLiteral("labels"))) {
            const QJsonValue labels = object.value(QStringLiteral("labels"));
            if (!labels.isArray())
                return std::nullopt;
            QStringList names;
            for (const QJsonValue &name : labels.toArray()) {
                if (!name.isString())
                    return std::nullopt;
                names.append(name.toString());
            }
            // An empty array ends up as a list without names, which differs from no list at all.
            draft.labels = names;
        }
        return draft;
    });
}

QString prefilledTitle(const QString &text)
{
    if (text.size() <= 80)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Positions count UTF-16 units. For an emoji on units 79 and 80, position 80 falls inside it,
    // so the finder steps back and the title has 79 units.
    finder.setPosition(80);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(finder.position());
}

} // namespace fieldnotes
