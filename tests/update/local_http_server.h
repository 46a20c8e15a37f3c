#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;

// A small HTTP/1.1 responder on 127.0.0.1 for the network tests: fixed answers by path,
// and a record of every request it received. One answer per connection, then it closes.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // When set, the header promises more bytes than are sent and the connection ends
        // early: a transfer broken halfway.
        bool cutShort = false;
        // When set, the header promises more bytes than are sent and the connection stays
        // open: a server that stalls.
        bool stall = false;
        // When set, no Content-Length is sent: the body ends with the connection.
        bool noLength = false;
    };
    struct Request
    {
        QByteArray target;                     // path and query exactly as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    bool listen();
    // "http://127.0.0.1:<port>"
    QString address() const;
    void answer(const QByteArray &path, const Answer &answer);
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(class QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};
