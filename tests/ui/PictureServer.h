#pragma once

// Pictures over HTTP on 127.0.0.1: a square of one colour, with a held-back mode so that a test
// sees what a view shows while a picture is on its way.
#include "StubServer.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>

#include <utility>

class PictureServer final
{
public:
    explicit PictureServer(QColor color = QColor(30, 120, 200), int side = 40)
        : m_color(std::move(color))
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(m_color);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_server.setResponder([this](const StubServer::Request &request) { return reply(request.target); });
    }

    //! An address on this server: "/missing" answers 404, "/broken" answers bytes that are no
    //! picture, anything else the picture.
    QUrl url(const QString &path) const { return m_server.url(path); }
    const QColor &color() const { return m_color; }
    int requests() const { return int(m_server.requests().size()); }

    //! While held, requests are counted but not answered.
    void hold() { m_server.hold(); }
    void release() { m_server.release(); }

private:
    StubServer::Reply reply(const QByteArray &path) const
    {
        if (path.startsWith("/missing"))
            return {404, {{"Content-Type", "text/plain"}}, "not here"};
        const QByteArray body = path.startsWith("/broken") ? QByteArray("these bytes are not a picture") : m_png;
        return {200, {{"Content-Type", "image/png"}}, body};
    }

    QColor m_color;
    QByteArray m_png;
    StubServer m_server;
};
