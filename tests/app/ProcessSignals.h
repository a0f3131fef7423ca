// What a program started by a test has made of its signals, read from /proc.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>

// TRUE once the process catches SIGTERM (its handler is installed).
inline bool CatchesSigterm(qint64 pid)
{
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}
