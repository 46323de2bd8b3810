#include "core/live/donor_snapshots.h"

#include "core/live/donation_speech_template.h"

#include <initializer_list>

namespace vesk {

namespace {

[[nodiscard]] bool isLowerAlnum(char16_t c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

[[nodiscard]] bool isAlnum(char16_t c) noexcept
{
    return isLowerAlnum(c) || (c >= u'A' && c <= u'Z');
}

// Exactly these keys: as many as the set, each of them in it.
[[nodiscard]] bool hasExactKeys(const JsonObject& object, std::initializer_list<QStringView> keys)
{
    if (object.size() != static_cast<qsizetype>(keys.size())) {
        return false;
    }
    for (QStringView key : keys) {
        if (!object.contains(key)) {
            return false;
        }
    }
    return true;
}

// 1 as an integer; 1.0 does not count.
[[nodiscard]] bool isVersionOne(const JsonValue& value) noexcept
{
    return value.isInt() && value.toInt() == 1;
}

[[nodiscard]] std::optional<DonorEffect> effectNamed(const JsonValue& value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString name = value.toString();
    if (name == QLatin1String("none")) {
        return DonorEffect::none;
    }
    if (name == QLatin1String("confetti")) {
        return DonorEffect::confetti;
    }
    if (name == QLatin1String("hearts")) {
        return DonorEffect::hearts;
    }
    if (name == QLatin1String("stars")) {
        return DonorEffect::stars;
    }
    return std::nullopt;
}

// Non-blank once trimmed, at most 100 code points untrimmed, no control
// characters and no angle brackets.
[[nodiscard]] bool isValidLabel(const JsonValue& value)
{
    if (!value.isString()) {
        return false;
    }
    const QString text = value.toString();
    if (text.trimmed().isEmpty() || DonationSpeechTemplate::codePointCount(text) > 100) {
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == 0x7F || u == u'<' || u == u'>') {
            return false;
        }
    }
    return true;
}

} // namespace

bool isDonorVoiceId(QStringView text)
{
    if (text.isEmpty() || text.size() > 64 || !isLowerAlnum(text[0].unicode())) {
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!isLowerAlnum(u) && u != u'_' && u != u'-') {
            return false;
        }
    }
    return true;
}

bool isDonorCatalogVersion(QStringView text)
{
    if (text.isEmpty() || text.size() > 128 || !isAlnum(text[0].unicode())) {
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!isAlnum(u) && u != u'_' && u != u'.' && u != u'-') {
            return false;
        }
    }
    return true;
}

DonorRenderSnapshot::DonorRenderSnapshot(DonorSnapshotStatus status, DonorVoiceMode mode,
                                         std::optional<QString> voiceId, DonorEffect effect)
    : m_status(status), m_voiceMode(mode), m_voiceId(std::move(voiceId)), m_effect(effect)
{
}

DonorRenderSnapshot DonorRenderSnapshot::invalid()
{
    return DonorRenderSnapshot(DonorSnapshotStatus::invalid, DonorVoiceMode::invalid, std::nullopt,
                               DonorEffect::none);
}

DonorRenderSnapshot DonorRenderSnapshot::absent()
{
    return DonorRenderSnapshot();
}

DonorRenderSnapshot DonorRenderSnapshot::fromEvent(const JsonObject& event)
{
    const JsonValue* snapshotValue = event.find(u"donor_render_snapshot");
    if (!snapshotValue) {
        // A selection without render instructions is refused.
        return event.contains(u"donor_selection_snapshot") ? invalid() : absent();
    }
    // Test alerts and other event types never carry a donor voice.
    const JsonValue& type = event[u"type"];
    if (!type.isString() || type.toString() != QLatin1String("donation")) {
        return invalid();
    }
    const JsonValue& isTest = event[u"is_test"];
    if (isTest.isBool() && isTest.toBool()) {
        return invalid();
    }
    if (!snapshotValue->isObject()) {
        return invalid();
    }
    const JsonObject& snapshot = snapshotValue->toObject();
    if (!hasExactKeys(snapshot, {u"version", u"voice_mode", u"voice_id", u"effect_id"})
        || !isVersionOne(snapshot[u"version"])) {
        return invalid();
    }
    const std::optional<DonorEffect> effect = effectNamed(snapshot[u"effect_id"]);
    if (!effect) {
        return invalid();
    }
    const JsonValue& mode = snapshot[u"voice_mode"];
    const JsonValue& voiceId = snapshot[u"voice_id"];
    if (!mode.isString()) {
        return invalid();
    }
    const QString modeName = mode.toString();
    if (modeName == QLatin1String("server")) {
        if (!voiceId.isString() || !isDonorVoiceId(voiceId.toString())) {
            return invalid();
        }
        return DonorRenderSnapshot(DonorSnapshotStatus::valid, DonorVoiceMode::server, voiceId.toString(), *effect);
    }
    if (modeName == QLatin1String("legacy_author") && voiceId.isNull()) {
        return DonorRenderSnapshot(DonorSnapshotStatus::valid, DonorVoiceMode::legacyAuthor, std::nullopt, *effect);
    }
    if (modeName == QLatin1String("none") && voiceId.isNull()) {
        return DonorRenderSnapshot(DonorSnapshotStatus::valid, DonorVoiceMode::none, std::nullopt, *effect);
    }
    return invalid();
}

std::optional<DonorSelectionSnapshot> DonorSelectionSnapshot::parse(const JsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const JsonObject& o = value.toObject();
    if (!hasExactKeys(o, {u"version", u"catalog_version", u"voice_id", u"effect_id", u"voice_label", u"effect_label"})
        || !isVersionOne(o[u"version"])) {
        return std::nullopt;
    }
    const JsonValue& catalog = o[u"catalog_version"];
    if (!catalog.isString() || !isDonorCatalogVersion(catalog.toString())) {
        return std::nullopt;
    }
    Fields f;
    f.catalogVersion = catalog.toString();
    const JsonValue& voiceId = o[u"voice_id"];
    if (!voiceId.isNull()) {
        if (!voiceId.isString() || !isDonorVoiceId(voiceId.toString())) {
            return std::nullopt;
        }
        f.voiceId = voiceId.toString();
    }
    const JsonValue& effectId = o[u"effect_id"];
    if (!effectId.isNull()) {
        f.effect = effectNamed(effectId);
        if (!f.effect) {
            return std::nullopt;
        }
    }
    if (!isValidLabel(o[u"voice_label"]) || !isValidLabel(o[u"effect_label"])) {
        return std::nullopt;
    }
    f.voiceLabel = o[u"voice_label"].toString();
    f.effectLabel = o[u"effect_label"].toString();
    return DonorSelectionSnapshot(std::move(f));
}

} // namespace vesk
