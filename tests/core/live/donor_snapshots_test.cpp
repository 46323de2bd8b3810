#include "core/json/json_parser.h"
#include "core/live/donor_snapshots.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vesk;

namespace {

JsonObject event(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

TEST(DonorRenderSnapshot, EventTable)
{
    struct Case {
        const char* json;
        DonorSnapshotStatus status;
        DonorVoiceMode mode;
        DonorEffect effect;
        const char* voiceId;
    };
    using S = DonorSnapshotStatus;
    using V = DonorVoiceMode;
    using E = DonorEffect;
    const Case cases[] = {
        {R"({"type":"donation"})", S::absent, V::legacyAuthor, E::none, nullptr},
        {R"({"type":"donation","donor_selection_snapshot":{}})", S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":null})", S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"server","voice_id":"anna_v2","effect_id":"hearts"}})",
         S::valid, V::server, E::hearts, "anna_v2"},
        {R"({"type":"donation","is_test":false,"donor_render_snapshot":{"version":1,"voice_mode":"legacy_author","voice_id":null,"effect_id":"confetti"}})",
         S::valid, V::legacyAuthor, E::confetti, nullptr},
        {R"({"type":"donation","is_test":"true","donor_render_snapshot":{"version":1,"voice_mode":"none","voice_id":null,"effect_id":"stars"}})",
         S::valid, V::none, E::stars, nullptr},
        // The event itself rules a voice out.
        {R"({"type":"goal","donor_render_snapshot":{"version":1,"voice_mode":"none","voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":" donation","donor_render_snapshot":{"version":1,"voice_mode":"none","voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","is_test":true,"donor_render_snapshot":{"version":1,"voice_mode":"none","voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        // Snapshot faults.
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"server","voice_id":"Anna","effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"server","voice_id":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"server","voice_id":"_a","effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"legacy_author","voice_id":"a","effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"legacy_author","effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":2,"voice_mode":"none","voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1.0,"voice_mode":"none","voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"none","voice_id":null,"effect_id":"none","x":1}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"none","voice_id":null,"effect_id":null}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":"loud","voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":{"version":1,"voice_mode":1,"voice_id":null,"effect_id":"none"}})",
         S::invalid, V::invalid, E::none, nullptr},
        {R"({"type":"donation","donor_render_snapshot":[1]})", S::invalid, V::invalid, E::none, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const DonorRenderSnapshot s = DonorRenderSnapshot::fromEvent(event(c.json));
        EXPECT_EQ(s.status(), c.status);
        EXPECT_EQ(s.voiceMode(), c.mode);
        EXPECT_EQ(s.effect(), c.effect);
        if (c.voiceId) {
            EXPECT_EQ(s.voiceId(), QString::fromUtf8(c.voiceId));
        } else {
            EXPECT_FALSE(s.voiceId());
        }
    }
    EXPECT_EQ(DonorRenderSnapshot(), DonorRenderSnapshot::absent());
}

TEST(DonorSelectionSnapshot, ParseTable)
{
    const QString hundredEmoji = QStringLiteral("😀").repeated(100);
    const QString label101 = QStringLiteral("я").repeated(101);
    const auto selection = [](const QString& voiceLabel, const char* rest) {
        return QStringLiteral(R"({"version":1,"voice_label":"%1",%2})").arg(voiceLabel, QString::fromUtf8(rest));
    };
    const char* base = R"("catalog_version":"v1.2","voice_id":"anna","effect_id":"hearts","effect_label":"Сердца")";
    struct Case {
        QString json;
        bool accepted;
    };
    const Case cases[] = {
        {selection(QStringLiteral("Анна"), base), true},
        {selection(hundredEmoji, base), true},
        {selection(QStringLiteral("   "), base), false},
        {selection(label101, base), false},
        {selection(QStringLiteral("a<b"), base), false},
        {selection(QStringLiteral("a\\tb"), base), false},
        {selection(QStringLiteral("Анна"),
                   R"("catalog_version":"v1","voice_id":null,"effect_id":null,"effect_label":"Нет")"),
         true},
        {selection(QStringLiteral("Анна"),
                   R"("catalog_version":".v1","voice_id":null,"effect_id":null,"effect_label":"Нет")"),
         false},
        {selection(QStringLiteral("Анна"),
                   R"("catalog_version":"v1","voice_id":"A","effect_id":null,"effect_label":"Нет")"),
         false},
        {selection(QStringLiteral("Анна"),
                   R"("catalog_version":"v1","voice_id":null,"effect_id":"fire","effect_label":"Нет")"),
         false},
        {selection(QStringLiteral("Анна"), R"("catalog_version":"v1","voice_id":null,"effect_id":null)"), false},
        {selection(QStringLiteral("Анна"),
                   R"("catalog_version":"v1","voice_id":null,"effect_id":null,"effect_label":"Нет","x":0)"),
         false},
        {QStringLiteral(R"({"version":2,"catalog_version":"v1","voice_id":null,"effect_id":null,"voice_label":"a","effect_label":"b"})"),
         false},
        {QStringLiteral("[]"), false},
        {QStringLiteral("null"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto parsed = DonorSelectionSnapshot::parse(parseJson(c.json.toUtf8()));
        EXPECT_EQ(parsed.has_value(), c.accepted);
    }
    const auto full = DonorSelectionSnapshot::parse(parseJson(selection(QStringLiteral("Анна"), base).toUtf8()));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->catalogVersion(), QStringLiteral("v1.2"));
    EXPECT_EQ(full->voiceId(), QStringLiteral("anna"));
    EXPECT_EQ(full->effect(), DonorEffect::hearts);
    EXPECT_EQ(full->effectLabel(), QStringLiteral("Сердца"));
}

TEST(DonorSnapshotPatterns, VoiceIdAndCatalogVersion)
{
    EXPECT_TRUE(isDonorVoiceId(u"a"));
    EXPECT_TRUE(isDonorVoiceId(u"0-a_b"));
    EXPECT_TRUE(isDonorVoiceId(QString(64, QLatin1Char('a'))));
    EXPECT_FALSE(isDonorVoiceId(QString(65, QLatin1Char('a'))));
    EXPECT_FALSE(isDonorVoiceId(u""));
    EXPECT_FALSE(isDonorVoiceId(u"-a"));
    EXPECT_FALSE(isDonorVoiceId(u"a.b"));
    EXPECT_TRUE(isDonorCatalogVersion(QString(128, QLatin1Char('V'))));
    EXPECT_FALSE(isDonorCatalogVersion(QString(129, QLatin1Char('V'))));
    EXPECT_TRUE(isDonorCatalogVersion(u"2024.05-a_b"));
    EXPECT_FALSE(isDonorCatalogVersion(u"_x"));
    EXPECT_FALSE(isDonorCatalogVersion(u"v 1"));
}

} // namespace
