#pragma once

#include "LargeWorld.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

//! Answers every request with one 64-point picture, as the simulated GitHub serves avatars, on a
//! loopback port: `port`, or any free one.
class PictureServer final
{
public:
    explicit PictureServer(quint16 port = 0)
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        if (!m_server.listen(QHostAddress::LocalHost, port))
            benchFail(QStringLiteral("no loopback port for the pictures (%1)").arg(port));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                                  + QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString root() const { return QStringLiteral("http://127.0.0.1:%1/u/").arg(m_server.serverPort()); }

private:
    QByteArray m_png;
    QTcpServer m_server;
};
