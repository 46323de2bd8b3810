#include "core/state/content/content_recommendability.h"

#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"


namespace vesk {

namespace {

bool containsAny(const QString& lowered, std::initializer_list<QStringView> markers)
{
    for (const QStringView marker : markers) {
        if (lowered.contains(marker)) {
            return true;
        }
    }
    return false;
}

bool recommendableSource(const VeskItem* vesk, const TolvaneUser& sourceUser)
{
    return vesk && isRecommendableVesk(*vesk) && !isLegacyQaContent(sourceUser);
}

} // namespace

bool isLegacyQaText(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return false;
    }
    return containsAny(text.toLower(),
                       {QStringView(u"qa_"), QStringView(u"qa "), QStringView(u"full_pass"),
                        QStringView(u"create_round"), QStringView(u"creator feed post"),
                        QStringView(u"vesk_local"), QStringView(u"local_api_smoke"), QStringView(u"smoke"),
                        QStringView(u"codex_smoke"), QStringView(u"archive_mobile"),
                        QStringView(u"mobileqa"), QStringView(u"dovi_wave"), QStringView(u"veskdm")});
}

bool isLegacyQaContent(const TolvaneUser& user)
{
    if (isLegacyQaText(user.username()) || isLegacyQaText(user.displayName())) {
        return true;
    }
    const QString username = user.username().toLower();
    return username.contains(QStringView(u"mobileqa")) || username.contains(QStringView(u"dovi_wave"))
        || user.displayName().toLower() == QStringView(u"dovi");
}

bool isInternalVesk(const VeskItem& vesk)
{
    const QString slug = vesk.slug().toLower();
    const QString title = vesk.title().toLower();
    return slug.startsWith(QStringView(u"archive_")) || slug.contains(QStringView(u"pulse_lab"))
        || slug.contains(QStringView(u"codex_smoke"))
        || containsAny(title, {QStringView(u"pulse lab"), QStringView(u"архивный веск"),
                               QStringView(u"smoke vesk")});
}

bool isRecommendableVesk(const VeskItem& vesk)
{
    if (isInternalVesk(vesk) || isLegacyQaText(vesk.slug()) || isLegacyQaText(vesk.title())) {
        return false;
    }
    const QString visibility = vesk.visibility().toLower();
    return visibility != QStringView(u"private") && visibility != QStringView(u"hidden")
        && visibility != QStringView(u"draft");
}

bool isRecommendableShort(const ShortItem& clip)
{
    return recommendableSource(clip.vesk(), clip.sourceUser());
}

bool isRecommendablePost(const PostItem& post)
{
    return recommendableSource(post.vesk(), post.sourceUser());
}

} // namespace vesk
