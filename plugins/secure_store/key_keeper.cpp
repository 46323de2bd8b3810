#include "plugins/secure_store/key_keeper.h"

namespace vesk::secure_store {

KeyKeeper::~KeyKeeper() = default;

} // namespace vesk::secure_store
