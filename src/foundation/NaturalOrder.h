#pragma once

#include <QStringView>

//! Orders names as a file browser does: letter case folded, a run of digits by its value (so "v2"
//! before "v10"). Returns <0, 0 or >0; names that differ only in case compare equal.
int naturalCompare(QStringView a, QStringView b);

//! Plain text order: the canonically composed texts compared code point by code point, so capital
//! letters come before small ones and an accent typed either way sorts the same. (QString's own
//! comparison goes by UTF-16 units, which puts characters beyond U+FFFF before U+E000…U+FFFF.)
bool plainTextLess(QStringView a, QStringView b);
