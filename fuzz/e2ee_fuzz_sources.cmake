# What the chat encryption's fuzz targets compile in under VESK_FUZZ, so that
# libFuzzer sees the readers: the JSON and crypto sources without the
# coroutine ones (clang 14 cannot build them under these sanitizers; the
# fuzz entry points never call them), and the libraries they need.
file(GLOB VESK_E2EE_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/json/*.cpp)
list(FILTER VESK_E2EE_FUZZ_SOURCES EXCLUDE REGEX "_async\\.cpp$")
file(GLOB _vesk_e2ee_crypto_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/core/crypto/*.cpp ${PROJECT_SOURCE_DIR}/core/crypto/primitives/*.cpp)
# The service's operations and its transport wait on the store and the API.
list(FILTER _vesk_e2ee_crypto_sources EXCLUDE REGEX "(_service|_service_[a-z_]+|_transport)\\.cpp$")
list(APPEND VESK_E2EE_FUZZ_SOURCES ${_vesk_e2ee_crypto_sources}
  ${PROJECT_SOURCE_DIR}/core/api/manifest/base64url.cpp ${PROJECT_SOURCE_DIR}/core/models/json_readers.cpp
  ${PROJECT_SOURCE_DIR}/core/media/percent_decoding.cpp)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
set(VESK_E2EE_FUZZ_LIBS vesk_core_util QCoro6::Core nlohmann_json::nlohmann_json OpenSSL::Crypto PkgConfig::ARGON2)
