#include "core/state/people/mention_target.h"

#include "core/models/json_readers.h"
#include "core/models/tolvane_user.h"

namespace vesk {

namespace {

QString withoutLeadingAt(QString text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u'@') {
        ++at;
    }
    return text.mid(at);
}

} // namespace

MentionTarget MentionTarget::fromJson(const JsonObject& json)
{
    using namespace models;
    Fields f;
    const QString type = str(first(json, {u"entity_type", u"type"})).trimmed().toLower();
    f.entityType = type == u"vesk" ? MentionEntityType::Vesk : MentionEntityType::User;
    f.entityId = models::id(first(json, {u"entity_id", u"id"}), {.allowEmpty = true});
    f.handle = withoutLeadingAt(str(first(json, {u"handle", u"username", u"slug"})).trimmed());
    f.displayName = str(first(json, {u"display_name", u"name", u"title"}));
    f.avatarUrl = mediaUrl(first(json, {u"avatar_url", u"avatar"}));
    f.verified = readBool(first(json, {u"verified", u"is_verified"}), false);
    return MentionTarget(std::move(f));
}

MentionTarget MentionTarget::user(const TolvaneUser& user)
{
    Fields f;
    f.entityType = MentionEntityType::User;
    f.entityId = user.id();
    f.handle = user.username();
    f.displayName = user.displayName();
    f.avatarUrl = user.avatarUrl();
    f.verified = user.isVerified();
    return MentionTarget(std::move(f));
}

QString MentionTarget::identityKey() const
{
    return (m.entityType == MentionEntityType::Vesk ? QStringLiteral("vesk:") : QStringLiteral("user:")) + m.entityId;
}

} // namespace vesk
