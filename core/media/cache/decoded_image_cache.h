#pragma once

namespace vesk {

// The decoded images the views keep in memory, which the public media cache
// empties on sign-out and on clearing (Qt's own pixmap cache cannot be
// emptied per image, so the image provider keeps its own).
class DecodedImageCache {
public:
    DecodedImageCache() = default;
    DecodedImageCache(const DecodedImageCache&) = delete;
    DecodedImageCache& operator=(const DecodedImageCache&) = delete;
    virtual ~DecodedImageCache() = default;

    // Drops every decoded image, those on screen included.
    virtual void clear() = 0;
};

// Until the image provider keeps decoded images: nothing to drop.
class NeutralDecodedImageCache final : public DecodedImageCache {
public:
    void clear() override {}
};

} // namespace vesk
