# What the chat encryption's fuzz targets compile in under VESK_FUZZ, so that
# libFuzzer sees the readers: the JSON and crypto sources without the
# coroutine ones (clang 14 cannot build them under these sanitizers; the
# fuzz entry points never call them), and the libraries they need.
if(VESK_FUZZ)
  file(GLOB VESK_E2EE_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/json/*.cpp)
  list(FILTER VESK_E2EE_FUZZ_SOURCES EXCLUDE REGEX "_async\\.cpp$")
  file(GLOB _vesk_e2ee_crypto_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/core/crypto/*.cpp ${PROJECT_SOURCE_DIR}/core/crypto/primitives/*.cpp)
  # The services' operations, their transport and the plaintext store wait.
  list(FILTER _vesk_e2ee_crypto_sources EXCLUDE REGEX "(_service|_service_[a-z_]+|_transport|_plaintext_store|_store_batch)\\.cpp$")
  list(APPEND VESK_E2EE_FUZZ_SOURCES ${_vesk_e2ee_crypto_sources}
    ${PROJECT_SOURCE_DIR}/core/api/manifest/base64url.cpp ${PROJECT_SOURCE_DIR}/core/models/json_readers.cpp
    ${PROJECT_SOURCE_DIR}/core/media/percent_decoding.cpp ${PROJECT_SOURCE_DIR}/core/storage/storage_io_error.cpp)
  pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
  set(VESK_E2EE_FUZZ_LIBS vesk_core_util QCoro6::Core nlohmann_json::nlohmann_json OpenSSL::Crypto PkgConfig::ARGON2)
endif()

# A fuzz target of the chat encryption: its one source `<name>_fuzz.cpp` and
# the corpus in its folder, over the sources above under VESK_FUZZ and over
# the built library otherwise.
function(vesk_e2ee_fuzz_target name)
  if(VESK_FUZZ)
    vesk_fuzz_target(${name} SOURCES ${name}_fuzz.cpp ${VESK_E2EE_FUZZ_SOURCES} LIBS ${VESK_E2EE_FUZZ_LIBS}
      CORPUS fuzz/${name}/corpus)
  else()
    vesk_fuzz_target(${name} SOURCES ${name}_fuzz.cpp LIBS vesk_core_crypto CORPUS fuzz/${name}/corpus)
  endif()
endfunction()
