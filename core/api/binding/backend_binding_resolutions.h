#pragma once

#include "core/api/routes/backend_route_state.h"
#include "core/util/async/shared_task.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace vesk {

// The resolutions in progress, by resolution key: concurrent callers of one
// key share one fetch and one verification. One per program, shared by
// every BackendBindingBootstrap (the root creates it and passes it down).
class BackendBindingResolutions {
public:
    using Start = std::function<QCoro::Task<VerifiedBackendBinding>()>;

    // Joins the pending resolution of `key`, or calls `start` for a new one.
    [[nodiscard]] QCoro::Task<VerifiedBackendBinding> join(const QString& key, Start start);
    [[nodiscard]] bool isPending(const QString& key) const;

private:
    QHash<QString, std::shared_ptr<SharedTask<VerifiedBackendBinding>>> m_pending;
};

} // namespace vesk
