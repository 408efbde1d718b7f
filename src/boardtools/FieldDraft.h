#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

struct BoardField;
struct IssueHistory;

//! An editable copy of one board field, or of a field not on the board yet: what the fields editor
//! changes before anything is written to GitHub. The name is kept exactly as typed.
struct FieldDraft
{
    struct Option
    {
        //! The option's identity inside the draft, fresh each time an option enters one.
        QUuid key;
        //! GitHub's id; none for an option added in the draft.
        std::optional<QString> id;
        QString name;
        QString color = QStringLiteral("GRAY");
        QString description;

        friend bool operator==(const Option &, const Option &) = default;
    };

    //! One line of the review: what a write would change, and whether it clears issues' values.
    struct Change
    {
        QString text;
        bool isWarning = false;

        friend bool operator==(const Change &, const Change &) = default;
    };

    std::optional<QString> fieldID;
    QString name;
    QString dataType;
    //! In the order they are to have on GitHub; empty but for a select field.
    QList<Option> options;

    friend bool operator==(const FieldDraft &, const FieldDraft &) = default;

    //! A field that does not exist yet; a select starts with one blank grey option.
    static FieldDraft newField(const QString &dataType);
    //! A draft of a board field: its options with their colours ("GRAY" for none) and
    //! descriptions; an iteration field's iterations are never copied.
    static FieldDraft fromField(const BoardField &field);

    //! The options at `offsets` moved, in their order, to before the option at `destination` (an
    //! offset of the list as it was; its size for the end).
    void moveOptions(const QList<qsizetype> &offsets, qsizetype destination);

    //! The first reason the draft may not go to review, or none.
    std::optional<QString> problem() const;

    //! The review's lines against `field` (none: the field is created), with `usage` counting the
    //! issues that hold each option by name.
    QList<Change> changes(const BoardField *field, const QHash<QString, int> &usage) const;
};

size_t qHash(const FieldDraft::Option &option, size_t seed = 0) noexcept;
size_t qHash(const FieldDraft &draft, size_t seed = 0) noexcept;

namespace boardfields {

//! Whether the type's options are edited in a draft: a single select (GitHub has no multi select
//! field to write).
bool isSelectType(const QString &dataType);

//! A data type's label: "Single select", "Text", …; any other type's words capitalised.
QString fieldTypeLabel(const QString &dataType);

//! The types the editor lets the user pick and edit; others are GitHub's own fields.
const QSet<QString> &editableFieldTypes();

//! The editor's order of the types it can create.
const QList<QString> &creatableFieldTypes();

//! `text` without the spaces, tabs and other Unicode space separators at either end; line
//! breaks stay.
QString trimmedSpaces(const QString &text);

//! "1 issue", "3 issues".
QString issuesText(int count);

//! How many issues of `history` hold each option of field `fieldName` on board `boardNumber`.
QHash<QString, int> optionUsageCounts(const IssueHistory *history, qint64 boardNumber, const QString &fieldName);

} // namespace boardfields
