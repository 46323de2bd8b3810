#pragma once

#include <QList>

#include <functional>

namespace vesk {

class AppStateContent;
class ShortItem;

// Every loaded clip once: the clips feed, the opened page's clips, the
// catalog clips and the clip cache, without removed clips, each at the first
// occurrence of its publication key. `visit` answers false to stop.
void forEachKnownShort(AppStateContent& content, const std::function<bool(const ShortItem&)>& visit);
[[nodiscard]] QList<ShortItem> knownShorts(AppStateContent& content);

} // namespace vesk
