#include "core/media/relay/content_media_playlist.h"

#include "core/util/errors.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace vesk {

namespace {

QRegularExpression whole(const QString& pattern, QRegularExpression::PatternOptions options = {})
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}

const QRegularExpression& playlistName()
{
    static const QRegularExpression pattern =
        whole(QStringLiteral("(?:playlist|master|mobile_low|mobile_480|mobile_sd|feed_hd|source_copy)\\.m3u8"));
    return pattern;
}

const QRegularExpression& mediaFile()
{
    static const QRegularExpression pattern =
        whole(QStringLiteral("(?:mobile_low|mobile_480|mobile_sd|feed_hd|source_copy)\\.mp4"));
    return pattern;
}

const QRegularExpression& segmentName()
{
    static const QRegularExpression pattern = whole(QStringLiteral("segment_[0-9]{5}\\.ts"));
    return pattern;
}

const QRegularExpression& parentMediaFile()
{
    static const QRegularExpression pattern =
        whole(QStringLiteral("\\.\\./(?:mobile_low|mobile_480|mobile_sd|feed_hd|source_copy)\\.mp4"));
    return pattern;
}

const QRegularExpression& parentMap()
{
    static const QRegularExpression pattern = whole(QStringLiteral(
        "#EXT-X-MAP:URI=\"\\.\\./(?:mobile_low|mobile_480|mobile_sd|feed_hd|source_copy)\\.mp4\","
        "BYTERANGE=\"[1-9][0-9]{0,11}@0\""));
    return pattern;
}

const QRegularExpression& knownTag()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^#(?:EXTM3U$|EXTINF:|EXT-X-(?:VERSION:|TARGETDURATION:|MEDIA-SEQUENCE:|PLAYLIST-TYPE:|INDEPENDENT-SEGMENTS$|"
        "ENDLIST$|DISCONTINUITY$|BYTERANGE:[1-9][0-9]{0,11}@[0-9]{1,12}$|"
        "STREAM-INF:BANDWIDTH=[1-9][0-9]{0,10}(?:,RESOLUTION=[1-9][0-9]{0,4}x[1-9][0-9]{0,4})?$))"));
    return pattern;
}

const QRegularExpression& uriAttribute()
{
    static const QRegularExpression pattern(QStringLiteral("URI\\s*="), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& generationForm()
{
    static const QRegularExpression pattern = whole(QStringLiteral("[0-9a-f]{32}"));
    return pattern;
}

bool matches(const QRegularExpression& pattern, QStringView text)
{
    return pattern.match(text).hasMatch();
}

struct QueryForms {
    QRegularExpression reference;
    QRegularExpression map;
};

// The generation is 32 hex digits here, so it needs no escaping.
QueryForms queryForms(const QString& generation)
{
    const QString renditions = QStringLiteral("(?:mobile_low|mobile_480|mobile_sd|feed_hd)");
    return {whole(QStringLiteral("\\?rendition=(?:hls_)?") + renditions + QStringLiteral("&generation=") + generation),
            whole(QStringLiteral("#EXT-X-MAP:URI=\"\\?rendition=") + renditions + QStringLiteral("&generation=") +
                  generation + QStringLiteral("\",BYTERANGE=\"[1-9][0-9]{0,11}@0\""))};
}

} // namespace

bool isHlsPlaylistName(QStringView name)
{
    return matches(playlistName(), name);
}

bool isHlsMediaFile(QStringView name)
{
    return matches(mediaFile(), name);
}

bool isHlsSegmentName(QStringView name)
{
    return matches(segmentName(), name);
}

void validateContentMediaPlaylist(QByteArrayView bytes, const std::optional<QString>& generation)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw FormatError(QStringLiteral("playlist_encoding"));
    }
    if (!text.startsWith(QLatin1String("#EXTM3U\n")) && !text.startsWith(QLatin1String("#EXTM3U\r\n"))) {
        throw FormatError(QStringLiteral("playlist_header"));
    }
    std::optional<QueryForms> query;
    if (generation && matches(generationForm(), *generation)) {
        query = queryForms(*generation);
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(u'#')) {
            if ((query && matches(query->map, line)) || matches(parentMap(), line) || matches(knownTag(), line)) {
                continue;
            }
            if (matches(uriAttribute(), line)) {
                throw FormatError(QStringLiteral("playlist_external_uri"));
            }
            throw FormatError(QStringLiteral("playlist_tag"));
        }
        if ((query && matches(query->reference, line)) || isHlsSegmentName(line) || isHlsPlaylistName(line) ||
            matches(parentMediaFile(), line)) {
            continue;
        }
        throw FormatError(QStringLiteral("playlist_segment"));
    }
}

} // namespace vesk
