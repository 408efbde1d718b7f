#pragma once

#include "org/OrgRecords.h"

#include <QColor>
#include <QLocale>
#include <QString>

// What the painted cells of the inbox table and the pull-request table show beyond their text
// (Qt::DisplayRole), its colour (Qt::ForegroundRole) and the cell's help (Qt::ToolTipRole). Both
// item models answer these roles and one delegate paints them.
namespace tablecells {

enum Role
{
    //! QColor: the 8-point dot before the text.
    DotRole = Qt::UserRole + 64,
    //! QList<QUrl> as a QVariantList: pictures of people before the text, overlapping; an empty
    //! address shows the placeholder.
    AvatarsRole,
    //! QPoint(added, removed): the lines added in green and removed in red, drawn for the text.
    LinesRole,
    //! Bool: the text and its symbol drawn on a capsule of the foreground colour.
    CapsuleRole,
    //! QString: a symbol before the text, in SymbolColorRole, with SymbolHelpRole as its own help.
    SymbolRole,
    SymbolColorRole,
    SymbolHelpRole,
    //! QString: a symbol after the text, in TrailingColorRole, with TrailingHelpRole as its help.
    TrailingSymbolRole,
    TrailingColorRole,
    TrailingHelpRole,
    //! Bool: the cell drawn faded (a hidden item shown all the same).
    FadedRole,
    //! Bool: the text set in digits of one width (a number column), so numbers line up.
    DigitsRole,
};

inline constexpr double fadedOpacity = 0.45;
inline constexpr int avatarSize = 18;

//! "+1,204" and "-3", in the user's locale.
inline QString addedText(qint64 lines, const QLocale &locale = QLocale())
{
    return u'+' + locale.toString(lines);
}
inline QString removedText(qint64 lines, const QLocale &locale = QLocale())
{
    return u'-' + locale.toString(lines);
}

//! The colour of a checks badge (its words and symbol are `detailtexts::checksLook`'s): the
//! shared status red while failing, amber while running, green once passing.
QColor checksColor(ItemDetail::CheckState state);

//! The symbol of an issue's attention flags, in amber; their titles, one per line, its help.
inline const QString flagSymbol = QStringLiteral("exclamationmark.triangle.fill");
//! The symbol after a stale pull request's status, in orange.
inline const QString staleSymbol = QStringLiteral("clock.badge.exclamationmark");

} // namespace tablecells
