#include "desktop/program_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

QStringList argumentsOf(std::vector<const char*> argv)
{
    return programArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(ProgramArguments, DropsTheProgramPath)
{
    EXPECT_TRUE(argumentsOf({"/opt/vesk/vesk"}).isEmpty());
}

TEST(ProgramArguments, KeepsOrderAndEmptyArguments)
{
    EXPECT_EQ(argumentsOf({"vesk", "b", "", "a"}), (QStringList{QStringLiteral("b"), QString(), QStringLiteral("a")}));
}

TEST(ProgramArguments, DecodesUtf8)
{
    EXPECT_EQ(argumentsOf({"vesk", "привет", "ё"}), (QStringList{QStringLiteral("привет"), QStringLiteral("ё")}));
}

TEST(ProgramArguments, InvalidUtf8BecomesEmptyAtItsPosition)
{
    const QStringList arguments = argumentsOf({"vesk", "first", "\xff", "x\xc3", "\xed\xa0\x80", "last"});
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("first"), QString(), QString(), QString(), QStringLiteral("last")}));
}

TEST(ProgramArguments, NoArgvGivesNoArguments)
{
    EXPECT_TRUE(programArguments(0, nullptr).isEmpty());
    EXPECT_TRUE(argumentsOf({}).isEmpty());
}

} // namespace
} // namespace vesk
