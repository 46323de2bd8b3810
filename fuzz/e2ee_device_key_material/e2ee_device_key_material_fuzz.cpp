// A stored key set is read back from the secure store, where anything may
// have damaged it: every input ends in a key set or a FormatError, never a
// crash. What reads must write back to the same stored form and still give
// a bundle and a registration body; once destroyed it must refuse to write.
#include "core/crypto/chat_device_key_material.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "device key material fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        ChatDeviceKeyMaterial material = ChatDeviceKeyMaterial::fromJson(parsed->toObject());
        const QByteArray stored = writeJson(material.toJson());
        ChatDeviceKeyMaterial again = ChatDeviceKeyMaterial::fromJson(parseJson(stored).toObject());
        check(writeJson(again.toJson()) == stored, "a stored form that does not read back to itself");
        static_cast<void>(material.registrationBody(JsonObject(), 42));
        material.destroy();
        check(material.oneTimePreKeys().empty() && material.retiredOneTimePreKeys().empty()
                  && material.previousSignedPreKeys().empty(),
              "pre-keys left after destroy");
        bool refused = false;
        try {
            static_cast<void>(material.toJson());
        } catch (const StateError&) {
            refused = true;
        }
        check(refused, "a destroyed key set that still writes");
    } catch (const FormatError&) {
    }
    return 0;
}
