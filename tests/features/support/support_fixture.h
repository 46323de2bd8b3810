#pragma once

#include "core/picked_files/tolvane_platform_file_picker.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "shared/lifecycle/lifecycle_service.h"
#include "shared/testing/fake_ui_host.h"
#include "tests/core/state/state_harness.h"
#include "tests/support/fake_service.h"
#include "tests/support/qml_harness.h"
#include "tools/http_server/multipart_form.h"
#include "core/util/async/blocking_wait.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk::test {

using server::multipartPart;
using server::ParsedPart;

// Answers the queued paths in turn (none when the queue is empty) and counts
// the dialogs opened.
class QueuedFileDialog final : public FileOpenDialog {
public:
    QCoro::Task<std::optional<QString>> open(QString label, QStringList extensions) override;

    QList<std::optional<QString>> answers;
    QStringList labels;
    int opened = 0;
};

// A signed-in state over the fake service, fake timers on their own clock,
// the life cycle fed by the test, a recording navigator, a scripted file
// dialog, and a private folder for the own copies.
class SupportTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Every service of a view state points at the fixture's.
    template<typename State>
    void inject(State& state)
    {
        auto& services = state.services();
        services.setAppState(harness.state.get());
        services.setUiHost(&host);
        services.setTimerSource(&timers);
        services.setLifecycle(&lifecycle);
        services.setFileDialog(&dialog);
        services.setPickedFileSettings({copies.path(), nullptr});
    }

    // A file the user picks, with these bytes.
    [[nodiscard]] QString userFile(const QString& name, const QByteArray& bytes);
    // The next choice sheet answers choice and the dialog answers path.
    void scriptPick(const QString& choice, const std::optional<QString>& path);
    void minimise();
    void restore();
    [[nodiscard]] QStringList copiesLeft() const;
    [[nodiscard]] QString snackText();
    // The requests that reached the path so far.
    [[nodiscard]] qsizetype countTo(const QString& path) const { return api.requestsTo(path).size(); }
    [[nodiscard]] static QByteArray field(const RecordedRequest& request, const QByteArray& name);

    FakeService api{FakeService::Options{.host = QStringLiteral("api.vesk.test")}};
    StateHarness harness;
    FakeUiHost host;
    FakeClock clock;
    FakeTimerSource timers{clock};
    LifecycleService lifecycle;
    QueuedFileDialog dialog;
    QTemporaryDir copies;
    QTemporaryDir user;
};

} // namespace vesk::test
