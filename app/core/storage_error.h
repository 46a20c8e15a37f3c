#pragma once

#include <QString>
#include <exception>

// Raised by the table and settings layer; the operation in progress ends and its message,
// in Romanian and naming the file, is shown to the user.
class StorageError : public std::exception
{
public:
    explicit StorageError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
