#pragma once

#include "foundation/Registry.h"

#include <QString>

#include <functional>

class QWidget;

//! The panes of the organisation settings page, in the order of its switcher.
enum class OrgSettingsPane : quint8 { Repositories, People, WorkingTime, Issues, Investments, Goals, Harness, Hidden };

//! A section a feature adds to one pane of the organisation settings page (the working week to
//! "Working Time", goals to "Goals", …), shown in registration order below the pane's own lists.
//! `make` builds it for one organisation.
struct OrgSettingsSection
{
    //! Its own name, e.g. "workWeek"; registering the id again replaces the section in its place.
    QString id;
    OrgSettingsPane pane = OrgSettingsPane::WorkingTime;
    std::function<QWidget *(const QString &org)> make;
    //! For a section that follows values of the window it stands in (its metrics window): builds
    //! it for one organisation in the window `windowId` (empty where the window keeps none). Used
    //! instead of `make` when set.
    std::function<QWidget *(const QString &org, const QString &windowId)> makeInWindow = {};

    //! The section for `org` in the window `windowId`.
    QWidget *build(const QString &org, const QString &windowId) const
    {
        return makeInWindow ? makeInWindow(org, windowId) : make(org);
    }
};
using OrgSettingsSectionRegistry = Registry<OrgSettingsSection, &OrgSettingsSection::id>;
