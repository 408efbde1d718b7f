#pragma once

#include "github/GitHubAPI.h"

#include <QCoro/QCoroTask>
#include <QString>

// Writes to an issue on GitHub that the pages ask for after the user confirmed them.
namespace github {

//! The mutation that closes one issue, by node id, as completed.
extern const QString closeIssueMutation;

//! Closes the issue as completed. Sent once, without retries: a mutation that GitHub refused (its
//! reply carries errors) fails with GitHub's sentence rather than passing for done.
QCoro::Task<> closeIssue(GitHubAPI api, QString issueId);

} // namespace github
