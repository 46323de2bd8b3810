#include "shared/gallery/publication_engagement_scope.h"

namespace vesk {

const PublicationEngagementScope* PublicationEngagementScope::maybeOf(const UiHost& /*context*/)
{
    return nullptr;
}

} // namespace vesk
