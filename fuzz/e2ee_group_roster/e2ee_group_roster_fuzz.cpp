// A roster answer of the service, whatever it holds: it verifies or fails
// with one of the roster's codes or the strict decoder's format error; a
// verified roster is sorted, has unique devices, no empty member, and its
// hash is the one recomputed from what it holds.
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_group_roster.h"
#include "core/json/json_parser.h"
#include "core/util/errors.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const GroupRoster roster = GroupRoster::verified(parsed->toObject(), QStringLiteral("g-77"));
        fuzz::require(GroupRoster::hashOf(QStringLiteral("g-77"), roster.members()) == roster.rosterHash(),
                      "group roster", "a hash that is not the roster's");
        QSet<QString> devices;
        qint64 previous = 0;
        for (const GroupRosterMember& member : roster.members()) {
            fuzz::require(member.userId > previous, "group roster", "members out of order or repeated");
            fuzz::require(!member.devices.isEmpty(), "group roster", "a member without devices");
            previous = member.userId;
            for (const GroupRosterDevice& device : member.devices) {
                fuzz::require(!devices.contains(device.id), "group roster", "a device listed twice");
                fuzz::require(device.registrationId >= 1 && device.registrationId <= 16380, "group roster",
                              "a registration id out of range");
                devices.insert(device.id);
            }
        }
    } catch (const ChatE2EEV4Exception& error) {
        fuzz::require(error.code() == u"group_e2ee_v5_roster_not_ready" || error.code() == u"invalid_group_e2ee_v5_roster"
                          || error.code() == u"group_roster_hash_mismatch",
                      "group roster", "a code the roster does not give");
    } catch (const FormatError&) {
    }
    return 0;
}
