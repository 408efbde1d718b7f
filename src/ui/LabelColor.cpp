/*
 * Parses a label's colour text and picks the text colour to go on it, in two functions that share
 * no state.
 */
#include "ui/LabelColor.h"

std::optional<QColor> hexColor(QStringView text)
{
    // Six digits of four bits each fill 24 bits, so the shifts below cannot overflow.
    if (text.size() != 6)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        // Every character must be a digit: a sign, a space or a "0x" prefix is not a colour.
        const char16_t u = c.unicode();
        const int digit = (u >= u'0' && u <= u'9') ? u - u'0'
            : (u >= u'a' && u <= u'f')             ? u - u'a' + 10
            : (u >= u'A' && u <= u'F')             ? u - u'A' + 10
                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        // After "d" (13), a "7" gives 13 * 16 + 7 = 215.
        value = value << 4 | static_cast<quint32>(digit);
    }
    return QColor::fromRgb(static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
                           static_cast<int>(value & 0xff));
}

QColor labelTextColor(const QColor &labelColor)
{
    const QColor rgb = labelColor.toRgb();
    const double lightness = (0.2126 * rgb.red() + 0.7152 * rgb.green() + 0.0722 * rgb.blue()) / 255.0;
    // For "d73a4a" the weighted sum is about 92.5, a lightness of 0.363, so the text is white.
    return lightness < 0.453 ? QColor(Qt::white) : QColor(Qt::black);
}
