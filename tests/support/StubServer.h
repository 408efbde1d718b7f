#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

//! A small HTTP server on 127.0.0.1 for the replies a real server seldom gives: odd statuses and
//! headers, bodies that are no UTF-8, connections that break part-way, answers held back. Each
//! request takes the next scripted reply; with none left, the responder decides (by default a
//! 500). It keeps every request it saw. One request per connection: each reply closes it.
class StubServer final : public QObject
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply
    {
        int status = 200;
        Headers headers;
        QByteArray body;

        //! A reply with a JSON content type.
        static Reply json(int status, QByteArray body, Headers headers = {});
    };

    struct Request
    {
        QByteArray method;
        //! The request target as sent: path and query ("/user?page=1").
        QByteArray target;
        Headers headers;
        QByteArray body;

        //! Case-insensitive; none when absent.
        std::optional<QByteArray> header(const QByteArray &name) const;
    };

    //! Chooses the reply to a request when no scripted one is left.
    using Responder = std::function<Reply(const Request &)>;

    StubServer();
    ~StubServer() override;
    Q_DISABLE_COPY_MOVE(StubServer)

    bool isListening() const { return m_server.isListening(); }
    //! "http://127.0.0.1:PORT/"
    QUrl url() const;
    //! This server with a path and query: url("/u/1?s=40").
    QUrl url(const QString &target) const;

    void add(Reply reply);
    void addJson(int status, QByteArray body, Headers headers = {});
    //! A reply whose head announces the whole body but whose connection closes after `bytes` of
    //! it: a connection that breaks part-way. (One closed before any reply would not do: Qt's
    //! network layer quietly sends the request again, up to three times.)
    void addCutShort(Reply reply, qsizetype bytes);
    void setResponder(Responder responder);

    //! While held, requests are recorded but not answered; release() answers them in order.
    void hold();
    void release();

    const QList<Request> &requests() const { return m_requests; }

private:
    struct Scripted
    {
        Reply reply;
        std::optional<qsizetype> cutAfter; //!< body bytes sent before the connection closes
    };

    void accept();
    void answer(QTcpSocket *socket, const Request &request);

    QList<Scripted> m_replies;
    Responder m_responder;
    QList<Request> m_requests;
    bool m_holding = false;
    QList<QPair<QPointer<QTcpSocket>, qsizetype>> m_waiting; //!< socket, index into m_requests
    // Last, so that its connections close before the rest goes.
    QTcpServer m_server;
};
