#include "core/challenges/creator_challenge_settings.h"

#include "core/config/build_settings.h"

namespace vesk {

CreatorChallengeSettings CreatorChallengeSettings::fromBuildSettings(const config::BuildSettings& settings)
{
    CreatorChallengeSettings s;
    s.siteAddress = QStringLiteral("https://") + settings.webDomain + QStringLiteral("/");
    s.downloadPageAddress = s.siteAddress + QStringLiteral("#download");
    s.youtubeShortLinkHost = QStringLiteral("youtu.be");
    s.twitchClipsHost = QStringLiteral("clips.twitch.tv");
    // The outside platforms' own hosts: the same in every profile.
    s.platformHosts = {
        {QStringLiteral("instagram"), {QStringLiteral("instagram.com")}},
        {QStringLiteral("tiktok"), {QStringLiteral("tiktok.com"), QStringLiteral("m.tiktok.com")}},
        {QStringLiteral("telegram"), {QStringLiteral("t.me"), QStringLiteral("telegram.me")}},
        {QStringLiteral("vk"), {QStringLiteral("vk.com"), QStringLiteral("m.vk.com")}},
        {QStringLiteral("youtube"),
         {QStringLiteral("youtube.com"), QStringLiteral("m.youtube.com"), s.youtubeShortLinkHost}},
        {QStringLiteral("twitch"), {QStringLiteral("twitch.tv"), s.twitchClipsHost}},
    };
    return s;
}

const CreatorChallengeSettings& CreatorChallengeSettings::active()
{
    static const CreatorChallengeSettings settings = fromBuildSettings(config::activeBuildSettings());
    return settings;
}

} // namespace vesk
