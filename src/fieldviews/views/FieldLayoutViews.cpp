/*
 * Stateless helpers for drawing issue cards and rows: colours, fonts, wrapped text and rows of
 * faces. Nothing is kept between calls, so each result depends on the arguments and, for fonts and
 * title colours, on the theme.
 */
#include "fieldviews/views/FieldLayoutViews.h"

#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <utility>

namespace fieldlayoutviews {

const QString noValueText = QStringLiteral("No value");

QColor withAlpha(QColor colour, double alpha)
{
    // Multiplies rather than replaces, so a colour already at 0.5 scaled by 0.5 ends at 0.25.
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QFont styled(TextStyle style, std::optional<QFont::Weight> weight)
{
    return weight ? theme::font(style, *weight) : theme::font(style);
}

QStringList wrapped(const QString &text, const QFont &font, int width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line breaks, so it must be set before the line's start and
        // length are read.
        line.setLineWidth(width);
        out.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // Text remains past the last permitted line: the appended ellipsis marks the cut even when
        // that line fits, and eliding shortens it if the mark makes it too wide.
        if (out.size() == lines && line.textStart() + line.textLength() < text.size()) {
            const QFontMetrics fm(font);
            out.last() = fm.elidedText(out.last() + QStringLiteral("\u2026"), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return out;
}

void paintAvatars(QPainter *painter, const QRectF &area, const QStringList &logins, double size, const FieldAvatars &avatars)
{
    QList<AvatarStack::Face> faces;
    // An empty address function would throw if called, so the face then gets no address.
    for (const QString &login : logins)
        faces.append({login, std::nullopt, avatars.address ? std::optional(avatars.address(login)) : std::nullopt});
    AvatarStack::paintFaces(painter, area, faces, size, avatars.cache);
}

QColor titleColor(QStyle::State state)
{
    // The accent's white only on the focused list's selection: an unfocused selection is grey.
    return state.testFlag(QStyle::State_Selected) && state.testFlag(QStyle::State_Active) ? theme::color(ThemeColor::TextOnAccent)
                                                                                          : theme::color(ThemeColor::TextPrimary);
}

double avatarsWidth(qsizetype people, double size)
{
    const qsizetype shown = std::min<qsizetype>(people, AvatarStack::kMaxShown);
    // Each further face adds two thirds of its size: three at 18 take 18 + 12 * 2 = 42. Without
    // the zero case, nobody would still take a third of a face.
    return shown == 0 ? 0 : size + size * 2.0 / 3.0 * double(shown - 1);
}

} // namespace fieldlayoutviews

QColor statusColor(StatusTone tone)
{
    switch (tone) {
    case StatusTone::green:
        return chart::green();
    case StatusTone::amber:
        return chart::amber();
    case StatusTone::red:
        return chart::red();
    }
    // Reached only by a value outside the enumerators handled above.
    return chart::red();
}
