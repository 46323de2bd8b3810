#include "app/release_diagnostic_code.h"

#include <array>

namespace vesk {
namespace {

constexpr std::array<const char16_t*, 5> kNames{u"framework", u"render", u"uncaught", u"nativeStartup", u"orientation"};

} // namespace

QString releaseDiagnosticCodeName(ReleaseDiagnosticCode code)
{
    return QString::fromUtf16(kNames.at(std::size_t(code)));
}

std::optional<ReleaseDiagnosticCode> releaseDiagnosticCodeFromName(const QString& name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == QStringView(kNames[i])) {
            return ReleaseDiagnosticCode(i);
        }
    }
    return std::nullopt;
}

} // namespace vesk
