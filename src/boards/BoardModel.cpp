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
    const QString key = name.toLower();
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
    if (key == u"title")
        return IssueFieldValue::text(title);
    if (key == u"assignees")
        return joined(assignees, [](const Person &p) { return p.login; });
    if (key == u"labels")
        return joined(labels, [](const IssueLabel &l) { return l.name; });
    if (key == u"repository")
        return textOf(repo);
    if (key == u"milestone")
        return textOf(milestone);
    if (key == u"parent issue")
        return textOf(parent);
    if (key == u"sub-issues progress") {
        if (!subIssuesProgress)
            return std::nullopt;
        return IssueFieldValue::number(*subIssuesProgress);
    }
    if (key == u"linked pull requests") {
        if (linkedPullRequests < 1)
            return std::nullopt;
        return IssueFieldValue::number(double(linkedPullRequests));
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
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
        return QStringLiteral("Showing the first %1 items: the view matches more.").arg(QLocale().toString(boardItemLimit));
    }
    return {};
}
