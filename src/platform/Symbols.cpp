#include "platform/Symbols.h"

#include "foundation/Logging.h"
#include "platform/Theme.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QThreadPool>

#include <optional>
#include <utility>

namespace {

const QString kTablePath = QStringLiteral(":/icons/symbols.tsv");
const QString kResourceRoot = QStringLiteral(":/icons/");
// The name of the row that gives the placeholder icon.
const QString kPlaceholderName = QStringLiteral("*");
// Kept in step with the placeholder row, for a table that lost it.
const QString kPlaceholderFile = QStringLiteral("outline/point.svg");

struct Table
{
    QHash<QString, QString> paths; // name -> resource path
    QString placeholder;
};

Table readTable()
{
    Table table;
    table.placeholder = kResourceRoot + kPlaceholderFile;
    QFile file(kTablePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcPlatform) << "cannot read the symbol table" << kTablePath;
        return table;
    }
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty()) {
            qCWarning(lcPlatform) << "symbol table line" << lineNumber << "is not name<TAB>icon";
            continue;
        }
        const QString path = kResourceRoot + fields[1];
        if (fields[0] == kPlaceholderName)
            table.placeholder = path;
        else
            table.paths.insert(fields[0], path);
    }
    return table;
}

const Table &table()
{
    static const Table loaded = readTable();
    return loaded;
}

void reportUnknown(const QString &name)
{
    static QMutex mutex;
    static QSet<QString> reported;
    const QMutexLocker lock(&mutex);
    if (!reported.contains(name)) {
        reported.insert(name);
        qCWarning(lcPlatform) << "no icon for the symbol" << name << "- drawing the placeholder";
    }
}

QImage render(const QString &path, const QColor &tint, const QSize &pixelSize)
{
    if (pixelSize.isEmpty())
        return {};
    const int side = qMin(pixelSize.width(), pixelSize.height());
    QImageReader reader(path, "svg");
    reader.setScaledSize(QSize(side, side));
    QImage drawn = reader.read();
    if (drawn.isNull()) {
        qCWarning(lcPlatform) << "cannot draw" << path << ":" << reader.errorString();
        return {};
    }
    drawn = std::move(drawn).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // Keep the drawing's coverage, take the colour (and its alpha) from the tint.
        QPainter painter(&drawn);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(drawn.rect(), tint);
    }
    if (drawn.size() == pixelSize)
        return drawn;
    QImage framed(pixelSize, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.drawImage((pixelSize.width() - side) / 2, (pixelSize.height() - side) / 2, drawn);
    return framed;
}

QColor faded(QColor c)
{
    c.setAlphaF(c.alphaF() * 0.35f);
    return c;
}

// Draws a symbol at whatever size and mode it is asked for, choosing the colour at paint time so
// that a template icon follows a change of appearance.
class SymbolIconEngine final : public QIconEngine
{
public:
    SymbolIconEngine(QString name, std::optional<QColor> tint)
        : m_name(std::move(name))
        , m_tint(std::move(tint))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, Symbols::pixmap(m_name, colorFor(mode), rect.size(), ratio));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return Symbols::pixmap(m_name, colorFor(mode), size);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return Symbols::pixmap(m_name, colorFor(mode), size, scale);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_tint); }
    QString key() const override { return QStringLiteral("DovrinSymbol"); }
    QString iconName() override { return m_name; }
    bool isNull() override { return false; }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        // A tint stands on the window; on a selection's accent it would vanish, so a selected
        // row draws its symbol in the text colour the accent carries, as it does its title.
        if (m_tint)
            return mode == QIcon::Disabled ? faded(*m_tint)
                : mode == QIcon::Selected  ? theme::color(ThemeColor::TextOnAccent)
                                           : *m_tint;
        switch (mode) {
        case QIcon::Selected: return theme::color(ThemeColor::TextOnAccent);
        case QIcon::Disabled: return faded(theme::color(ThemeColor::TextPrimary));
        default: return theme::color(ThemeColor::TextPrimary);
        }
    }

    QString m_name;
    std::optional<QColor> m_tint;
};

struct Drawing
{
    QString file;
    QSize pixels;
    QString cacheKey;
};

Drawing drawingOf(QStringView name, const QColor &tint, const QSize &size, qreal devicePixelRatio)
{
    Drawing drawing;
    drawing.file = Symbols::path(name);
    drawing.pixels = (QSizeF(size) * devicePixelRatio).toSize();
    drawing.cacheKey = QStringLiteral("dovrin-symbol:%1:%2:%3x%4@%5")
                           .arg(drawing.file, tint.name(QColor::HexArgb))
                           .arg(drawing.pixels.width())
                           .arg(drawing.pixels.height())
                           .arg(devicePixelRatio);
    return drawing;
}

//! Symbols drawn on a worker ahead of their first paint, by cache key, until the paint takes them;
//! a key without an image is still being drawn.
struct Prepared
{
    QMutex mutex;
    QHash<QString, QImage> images;
    //! Asked for and not drawn yet, the oldest first.
    QList<std::pair<Drawing, QColor>> waiting;
    //! A worker is drawing what waits.
    bool drawing = false;
};

Prepared &prepared()
{
    static Prepared shared;
    return shared;
}

} // namespace

bool Symbols::isKnown(QStringView name)
{
    return table().paths.contains(name.toString());
}

QString Symbols::path(QStringView name)
{
    const QString key = name.toString();
    const auto found = table().paths.constFind(key);
    if (found != table().paths.cend())
        return *found;
    reportUnknown(key);
    return table().placeholder;
}

QStringList Symbols::names()
{
    QStringList all = table().paths.keys();
    all.sort();
    return all;
}

QIcon Symbols::icon(QStringView name)
{
    return QIcon(new SymbolIconEngine(name.toString(), std::nullopt));
}

QIcon Symbols::icon(QStringView name, const QColor &tint)
{
    return QIcon(new SymbolIconEngine(name.toString(), tint));
}

QImage Symbols::image(QStringView name, const QColor &tint, const QSize &pixelSize)
{
    return render(path(name), tint, pixelSize);
}

void Symbols::prepare(QStringView name, const QColor &tint, const QSize &size, qreal devicePixelRatio)
{
    Drawing drawing = drawingOf(name, tint, size, devicePixelRatio);
    QPixmap kept;
    if (drawing.pixels.isEmpty() || QPixmapCache::find(drawing.cacheKey, &kept))
        return;
    Prepared &ahead = prepared();
    {
        const QMutexLocker lock(&ahead.mutex);
        if (ahead.images.contains(drawing.cacheKey))
            return;
        ahead.images.insert(drawing.cacheKey, QImage());
        ahead.waiting.append({std::move(drawing), tint});
        if (std::exchange(ahead.drawing, true))
            return;
    }
    // One worker draws whatever waits, in turn: a window asks for a few dozen symbols while it is
    // made, and a task each had the pool start a thread for most of them from the thread asking.
    QThreadPool::globalInstance()->start([&ahead] {
        QMutexLocker lock(&ahead.mutex);
        while (!ahead.waiting.isEmpty()) {
            const auto [next, color] = ahead.waiting.takeFirst();
            // Not drawn when the paint drew it meanwhile.
            if (!ahead.images.contains(next.cacheKey))
                continue;
            lock.unlock();
            QImage image = render(next.file, color, next.pixels);
            lock.relock();
            if (const auto slot = ahead.images.find(next.cacheKey); slot != ahead.images.end())
                *slot = std::move(image);
        }
        ahead.drawing = false;
    });
}

QPixmap Symbols::pixmap(QStringView name, const QColor &tint, const QSize &size, qreal devicePixelRatio)
{
    const Drawing drawing = drawingOf(name, tint, size, devicePixelRatio);
    QPixmap result;
    if (QPixmapCache::find(drawing.cacheKey, &result))
        return result;
    QImage image;
    {
        // Drawn ahead on a worker, or, still on its way there, drawn here as if never asked.
        Prepared &ahead = prepared();
        const QMutexLocker lock(&ahead.mutex);
        if (const auto found = ahead.images.constFind(drawing.cacheKey); found != ahead.images.cend()) {
            image = *found;
            ahead.images.erase(found);
        }
    }
    if (image.isNull())
        image = render(drawing.file, tint, drawing.pixels);
    result = QPixmap::fromImage(std::move(image));
    if (!result.isNull()) {
        result.setDevicePixelRatio(devicePixelRatio);
        QPixmapCache::insert(drawing.cacheKey, result);
    }
    return result;
}
