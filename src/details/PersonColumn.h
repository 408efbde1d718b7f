#pragma once

#include "details/DetailColumns.h"
#include "details/PersonWork.h"
#include "workload/ItemRows.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QButtonGroup;
class SegmentedPicker;
class QMenu;
class QScrollArea;

//! The column of one member: who they are and how much they have in flight, then their work as
//! the filters on choose it (their open pull requests and issues in progress, the reviews waiting
//! on them, their assigned issues not started, what they merged), or their time off. The filters,
//! the part and the time-off view are kept in the user's preferences, so every person column shows
//! the same choices and a change in one shows in all.
class PersonColumn final : public QWidget
{
    Q_OBJECT
public:
    //! `environment.preferences` must be given: the column keeps its choices there. The issues
    //! count the pull requests `workload` links to them.
    PersonColumn(PersonLoad load, const Workload &workload, const ColumnEnvironment &environment,
                 QWidget *parent = nullptr);

    //! The filters on, as the preferences hold them.
    QSet<PersonFilter> filters() const;
    //! Turns one filter on or off and writes the preference.
    void setFilter(PersonFilter filter, bool on);

    QPushButton *filterButton(PersonFilter filter) const { return m_filterButtons.value(filter); }
    //! The name and the count shown in a filter's toggle.
    kit::Label *filterLabel(PersonFilter filter) const { return m_filterLabels.value(filter); }
    kit::Label *filterCount(PersonFilter filter) const { return m_filterCounts.value(filter); }
    //! The part picker's row; null outside an organisation's pages.
    QWidget *partRow() const { return m_partRow; }
    QWidget *filterRow() const { return m_filterRow; }
    //! The segments of the part picker ("Part") and of the time-off picker ("Time off").
    QAbstractButton *partButton(personwork::Part part) const;
    QAbstractButton *timeOffButton(personwork::TimeOffPart part) const;

    kit::Label *titleLabel() const { return m_title; }
    kit::LinkButton *profileLink() const { return m_profile; }
    kit::Label *inFlightLabel() const { return m_inFlight; }
    //! The work list's sections, top to bottom; empty while the time-off part is shown.
    const QList<ItemSection *> &sections() const { return m_sections; }
    //! The hint shown when no filter is on; null otherwise.
    kit::Label *hint() const { return m_hint; }
    //! The person's dates sections in the time-off details; null elsewhere or where none are given.
    QWidget *datesSections() const { return m_dates; }
    //! The menu a right-click on the person header opens; null where the page offers none.
    std::unique_ptr<QMenu> personMenu();

private:
    void preferenceChanged(const QString &key);
    void rebuild();
    QWidget *personHeader(QWidget *parent);
    QWidget *workList(QWidget *parent);

    PersonLoad m_load;
    qsizetype m_lookbackDays = 0;
    // The rows of each section, made once from the snapshot the column was given.
    QList<ItemRowContent> m_pullRows;
    QList<ItemRowContent> m_inProgressRows;
    QList<ItemRowContent> m_reviewRows;
    QList<ItemRowContent> m_notStartedRows;
    QList<ItemRowContent> m_mergedRows;
    ColumnEnvironment m_environment;
    Preferences &m_preferences;

    QWidget *m_partRow = nullptr;
    QWidget *m_filterRow = nullptr;
    QHash<PersonFilter, QPushButton *> m_filterButtons;
    QHash<PersonFilter, kit::Label *> m_filterLabels;
    QHash<PersonFilter, kit::Label *> m_filterCounts;
    SegmentedPicker *m_partPicker = nullptr;
    SegmentedPicker *m_timeOffPicker = nullptr;
    QScrollArea *m_scroll = nullptr;
    kit::Label *m_title = nullptr;
    kit::LinkButton *m_profile = nullptr;
    kit::Label *m_inFlight = nullptr;
    QList<ItemSection *> m_sections;
    kit::Label *m_hint = nullptr;
    QWidget *m_dates = nullptr;
};
