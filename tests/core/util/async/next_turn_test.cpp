#include "core/util/async/next_turn.h"

#include "core/util/errors.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

TEST(PostNextTurn, RunsLaterInPostingOrder)
{
    QObject context;
    QStringList calls;
    postNextTurn(&context, [&] { calls << QStringLiteral("first"); });
    postNextTurn(&context, [&] {
        calls << QStringLiteral("second");
        postNextTurn(&context, [&] { calls << QStringLiteral("posted from a turn"); });
    });
    EXPECT_TRUE(calls.isEmpty());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("posted from a turn")}));
}

TEST(PostNextTurn, IsSkippedWhenTheContextDiedFirst)
{
    auto context = std::make_unique<QObject>();
    QObject survivor;
    QStringList calls;
    postNextTurn(context.get(), [&] { calls << QStringLiteral("dead"); });
    postNextTurn(&survivor, [&] { calls << QStringLiteral("alive"); });
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList{QStringLiteral("alive")});
}

TEST(PostNextTurn, NeedsAContext)
{
    EXPECT_THROW(postNextTurn(nullptr, [] {}), ArgumentError);
}

} // namespace
} // namespace vesk
