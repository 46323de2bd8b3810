#pragma once

// The real program, built with the sandbox profile, against vesk-sandbox:
// both are children of the test process, so they share its private network
// and mount namespaces; the sandbox's hosts file is mounted over the test's
// own. The X display is reached through its socket file.
#include "tests/tools/sandbox/xvfb/accessibility_tree.h"
#include "tests/support/test_build_paths.h"

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vesk::test {

class SandboxProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The sandbox on the test's data folder, with its switches.
    void startSandbox(const QStringList& switches = {});
    void stopSandbox();
    // The appearance chosen before the program starts, so no theme gate shows.
    void choosePalette(const QString& palette);
    // The program in its own session bus, keyring and process group, with
    // its accessibility bridge on; the sandbox build unless told otherwise.
    void startProgram(const QString& executable = test::builtTargetFile(u"vesk_sandbox_client"));
    void stopProgram();

    // The X window id of the viewable top-level window titled "VESK".
    [[nodiscard]] WId waitForWindow();
    [[nodiscard]] QImage grab(WId window, const QString& name);

    // The program's shown accessible nodes.
    [[nodiscard]] QList<AccessibleNode> shownNodes();
    // Waits until a node with this name (and role) is shown; the last tree
    // read is kept in lastNodes for the failure message.
    [[nodiscard]] bool waitForNode(const QString& name, const QString& role = {},
                                   std::chrono::milliseconds timeout = std::chrono::seconds(60));
    [[nodiscard]] const AccessibleNode* node(const QString& name, const QString& role = {}) const;
    // xdotool, as a person would: a click in the middle of a shown node, text, keys.
    void click(const QString& name, const QString& role = {});
    void clickAt(QPoint point);
    // Clicks a shown node until the screen it leads to is shown (a click
    // that lands while a page is still moving in is dropped).
    void clickUntilShown(const QString& name, const QString& wanted, const QString& wantedRole = {});
    // Clicks a check box until it reads as ticked (a loaded machine may drop
    // a click that comes before the box is ready).
    void tick(const QString& name);
    void type(const QString& text);
    void key(const QString& keys);

    // The sandbox's log: its notes and "METHOD /path -> status" lines.
    [[nodiscard]] QString sandboxLog() const;
    [[nodiscard]] bool sandboxAnswered(const QString& method, const QString& pathPart, int status) const;
    [[nodiscard]] int sandboxAnswers(const QString& method, const QString& pathPart) const;
    // The last sign-in (or registration) code the sandbox logged for this address.
    [[nodiscard]] QString loggedCode(const QString& email) const;
    [[nodiscard]] std::string programDiagnostics();

    QTemporaryDir data;
    QTemporaryDir home;
    QProcess sandbox;
    QByteArray sandboxOutput;
    qint64 sandboxReadyMillis = -1;
    QProcess program;
    QByteArray programOutput;
    QList<AccessibleNode> lastNodes;

private:
    std::unique_ptr<AccessibilityTree> m_tree;
    bool m_hostsMounted = false;
};

[[nodiscard]] double meanLightness(const QImage& image);

} // namespace vesk::test
