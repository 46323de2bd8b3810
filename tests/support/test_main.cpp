#include <QGuiApplication>
#include <QNetworkProxyFactory>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // Discovery runs the binary without the test environment: default it here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    return RUN_ALL_TESTS();
}
