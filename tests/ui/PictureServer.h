#pragma once

// A tiny HTTP server on 127.0.0.1 that hands out a square picture of one colour, counts the
// requests it gets, and can hold its answers back so that a test sees what a view shows while a
// picture is on its way.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class PictureServer final : public QObject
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
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    //! An address on this server: "/missing" answers 404, "/broken" answers bytes that are no
    //! picture, anything else the picture.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    const QColor &color() const { return m_color; }
    int requests() const { return m_requests; }

    //! While held, requests are counted but not answered.
    void hold() { m_holding = true; }
    void release()
    {
        m_holding = false;
        const auto waiting = m_waiting;
        m_waiting.clear();
        for (const auto &[socket, path] : waiting) {
            if (socket)
                answer(socket, path);
        }
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto *buffer = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                const QByteArray path = buffer->split(' ').value(1);
                buffer->clear();
                ++m_requests;
                if (m_holding)
                    m_waiting.append({QPointer<QTcpSocket>(socket), path});
                else
                    answer(socket, path);
            });
        }
    }

    void answer(QTcpSocket *socket, const QByteArray &path)
    {
        QByteArray status = "200 OK";
        QByteArray body = m_png;
        QByteArray type = "image/png";
        if (path.startsWith("/missing")) {
            status = "404 Not Found";
            body = "not here";
            type = "text/plain";
        } else if (path.startsWith("/broken")) {
            body = "these bytes are not a picture";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->flush();
        socket->disconnectFromHost();
    }

    QColor m_color;
    QByteArray m_png;
    QTcpServer m_server;
    int m_requests = 0;
    bool m_holding = false;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_waiting;
};
