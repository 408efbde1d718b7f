#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

//! Icons by system-symbol name ("person.2", "gearshape", "checkmark.circle.fill"), drawn with the
//! bundled SVG icons. One table, resources/icons/symbols.tsv, maps each name to its icon; a name
//! without a row is drawn with a neutral placeholder and reported once in the log.
//!
//! Symbols are monochrome templates: they take the colour they are asked for.
class Symbols final
{
public:
    Symbols() = delete;

    //! Whether the table has a row for `name`.
    static bool isKnown(QStringView name);

    //! The resource path of the icon drawn for `name` (the placeholder's when it is unknown).
    static QString path(QStringView name);

    //! Every name of the table, sorted.
    static QStringList names();

    //! A template icon: painted in the primary text colour of the appearance in force when it is
    //! painted, in the text-on-accent colour when selected, faded when disabled.
    static QIcon icon(QStringView name);

    //! The icon in a fixed colour (its alpha kept); faded when disabled, in the text-on-accent
    //! colour when selected.
    static QIcon icon(QStringView name, const QColor &tint);

    //! The symbol in `tint`, fitted and centred in an image of `pixelSize` device pixels with a
    //! transparent background. Null when the icon cannot be read. Safe on any thread.
    static QImage image(QStringView name, const QColor &tint, const QSize &pixelSize);

    //! Draws the symbol as pixmap() will be asked for it, on a worker, so that the paint that asks
    //! finds it drawn; nothing when it is drawn already or on its way. For a view that knows before
    //! its first paint which symbols it shows (a list being filled). Main thread only.
    static void prepare(QStringView name, const QColor &tint, const QSize &size, qreal devicePixelRatio = 1.0);

    //! The symbol in `tint` as a pixmap of `size` points for a screen of `devicePixelRatio`.
    //! Cached; main thread only.
    static QPixmap pixmap(QStringView name, const QColor &tint, const QSize &size,
                          qreal devicePixelRatio = 1.0);
};
