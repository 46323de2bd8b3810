#include "app/links/tolvane_root_link_opener.h"

#include "app/links/link_router.h"

namespace vesk {

TolvaneRootLinkOpener::TolvaneRootLinkOpener(std::function<bool()> rootMounted) : m_rootMounted(std::move(rootMounted)) {}

QCoro::Task<bool> TolvaneRootLinkOpener::openTolvaneAppLink(UiHost& navigator, QString link, AppState& state,
                                                            bool waitForClose)
{
    LinkContext context{.navigator = &navigator, .route = 0, .alive = m_rootMounted};
    return vesk::openTolvaneAppLink(std::move(context), std::move(link), state, waitForClose);
}

} // namespace vesk
