#include "boardtools/FieldDraft.h"

#include "boards/BoardModel.h"
#include "issues/IssueRecords.h"

namespace {

const QString gray = QStringLiteral("GRAY");

bool isSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

namespace boardfields {

QString issuesText(int count)
{
    return count == 1 ? QStringLiteral("1 issue") : QString::number(count) + QStringLiteral(" issues");
}

bool isSelectType(const QString &dataType)
{
    return dataType == u"SINGLE_SELECT";
}

QString fieldTypeLabel(const QString &dataType)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("SINGLE_SELECT"), QStringLiteral("Single select")},
        {QStringLiteral("MULTI_SELECT"), QStringLiteral("Multi select")},
        {QStringLiteral("TEXT"), QStringLiteral("Text")},
        {QStringLiteral("NUMBER"), QStringLiteral("Number")},
        {QStringLiteral("DATE"), QStringLiteral("Date")},
        {QStringLiteral("ITERATION"), QStringLiteral("Iteration")}};
    if (const auto it = labels.constFind(dataType); it != labels.constEnd())
        return *it;
    QStringList words = QString(dataType).replace(u'_', u' ').split(u' ');
    for (QString &word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(u' ');
}

const QList<QString> &creatableFieldTypes()
{
    static const QList<QString> types{QStringLiteral("SINGLE_SELECT"), QStringLiteral("TEXT"), QStringLiteral("NUMBER"),
                                      QStringLiteral("DATE"), QStringLiteral("ITERATION")};
    return types;
}

const QSet<QString> &editableFieldTypes()
{
    static const QSet<QString> types(creatableFieldTypes().begin(), creatableFieldTypes().end());
    return types;
}

QString trimmedSpaces(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isSpace(text.at(from)))
        ++from;
    while (to > from && isSpace(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QHash<QString, int> optionUsageCounts(const IssueHistory *history, qint64 boardNumber, const QString &fieldName)
{
    QHash<QString, int> counts;
    if (!history)
        return counts;
    for (const IssueRecord &record : history->issues) {
        const IssueProjectFields *fields = record.fieldsInProject(boardNumber);
        if (!fields)
            continue;
        const IssueFieldValue *value = fields->values.get(fieldName);
        if (!value)
            continue;
        if (const auto *option = value->asOption())
            ++counts[option->name];
        else if (const auto *several = value->asOptions())
            for (const QString &name : several->names)
                ++counts[name];
    }
    return counts;
}

} // namespace boardfields

FieldDraft FieldDraft::newField(const QString &dataType)
{
    FieldDraft draft;
    draft.dataType = dataType;
    if (boardfields::isSelectType(dataType))
        draft.options.append(Option{.key = QUuid::createUuid(), .id = std::nullopt, .name = {}, .color = gray, .description = {}});
    return draft;
}

FieldDraft FieldDraft::fromField(const BoardField &field)
{
    FieldDraft draft;
    draft.fieldID = field.id;
    draft.name = field.name;
    draft.dataType = field.dataType;
    if (field.dataType == u"ITERATION")
        return draft;
    for (const BoardOption &option : field.options)
        draft.options.append(Option{.key = QUuid::createUuid(),
                                    .id = option.id,
                                    .name = option.name,
                                    .color = option.color.value_or(gray),
                                    .description = option.description.value_or(QString())});
    return draft;
}

void FieldDraft::moveOptions(const QList<qsizetype> &offsets, qsizetype destination)
{
    QList<Option> moved;
    QList<Option> rest;
    qsizetype before = 0;
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (offsets.contains(i)) {
            moved.append(options.at(i));
            continue;
        }
        if (i < destination)
            ++before;
        rest.append(options.at(i));
    }
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(before + i, moved.at(i));
    options = rest;
}

std::optional<QString> FieldDraft::problem() const
{
    if (boardfields::trimmedSpaces(name).isEmpty())
        return QStringLiteral("Give the field a name.");
    if (!boardfields::isSelectType(dataType))
        return std::nullopt;
    if (options.isEmpty())
        return QStringLiteral("A select needs at least one option.");
    QList<QString> names;
    for (const Option &option : options)
        names.append(boardfields::trimmedSpaces(option.name).toLower());
    if (names.contains(QString()))
        return QStringLiteral("Every option needs a name.");
    if (QSet<QString>(names.begin(), names.end()).size() != names.size())
        return QStringLiteral("Two options have the same name.");
    return std::nullopt;
}

QList<FieldDraft::Change> FieldDraft::changes(const BoardField *field, const QHash<QString, int> &usage) const
{
    QList<Change> lines;
    const bool select = boardfields::isSelectType(dataType);
    if (!field) {
        lines.append({QStringLiteral("Add the ") + boardfields::fieldTypeLabel(dataType).toLower() + QStringLiteral(" field ") + name,
                      false});
        if (select) {
            QStringList names;
            for (const Option &option : options)
                names.append(option.name);
            lines.append({QStringLiteral("With options ") + names.join(QStringLiteral(", ")), false});
        }
        return lines;
    }
    if (name != field->name)
        lines.append({QStringLiteral("Rename ") + field->name + QStringLiteral(" to ") + name, false});
    if (!select)
        return lines;

    QHash<QString, const BoardOption *> boardOptions;
    for (const BoardOption &option : field->options)
        boardOptions.insert(option.id, &option);
    QSet<QString> kept;
    for (const Option &option : options)
        if (option.id)
            kept.insert(*option.id);

    for (const BoardOption &option : field->options) {
        if (kept.contains(option.id))
            continue;
        const int n = usage.value(option.name, 0);
        QString text = QStringLiteral("Remove ") + option.name;
        if (n > 0)
            text += QStringLiteral(", clearing it from ") + boardfields::issuesText(n);
        lines.append({text, n > 0});
    }

    for (const Option &option : options) {
        const BoardOption *was = option.id ? boardOptions.value(*option.id) : nullptr;
        if (!was) {
            lines.append({QStringLiteral("Add ") + option.name, false});
            continue;
        }
        if (was->name != option.name)
            lines.append({QStringLiteral("Rename ") + was->name + QStringLiteral(" to ") + option.name, false});
        if (was->color.value_or(gray) != option.color)
            lines.append({QStringLiteral("Recolour ") + option.name + u' ' + option.color.toLower(), false});
        if (was->description.value_or(QString()) != option.description) {
            if (!option.description.isEmpty())
                lines.append({QStringLiteral("Describe ") + option.name + QStringLiteral(": ") + option.description, false});
            else
                lines.append({QStringLiteral("Clear ") + option.name + QStringLiteral("'s description"), false});
        }
    }

    QList<QString> before;
    for (const BoardOption &option : field->options)
        if (kept.contains(option.id))
            before.append(option.id);
    QList<QString> after;
    for (const Option &option : options)
        if (option.id)
            after.append(*option.id);
    if (before != after)
        lines.append({QStringLiteral("Reorder the options"), false});
    return lines;
}

size_t qHash(const FieldDraft::Option &option, size_t seed) noexcept
{
    return qHashMulti(seed, option.key, option.id.value_or(QString()), option.id.has_value(), option.name, option.color,
                      option.description);
}

size_t qHash(const FieldDraft &draft, size_t seed) noexcept
{
    size_t h = qHashMulti(seed, draft.fieldID.value_or(QString()), draft.fieldID.has_value(), draft.name, draft.dataType);
    for (const FieldDraft::Option &option : draft.options)
        h = qHash(option, h);
    return h;
}
