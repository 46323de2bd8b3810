#include "tools/sandbox/seed_challenges.h"

#include "tools/sandbox/sandbox_hosts.h"

namespace vesk::sandbox {
namespace {

JsonObject rule(const char* id, qint64 threshold, const char* kind, bool badge)
{
    return JsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                      {QStringLiteral("threshold"), threshold},
                      {QStringLiteral("content_kind"), QString::fromLatin1(kind)},
                      {QStringLiteral("badge_required"), badge},
                      {QStringLiteral("metric_kind"), QStringLiteral("followers")}};
}

} // namespace

JsonArray seedCreatorChallenges(const SandboxHosts& hosts)
{
    return JsonArray{
        JsonObject{{QStringLiteral("id"), QStringLiteral("ch-tell")},
                   {QStringLiteral("title"), QStringLiteral("Расскажите о своём веске в VESK")},
                   {QStringLiteral("description"),
                    QStringLiteral("Опубликуйте рекламный пост о своём веске на одной из площадок и получите "
                                   "галочку после ручной проверки.")},
                   {QStringLiteral("status"), QStringLiteral("active")},
                   {QStringLiteral("platform_rules"),
                    JsonArray{rule("telegram_channel", 1000, "post", false), rule("vk_community", 1000, "post", false),
                              rule("instagram", 3000, "publication", false)}}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("ch-video")},
                   {QStringLiteral("title"), QStringLiteral("Видеообзор VESK")},
                   {QStringLiteral("description"),
                    QStringLiteral("Снимите короткое видео о VESK с рекламной плашкой и ссылкой на скачивание.")},
                   {QStringLiteral("status"), QStringLiteral("active")},
                   {QStringLiteral("badge_asset_url"),
                    QStringLiteral("https://") + hosts.mediaHost + QStringLiteral("/demo/challenges/badge.png")},
                   {QStringLiteral("platforms"),
                    JsonArray{rule("youtube", 10000, "video", true), rule("tiktok", 10000, "clip", true),
                              rule("twitch", 2000, "post", false)}}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("ch-spring")},
                   {QStringLiteral("title"), QStringLiteral("Весенний марафон")},
                   {QStringLiteral("status"), QStringLiteral("closed")}},
    };
}

} // namespace vesk::sandbox
