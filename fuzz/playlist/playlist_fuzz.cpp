// Any bytes are either an accepted playlist or a format error with one of
// the playlist codes; an accepted one has no reference that leaves the relay.
// The first byte picks whether a generation is given.
#include "core/media/relay/content_media_playlist.h"
#include "core/util/errors.h"
#include "fuzz/fuzz_text.h"

#include <QStringList>

using vesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::optional<QString> generation =
        (data[0] & 1) ? std::optional<QString>(QStringLiteral("0123456789abcdef0123456789abcdef")) : std::nullopt;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        vesk::validateContentMediaPlaylist(bytes, generation);
    } catch (const vesk::FormatError& error) {
        static const QStringList codes{QStringLiteral("playlist_encoding"), QStringLiteral("playlist_header"),
                                       QStringLiteral("playlist_tag"), QStringLiteral("playlist_external_uri"),
                                       QStringLiteral("playlist_segment")};
        check(codes.contains(error.message()));
        return 0;
    }
    const QString text = QString::fromUtf8(bytes);
    check(text.startsWith(QLatin1String("#EXTM3U")));
    // Tag values (durations, titles) are never fetched; only references are.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    for (const QString& raw : lines.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        check(!line.contains(QLatin1String("://")) && !line.contains(u'%'));
    }
    return 0;
}
