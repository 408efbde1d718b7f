#pragma once

#include "fieldnotes/FieldNotes.h"
#include "issues/IssueRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

class OrgConfig;

namespace fieldnotes {

//! The repositories a note may be written up in: those of the organisation's issues, most issues
//! first, without the ones the settings leave out.
QStringList writeIssueRepositories(const IssueHistory *history, const OrgConfig &config);

//! What Claude is asked to draft an issue from: the note, and the repositories, labels and recent
//! open issues of the history for the house style.
QString writeIssuePrompt(const FieldNote &note, const IssueHistory *history, const OrgConfig &config);

//! Claude's draft of the issue.
struct IssueDraft
{
    std::optional<QString> repo;
    QString title;
    QString body;
    std::optional<QStringList> labels;
    friend bool operator==(const IssueDraft &, const IssueDraft &) = default;
};
//! The draft in Claude's reply (fenced, bare or inside prose); none without a title and body, or
//! with a member of another type.
std::optional<IssueDraft> decodeDraft(const QString &reply);

//! The title a note starts with: its first 80 characters, never half of one.
QString prefilledTitle(const QString &text);

} // namespace fieldnotes
