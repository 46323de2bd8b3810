#include "app/links/cabinet_qr_link.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString kId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kSecret = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123_-5");

struct QrCase {
    const char* name;
    QString text;
    bool accepted;
};

void PrintTo(const QrCase& qr, std::ostream* out)
{
    *out << qr.name;
}

class CabinetQrLinks : public ::testing::TestWithParam<QrCase> {};

TEST_P(CabinetQrLinks, AcceptOnlyTheLoginLinkForm)
{
    const std::optional<CabinetQrLink> link = CabinetQrLink::parse(GetParam().text);
    ASSERT_EQ(link.has_value(), GetParam().accepted);
    if (link) {
        EXPECT_EQ(link->id, kId);
        EXPECT_EQ(link->secret, kSecret);
    }
}

const QString kBase = QStringLiteral("https://web.vesk.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret;

INSTANTIATE_TEST_SUITE_P(
    Grammar, CabinetQrLinks,
    ::testing::Values(
        QrCase{"plain", kBase, true},
        QrCase{"surrounding_spaces", QStringLiteral("  ") + kBase + QStringLiteral("\n"), true},
        QrCase{"secret_first", QStringLiteral("https://web.vesk.test/qr-login#secret=") + kSecret + QStringLiteral("&id=") + kId, true},
        QrCase{"port_443", QStringLiteral("https://web.vesk.test:443/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, true},
        QrCase{"host_case", QStringLiteral("https://WEB.Vesk.Test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, true},
        QrCase{"http", QStringLiteral("http://web.vesk.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"other_port", QStringLiteral("https://web.vesk.test:8443/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"other_host", QStringLiteral("https://evil.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"www_host", QStringLiteral("https://www.web.vesk.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"user_info", QStringLiteral("https://me@web.vesk.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"trailing_slash", QStringLiteral("https://web.vesk.test/qr-login/#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"bare_query", QStringLiteral("https://web.vesk.test/qr-login?#id=") + kId + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"third_parameter", kBase + QStringLiteral("&x=1"), false},
        QrCase{"empty_part", kBase + QStringLiteral("&"), false},
        QrCase{"id_twice", QStringLiteral("https://web.vesk.test/qr-login#id=") + kId + QStringLiteral("&id=") + kId, false},
        QrCase{"upper_case_id", QStringLiteral("https://web.vesk.test/qr-login#id=") + kId.toUpper() + QStringLiteral("&secret=") + kSecret, false},
        QrCase{"short_secret", QStringLiteral("https://web.vesk.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret.left(42), false},
        QrCase{"secret_with_plus", QStringLiteral("https://web.vesk.test/qr-login#id=") + kId + QStringLiteral("&secret=") + kSecret.left(42) + u'+', false},
        QrCase{"too_long", kBase + QString(600, u' '), false},
        QrCase{"no_fragment", QStringLiteral("https://web.vesk.test/qr-login"), false}),
    [](const ::testing::TestParamInfo<QrCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk
