#include "boards/FieldWrites.h"

#include "boards/BoardWrites.h"
#include "boards/ProjectStore.h"
#include "issues/IssueStore.h"

#include <QTimeZone>

namespace fieldwrites {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

//! The issue's item on the board: by the board's id when known. Without it, by number, and only
//! when one board of that number holds the issue: two owners' boards can share a number.
const ProjectItem *itemOnBoard(const QList<ProjectItem> &items, const BoardTarget &board)
{
    const ProjectItem *found = nullptr;
    for (const ProjectItem &item : items) {
        if (board.id) {
            if (item.projectID == *board.id)
                return &item;
            continue;
        }
        if (item.projectNumber != board.number)
            continue;
        if (found)
            throw FieldWriteError(QStringLiteral("The issue is on more than one board numbered %1; couldn't tell which is ")
                                      .arg(board.number)
                                  + board.title);
        found = &item;
    }
    return found;
}

} // namespace

QDateTime noIterationStart()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc());
}

std::optional<IssueFieldValue> issueFieldValue(const ProjectField &field, const std::optional<ProjectFieldValue> &value)
{
    if (!value)
        return std::nullopt;
    if (const auto *text = value->asText())
        return IssueFieldValue::text(text->text);
    if (const auto *number = value->asNumber())
        return IssueFieldValue::number(number->number);
    if (const auto *day = value->asDate())
        return IssueFieldValue::date(QDateTime(day->date, QTime(0, 0), QTimeZone::utc()));
    const auto *option = value->asOption();
    if (!option)
        return std::nullopt;
    for (qsizetype i = 0; i < field.options.size(); ++i) {
        const ProjectFieldOption &candidate = field.options.at(i);
        if (candidate.id != option->id)
            continue;
        switch (field.kind) {
        case ProjectField::Kind::SingleSelect:
            return IssueFieldValue::option(candidate.name, i);
        case ProjectField::Kind::Iteration:
            return IssueFieldValue::iteration(candidate.name, candidate.start
                                                                  ? QDateTime(*candidate.start, QTime(0, 0), QTimeZone::utc())
                                                                  : noIterationStart());
        case ProjectField::Kind::Text:
        case ProjectField::Kind::Number:
        case ProjectField::Kind::Date:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void recordWrite(IssueStore &issues, const QString &org, const QString &issueId, const ProjectItem &item,
                 const ProjectField &field, const std::optional<ProjectFieldValue> &value, ProjectStore *boards)
{
    // Every write of Status is a move the flow metrics count, whichever feature made it.
    if (field.kind == ProjectField::Kind::SingleSelect && sameName(field.name, QStringLiteral("Status")) && value) {
        if (const auto *option = value->asOption()) {
            for (const ProjectFieldOption &candidate : field.options) {
                if (candidate.id == option->id) {
                    issues.appendStatusChange(org, issueId, candidate.name, item.projectNumber, item.projectTitle);
                    break;
                }
            }
        }
    }
    const std::optional<IssueFieldValue> recorded = issueFieldValue(field, value);
    issues.setFieldValue(org, issueId, item.projectNumber, item.projectTitle, field.name, recorded);
    if (boards)
        boards->recordFieldWrite(org, item.projectNumber, item.id, field.name, recorded);
}

QCoro::Task<> setBoardField(QString field, std::optional<QString> value, QString issueId, BoardTarget board,
                            QString org, GitHubAPI api, IssueStore &issues, ProjectStore *boards)
{
    auto reading = projectitems::fetchProjectItems(api, issueId);
    QList<ProjectItem> items = co_await std::move(reading);
    if (!itemOnBoard(items, board)) {
        if (!value)
            co_return; // nothing to clear
        if (!board.id)
            throw FieldWriteError(board.title + QStringLiteral(" isn't an open board in ") + org);
        auto adding = boardwrites::addToBoard(api, *board.id, issueId);
        co_await std::move(adding);
        auto rereading = projectitems::fetchProjectItems(api, issueId);
        items = co_await std::move(rereading);
    }
    const ProjectItem *found = itemOnBoard(items, board);
    if (!found)
        throw FieldWriteError(QStringLiteral("Couldn't find the issue on ") + board.title);
    const ProjectItem item = *found;

    const auto matched = std::find_if(item.fields.cbegin(), item.fields.cend(),
                                      [&field](const ProjectField &candidate) { return sameName(candidate.name, field); });
    if (matched == item.fields.cend())
        throw FieldWriteError(board.title + QStringLiteral(" has no field called ") + field);
    const ProjectField target = *matched;

    std::optional<ProjectFieldValue> written;
    if (value) {
        const QString where = field + QStringLiteral(" on ") + board.title;
        switch (target.kind) {
        case ProjectField::Kind::SingleSelect:
        case ProjectField::Kind::Iteration: {
            const auto option = std::find_if(target.options.cbegin(), target.options.cend(),
                                             [&value](const ProjectFieldOption &o) { return sameName(o.name, *value); });
            if (option == target.options.cend())
                throw FieldWriteError(where
                                      + (target.kind == ProjectField::Kind::SingleSelect ? QStringLiteral(" has no option ")
                                                                                         : QStringLiteral(" has no iteration "))
                                      + *value);
            written = ProjectFieldValue::option(option->id);
            break;
        }
        case ProjectField::Kind::Text:
        case ProjectField::Kind::Number:
        case ProjectField::Kind::Date:
            throw FieldWriteError(where + QStringLiteral(" takes text, a number or a date, not an option"));
        }
    }
    auto writing = boardwrites::setFieldValue(api, item.projectID, item.id, target, written);
    co_await std::move(writing);
    recordWrite(issues, org, issueId, item, target, written, boards);
}

} // namespace fieldwrites
