#include "tests/support/network_isolation.h"
#include "tests/support/private_user_folders.h"
#include "tests/support/test_pki.h"
#include "tests/support/test_build_paths.h"

#include <QFont>
#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// CTest discovery only lists the tests: no namespaces, no CA.
bool onlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

// Trust the test CA and nothing else: nothing in a test may reach a real host.
void trustOnlyTheTestCa()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({vesk::test::testPki().caCertificate()});
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// Where isolation is required but failed, a test that skipped for want of it
// (by the macro or by its own check of the reason) fails, and the run ends
// naming every such test.
class SkipsForWantOfIsolationFail : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const ::testing::TestResult& result = *test.result();
        if (!result.Skipped()) {
            return;
        }
        const std::string& reason = vesk::test::isolationSkipReason();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped() && std::strstr(part.message(), reason.c_str())) {
                ADD_FAILURE() << "skipped for want of isolation, which CI requires: " << reason;
                m_failed.push_back(std::string(test.test_suite_name()) + "." + test.name());
                return;
            }
        }
    }

    void OnTestProgramEnd(const ::testing::UnitTest& /*unit*/) override
    {
        if (m_failed.empty()) {
            return;
        }
        std::fprintf(stderr, "these tests could not isolate (%s):\n", vesk::test::isolationSkipReason().c_str());
        for (const std::string& name : m_failed) {
            std::fprintf(stderr, "  %s\n", name.c_str());
        }
    }

private:
    std::vector<std::string> m_failed;
};

} // namespace

int main(int argc, char** argv)
{
    // Before anything may start a thread: unshare refuses threaded processes.
    const bool listing = onlyListing(argc, argv);
    if (!listing) {
        vesk::test::isolateProcess();
    }
    // Nothing a test writes through QStandardPaths may land in the user's
    // own folders.
    const vesk::test::PrivateUserFolders privateFolders;
    if (!privateFolders.isValid()) {
        return 1;
    }
    // Discovery runs the binary without the test environment: default it here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The build's folders and the fixed rendering settings, also when a test
    // binary is started by hand.
    const std::pair<const char*, QString> defaults[] = {
        {"QT_QUICK_BACKEND", QStringLiteral("software")},
        {"QT_SCALE_FACTOR", QStringLiteral("1")},
        {"QT_FONT_DPI", QStringLiteral("96")},
        {"VESK_SOURCE_DIR", vesk::test::buildSourceFolder()},
        {"VESK_BIN_DIR", vesk::test::buildProgramFolder()},
        {"VESK_QML_DIR", vesk::test::buildQmlFolder()},
    };
    for (const auto& [name, value] : defaults) {
        if (qEnvironmentVariableIsEmpty(name)) {
            qputenv(name, value.toUtf8());
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (!listing && !vesk::test::networkIsolated() && vesk::test::isolationRequired()) {
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsForWantOfIsolationFail);
    }
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Qt would otherwise apply http(s)_proxy from the environment by itself.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    // One font everywhere, so QML layouts and grabs do not depend on the machine.
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    if (!listing) {
        trustOnlyTheTestCa();
    }
    return RUN_ALL_TESTS();
}
