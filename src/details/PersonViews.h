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
    std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)> makeDates;
    std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent)> addMenuItems;
    //! The time-off part's calendar and leave report of a person, from the leave features; unset
    //! (or null for a part): the column shows nothing there.
    std::function<QWidget *(const QString &org, const Person &person, personwork::TimeOffPart part, QWidget *parent)>
        makeTimeOff;
};
