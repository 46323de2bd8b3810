#pragma once

#include <QList>

#include <functional>

namespace vesk {

class ContentAccess;
class ShortItem;

// Every loaded clip once: the clips feed, the opened page's clips, the
// catalog clips and the clip cache, without removed clips, each at the first
// occurrence of its publication key. `visit` answers false to stop.
void forEachKnownShort(const ContentAccess& content, const std::function<bool(const ShortItem&)>& visit);
[[nodiscard]] QList<ShortItem> knownShorts(const ContentAccess& content);

} // namespace vesk
