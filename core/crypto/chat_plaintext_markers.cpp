#include "core/crypto/chat_plaintext_markers.h"

#include "core/json/json_parser.h"

#include <QRegularExpression>

namespace vesk::plaintext_markers {

namespace {

const QRegularExpression& ownerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^owner-[0-9a-f]{32}$"));
    return pattern;
}

const QRegularExpression& filePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:vesk-chat-clear|vesk-dm-plain)-[0-9a-f]{32}(?:\\.[a-zA-Z0-9]{1,16})?$"));
    return pattern;
}

} // namespace

bool isOwnerName(QStringView name) { return ownerPattern().match(name.toString()).hasMatch(); }

bool isPlaintextFileName(QStringView name) { return filePattern().match(name.toString()).hasMatch(); }

std::optional<JsonObject> readOwnerMarker(QByteArrayView bytes, QStringView folderName)
{
    if (bytes.size() > kMarkerFileLimit) {
        return std::nullopt;
    }
    const auto parsed = tryParseJson(bytes);
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    const JsonObject& marker = parsed->toObject();
    const JsonValue& owner = marker.value(u"owner");
    const JsonValue& processId = marker.value(u"process_id");
    if (marker.size() != 3 || marker.value(u"schema") != JsonValue(QString::fromLatin1(kOwnerSchema)) || !processId.isInt()
        || processId.toInt() <= 0 || !owner.isString() || QStringLiteral("owner-") + owner.toString() != folderName) {
        return std::nullopt;
    }
    return marker;
}

std::optional<QString> readSweepCursor(QByteArrayView bytes)
{
    if (bytes.size() > kSweepFileLimit) {
        return std::nullopt;
    }
    const auto parsed = tryParseJson(bytes);
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    const JsonObject& cursor = parsed->toObject();
    const JsonValue& after = cursor.value(u"after");
    if (cursor.size() != 2 || cursor.value(u"schema") != JsonValue(QString::fromLatin1(kSweepSchema)) || !after.isString()
        || !isOwnerName(after.toString())) {
        return std::nullopt;
    }
    return after.toString();
}

} // namespace vesk::plaintext_markers
