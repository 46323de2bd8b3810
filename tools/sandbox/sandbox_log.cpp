#include "tools/sandbox/sandbox_log.h"

#include <QDateTime>
#include <QStringList>

#include <cstdio>

namespace vesk::sandbox {

SandboxLog::SandboxLog(const QString& file, bool console) : m_console(console)
{
    if (!file.isEmpty()) {
        m_file.setFileName(file);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

void SandboxLog::note(const QString& line)
{
    m_notes.append(line);
    if (m_console) {
        std::fprintf(stdout, "sandbox: %s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
    write(line);
}

void SandboxLog::request(const QString& line)
{
    write(line);
}

void SandboxLog::write(const QString& line)
{
    if (m_file.isOpen()) {
        m_file.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' + line.toUtf8() + '\n');
        m_file.flush();
    }
}

} // namespace vesk::sandbox
