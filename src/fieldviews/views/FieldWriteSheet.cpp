#include "fieldviews/views/FieldWriteSheet.h"

#include "boards/BulkWriteSheet.h"
#include "boards/ProjectStore.h"
#include "fieldviews/FieldLayouts.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"

#include <QPointer>

BulkWriteSheet *FieldWriteSheet::make(std::function<void()> onClose, QWidget *parent) const
{
    QList<BulkWrite::Row> rows;
    for (const FieldChange &change : changes) {
        BulkWrite::Row row = fieldwritesheet::row(change);
        row.title = kit::outsideName(row.title);
        row.detail = outside::name(row.detail, outside::wholeName);
        rows.append(row);
    }
    const QList<FieldChange> pending = changes;
    const std::optional<Board> target = board;
    AuthStore *auth = &this->auth;
    IssueStore *issues = &this->issues;
    ProjectStore *projects = &this->projects;
    const QString login = org;
    auto *sheet = new BulkWriteSheet(
        outside::name(fieldwritesheet::title(changes, board ? &*board : nullptr), outside::wholeName),
        outside::name(fieldwritesheet::explanation(changes), outside::wholeName), fieldwritesheet::action(changes), rows,
        [pending, target, auth, issues, projects, login](const BulkWrite::Row &row) -> QCoro::Task<> {
            // The token is read as each row comes, so a sign-out fails the rows after it.
            const std::optional<GitHubAPI> api = auth->api();
            if (!api || !target)
                throw FieldWriteError(fieldwritesheet::notReadyText());
            const auto found = std::find_if(pending.cbegin(), pending.cend(),
                                            [&row](const FieldChange &change) { return change.id() == row.id; });
            if (found == pending.cend())
                co_return;
            const fieldwrites::BoardTarget where{fieldwritesheet::boardNodeId(*target, projects->boardList(login)),
                                                 target->number, target->title};
            auto writing = fieldwrites::setBoardField(found->field, found->value, found->issue.id, where, login, *api,
                                                      *issues, projects);
            co_await std::move(writing);
        },
        std::move(onClose), parent);
    sheet->setWindowModality(Qt::WindowModal);
    return sheet;
}
