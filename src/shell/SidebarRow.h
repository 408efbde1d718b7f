#pragma once

#include "foundation/LazyUrl.h"
#include "shell/Navigation.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QMenu;

//! One row of the sidebar list, with the rows shown beneath it when it is a section or a group.
struct SidebarRow
{
    enum class Kind : quint8 {
        Section,   //!< a section header (the first section has none and is not a row)
        Page,      //!< a page, issue-list, board, field-view, repository or people-view row
        Group,     //!< a group label that is itself a page row (Issues, Boards, Views, Repositories)
        Everyone,  //!< the Everyone group label
        TeamLabel, //!< a team group label; not selectable
        Person,
        Error,     //!< the organisation list's error; not selectable
    };
    //! What the row's context menu offers beyond opening elsewhere.
    enum class Menu : quint8 { None, OpenElsewhere, FieldView, Repository, Person };

    Kind kind = Kind::Page;
    QString title;
    QString symbol;
    //! The selection the row stands for; none for headers, team labels and the error.
    std::optional<SidebarItem> tag;
    //! The trailing count; 0 shows none.
    int badge = 0;
    //! Trailing text shown in place of the count when not empty.
    QString badgeText;
    //! The symbol's colour; invalid: the accent colour.
    QColor symbolColor;
    //! The symbol's size in points, centred where the list's icons go; 0: the list's icon size.
    int symbolSize = 0;
    //! The title in the secondary colour (a finished item).
    bool secondary = false;
    //! What choosing the row does, handed to the sources; rows with one are chosen, not selected.
    QString action;
    //! Hover text; empty for none.
    QString help;
    bool oneLine = false;
    //! A title too long for the sidebar is cut at its end rather than in its middle: a sentence
    //! (a session's role and issue title) reads from its start, where names differ at their ends.
    bool cutAtEnd = false;
    //! The person's picture (person rows), kept encoded: most person rows sit in closed groups.
    std::optional<LazyUrl> avatar;
    Menu menu = Menu::None;
    //! The preference that keeps a section or group open; empty for team groups.
    QString expansionKey;
    //! A team group's id ("none" for the people in no team).
    QString teamId;
    bool expanded = false;
    QList<SidebarRow> children;

    bool isExpandable() const { return kind == Kind::Section || kind == Kind::Group || kind == Kind::Everyone
                                        || kind == Kind::TeamLabel; }

    // Written out: the children's list cannot take a defaulted comparison of its own type.
    friend bool operator==(const SidebarRow &a, const SidebarRow &b);
};

//! Rows a feature registers for the sidebar's Agents section, with what choosing them and their
//! menus do; it says when they may read differently. Main thread only.
class SidebarRowSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<SidebarRow> rows(const QString &org) const = 0;
    virtual void activate(const QString &action) = 0;
    virtual void addMenuItems(QMenu &menu, const QString &action) = 0;

Q_SIGNALS:
    //! The rows may read differently for `org` (every organisation when empty).
    void changed(const QString &org);
};

