// The main of the Tier C programs that run in a real window under Xvfb:
// private user folders as in the shared main, but the X display stays
// reachable (no network namespace of their own) and the scene graph is
// OpenGL (Mesa), as in the program. Built a second time with
// VESK_XVFB_ISOLATED for the programs that start a fake service: those
// isolate their network first (before any thread; the X server stays
// reachable through its socket file) and trust the test CA alone.
#include "tests/support/private_user_folders.h"

#ifdef VESK_XVFB_ISOLATED
#include "tests/support/network_isolation.h"
#include "tests/support/test_pki.h"

#include <QSslConfiguration>
#endif

#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
#ifdef VESK_XVFB_ISOLATED
    vesk::test::isolateProcess();
#endif
    const vesk::test::PrivateUserFolders privateFolders;
    if (!privateFolders.isValid()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
#ifdef VESK_XVFB_ISOLATED
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({vesk::test::testPki().caCertificate()});
    QSslConfiguration::setDefaultConfiguration(configuration);
#endif
    return RUN_ALL_TESTS();
}
