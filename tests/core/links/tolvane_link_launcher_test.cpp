#include "core/links/tolvane_link_launcher.h"

#include "core/util/async/blocking_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vesk {
namespace {

using Outcome = TolvaneLinkLauncher::ShareOutcome;

struct Recorder {
    std::vector<QUrl> opened;
    bool answer = true;
    std::vector<std::pair<QString, std::optional<QString>>> shared;
    Outcome outcome = Outcome::shared;
};

TolvaneLinkLauncher launcherFor(Recorder& r)
{
    return TolvaneLinkLauncher(
        [&r](const QUrl& url) {
            r.opened.push_back(url);
            return r.answer;
        },
        [&r](const QString& text, const std::optional<QString>& title) {
            r.shared.emplace_back(text, title);
            return r.outcome;
        });
}

TEST(TolvaneLinkLauncher, OpensOnlyNormalisedLinks)
{
    Recorder r;
    const TolvaneLinkLauncher launcher = launcherFor(r);
    EXPECT_TRUE(blockingWait(launcher.open(QStringLiteral("(\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/a)."))));
    ASSERT_EQ(r.opened.size(), 1u);
    EXPECT_EQ(r.opened[0].toString(QUrl::FullyEncoded), QStringLiteral("https://xn--e1afmkfd.xn--p1ai/a"));

    EXPECT_TRUE(blockingWait(launcher.open(QStringLiteral("user@example.com"))));
    ASSERT_EQ(r.opened.size(), 2u);
    EXPECT_EQ(r.opened[1].toString(QUrl::FullyEncoded), QStringLiteral("mailto:user@example.com"));
}

TEST(TolvaneLinkLauncher, UnsafeHostsNeverReachTheSystem)
{
    const char16_t* unsafe[] = {
        u"https://127.0.0.1/",    u"https://0x7f.1/",          u"https://2130706433/", u"https://[::1]/",
        u"https://printer.local/", u"https://example.com:8443/", u"https://u@example.com/", u"javascript:alert(1)",
        u"file:///etc/passwd",     u"",
    };
    Recorder r;
    const TolvaneLinkLauncher launcher = launcherFor(r);
    for (const char16_t* link : unsafe) {
        SCOPED_TRACE(QString::fromUtf16(link).toStdString());
        EXPECT_FALSE(blockingWait(launcher.open(QString::fromUtf16(link))));
    }
    EXPECT_TRUE(r.opened.empty());
}

TEST(TolvaneLinkLauncher, SystemRefusalAndFailureAnswerFalse)
{
    Recorder r;
    r.answer = false;
    EXPECT_FALSE(blockingWait(launcherFor(r).open(QStringLiteral("example.com"))));
    EXPECT_EQ(r.opened.size(), 1u);

    const TolvaneLinkLauncher throwing([](const QUrl&) -> bool { throw std::runtime_error("boom"); },
                                       [](const QString&, const std::optional<QString>&) -> Outcome {
                                           throw std::runtime_error("boom");
                                       });
    EXPECT_FALSE(blockingWait(throwing.open(QStringLiteral("example.com"))));
    EXPECT_FALSE(blockingWait(throwing.share(QStringLiteral("x"), QStringLiteral("t"))));
}

TEST(TolvaneLinkLauncher, ShareOutcomesAndTitle)
{
    struct Row {
        Outcome outcome;
        bool answer;
    };
    const Row rows[] = {
        {Outcome::shared, true},
        {Outcome::dismissed, true},
        {Outcome::unavailable, false},
        {Outcome::failed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.outcome));
        Recorder r;
        r.outcome = row.outcome;
        EXPECT_EQ(blockingWait(launcherFor(r).share(QStringLiteral("https://x.test/"), QStringLiteral(" T "))),
                  row.answer);
        ASSERT_EQ(r.shared.size(), 1u);
        EXPECT_EQ(r.shared[0].first, QStringLiteral("https://x.test/"));
        EXPECT_EQ(r.shared[0].second, QStringLiteral("T"));
    }
    Recorder r;
    EXPECT_TRUE(blockingWait(launcherFor(r).share(QStringLiteral("link"), QStringLiteral("   "))));
    ASSERT_EQ(r.shared.size(), 1u);
    EXPECT_FALSE(r.shared[0].second.has_value());
}

TEST(TolvaneLinkLauncher, DesktopHasNoShareSheet)
{
    const TolvaneLinkLauncher launcher;
    EXPECT_FALSE(blockingWait(launcher.share(QStringLiteral("https://example.com/"), QStringLiteral("t"))));
}

} // namespace
} // namespace vesk
