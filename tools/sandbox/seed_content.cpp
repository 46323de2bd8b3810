#include "tools/sandbox/sandbox_store.h"
#include "tools/sandbox/seed_content.h"

#include "tools/sandbox/sandbox_hosts.h"

#include <QDateTime>

namespace vesk::sandbox {
namespace {

struct Urls {
    QString media;
    QString cdn;
    QString image(const char* path) const { return media + QStringLiteral("/demo/") + QLatin1String(path); }
};


JsonObject photo(const Urls& u, const char* path, int width, int height)
{
    return JsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                      {QStringLiteral("url"), u.image(path)},
                      {QStringLiteral("width"), qint64(width)},
                      {QStringLiteral("height"), qint64(height)}};
}

JsonObject user(const Urls& u, const char* id, const char16_t* name, const char* username, const char* avatar)
{
    return JsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                      {QStringLiteral("username"), QString::fromLatin1(username)},
                      {QStringLiteral("name"), QString::fromUtf16(name)},
                      {QStringLiteral("avatar"), u.image(avatar)}};
}

} // namespace

JsonObject seedDemoContent(const SandboxHosts& hosts, qint64 now)
{
    const Urls u{QStringLiteral("https://") + hosts.mediaHost, QStringLiteral("https://") + hosts.cdnHost};
    const JsonArray users{
        user(u, "u-anna", u"Анна Смирнова", "anna.smirnova", "avatars/anna.jpg"),
        user(u, "u-ivan", u"Иван Петров", "ivan.petrov", "avatars/ivan.jpg"),
        user(u, "u-mark", u"Марк Волков", "mark.volkov", "avatars/mark.jpg"),
        // People to pick in the person selection: one with demo art, one with
        // no picture (its coloured initial).
        JsonObject{{QStringLiteral("id"), QStringLiteral("u-olga")},
                   {QStringLiteral("username"), QStringLiteral("olga.kuznetsova")},
                   {QStringLiteral("name"), QStringLiteral("Ольга Кузнецова")},
                   {QStringLiteral("avatar"), QStringLiteral("demo://city-evening")}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("u-dmitry")},
                   {QStringLiteral("username"), QStringLiteral("dmitry.orlov")},
                   {QStringLiteral("name"), QStringLiteral("Дмитрий Орлов")},
                   {QStringLiteral("avatar"), QString()}},
    };
    const JsonArray vesks{
        JsonObject{{QStringLiteral("id"), QStringLiteral("v-travel")},
                   {QStringLiteral("slug"), QStringLiteral("puteshestviya")},
                   {QStringLiteral("title"), QStringLiteral("Путешествия по России")},
                   {QStringLiteral("description"), QStringLiteral("Маршруты выходного дня, озёра, горы и города.")},
                   {QStringLiteral("avatar"), u.image("avatars/travel.jpg")},
                   {QStringLiteral("cover"), u.image("covers/travel.jpg")},
                   {QStringLiteral("owner_id"), QStringLiteral("u-anna")},
                   {QStringLiteral("subscribers_count"), qint64(12480)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("v-kitchen")},
                   {QStringLiteral("slug"), QStringLiteral("domashnyaya-kukhnya")},
                   {QStringLiteral("title"), QStringLiteral("Домашняя кухня")},
                   {QStringLiteral("description"), QStringLiteral("Простые рецепты на каждый день.")},
                   {QStringLiteral("avatar"), u.image("avatars/kitchen.jpg")},
                   {QStringLiteral("cover"), u.image("covers/kitchen.jpg")},
                   {QStringLiteral("owner_id"), QStringLiteral("u-ivan")},
                   {QStringLiteral("subscribers_count"), qint64(3120)}},
    };
    const JsonArray posts{
        JsonObject{{QStringLiteral("id"), QStringLiteral("p-baikal")},
                   {QStringLiteral("author_id"), QStringLiteral("u-anna")},
                   {QStringLiteral("vesk_id"), QStringLiteral("v-travel")},
                   {QStringLiteral("text"), QStringLiteral("Байкал в феврале: лёд прозрачный, как стекло. Рассказываю, как добраться.")},
                   {QStringLiteral("created_at"), isoUtc(now - 3600)},
                   {QStringLiteral("media"), JsonArray{photo(u, "photos/baikal.jpg", 1080, 810)}},
                   {QStringLiteral("likes_count"), qint64(342)},
                   {QStringLiteral("comments_count"), qint64(2)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("p-album")},
                   {QStringLiteral("author_id"), QStringLiteral("u-anna")},
                   {QStringLiteral("vesk_id"), QStringLiteral("v-travel")},
                   {QStringLiteral("text"), QStringLiteral("Неделя в дороге: Алтай, Казань и Петербург.")},
                   {QStringLiteral("created_at"), isoUtc(now - 7200)},
                   {QStringLiteral("media"), JsonArray{photo(u, "photos/altai.jpg", 1080, 810),
                                                        photo(u, "photos/kazan.jpg", 1080, 810),
                                                        photo(u, "photos/piter.jpg", 1080, 1350)}},
                   {QStringLiteral("likes_count"), qint64(128)},
                   {QStringLiteral("comments_count"), qint64(1)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("p-route")},
                   {QStringLiteral("author_id"), QStringLiteral("u-mark")},
                   {QStringLiteral("text"), QStringLiteral("Собрал маршрут на выходные — от Москвы не дальше трёх часов.")},
                   {QStringLiteral("created_at"), isoUtc(now - 3 * 3600)},
                   {QStringLiteral("link_preview"),
                    JsonObject{{QStringLiteral("url"), QStringLiteral("https://") + hosts.webDomain + QStringLiteral("/guides/weekend")},
                               {QStringLiteral("title"), QStringLiteral("Маршрут выходного дня")},
                               {QStringLiteral("description"), QStringLiteral("Пять городов рядом с Москвой.")},
                               {QStringLiteral("image"), u.image("previews/route.jpg")}}},
                   {QStringLiteral("likes_count"), qint64(57)},
                   {QStringLiteral("comments_count"), qint64(0)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("p-pirogi")},
                   {QStringLiteral("author_id"), QStringLiteral("u-ivan")},
                   {QStringLiteral("vesk_id"), QStringLiteral("v-kitchen")},
                   {QStringLiteral("text"), QStringLiteral("Пироги с капустой, как у бабушки. Рецепт — по ссылке.")},
                   {QStringLiteral("created_at"), isoUtc(now - 5 * 3600)},
                   {QStringLiteral("media"), JsonArray{photo(u, "photos/pirogi.jpg", 1080, 1080),
                                                        photo(u, "photos/bliny.jpg", 1080, 810)}},
                   {QStringLiteral("link_preview"),
                    JsonObject{{QStringLiteral("url"), QStringLiteral("https://") + hosts.webDomain + QStringLiteral("/recipes/pirogi")},
                               {QStringLiteral("title"), QStringLiteral("Рецепт недели")},
                               {QStringLiteral("description"), QStringLiteral("Тесто, начинка и время в духовке.")},
                               {QStringLiteral("image"), u.image("previews/recipe.jpg")}}},
                   {QStringLiteral("likes_count"), qint64(96)},
                   {QStringLiteral("comments_count"), qint64(1)}},
    };
    JsonArray clips;
    const char16_t* captions[] = {u"Фрактал под музыку", u"Проверка цветов", u"Жизнь на экране"};
    for (int i = 1; i <= 3; ++i) {
        const QString base = u.cdn + QStringLiteral("/demo/clips/clip-%1").arg(i);
        clips.append(JsonObject{{QStringLiteral("id"), QStringLiteral("c-%1").arg(i)},
                                {QStringLiteral("author_id"), i == 2 ? QStringLiteral("u-ivan") : QStringLiteral("u-anna")},
                                {QStringLiteral("caption"), QString::fromUtf16(captions[i - 1])},
                                {QStringLiteral("duration_ms"), qint64(4000)},
                                {QStringLiteral("video_url"), base + QStringLiteral(".mp4")},
                                {QStringLiteral("hls_url"), base + QStringLiteral("/index.m3u8")},
                                {QStringLiteral("likes_count"), qint64(40 * i)},
                                {QStringLiteral("created_at"), isoUtc(now - i * 1800)}});
    }
    const JsonArray stories{
        JsonObject{{QStringLiteral("id"), QStringLiteral("s-1")}, {QStringLiteral("author_id"), QStringLiteral("u-anna")},
                   {QStringLiteral("media"), photo(u, "stories/sunrise.jpg", 720, 1280)},
                   {QStringLiteral("created_at"), isoUtc(now - 600)}, {QStringLiteral("expires_at"), isoUtc(now + 86400)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("s-2")}, {QStringLiteral("author_id"), QStringLiteral("u-ivan")},
                   {QStringLiteral("media"), photo(u, "stories/market.jpg", 720, 1280)},
                   {QStringLiteral("created_at"), isoUtc(now - 1200)}, {QStringLiteral("expires_at"), isoUtc(now + 86400)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("s-3")}, {QStringLiteral("author_id"), QStringLiteral("u-mark")},
                   {QStringLiteral("media"), photo(u, "stories/train.jpg", 720, 1280)},
                   {QStringLiteral("created_at"), isoUtc(now - 1800)}, {QStringLiteral("expires_at"), isoUtc(now + 86400)}},
    };
    const JsonArray comments{
        JsonObject{{QStringLiteral("id"), QStringLiteral("cm-1")}, {QStringLiteral("post_id"), QStringLiteral("p-baikal")},
                   {QStringLiteral("author_id"), QStringLiteral("u-mark")},
                   {QStringLiteral("text"), QStringLiteral("Какая красота! Сколько дней нужно на поездку?")},
                   {QStringLiteral("created_at"), isoUtc(now - 1800)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("cm-2")}, {QStringLiteral("post_id"), QStringLiteral("p-baikal")},
                   {QStringLiteral("author_id"), QStringLiteral("u-anna")},
                   {QStringLiteral("text"), QStringLiteral("Хватит четырёх, если лететь до Иркутска.")},
                   {QStringLiteral("created_at"), isoUtc(now - 1500)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("cm-3")}, {QStringLiteral("post_id"), QStringLiteral("p-album")},
                   {QStringLiteral("author_id"), QStringLiteral("u-ivan")},
                   {QStringLiteral("text"), QStringLiteral("Казань — моя любовь.")},
                   {QStringLiteral("created_at"), isoUtc(now - 3600)}},
        JsonObject{{QStringLiteral("id"), QStringLiteral("cm-4")}, {QStringLiteral("post_id"), QStringLiteral("p-pirogi")},
                   {QStringLiteral("author_id"), QStringLiteral("u-anna")},
                   {QStringLiteral("text"), QStringLiteral("Испекла по рецепту — получилось!")},
                   {QStringLiteral("created_at"), isoUtc(now - 4000)}},
    };
    // Video releases of the vesks' channels, played full screen; the third
    // is for subscribers and stays locked.
    JsonArray channelPosts;
    struct Release {
        const char* id;
        const char* vesk;
        const char* author;
        const char16_t* title;
        const char16_t* body;
        int clip;
        bool locked;
    };
    const Release releases[] = {
        {"ch-baikal", "v-travel", "u-anna", u"Байкал зимой: выпуск 1", u"Прозрачный лёд, метель и дорога на Ольхон.", 1, false},
        {"ch-pelmeni", "v-kitchen", "u-ivan", u"Пельмени за двадцать минут", u"Тесто, фарш и быстрая лепка.", 3, false},
        {"ch-altai", "v-travel", "u-anna", u"Алтай: закрытый показ", u"Полная версия — для подписчиков.", 2, true},
    };
    for (const Release& release : releases) {
        const QString id = QString::fromLatin1(release.id);
        channelPosts.append(JsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("author_id"), QString::fromLatin1(release.author)},
            {QStringLiteral("vesk_id"), QString::fromLatin1(release.vesk)},
            {QStringLiteral("title"), QString::fromUtf16(release.title)},
            {QStringLiteral("body"), QString::fromUtf16(release.body)},
            {QStringLiteral("release_type"), QStringLiteral("video")},
            {QStringLiteral("video_url"), u.cdn + QStringLiteral("/demo/clips/clip-%1.mp4").arg(release.clip)},
            {QStringLiteral("access_level"), release.locked ? QStringLiteral("subscribers") : QStringLiteral("public")},
            {QStringLiteral("share_url"), QStringLiteral("https://") + hosts.webDomain + QStringLiteral("/channel/") + id},
            {QStringLiteral("viewer"), JsonObject{{QStringLiteral("can_view"), !release.locked},
                                                  {QStringLiteral("is_locked"), release.locked}}},
            {QStringLiteral("created_at"), isoUtc(now - 7200 * release.clip)}});
    }
    return JsonObject{{QStringLiteral("users"), users},       {QStringLiteral("vesks"), vesks},
                      {QStringLiteral("posts"), posts},       {QStringLiteral("clips"), clips},
                      {QStringLiteral("stories"), stories},   {QStringLiteral("comments"), comments},
                      {QStringLiteral("channel_posts"), channelPosts}};
}

} // namespace vesk::sandbox
