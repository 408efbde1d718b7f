#pragma once

#include "foundation/Errors.h"
#include "github/GitHubAPI.h"
#include "investments/InvestmentChange.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

class IssueStore;

//! An investment write that could not be made; its sentence is shown as it is.
class InvestmentWriteError final : public AppError
{
public:
    using AppError::AppError;
};

//! Puts one issue's category on GitHub under label tracking: the other categories' labels off, the
//! chosen one on (made in the repository with colour ededed when it has none), then the cached
//! record's labels patched. `labelIds` belongs to one run of writes and is shared by its changes:
//! "owner/name", U+0001 and the lower-cased label name → the label's node id.
namespace investmentwriter {

QCoro::Task<> writeLabels(InvestmentChange change, QString org, GitHubAPI api, IssueStore &issues,
                          QHash<QString, QString> &labelIds);

struct Found
{
    QString repositoryId;
    std::optional<QString> labelId;
};
//! The repository's id and its label of that name, if any; "Couldn't find owner/name" without the
//! repository.
QCoro::Task<Found> findLabel(QString owner, QString name, QString label, GitHubAPI api);
QCoro::Task<std::optional<QString>> createLabel(QString label, QString repositoryId, GitHubAPI api);
QCoro::Task<> addLabel(QString labelId, QString issueId, GitHubAPI api);
QCoro::Task<> removeLabel(QString labelId, QString issueId, GitHubAPI api);

} // namespace investmentwriter
