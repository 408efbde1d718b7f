#pragma once

// Qt's strings as text in GoogleTest's failure messages, instead of a dump of their bytes.
// GoogleTest finds these by argument-dependent lookup, so they live beside the Qt types.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}
