#pragma once

#include "foundation/Json.h"

#include <gtest/gtest.h>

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

//! Reads the stored file `name` as a T with `decode` and checks it with `same` against `expected`,
//! the value it was written from; writing what was read, and writing `expected`, with `encode` must
//! give the file byte for byte. Returns what was read.
template <typename T, typename Same, typename Decode, typename Encode>
T readStoredForm(const QString &name, const T &expected, Same same, Decode decode, Encode encode)
{
    const QByteArray stored = testData(name);
    if (stored.isEmpty()) {
        ADD_FAILURE() << "no stored file " << name.toStdString();
        return T{};
    }
    T read = decode(stored);
    same(read, expected);
    EXPECT_EQ(encode(read), stored) << "what was read, written again";
    EXPECT_EQ(encode(expected), stored) << "the value, written";
    return read;
}

//! The same through T's own coding.
template <typename T, typename Same>
T readStoredForm(const QString &name, const T &expected, Same same)
{
    return readStoredForm(name, expected, same, [](const QByteArray &bytes) { return json::decode<T>(bytes); },
                          [](const T &value) { return json::encode(value); });
}

template <typename T>
T readStoredForm(const QString &name, const T &expected)
{
    return readStoredForm(name, expected, [](const T &read, const T &value) { EXPECT_EQ(read, value); });
}
