#include "core/api/recommendations/secure_uuid.h"

#include "core/util/random_source.h"
#include "core/util/uuid.h"

namespace vesk {

QString secureUuidV4()
{
    return secureUuidV4(SecureRandom::secure());
}

QString secureUuidV4(RandomSource& random)
{
    return randomUuidV4(random);
}

} // namespace vesk
