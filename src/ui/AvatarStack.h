#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class AvatarCache;

class Avatar;
class QPainter;
class QRectF;

//! A row of up to four overlapping pictures of people, each overlapping the one before by a third
//! of its diameter and separated by a ring in the window's colour. Further people are not shown and
//! nothing counts them. Hovering a picture names the person.
class AvatarStack final : public QWidget
{
    Q_OBJECT
public:
    //! Who a picture stands for: any person record with a login, an optional name and an optional
    //! picture address converts through `facesOf`.
    struct Face
    {
        QString login;
        std::optional<QString> name;
        std::optional<QUrl> avatarUrl;
    };

    static constexpr int kMaxShown = 4;

    //! Pictures come from `avatars`, which must outlive the stack.
    AvatarStack(QList<Face> people, qreal size, AvatarCache &avatars, QWidget *parent = nullptr);

    template<class Person>
    static QList<Face> facesOf(const QList<Person> &people)
    {
        QList<Face> faces;
        faces.reserve(people.size());
        for (const Person &p : people)
            faces.append(Face{p.login, p.name, p.avatarUrl});
        return faces;
    }

    void setPeople(QList<Face> people);
    //! The pictures shown, in order; each is named by its person's login.
    QList<Avatar *> avatars() const { return m_avatars; }
    //! The hover text of a person: the name when it is set and not empty, else the login.
    static QString helpText(const Face &face);
    //! Paints up to four faces from the trailing edge of `area`, each overlapping the one before by
    //! a third, the picture from `cache` when it is there (asked for when it is not) and the
    //! initial on grey otherwise. The painter's state is left as it was.
    static void paintFaces(QPainter *painter, const QRectF &area, const QList<Face> &faces, double size, AvatarCache *cache);
    //! The width `paintFaces` covers with `count` faces `size` points across.
    static int facesWidth(qsizetype count, double size);
    //! One face as `paintFaces` draws it, `size` points across at `ratio` device pixels a point, with
    //! a point around it for its ring: the picture clipped to a circle, or the initial of `login` on
    //! grey. Made once per picture, size, ratio and colours, then kept.
    static QPixmap facePicture(const std::optional<QImage> &picture, const QString &login, double size, qreal ratio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void applyRing();

    AvatarCache &m_cache;
    qreal m_size;
    QList<Avatar *> m_avatars;
};
