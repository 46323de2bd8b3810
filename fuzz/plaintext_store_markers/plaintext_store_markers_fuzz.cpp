// owner.json and sweep.json come from other processes of the user: a marker
// or cursor is read or refused, never a crash, and what is read holds the
// rules the sweep relies on.
#include "core/crypto/chat_plaintext_markers.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString folder = QStringLiteral("owner-0123456789abcdef0123456789abcdef");
    if (const auto marker = plaintext_markers::readOwnerMarker(bytes, folder)) {
        if (marker->size() != 3 || marker->value(u"process_id").toInt() <= 0
            || QStringLiteral("owner-") + marker->value(u"owner").toString() != folder) {
            std::fprintf(stderr, "marker fuzz: accepted a marker the sweep must not trust\n");
            std::abort();
        }
    }
    if (const auto after = plaintext_markers::readSweepCursor(bytes)) {
        if (!plaintext_markers::isOwnerName(*after)) {
            std::fprintf(stderr, "marker fuzz: a cursor that is no owner name\n");
            std::abort();
        }
    }
    return 0;
}
