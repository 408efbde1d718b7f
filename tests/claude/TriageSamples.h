#pragma once

// The choices the triage sheet's tests share.

#include "claude/TriageChoices.h"

#include <QUuid>

inline IssueRecord triageIssue(QString id, qint64 number)
{
    IssueRecord record;
    record.id = std::move(id);
    record.repo = QStringLiteral("acme/api");
    record.number = number;
    record.title = QStringLiteral("Issue %1").arg(number);
    return record;
}

//! A board's "Size" field (S, M), the category "Bugs", and issues A, B and C, before any suggestion.
inline triage::Choices triageSheetChoices()
{
    triage::Choices choices;
    choices.fields = {{"Size", "SINGLE_SELECT", {"S", "M"}}};
    InvestmentCategory bugs;
    bugs.id = QUuid::createUuid();
    bugs.name = QStringLiteral("Bugs");
    choices.categories = {bugs};
    choices.issues = {triageIssue("A", 1), triageIssue("B", 2), triageIssue("C", 3)};
    return choices;
}
