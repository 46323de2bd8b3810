#include "tests/support/test_hosts.h"

namespace vesk::test {

QHostAddress testHostAddress(const QString& host)
{
    for (const auto& entry : kTestHosts) {
        if (host.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            return QHostAddress(QLatin1String(entry.address));
        }
    }
    return {};
}

QList<QString> testHostNames()
{
    QList<QString> names;
    for (const auto& entry : kTestHosts) {
        names.append(QLatin1String(entry.name));
    }
    return names;
}

QByteArray generatedHostsFile()
{
    QByteArray text = "# vesk test profile: generated per test process\n"
                      "127.0.0.1 localhost\n"
                      "::1 localhost ip6-localhost ip6-loopback\n";
    for (const auto& entry : kTestHosts) {
        text += entry.address;
        text += ' ';
        text += entry.name;
        text += '\n';
    }
    return text;
}

} // namespace vesk::test
