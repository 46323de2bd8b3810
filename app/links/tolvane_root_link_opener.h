#pragma once

#include "app/root/root_parts.h"

#include <functional>

namespace vesk {

// The link router as the root widget uses it: links open on the root's
// navigator while the root is mounted.
class TolvaneRootLinkOpener final : public RootLinkOpener {
public:
    // rootMounted: the root widget is still in place (its navigator with it).
    explicit TolvaneRootLinkOpener(std::function<bool()> rootMounted);

    [[nodiscard]] QCoro::Task<bool> openTolvaneAppLink(UiHost& navigator, QString link, AppState& state,
                                                       bool waitForClose = true) override;

private:
    std::function<bool()> m_rootMounted;
};

} // namespace vesk
