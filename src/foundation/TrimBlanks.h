#pragma once

#include <QString>
#include <QStringView>

//! `text` without spaces and tabs at either end. Line breaks stay: a setting or a note may end
//! with one on purpose.
inline QString trimSpacesAndTabs(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.sliced(first, last - first).toString();
}
