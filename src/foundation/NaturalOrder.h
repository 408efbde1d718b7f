#pragma once

#include <QStringView>

//! Orders names as a file browser does: letter case folded, a run of digits by its value (so "v2"
//! before "v10"). Returns <0, 0 or >0; names that differ only in case compare equal.
int naturalCompare(QStringView a, QStringView b);
