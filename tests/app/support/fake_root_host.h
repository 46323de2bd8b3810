#pragma once

#include "app/root/root_parts.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace vesk::test {

// The root as its parts see it: every answer is a field the test sets, and
// what the parts ask of it is counted.
class FakeRootHost final : public RootHost {
public:
    FakeRootHost() = default;
    explicit FakeRootHost(AppState& state) : appState(&state) {}

    [[nodiscard]] bool isMounted() const override { return mounted; }
    [[nodiscard]] bool appInForeground() const override { return foreground; }
    [[nodiscard]] AppState& state() const override { return *appState; }
    [[nodiscard]] UiHost* mainNavigator() const override { return navigator; }
    void afterNextFrame(std::function<void()> callback) override { callback(); }
    void rebuild() override { ++rebuilds; }
    [[nodiscard]] int signInGeneration() const override { return generation; }
    void setPendingAppLinkAndOpen(QString link) override { openedLinks.append(link); }
    [[nodiscard]] QObject* lifetime() const override { return &m_lifetime; }

    AppState* appState = nullptr;
    UiHost* navigator = nullptr;
    bool mounted = true;
    bool foreground = true;
    int generation = 0;
    int rebuilds = 0;
    QStringList openedLinks;

private:
    mutable QObject m_lifetime;
};

} // namespace vesk::test
