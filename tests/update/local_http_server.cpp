/*
 * Serves canned HTTP answers, chosen by request path, on a loopback port. Each accepted socket
 * calls serve() on every readyRead. serve() builds up the request head, records the request, picks
 * the registered answer or a 404, and writes it with a Content-Length that may promise more bytes
 * than are sent. A socket deletes itself once it disconnects.
 */
#include "local_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(QObject *parent) : QObject(parent)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal may stand for several.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen()
{
    // Port 0 lets the system pick a free port, which address() then reads back.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void LocalHttpServer::answer(const QByteArray &path, const Answer &answer)
{
    m_answers.insert(path, answer);
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    // A head may arrive over several readyRead calls, so the bytes received so far are kept on the
    // socket as a dynamic property.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Nothing is answered until the blank line ends the head; the served flag keeps later bytes on
    // the same connection from drawing a second answer.
    if (end < 0 || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);

    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    // The query is cut off before the lookup, so "/files/a?x=1" finds the answer set for
    // "/files/a".
    const QByteArray path = request.target.left(
        request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    const Answer answer = m_answers.value(path, Answer{404, "not here\n", false});
    // A broken or stalled answer promises twice its body, e.g. 10 bytes sent against a
    // Content-Length of 20.
    const qsizetype promised =
        answer.cutShort || answer.stall ? answer.body.size() * 2 : answer.body.size();
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n" +
                          "Content-Type: application/octet-stream\r\n";
    if (!answer.noLength)
        response += "Content-Length: " + QByteArray::number(promised) + "\r\n";
    response += "Connection: close\r\n\r\n" + answer.body;
    socket->write(response);
    if (!answer.stall)
        socket->disconnectFromHost();
}
