#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifndef DOVRIN_TEST_DATA
#error "The test target names its data folder in DOVRIN_TEST_DATA"
#endif

//! The bytes of the file `name` in the test target's data folder, exactly as stored; empty when it
//! cannot be read.
inline QByteArray testData(const QString &name)
{
    QFile file(QDir(QStringLiteral(DOVRIN_TEST_DATA)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
