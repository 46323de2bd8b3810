# What the publication text's fuzz targets compile in under VESK_FUZZ: the
# text, formatter, link and mention readers with the JSON sources, leaving
# out every source that awaits (clang 14 cannot build coroutines under these
# sanitizers, and the fuzz entry points never call them).
if(VESK_FUZZ)
  file(GLOB VESK_TEXT_FUZZ_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/core/json/*.cpp ${PROJECT_SOURCE_DIR}/core/text/*.cpp
    ${PROJECT_SOURCE_DIR}/core/formatters/*.cpp ${PROJECT_SOURCE_DIR}/core/links/*.cpp)
  list(APPEND VESK_TEXT_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/core/state/people/mention_target.cpp
    ${PROJECT_SOURCE_DIR}/core/state/people/structured_mention.cpp
    ${PROJECT_SOURCE_DIR}/core/models/json_readers.cpp ${PROJECT_SOURCE_DIR}/core/models/media_reference.cpp
    ${PROJECT_SOURCE_DIR}/core/media/percent_decoding.cpp)
  foreach(_vesk_source IN LISTS VESK_TEXT_FUZZ_SOURCES)
    file(STRINGS ${_vesk_source} _vesk_awaits REGEX "co_await|co_return")
    if(_vesk_awaits)
      list(REMOVE_ITEM VESK_TEXT_FUZZ_SOURCES ${_vesk_source})
    endif()
  endforeach()
  set(VESK_TEXT_FUZZ_LIBS vesk_core_config vesk_core_util Qt6::Network Qt6::Gui QCoro6::Core nlohmann_json::nlohmann_json)
endif()

# A fuzz target of the publication text: its one source `<name>_fuzz.cpp`
# and the corpus in its folder, over the sources above under VESK_FUZZ and
# over the built library `lib` otherwise.
function(vesk_text_fuzz_target name lib)
  if(VESK_FUZZ)
    vesk_fuzz_target(${name} SOURCES ${name}_fuzz.cpp ${VESK_TEXT_FUZZ_SOURCES} LIBS ${VESK_TEXT_FUZZ_LIBS}
      CORPUS fuzz/${name}/corpus)
  else()
    vesk_fuzz_target(${name} SOURCES ${name}_fuzz.cpp LIBS ${lib} CORPUS fuzz/${name}/corpus)
  endif()
endfunction()
