#include "core/state/content/app_state_content.h"

namespace vesk {

QCoro::Task<void> AppStateContent::loadShorts()
{
    OneShot<void> ready;
    ready.complete();
    return loadShorts(ready);
}

} // namespace vesk
