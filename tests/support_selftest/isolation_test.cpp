#include "tests/support/fake_service.h"
#include "tests/support/free_loopback_port.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_hosts.h"
#include "tests/support_selftest/network_client.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace vesk::test {
namespace {

class IsolationTest : public ::testing::Test {
protected:
    void SetUp() override { VESK_REQUIRE_ISOLATED_NETWORK(); }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray linkTarget(const QByteArray& path)
{
    char buffer[256] = {};
    const ssize_t size = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    return size > 0 ? QByteArray(buffer, size) : QByteArray();
}

// The process that started this one (ctest, a shell) still lives in the
// machine's own namespaces.
QByteArray outsidePath(const char* path)
{
    return "/proc/" + QByteArray::number(::getppid()) + path;
}

TEST_F(IsolationTest, HostsFileIsTheGeneratedOneOnlyInside)
{
    EXPECT_EQ(readAll(QStringLiteral("/etc/hosts")), generatedHostsFile());
    // A mount of its own over the machine's file.
    struct stat inside{};
    struct stat folder{};
    ASSERT_EQ(::stat("/etc/hosts", &inside), 0);
    ASSERT_EQ(::stat("/etc", &folder), 0);
    EXPECT_NE(inside.st_dev, folder.st_dev);
    // The parent still sees the machine's own file, untouched. From a user
    // namespace the kernel does not show us the parent's files.
    QFile outsideFile(QString::fromUtf8(outsidePath("/root/etc/hosts")));
    if (!outsideFile.open(QIODevice::ReadOnly)) {
        // Only a user namespace may be refused: root of the machine is not.
        ASSERT_FALSE(readAll(QStringLiteral("/proc/self/uid_map")).simplified().startsWith("0 0 "))
            << outsideFile.errorString().toStdString();
        return;
    }
    const QByteArray outside = outsideFile.readAll();
    ASSERT_FALSE(outside.isEmpty());
    EXPECT_FALSE(outside.contains("vesk.test"));
    struct stat machine{};
    ASSERT_EQ(::stat(outsidePath("/root/etc/hosts").constData(), &machine), 0);
    EXPECT_FALSE(inside.st_dev == machine.st_dev && inside.st_ino == machine.st_ino);
}

TEST_F(IsolationTest, RunsInItsOwnNetworkNamespaceWithOnlyLoopback)
{
    const QByteArray own = linkTarget("/proc/self/ns/net");
    ASSERT_FALSE(own.isEmpty());
    EXPECT_NE(own, linkTarget(outsidePath("/ns/net")));
    EXPECT_NE(linkTarget("/proc/self/ns/mnt"), linkTarget(outsidePath("/ns/mnt")));
    const auto interfaces = QNetworkInterface::allInterfaces();
    ASSERT_EQ(interfaces.size(), 1);
    EXPECT_TRUE(interfaces.first().flags().testFlag(QNetworkInterface::IsLoopBack));
    EXPECT_TRUE(interfaces.first().flags().testFlag(QNetworkInterface::IsUp));
}

TEST_F(IsolationTest, EveryTestHostResolvesToItsOwnLoopbackAddress)
{
    for (const auto& entry : kTestHosts) {
        const QHostInfo info = QHostInfo::fromName(QLatin1String(entry.name));
        ASSERT_EQ(info.error(), QHostInfo::NoError) << entry.name;
        EXPECT_TRUE(info.addresses().contains(QHostAddress(QLatin1String(entry.address)))) << entry.name;
        EXPECT_EQ(testHostAddress(QString::fromLatin1(entry.name).toUpper()), QHostAddress(QLatin1String(entry.address)));
    }
    EXPECT_TRUE(testHostAddress(QStringLiteral("example.org")).isNull());
}

TEST_F(IsolationTest, EveryHostCanListenOnPort443AtOnce)
{
    std::deque<FakeService> services;
    for (const auto& entry : kTestHosts) {
        FakeService& service = services.emplace_back(FakeService::Options{.host = QLatin1String(entry.name)});
        service.on("GET", QStringLiteral("/"), ScriptedResponse::text(200, entry.name));
        ASSERT_TRUE(service.start()) << entry.name << ": " << service.errorString().toStdString();
    }
    QNetworkAccessManager manager;
    for (const auto& entry : kTestHosts) {
        const QUrl url(QStringLiteral("https://") + QLatin1String(entry.name) + QStringLiteral("/"));
        const ClientResult result = fetch(manager, clientRequest(url));
        EXPECT_EQ(result.error, QNetworkReply::NoError) << entry.name;
        EXPECT_EQ(result.body, QByteArray(entry.name));
    }
}

// Restores the proxy variables whatever the test does.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const QByteArray& proxy)
    {
        for (const char* name : kNames) {
            m_saved.append(qgetenv(name));
            qputenv(name, proxy);
        }
    }
    ~ProxyEnvironment()
    {
        for (int i = 0; i < int(std::size(kNames)); ++i) {
            if (m_saved[i].isEmpty()) {
                qunsetenv(kNames[i]);
            } else {
                qputenv(kNames[i], m_saved[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"https_proxy", "http_proxy", "HTTPS_PROXY", "HTTP_PROXY"};
    QList<QByteArray> m_saved;
};

TEST_F(IsolationTest, ProxyVariablesInTheEnvironmentAreNotApplied)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    service.on("GET", QStringLiteral("/"), ScriptedResponse::text(200, "direct"));
    const quint16 deadPort = freeLoopbackPort();
    ASSERT_NE(deadPort, 0);
    const ProxyEnvironment environment("http://127.0.0.1:" + QByteArray::number(deadPort));
    // Qt does read the variables: the system configuration would use the dead proxy...
    const auto system = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(service.url()));
    ASSERT_FALSE(system.isEmpty());
    EXPECT_EQ(system.first().port(), deadPort);
    // ...but the test main turned it off, so the request goes direct.
    QNetworkAccessManager manager;
    const ClientResult result = fetch(manager, clientRequest(QUrl(QStringLiteral("https://api.vesk.test/"))));
    EXPECT_EQ(result.error, QNetworkReply::NoError);
    EXPECT_EQ(result.body, "direct");
    EXPECT_EQ(service.requests().size(), 1);
}

TEST(IsolationState, SkipReasonIsEmptyExactlyWhenIsolated)
{
    EXPECT_EQ(networkIsolated(), isolationSkipReason().empty()) << isolationSkipReason();
}

} // namespace
} // namespace vesk::test
