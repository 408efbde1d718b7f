#pragma once

#include <QMap>
#include <QString>

namespace orgconfig {

//! What the settings say of team files that did not read (path → why): each named with why, then
//! that nothing is written over them until they are mended or the user chooses to write over them.
//! Empty when every file read.
QString unreadableTeamFilesText(const QMap<QString, QString> &problems);

} // namespace orgconfig
