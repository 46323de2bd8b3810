// Any text the service sends as a media reference resolves to a demo or
// asset reference, a local file or inline data, a web URL that one of the
// two trust rules accepts, or nothing. Input: UTF-16LE.
#include "core/media/app_media_url.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_url_trust.h"
#include "fuzz/fuzz_text.h"

using vesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reference = vesk::fuzz::utf16LittleEndian(data, size);
    const QString resolved = vesk::resolveAppMediaUrl(reference);
    if (resolved.isEmpty()) {
        return 0;
    }
    if (vesk::isDemoMediaUrl(resolved) || vesk::isAssetMediaUrl(resolved)) {
        return 0;
    }
    if (resolved.startsWith(QLatin1String("file:")) || resolved.startsWith(QLatin1String("data:"))) {
        return 0;
    }
    check(resolved.startsWith(QLatin1String("https://")) || resolved.startsWith(QLatin1String("http://")));
    check(vesk::isTrustedRemoteMediaUrl(resolved) || vesk::isScopedContentMediaUrl(resolved));
    return 0;
}
