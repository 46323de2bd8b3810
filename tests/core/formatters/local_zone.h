#pragma once

#include <QByteArray>

#include <ctime>

namespace vesk::test {

// Puts the process in a named time zone for one test and back after it.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had) {
            qputenv("TZ", m_previous);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray m_previous;
    bool m_had;
};

} // namespace vesk::test
