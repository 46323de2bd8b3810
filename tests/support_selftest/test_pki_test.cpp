#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_pki.h"
#include "tests/support_selftest/network_client.h"

#include <QFileInfo>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk::test {
namespace {

TEST(TestPki, LeafNamesItsHostAndAddressAndChainsToTheCa)
{
    const TlsIdentity& leaf = testPki().identityFor(QStringLiteral("api.vesk.test"));
    const auto names = leaf.certificate.subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains(QStringLiteral("api.vesk.test")));
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(leaf.certificate.issuerDisplayName(), testPki().caCertificate().subjectDisplayName());
    EXPECT_EQ(leaf.certificate.version(), "3");
    EXPECT_TRUE(leaf.certificate.isSelfSigned() == false);
    EXPECT_TRUE(testPki().caCertificate().isSelfSigned());
    EXPECT_EQ(leaf.key.algorithm(), QSsl::Ec);
    // Cached: the same leaf every time.
    EXPECT_EQ(testPki().identityFor(QStringLiteral("API.vesk.test")).certificate, leaf.certificate);

    EXPECT_TRUE(QSslCertificate::verify({leaf.certificate, testPki().caCertificate()}, QStringLiteral("api.vesk.test")).isEmpty());
    const auto mismatch = QSslCertificate::verify({leaf.certificate, testPki().caCertificate()}, QStringLiteral("media.vesk.test"));
    ASSERT_FALSE(mismatch.isEmpty());
    EXPECT_EQ(mismatch.first().error(), QSslError::HostNameMismatch);
}

TEST(TestPki, TheTestCaIsTheOnlyDefaultTrust)
{
    if (!networkIsolated()) {
        GTEST_SKIP() << "the test main installs the CA only in isolated runs";
    }
    const auto trusted = QSslConfiguration::defaultConfiguration().caCertificates();
    ASSERT_EQ(trusted.size(), 1);
    EXPECT_EQ(trusted.first(), testPki().caCertificate());
}

TEST(TestPki, WritesPemFilesWithAPrivateKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PemFiles files = testPki().writePem(dir.path(), QStringLiteral("cdn.vesk.test"));
    EXPECT_EQ(QSslCertificate::fromPath(files.certificate).value(0),
              testPki().identityFor(QStringLiteral("cdn.vesk.test")).certificate);
    EXPECT_EQ(QSslCertificate::fromPath(files.caCertificate).value(0), testPki().caCertificate());
    struct stat key{};
    struct stat folder{};
    ASSERT_EQ(::stat(QFile::encodeName(files.key).constData(), &key), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(TestPki, ClientRefusesALeafForAnotherHost)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    // The api leaf served on media's address: certificate checks must fail.
    FakeService impostor(FakeService::Options{.host = QStringLiteral("api.vesk.test"),
                                              .address = testHostAddress(QStringLiteral("media.vesk.test"))});
    ASSERT_TRUE(impostor.start()) << impostor.errorString().toStdString();
    QNetworkAccessManager manager;
    const ClientResult result = fetch(manager, clientRequest(QUrl(QStringLiteral("https://media.vesk.test/"))));
    EXPECT_EQ(result.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(impostor.requests().isEmpty());
}

} // namespace
} // namespace vesk::test
