#include "app/root/application_root_parts.h"

namespace vesk {

RootPartsFactory applicationRootParts()
{
    // Each part replaces its neutral stand-in here as it lands.
    return neutralRootPartsFactory();
}

} // namespace vesk
