#pragma once

#include "details/PersonWork.h"

#include <QString>

#include <functional>

class QMenu;
class QWidget;
struct Person;

//! What the dates feature shows of a person on their page: their dates sections (the time-off
//! part's details) and the items it adds to their menu ("Dates and Time Off"). Unset until it
//! provides them, and then the page offers neither.
struct PersonViews
{
    //! Shows a person's page by login; unset where the window has no page to show.
    using ShowPerson = std::function<void(const QString &login)>;

    std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)> makeDates;
    //! `showPerson` is how the menu's sheets open the person's page (their "Open Profile").
    std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent, const ShowPerson &showPerson)>
        addMenuItems;
    //! The time-off part's calendar and leave report of a person, from the leave features; unset
    //! (or null for a part): the column shows nothing there.
    std::function<QWidget *(const QString &org, const Person &person, personwork::TimeOffPart part, QWidget *parent)>
        makeTimeOff;
};
