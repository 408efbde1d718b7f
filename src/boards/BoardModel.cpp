/*
 * Looks up fields and item values by name, and words the notice over a partial list.
 * BoardItem::value() answers built-in names from the item's own members and turns to the stored
 * field values for the rest, so a caller can treat both alike. The pointers from Board's lookups
 * point into boardFields and last only as long as that list is unchanged.
 */
#include "boards/BoardModel.h"

#include <QLocale>

const BoardField *Board::field(QStringView name) const
{
    for (const BoardField &f : boardFields) {
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

const BoardField *Board::fieldById(QStringView id) const
{
    for (const BoardField &f : boardFields) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

std::optional<IssueFieldValue> BoardItem::value(const QString &name) const
{
    // Compared in place: the arrangement of a board asks this for every item.
    const auto is = [&name](QStringView builtIn) { return name.compare(builtIn, Qt::CaseInsensitive) == 0; };
    // An empty list counts as no value at all, not as empty text; two labels "bug" and "ui" give
    // "bug, ui".
    auto joined = [](const auto &list, auto text) -> std::optional<IssueFieldValue> {
        if (list.isEmpty())
            return std::nullopt;
        QStringList parts;
        for (const auto &entry : list)
            parts.append(text(entry));
        return IssueFieldValue::text(parts.join(u", "));
    };
    auto textOf = [](const std::optional<QString> &text) -> std::optional<IssueFieldValue> {
        if (!text)
            return std::nullopt;
        return IssueFieldValue::text(*text);
    };
    if (is(u"title"))
        return IssueFieldValue::text(title);
    if (is(u"assignees"))
        return joined(assignees, [](const Person &p) { return p.login; });
    if (is(u"labels"))
        return joined(labels, [](const IssueLabel &l) { return l.name; });
    if (is(u"repository"))
        return textOf(repo);
    if (is(u"milestone"))
        return textOf(milestone);
    if (is(u"parent issue"))
        return textOf(parent);
    if (is(u"sub-issues progress")) {
        if (!subIssuesProgress)
            return std::nullopt;
        return IssueFieldValue::number(*subIssuesProgress);
    }
    // Zero linked pull requests is no value, whereas zero percent of sub-issues above is a value
    // of 0.
    if (is(u"linked pull requests")) {
        if (linkedPullRequests < 1)
            return std::nullopt;
        return IssueFieldValue::number(double(linkedPullRequests));
    }
    // The exact spelling is tried first; the scan below then lets "status" find a value stored
    // under "Status".
    if (const IssueFieldValue *exact = values.get(name))
        return *exact;
    for (const auto &entry : values) {
        if (entry.key.compare(name, Qt::CaseInsensitive) == 0)
            return entry.value;
    }
    return std::nullopt;
}

QString BoardItems::partialText() const
{
    if (!gap)
        return {};
    switch (*gap) {
    case BoardItemsGap::BoardGone:
        return QStringLiteral("Only some items: the board could not be read to its end. Refresh to try again.");
    case BoardItemsGap::Capped:
        // Digits are grouped as the default locale does it: 5000 reads "5,000" in US English.
        return QStringLiteral("Showing the first %1 items: the view matches more.").arg(QLocale().toString(boardItemLimit));
    }
    return {};
}
