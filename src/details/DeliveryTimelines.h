#pragma once

#include <QString>

#include <functional>

class QWidget;
class TeamChoice;

//! What the delivery numbers show of a merged pull request in its item column: the stage timeline
//! of the record they hold, counted in the window's metrics window and team. Unset until the stats
//! feature provides it, and then the column shows none.
struct DeliveryTimelines
{
    //! The timeline of pull request `id` of `org` in the window `windowId` (empty: the user's) and
    //! `team` (null: the whole organisation), shown while the numbers hold a record of it.
    std::function<QWidget *(const QString &org, const QString &windowId, const TeamChoice *team, const QString &id,
                            QWidget *parent)>
        make;
};
