#pragma once

#include "desktop/video_editor/video_editor_channel.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"
#include "tests/desktop/video_editor/scripted_operations.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk::video_editor::test {

using vesk::test::ChannelAnswer;
using vesk::test::PendingChannelCall;

// A video editor channel on a real engine messenger with scripted work, a
// source video in a folder of the test's own, and the work directories of
// the private temporary root in view. Every test ends with no work
// directory left behind.
class VideoEditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new channel (the previous one ends first); adjust changes the options.
    void makeChannel(const std::function<void(VideoEditorChannelOptions&)>& adjust = {});

    ChannelAnswer call(const QString& method, const QVariant& argument);
    std::unique_ptr<PendingChannelCall> start(const QString& method, const QVariant& argument);

    // An export or thumbnails argument for the test's source video.
    [[nodiscard]] QVariantMap job(const QString& id, QVariantMap extra = {}) const;

    // The work directories in the private temporary root now, besides any
    // that were there when the test began.
    [[nodiscard]] QStringList workDirectories() const;

    // Wake-ups are kept instead of posted; runHeldWakeUps runs them here.
    void holdWakeUps(VideoEditorChannelOptions& options);
    [[nodiscard]] std::size_t heldWakeUps() const;
    void runHeldWakeUps();

    VeskEngine m_engine;
    QTemporaryDir m_dir;
    QString m_base;
    QString m_root;
    QString m_source;
    std::shared_ptr<ScriptedOperations> m_work = std::make_shared<ScriptedOperations>();
    std::unique_ptr<VideoEditorChannel> m_channel;

private:
    QStringList m_leftBefore;
    mutable std::mutex m_wakeUpsMutex;
    std::vector<std::function<void()>> m_wakeUps;
};

void expectError(const ChannelAnswer& answer, const char* code, const char* message);

} // namespace vesk::video_editor::test
