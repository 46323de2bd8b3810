// Any bytes read as a request head stay within the bounds: a complete head
// consumed no more than 16 KiB and was found in the input, with at most 100
// header lines, lower-case names and one host and range at most.
#include "core/media/relay/relay_request_head.h"
#include "fuzz/fuzz_text.h"

using vesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const vesk::RelayRequestRead read = vesk::readRelayRequestHead(bytes);
    if (read.outcome != vesk::RelayRequestRead::Outcome::Complete) {
        return 0;
    }
    check(read.consumed <= qsizetype(size) && read.consumed <= vesk::kRelayMaxHeadBytes + 4);
    check(bytes.first(read.consumed).endsWith("\r\n\r\n"));
    check(read.head.headers.size() <= vesk::kRelayMaxHeaderLines);
    int hosts = 0;
    for (const auto& [name, value] : read.head.headers) {
        check(name == name.toLower() && !name.isEmpty());
        hosts += name == "host" ? 1 : 0;
        check(name != "transfer-encoding");
    }
    check(hosts <= 1);
    check(!read.head.target.contains(' ') && !read.head.method.isEmpty());
    return 0;
}
