#pragma once

#include "claude/ClaudeRunner.h"
#include "claude/Triage.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace triage {

//! Where an organisation keeps its investment categories.
enum class CategoryTracking : quint8 { InDovrin, BoardField, Labels };

//! One board field value to write for one issue.
struct FieldChange
{
    QString issueId;
    QString field;
    QString value;
    friend bool operator==(const FieldChange &, const FieldChange &) = default;
};

//! A category chosen in Dovrin for one issue.
struct CategoryChoice
{
    QString issueId;
    QUuid category;
    friend bool operator==(const CategoryChoice &, const CategoryChoice &) = default;
};

//! How a triage run ended: suggestions by issue id (and how many named no issue), or the sentence
//! to show with, for a reply that gave nothing usable, its first 4000 characters.
struct Outcome
{
    QMap<QString, Suggestion> suggestions;
    int dropped = 0;
    std::optional<QString> error;
    std::optional<QString> rawReply;
};

//! Asks Claude once, with no files, workspace, tools or session, and decodes and matches its reply.
//! Throws only CancelledError.
QCoro::Task<Outcome> suggest(claude::ClaudeRunner &runner, QString prompt, QList<IssueRecord> issues,
                             CancellationToken token = {});

//! The ticking of suggestions and what applying them writes. Every chip starts ticked; a chip is
//! keyed by its issue's id, "|" and its column (a field's name, or the category column).
struct Choices
{
    QList<BoardField> fields;
    QList<InvestmentCategory> categories;
    CategoryTracking tracking = CategoryTracking::InDovrin;
    //! The board field categories are written to, when tracked in one.
    std::optional<QString> trackingField;
    QList<IssueRecord> issues;
    QMap<QString, Suggestion> suggestions;
    QSet<QString> unticked;

    static const QString categoryColumn;
    static QString chipKey(const QString &issueId, const QString &column);

    //! The offered fields some suggestion has a value for, in the board's order, then the category
    //! column when a suggestion names a category.
    QStringList columns() const;
    //! The value is, with case, one of the field's options.
    bool isOption(const QString &field, const QString &value) const;
    //! The category of that name, ignoring case.
    const InvestmentCategory *category(const QString &name) const;
    bool isValid(const QString &issueId, const QString &column) const;
    bool isTicked(const QString &issueId, const QString &column) const;

    void toggle(const QString &issueId, const QString &column);
    //! Ticks the whole column when every issue's chip there is unticked, otherwise unticks it.
    void toggleColumn(const QString &column);

    QList<FieldChange> fieldChanges() const;
    QList<CategoryChoice> categoryChoices() const;
    int applyCount() const { return int(fieldChanges().size() + categoryChoices().size()); }
    QString categoryNote() const;
};

//! What a triage asks Claude with: the choices it offers (fields, categories and their tracking,
//! the issues) and the prompt made of them.
struct Setup
{
    Choices choices;
    QString prompt;
};

} // namespace triage
