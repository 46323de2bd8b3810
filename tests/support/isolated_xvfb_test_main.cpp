// The main of the Tier C programs that also talk to a fake service: the
// process isolates its network first (before any thread; the X server stays
// reachable through its socket file), then runs as xvfb_test_main does with
// the test CA trusted alone.
#include "tests/support/network_isolation.h"
#include "tests/support/private_user_folders.h"
#include "tests/support/test_pki.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    vesk::test::isolateProcess();
    const vesk::test::PrivateUserFolders privateFolders;
    if (!privateFolders.isValid()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({vesk::test::testPki().caCertificate()});
    QSslConfiguration::setDefaultConfiguration(configuration);
    return RUN_ALL_TESTS();
}
