#pragma once

#include <QStringView>

//! Orders names as a file browser does: letter case folded, a run of digits by its value (so "v2"
//! before "v10"). Returns <0, 0 or >0; names that differ only in case compare equal.
int naturalCompare(QStringView a, QStringView b);

//! Orders texts by their Unicode scalar values, as a list sorted for every locale alike: letter
//! case counts, and a character beyond U+FFFF sorts after every one below it (comparing UTF-16
//! units would put it before U+E000 to U+FFFF).
bool scalarLess(QStringView a, QStringView b);

//! Plain text order: the canonically composed texts in scalar order, so capital
//! letters come before small ones and an accent typed either way sorts the same. (QString's own
//! comparison goes by UTF-16 units, which puts characters beyond U+FFFF before U+E000…U+FFFF.)
bool plainTextLess(QStringView a, QStringView b);
