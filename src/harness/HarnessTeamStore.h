#pragma once

#include "harness/HarnessConfig.h"

#include <QCoro/QCoroTask>
#include <QString>

//! What the harness settings need of the team data kept in a harness: whether an organisation has
//! some, and its copy into another harness before that one becomes the primary. The team data
//! feature provides it through the shell.
class HarnessTeamStore
{
public:
    virtual ~HarnessTeamStore() = default;
    virtual bool hasTeamData(const QString &org) const = 0;
    //! Throws, with a sentence, when nothing was copied.
    virtual QCoro::Task<> copyTeamData(QString org, HarnessConfig to) = 0;
};
