#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>

// What a reader of figures sees: whether the ten digits of `font` take one advance each, so that
// figures in a column or changing in place do not shift. On failure it names the font and the
// advances.
inline ::testing::AssertionResult digitsOfOneWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(u'0');
    QString advances;
    bool same = zero > 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        const qreal advance = metrics.horizontalAdvance(QChar(digit));
        same = same && std::abs(advance - zero) < 0.05;
        advances += QStringLiteral(" %1:%2").arg(QChar(digit)).arg(advance);
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the digits of " << font.family().toStdString() << " have more than one width:"
                                         << advances.toStdString();
}
