// The main of the Tier C programs that talk to the fake service: isolated
// first (before any thread), then as the other Tier C programs: private user
// folders, the OpenGL scene graph, the test CA trusted alone. The X server
// stays reachable through its socket file.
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
