// A stand-in library that loads and exports the version function, but
// reports another version than the binding expects.
#include <stdint.h>

__attribute__((visibility("default"))) int32_t vesk_voice_codec_version(void)
{
    return 67074;
}
