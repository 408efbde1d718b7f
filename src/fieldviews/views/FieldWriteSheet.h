#pragma once

#include "boards/BoardModel.h"
#include "boards/FieldWrites.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AuthStore;
class BulkWriteSheet;
class IssueStore;
class ProjectStore;
class QWidget;

//! The confirmation of board field writes on many issues: one row per change, written one after
//! the other through fieldwrites::setBoardField once the user presses the action, each success
//! patching the issue's cached record. `onClose` comes from "Cancel" before writing and "Done"
//! after; the opener closes the sheet.
struct FieldWriteSheet
{
    AuthStore &auth;
    IssueStore &issues;
    ProjectStore &projects;
    QString org;
    QList<FieldChange> changes;
    std::optional<Board> board;

    //! The sheet, window-modal over `parent`, not yet shown.
    BulkWriteSheet *make(std::function<void()> onClose, QWidget *parent) const;
};
