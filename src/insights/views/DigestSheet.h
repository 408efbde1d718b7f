#pragma once

#include "insights/views/NotesSheet.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <optional>

class ActionsStore;
class HiddenStore;
class IssueStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class PeopleDatesStore;

namespace digestsheet {

//! The stores the digest reads.
struct Stores
{
    MetricsStore &metrics;
    IssueStore &issues;
    ActionsStore *actions = nullptr;
    PeopleDatesStore &peopleDates;
    OrgConfigStore &configs;
    OrgStore &orgs;
    HiddenStore &hidden;
};

//! The week's digest of the organisation, with the team's delivery numbers and goals when one is
//! given; "No metrics yet." without a merged pull-request history.
QString digestText(const Stores &stores, const QString &org, const std::optional<Team> &team, const QDateTime &now);

//! The notes sheet of the digest, shown and left to close itself.
QPointer<NotesSheet> open(NotesSheet::Services services, Stores stores, QWidget *parent, const QString &org,
                          const std::optional<Team> &team);

} // namespace digestsheet
