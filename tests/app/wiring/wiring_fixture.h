#pragma once

#include "tests/app/root/root_harness.h"
#include "tests/core/app_update/update_test_support.h"
#include "tests/support/fake_service.h"
#include "tests/support/qml_harness.h"

#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vesk::test {

// What one side of a channel received.
struct ChannelCall {
    QString channel;
    QString method;
};

// The root made with applicationRootParts() over a real AppState on
// in-memory stores, the API on the fake service (api.vesk.test) and a
// messenger that answers "getInfo" on "tolvane/app_info" like the desktop
// host, with a private update folder.
class WiringTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the root; `script` sets what "tolvane/app_info" answers (the
    // desktop's answer for `build` when empty).
    void start(qint64 build = 161, std::function<void(ScriptedAppInfo&)> script = {});
    // The load of the start sequence ended.
    [[nodiscard]] bool waitLoaded();
    // app/Main.qml over the root, with the real lock screen and theme gate.
    [[nodiscard]] bool showRoot();
    [[nodiscard]] bool waitShown(const QString& name);
    // Records every call on `channel` and answers "not implemented", as the
    // desktop host (which serves neither calls channel) leaves them. On the
    // one messenger this takes the place of the part's own handler of a
    // channel it also serves (it answers those methods the same way).
    void recordChannel(const QString& channel);
    [[nodiscard]] QStringList methods(const QString& channel) const;

    void publish(const ReleaseSpec& spec);
    [[nodiscard]] int requestsUnder(const QString& prefix) const;

    const QByteArray body = installerBytes(4096);
    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    QTemporaryDir home;
    QString folder;
    std::unique_ptr<RootHarness> root;
    std::unique_ptr<ScriptedAppInfo> appInfo;
    std::unique_ptr<QmlHarness> qml;
    QList<ChannelCall> channelCalls;

private:
    std::vector<std::unique_ptr<MethodChannel>> m_recorders;
};

} // namespace vesk::test
