#include "core/media/media_download_gate.h"

#include "core/util/async/one_shot.h"
#include "tests/support/task_probe.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vesk {
namespace {

// A transfer that runs until released, noting the order transfers start in.
struct HeldTransfers {
    std::vector<int> started;
    std::vector<std::shared_ptr<OneShot<void>>> releases;

    std::function<QCoro::Task<int>()> transfer(int id)
    {
        return [this, id]() -> QCoro::Task<int> {
            started.push_back(id);
            auto release = std::make_shared<OneShot<void>>();
            releases.push_back(release);
            return waitThenAnswer(release, id);
        };
    }

    static QCoro::Task<int> waitThenAnswer(std::shared_ptr<OneShot<void>> release, int id)
    {
        co_await release->wait();
        co_return id;
    }
};

TEST(MediaDownloadGate, ForegroundWaitersGoBeforePrefetchesAndARaisedPrefetchGoesFirst)
{
    MediaDownloadGate gate(4);
    HeldTransfers transfers;
    std::vector<std::unique_ptr<test::TaskProbe<int>>> probes;
    for (int id = 0; id < 4; ++id) {
        probes.push_back(std::make_unique<test::TaskProbe<int>>(gate.run<int>(transfers.transfer(id))));
    }
    EXPECT_EQ(gate.active(), 4);
    auto prefetchIsForeground = std::make_shared<bool>(false);
    // Two prefetches queued, then a foreground request of another URL.
    probes.push_back(std::make_unique<test::TaskProbe<int>>(
        gate.run<int>(transfers.transfer(10), [prefetchIsForeground] { return *prefetchIsForeground; })));
    probes.push_back(std::make_unique<test::TaskProbe<int>>(gate.run<int>(transfers.transfer(11), [] { return false; })));
    probes.push_back(std::make_unique<test::TaskProbe<int>>(gate.run<int>(transfers.transfer(20), [] { return true; })));
    EXPECT_EQ(gate.waiting(), 3);

    transfers.releases[0]->complete();
    ASSERT_TRUE(probes[0]->wait());
    EXPECT_EQ(transfers.started.back(), 20);
    // A foreground caller of the first prefetch's URL raises it.
    *prefetchIsForeground = true;
    transfers.releases[1]->complete();
    ASSERT_TRUE(probes[1]->wait());
    EXPECT_EQ(transfers.started.back(), 10);
    // Only prefetches wait: the first of them.
    transfers.releases[2]->complete();
    ASSERT_TRUE(probes[2]->wait());
    EXPECT_EQ(transfers.started.back(), 11);
    EXPECT_EQ(gate.active(), 4);
    for (const auto& release : transfers.releases) {
        release->complete();
    }
    for (const auto& probe : probes) {
        ASSERT_TRUE(probe->wait());
    }
    EXPECT_EQ(gate.active(), 0);
    EXPECT_EQ(gate.waiting(), 0);
}

QCoro::Task<int> failing()
{
    throw std::runtime_error("transfer failed");
    co_return 0;
}

TEST(MediaDownloadGate, AFailedTaskReleasesItsSlot)
{
    MediaDownloadGate gate(1);
    test::TaskProbe<int> failed(gate.run<int>([] { return failing(); }));
    ASSERT_TRUE(failed.wait());
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(gate.active(), 0);
    HeldTransfers transfers;
    test::TaskProbe<int> next(gate.run<int>(transfers.transfer(1)));
    EXPECT_EQ(transfers.started, std::vector<int>{1});
    transfers.releases[0]->complete();
    ASSERT_TRUE(next.wait());
    EXPECT_EQ(next.value(), 1);
}

} // namespace
} // namespace vesk
