#pragma once

#include "harness/HarnessModels.h"
#include "issues/IssueRecords.h"
#include "org/OrgRecords.h"

#include <QString>
#include <QUrl>

#include <optional>

struct CodeSession;

//! What a session's brief is written from, bound when the user starts the session: the issue's
//! synced record and its parent's, its cached detail and the organisation's harness index, each
//! when there is one, and the GitHub web root the harness documents' links point into.
struct SessionBriefInputs
{
    std::optional<IssueRecord> record;
    std::optional<IssueRecord> parent;
    std::optional<ItemDetail> detail;
    std::optional<HarnessIndex> harness;
    QUrl webRoot;
};

//! The Markdown of a session's "brief.md": the issue's heading and facts, its description and
//! recent comments, the harness documents about it, and how to work in the session's folder.
//! Lines joined by newlines; reads only its arguments. Dates in the user's locale and time zone.
QString sessionBrief(const CodeSession &session, const SessionBriefInputs &inputs);
