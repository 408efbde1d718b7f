#pragma once

#include <QString>
#include <QStringList>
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

//! The names typed in one field, as label names are: split at commas, each trimmed of spaces and
//! tabs, empty ones left out. Letter case and repeats stay as typed.
inline QStringList namesAtCommas(QStringView text)
{
    QStringList names;
    for (const QStringView piece : text.split(u','))
        if (QString name = trimSpacesAndTabs(piece); !name.isEmpty())
            names.append(std::move(name));
    return names;
}
