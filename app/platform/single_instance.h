#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user and computer. The first copy listens on a local socket named
// after the program; a second copy finds it there, asks it to come forward and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QString key, QObject *parent = nullptr);

    // True when another copy answered (it has been asked to come forward); otherwise this
    // copy becomes the one that listens.
    bool anotherIsRunning();

Q_SIGNALS:
    // Another copy asked this one to restore itself (when minimised) or come to the front.
    void raiseRequested();

private:
    QString m_key;
    QLocalServer *m_server = nullptr;
};

QString SingleInstanceKey(const QString &title);
