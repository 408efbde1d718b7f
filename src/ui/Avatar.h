#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QUrl>
#include <QPixmap>
#include <QWidget>

#include <optional>

class AvatarCache;
class QPainter;

//! A person's picture in a circle of `size` points. Until the picture has arrived (or when there is
//! no address, or the load failed) it shows the person symbol in the tertiary colour.
class Avatar final : public QWidget
{
    Q_OBJECT
public:
    //! The same with another picture cache (tests); `cache` must outlive the view.
    Avatar(std::optional<QUrl> url, qreal size, AvatarCache &cache, QWidget *parent = nullptr);

    const std::optional<QUrl> &url() const { return m_url; }
    void setUrl(std::optional<QUrl> url);
    qreal diameter() const { return m_size; }
    void setDiameter(qreal size);

    //! A ring drawn over the picture's edge (centred on it), as in a row of overlapping pictures.
    void setRing(const QColor &color, qreal width);

    //! Whether the picture is shown rather than the placeholder symbol.
    bool isShowingImage() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }

    //! Draws a picture (or, while it is null, the placeholder symbol) in the circle of `square`,
    //! as the view does; delegates of lists draw their avatars with it.
    static void paintPicture(QPainter &painter, const QRectF &square, const QImage &image, qreal devicePixelRatio);
    //! The placeholder symbol cut to a circle `side` points across: made once per size and ratio
    //! and kept in the pixmap cache, as a list of people whose pictures have not come paints many.
    static QPixmap placeholderPicture(const QSize &side, qreal devicePixelRatio);
    //! A ring `width` wide in `color` centred on the edge of the circle of `square`, drawn from a
    //! kept picture: an antialiased outline per face cost a list more than the faces themselves.
    static void paintRing(QPainter &painter, const QRectF &square, const QColor &color, qreal width, qreal devicePixelRatio);
    //! `image` scaled to fill a circle `side` points across, outside it transparent: made once per
    //! picture, size and ratio and kept in the pixmap cache, as a list paints the same pictures at
    //! every scroll and a picture is kept at up to 512 pixels.
    static QPixmap roundPicture(const QImage &image, const QSizeF &side, qreal devicePixelRatio);
    //! The same picture as an icon: cut for the size and ratio it is drawn at, when it is first
    //! drawn (a list of hundreds of people whose rows are mostly out of sight cuts only the few it
    //! shows), and kept in the pixmap cache as `roundPicture` keeps it.
    static QIcon roundIcon(const QImage &image);
    //! The round picture of `image` for `side` and the ratio, when one is made and kept already.
    static std::optional<QPixmap> keptRoundPicture(const QImage &image, const QSizeF &side, qreal devicePixelRatio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void request();

    AvatarCache &m_cache;
    std::optional<QUrl> m_url;
    qreal m_size;
    QImage m_image;
    QColor m_ringColor;
    qreal m_ringWidth = 0;
};
