// The main of the Tier C programs that run in a real window under Xvfb:
// private user folders as in the shared main, but the X display stays
// reachable (no network namespace of their own) and the scene graph is
// OpenGL (Mesa), as in the program.
#include "tests/support/private_user_folders.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    const vesk::test::PrivateUserFolders privateFolders;
    if (!privateFolders.isValid()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    return RUN_ALL_TESTS();
}
