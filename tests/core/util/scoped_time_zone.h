#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace vesk::testing {

// Sets TZ for the lifetime of the object (POSIX rule strings need no tzdata)
// and restores the previous value afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
        : m_hadValue(qEnvironmentVariableIsSet("TZ")), m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadValue) {
            qputenv("TZ", m_previous);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadValue;
    QByteArray m_previous;
};

} // namespace vesk::testing
