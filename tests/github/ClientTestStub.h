#pragma once

// Helpers of the GitHub client's tests: a tiny HTTP server on loopback for replies the simulated
// GitHub never gives (bodies that are no UTF-8, garbled headers, hand-made GraphQL envelopes), a
// guard that points the client at a host for one test, and a way to catch a request's failure.

#include "foundation/Async.h"
#include "github/APIError.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

//! Answers each request with the next reply it was given (a 500 when none is left) and keeps
//! every request it saw. One connection per request: each reply closes its connection.
class StubServer final : public QObject
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply
    {
        int status = 200;
        Headers headers;
        QByteArray body;
    };

    struct Request
    {
        QByteArray method;
        //! The request target as sent: path and query ("/user?page=1").
        QByteArray target;
        Headers headers;
        QByteArray body;

        //! Case-insensitive; none when absent.
        std::optional<QByteArray> header(const QByteArray &name) const
        {
            for (const auto &[key, value] : headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return std::nullopt;
        }
    };

    StubServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    //! "http://127.0.0.1:PORT/"
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

    void add(Reply reply) { m_replies.push_back(std::move(reply)); }
    //! A JSON reply.
    void addJson(int status, QByteArray body, Headers headers = {})
    {
        headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        add({status, std::move(headers), std::move(body)});
    }

    const QList<Request> &requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.push_back({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        m_buffers.remove(socket);
        m_requests.push_back(request);

        const Reply reply = m_replies.isEmpty()
            ? Reply{500, {}, QByteArrayLiteral("{\"message\":\"the stub has no reply left\"}")}
            : m_replies.takeFirst();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stub\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<Reply> m_replies;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

//! Points the client's API host at `url` for the life of the guard.
class ScopedApiHost final
{
public:
    explicit ScopedApiHost(const QUrl &url)
        : m_previous(qgetenv("DOVRIN_GITHUB_API_URL"))
        , m_hadPrevious(qEnvironmentVariableIsSet("DOVRIN_GITHUB_API_URL"))
    {
        qputenv("DOVRIN_GITHUB_API_URL", url.toString().toUtf8());
    }
    ~ScopedApiHost()
    {
        if (m_hadPrevious)
            qputenv("DOVRIN_GITHUB_API_URL", m_previous);
        else
            qunsetenv("DOVRIN_GITHUB_API_URL");
    }
    Q_DISABLE_COPY_MOVE(ScopedApiHost)

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

//! The APIError a request ends with; none when it succeeds. Other failures pass through.
template<class T>
std::optional<APIError> apiErrorOf(QCoro::Task<T> task)
{
    try {
        async::runToCompletion(std::move(task));
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}

//! Whether a request ends with CancelledError.
template<class T>
bool endsCancelled(QCoro::Task<T> task)
{
    try {
        async::runToCompletion(std::move(task));
    } catch (const CancelledError &) {
        return true;
    } catch (const std::exception &) {
        return false;
    }
    return false;
}
