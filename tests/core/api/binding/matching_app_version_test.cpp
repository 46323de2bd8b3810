#include "core/api/binding/matching_app_version.h"
#include "core/json/json_value.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

struct VersionCase {
    const char* name;
    JsonValue payload;
    QString installed;
    QString channel;
    qint64 build;
    bool expected;
};

TEST(MatchingAppVersionTest, Table)
{
    const QString installer = QStringLiteral("windows_installer");
    const QString site = QStringLiteral("site");
    const std::vector<VersionCase> cases{
        {"equal on any channel", QStringLiteral("1.4.2"), QStringLiteral("1.4.2"), site, 105, true},
        {"equal with build part on any channel", QStringLiteral("1.4.2+104"), QStringLiteral("1.4.2+104"), site, 105, true},
        {"equal non-version text", QStringLiteral("beta"), QStringLiteral("beta"), site, 105, true},
        {"payload with our build", QStringLiteral("1.4.2+105"), QStringLiteral("1.4.2"), installer, 105, true},
        {"installed with our build", QStringLiteral("1.4.2"), QStringLiteral("1.4.2+105"), installer, 105, true},
        {"payload with another build", QStringLiteral("1.4.2+104"), QStringLiteral("1.4.2"), installer, 105, false},
        {"installed with another build", QStringLiteral("1.4.2"), QStringLiteral("1.4.2+104"), installer, 105, false},
        {"build part on another channel", QStringLiteral("1.4.2+105"), QStringLiteral("1.4.2"), site, 105, false},
        {"other x.y.z", QStringLiteral("1.4.3+105"), QStringLiteral("1.4.2"), installer, 105, false},
        {"leading zero in a group differs", QStringLiteral("01.4.2"), QStringLiteral("1.4.2"), installer, 105, false},
        {"build with a leading zero", QStringLiteral("1.4.2+0105"), QStringLiteral("1.4.2"), installer, 105, false},
        {"six digits in a group", QStringLiteral("123456.4.2+105"), QStringLiteral("123456.4.2"), installer, 105, false},
        {"five digits in every group", QStringLiteral("12345.12345.12345+105"), QStringLiteral("12345.12345.12345"), installer, 105, true},
        {"trailing blank", QStringLiteral("1.4.2+105 "), QStringLiteral("1.4.2"), installer, 105, false},
        {"trailing newline", QStringLiteral("1.4.2+105\n"), QStringLiteral("1.4.2"), installer, 105, false},
        {"eleven build digits", QStringLiteral("1.4.2+10500000000"), QStringLiteral("1.4.2"), installer, 10500000000, false},
        {"ten build digits", QStringLiteral("1.4.2+1050000000"), QStringLiteral("1.4.2"), installer, 1050000000, true},
        {"number payload", JsonValue(qint64(1)), QStringLiteral("1"), installer, 105, false},
        {"null payload", JsonValue(), QString(), installer, 105, false},
        {"installed not a version", QStringLiteral("1.4.2+105"), QStringLiteral("latest"), installer, 105, false},
        {"channel compared exactly", QStringLiteral("1.4.2+105"), QStringLiteral("1.4.2"), QStringLiteral("Windows_Installer"), 105, false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchingAppVersion(c.payload, c.installed, c.channel, c.build), c.expected);
    }
}

} // namespace
} // namespace vesk
