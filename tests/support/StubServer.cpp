/*
 * Answers HTTP requests on a loopback port from a queue of scripted replies, falling back to a
 * responder function. Each connection gathers bytes until a whole request can be parsed, records
 * it, and then answers it or puts it on the waiting list while held. A reply is chosen when the
 * request is answered, not when it arrives. Everything runs from socket signals, so the thread
 * that owns the server must turn its event loop.
 */
#include "StubServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <utility>

namespace {

// Head and body of one request as they arrive; none until all of it is there.
std::optional<StubServer::Request> parse(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    // value() gives an empty string for a missing part, so a malformed request line yields empty
    // fields.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    StubServer::Request request;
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
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 60 and a length of 10, nothing
    // is returned before 74 bytes are there.
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    return request;
}

} // namespace

StubServer::Reply StubServer::Reply::json(int status, QByteArray body, Headers headers)
{
    headers.push_back({"Content-Type", "application/json; charset=utf-8"});
    return Reply{status, std::move(headers), std::move(body)};
}

std::optional<QByteArray> StubServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

StubServer::StubServer()
    : m_responder([](const Request &) {
        return Reply::json(500, QByteArrayLiteral("{\"message\":\"the stub has no reply left\"}"));
    })
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    // Port 0 lets the system choose a free port; url() reads it back from the server.
    m_server.listen(QHostAddress::LocalHost, 0);
}

StubServer::~StubServer() = default;

QUrl StubServer::url() const
{
    return url(QStringLiteral("/"));
}

QUrl StubServer::url(const QString &target) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + target);
}

void StubServer::add(Reply reply)
{
    m_replies.push_back({std::move(reply), std::nullopt});
}

void StubServer::addJson(int status, QByteArray body, Headers headers)
{
    add(Reply::json(status, std::move(body), std::move(headers)));
}

void StubServer::addCutShort(Reply reply, qsizetype bytes)
{
    m_replies.push_back({std::move(reply), bytes});
}

void StubServer::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

void StubServer::hold()
{
    m_holding = true;
}

void StubServer::release()
{
    // The flag and the list are reset before answering, so requests that arrive later are answered
    // at once.
    m_holding = false;
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &[socket, index] : waiting) {
        // The pointer is null when the client hung up and its socket was deleted; such a request
        // uses up no scripted reply.
        if (socket)
            answer(socket, m_requests[index]);
    }
}

void StubServer::accept()
{
    // Takes every connection already pending, as several may be waiting by the time the signal is
    // handled.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The socket is the server's child, so it goes before this object's members do.
        auto buffer = std::make_shared<QByteArray>();
        // The lambda shares ownership of the buffer, so the bytes last as long as the connection.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            std::optional<Request> request = parse(*buffer);
            if (!request)
                return;
            buffer->clear();
            m_requests.push_back(std::move(*request));
            // Keeps an index, not a reference, because m_requests may move its elements as it
            // grows.
            if (m_holding)
                m_waiting.push_back({QPointer<QTcpSocket>(socket), m_requests.size() - 1});
            else
                answer(socket, m_requests.last());
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void StubServer::answer(QTcpSocket *socket, const Request &request)
{
    const Scripted next = m_replies.isEmpty() ? Scripted{m_responder(request), std::nullopt} : m_replies.takeFirst();
    const Reply &reply = next.reply;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Stub\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // Announces the full size even when the body is cut, which is how the client can tell that
    // bytes are missing.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += next.cutAfter ? reply.body.left(*next.cutAfter) : reply.body;
    socket->write(out);
    // Closes only after the pending bytes are written, so the reply just queued still goes out.
    socket->disconnectFromHost();
}
