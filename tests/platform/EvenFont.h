#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

#include <algorithm>

// A TrueType font made in memory: every digit and Latin letter advances by 600 units, a dash and
// an ellipsis by more. Its post table says it is not fixed-pitch and fontconfig counts it as
// proportional (three widths), as it does Noto Sans Mono; yet a column of figures set in it lines
// up. The glyphs are plain rectangles.
namespace evenfont {

inline const QString family = QStringLiteral("Dovrin Even Advances");

namespace detail {

struct Writer
{
    QByteArray bytes;
    void u16(quint32 v) { bytes.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }
    void u32(quint32 v) { u16(v >> 16), u16(v & 0xffff); }
    void zeros(int n) { bytes.append(QByteArray(n, '\0')); }
};

inline quint32 checksum(QByteArray table)
{
    while (table.size() % 4)
        table.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4)
        sum += qFromBigEndian<quint32>(table.constData() + i);
    return sum;
}

} // namespace detail

inline QByteArray make()
{
    using detail::Writer;
    // Glyph 0 is .notdef; then the digits, the capitals and the small letters; then two wider ones.
    struct Range
    {
        char16_t first;
        char16_t last;
        int advance;
    };
    const QList<Range> ranges{{u'0', u'9', 600}, {u'A', u'Z', 600}, {u'a', u'z', 600}, {0x2014, 0x2014, 900},
                              {0x2026, 0x2026, 1300}};
    QList<int> advances{600};
    for (const Range &r : ranges)
        for (char16_t c = r.first; c <= r.last; ++c)
            advances.push_back(r.advance);
    const int glyphs = int(advances.size());

    Writer glyf;
    Writer loca;
    Writer hmtx;
    for (const int advance : advances) {
        loca.u32(quint32(glyf.bytes.size()));
        const int right = advance - 50;
        glyf.u16(1);                          // one contour
        glyf.u16(50), glyf.u16(0), glyf.u16(right), glyf.u16(700); // bounding box
        glyf.u16(3);                          // it ends at point 3
        glyf.u16(0);                          // no instructions
        for (int i = 0; i < 4; ++i)
            glyf.bytes.append(char(0x01));    // on the curve, 16-bit coordinates
        for (const int dx : {50, 0, right - 50, 0})
            glyf.u16(quint16(qint16(dx)));
        for (const int dy : {0, 700, 0, -700})
            glyf.u16(quint16(qint16(dy)));
        hmtx.u16(quint32(advance)), hmtx.u16(50);
    }
    loca.u32(quint32(glyf.bytes.size()));

    Writer head;
    head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
    head.u16(0x000B), head.u16(1000);
    head.zeros(16);                           // created, modified
    head.u16(50), head.u16(0), head.u16(1250), head.u16(700);
    head.u16(0), head.u16(8), head.u16(2);
    head.u16(1), head.u16(0);                 // long offsets in loca

    Writer hhea;
    hhea.u32(0x00010000), hhea.u16(800), hhea.u16(quint16(qint16(-200))), hhea.u16(0);
    hhea.u16(1300), hhea.u16(50), hhea.u16(50), hhea.u16(1250);
    hhea.u16(1), hhea.u16(0), hhea.u16(0);
    hhea.zeros(8);
    hhea.u16(0), hhea.u16(quint32(glyphs));

    Writer maxp;
    maxp.u32(0x00010000), maxp.u16(quint32(glyphs)), maxp.u16(4), maxp.u16(1);
    maxp.u16(0), maxp.u16(0), maxp.u16(2);
    maxp.zeros(18);

    // Windows Unicode cmap, format 4: one segment per range, each mapped by a delta.
    Writer cmap;
    const int segments = int(ranges.size()) + 1;
    cmap.u16(0), cmap.u16(1), cmap.u16(3), cmap.u16(1), cmap.u32(12);
    cmap.u16(4), cmap.u16(quint32(16 + 8 * segments)), cmap.u16(0);
    cmap.u16(quint32(2 * segments));
    int power = 1, log = 0;
    while (power * 2 <= segments)
        power *= 2, ++log;
    cmap.u16(quint32(2 * power)), cmap.u16(quint32(log)), cmap.u16(quint32(2 * segments - 2 * power));
    for (const Range &r : ranges)
        cmap.u16(r.last);
    cmap.u16(0xffff), cmap.u16(0);
    for (const Range &r : ranges)
        cmap.u16(r.first);
    cmap.u16(0xffff);
    int glyph = 1;
    for (const Range &r : ranges) {
        cmap.u16(quint16(glyph - r.first));
        glyph += r.last - r.first + 1;
    }
    cmap.u16(1);
    for (int i = 0; i < segments; ++i)
        cmap.u16(0);

    Writer name;
    const QList<QPair<int, QString>> names{{1, family}, {2, QStringLiteral("Regular")},
                                           {4, family + QStringLiteral(" Regular")},
                                           {6, QStringLiteral("DovrinEvenAdvances-Regular")}};
    name.u16(0), name.u16(quint32(names.size())), name.u16(quint32(6 + 12 * names.size()));
    QByteArray strings;
    for (const auto &[id, text] : names) {
        Writer utf16;
        for (const QChar c : text)
            utf16.u16(c.unicode());
        name.u16(3), name.u16(1), name.u16(0x409), name.u16(quint32(id));
        name.u16(quint32(utf16.bytes.size())), name.u16(quint32(strings.size()));
        strings += utf16.bytes;
    }
    name.bytes += strings;

    Writer post;
    post.u32(0x00030000), post.u32(0), post.u16(quint16(qint16(-100))), post.u16(50);
    post.u32(0);                              // not fixed-pitch
    post.zeros(16);

    // The table directory, tags in order.
    const QList<QPair<QByteArray, QByteArray>> tables{{"cmap", cmap.bytes}, {"glyf", glyf.bytes},
                                                      {"head", head.bytes}, {"hhea", hhea.bytes},
                                                      {"hmtx", hmtx.bytes}, {"loca", loca.bytes},
                                                      {"maxp", maxp.bytes}, {"name", name.bytes},
                                                      {"post", post.bytes}};
    Writer font;
    const int count = int(tables.size());
    int tablePower = 1, tableLog = 0;
    while (tablePower * 2 <= count)
        tablePower *= 2, ++tableLog;
    font.u32(0x00010000), font.u16(quint32(count));
    font.u16(quint32(16 * tablePower)), font.u16(quint32(tableLog)), font.u16(quint32(16 * count - 16 * tablePower));
    quint32 offset = quint32(12 + 16 * count);
    QByteArray body;
    for (const auto &[tag, data] : tables) {
        font.bytes += tag;
        font.u32(detail::checksum(data)), font.u32(offset), font.u32(quint32(data.size()));
        QByteArray padded = data;
        while (padded.size() % 4)
            padded.append('\0');
        body += padded;
        offset += quint32(padded.size());
    }
    return font.bytes + body;
}

} // namespace evenfont
