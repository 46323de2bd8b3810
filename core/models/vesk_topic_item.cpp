#include "core/models/vesk_topic_item.h"

#include "core/models/json_readers.h"

namespace vesk {

VeskTopicItem VeskTopicItem::fromJson(const JsonObject& j)
{
    return VeskTopicItem(models::str(j[u"category"]), models::str(j[u"subcategory"]));
}

JsonObject VeskTopicItem::toJson() const
{
    return JsonObject{
        {QStringLiteral("category"), m_category},
        {QStringLiteral("subcategory"), m_subcategory},
    };
}

QString VeskTopicItem::label() const
{
    return m_subcategory.isEmpty() ? m_category : m_category + QStringLiteral(" · ") + m_subcategory;
}

} // namespace vesk
