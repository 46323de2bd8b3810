#pragma once

#include "core/state/auth/email_auth_outcome.h"
#include "tests/app/root/root_harness.h"
#include "tests/core/app_update/update_test_support.h"
#include "tools/sandbox/sandbox_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

// The sandbox on the test hosts (test CA, the test profile's pinned key) and
// the root with the application's parts over a real state, whose desktop
// side answers "getInfo" for build 161: the start binds to the sandbox's
// backend release as the program does.
class SandboxTest : public ::testing::Test {
protected:
    static constexpr qint64 kStart = 1'800'000'000;

    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] sandbox::SandboxService::Options sandboxOptions() const;
    // Starts (or restarts) the sandbox; the data folder stays.
    void startSandbox(sandbox::SandboxService::Options options);
    void startSandbox() { startSandbox(sandboxOptions()); }
    void stopSandbox() { service.reset(); }
    // Makes the root and waits for its start sequence.
    void startClient();
    void stopClient();

    [[nodiscard]] AppState& state() const { return root->state(); }
    [[nodiscard]] RootHome home() const { return (*root)->home(); }
    [[nodiscard]] bool waitHome(RootHome wanted);
    // Asks for a code and reads it where a developer would: the sandbox's log.
    [[nodiscard]] QString codeFor(const QString& email);
    [[nodiscard]] EmailAuthOutcome confirm(const QString& code, const QString& email,
                                           std::optional<QString> password = {}, std::optional<QString> mfa = {});
    [[nodiscard]] bool signInByCode(const QString& email);
    // The account's demo password and two-factor secret.
    [[nodiscard]] const sandbox::DemoAccount& demo(const QString& email) const;
    [[nodiscard]] int notesContaining(const QString& text) const;
    // The sandbox's log file: every request it answered.
    [[nodiscard]] QString requestLog() const;

    qint64 sandboxNow = kStart;
    QTemporaryDir data;
    QTemporaryDir userHome;
    QString updates;
    std::unique_ptr<sandbox::SandboxService> service;
    std::unique_ptr<RootHarness> root;
    std::unique_ptr<ScriptedAppInfo> appInfo;
};

} // namespace vesk::test
