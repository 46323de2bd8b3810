# Shared build settings and helpers.

# Our own targets only: third-party headers come in as system headers.
set(VESK_WARNINGS -Wall -Wextra)
if(VESK_WERROR)
  list(APPEND VESK_WARNINGS -Werror)
endif()
if(VESK_SANITIZE)
  # The sanitizers' instrumentation makes GCC see uninitialised reads inside
  # the standard library's own std::function and std::regex; the plain
  # build keeps the warning.
  list(APPEND VESK_WARNINGS -Wno-maybe-uninitialized)
endif()

# Screen tests run under an X server of their own that picks its display
# number itself; `xvfb-run -a` lets two tests started together race for one.
set(VESK_XVFB /bin/bash ${PROJECT_SOURCE_DIR}/scripts/xvfb-test)

# Test code is built to be checked, not shipped: -Og and line tables cost
# about a third of -O2 -g (and a fifth less than -O1) and still give
# backtraces.
set(VESK_TEST_CODE_OPTIONS -Og -g1)

# Small translation units spend most of their time in the same Qt headers:
# compiled in batches, each batch parses them once. What ships (the engine,
# libapp.so, the voice codec) keeps its own sources apart.
# GCC takes a batched source for a header and warns of its internal types in
# coroutine frames; each source is still compiled once.
set(VESK_UNITY_OPTIONS $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
# Sources that cannot share a batch (two helpers of one name in anonymous
# namespaces of one folder): each compiles alone. Paths from the source root;
# add a source here when a batch reports a redefinition, or rename the helper.
set(VESK_UNITY_ALONE
  core/api/media/tolvane_api_scoped_media.cpp
  core/challenges/creator_challenge_submission.cpp
  core/models/short_item.cpp
  core/state/auth/app_state_auth.cpp
  core/state/neutral_app_state_chat.cpp
  core/state/feeds/api_scoped_image_lease.cpp
  core/state/feeds/feed_images.cpp
  core/state/security/privacy_change_queue.cpp
  tests/app/native/native_channels_test.cpp
  tests/app/native/restricted_call_test.cpp
  tests/app/notifications/notification_open_test.cpp
  tests/app/update/update_root_fixture.cpp
  tests/core/api/binding/backend_binding_nginx_test.cpp
  tests/core/api/binding/tolvane_api_binding_peer_test.cpp
  tests/core/api/media/scoped_media_peer_test.cpp
  tests/core/media/media_url_trust_test.cpp
  tests/core/models/story_item_test.cpp
  tests/core/state/auth/sign_in_session_test.cpp
  tests/core/state/security/moderation_rights_test.cpp
  tests/core/state/security/security_settings_test.cpp
  tests/plugins/secure_store/linux_secure_store_component_test.cpp
  tests/plugins/secure_store/secret_service_store_test.cpp
  vesk_voice_codec/binding/prepare_chat_voice_source.cpp
  vesk_voice_codec/src/ogg_stream_reader.cpp
  vesk_voice_codec/src/voice_decode.cpp
)
function(vesk_unity_build target)
  if(NOT VESK_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VESK_UNITY_BATCH_SIZE})
  target_compile_options(${target} PRIVATE ${VESK_UNITY_OPTIONS})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    # A generated source stays alone too: the route-key settings, for one,
    # are replaced by a test build's own object at link time.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${absolute}" NORMALIZE generated)
    if(relative IN_LIST VESK_UNITY_ALONE OR generated)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

if(VESK_SANITIZE)
  # GCC's undefined set leaves out float-to-integer casts, which media code does a lot of.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# Every rule Qt's CMake functions make for a build tool runs
# cmake/<script>.py instead, with the real tool as its first argument.
function(vesk_wrap_qt_tool tool script)
  get_target_property(_real_tool ${tool} LOCATION)
  set(wrapper ${CMAKE_BINARY_DIR}/tools/${script})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qt-tool-wrapper.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_NONE IMPORTED_LOCATION_RELEASE
      IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION_MINSIZEREL IMPORTED_LOCATION_DEBUG)
    set_property(TARGET ${tool} PROPERTY ${property} ${wrapper})
  endforeach()
endfunction()

# mold links much faster than bfd where it is installed.
find_program(VESK_MOLD mold)
if(VESK_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Links (or creates) a static library of this project with the common settings.
function(vesk_static_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${VESK_WARNINGS})
  vesk_unity_build(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Compiles a test target's sources with the shared test precompiled header.
# Its generated moc file is mostly empty, and loading the header would cost
# more than it saves there.
function(vesk_use_test_pch target)
  if(NOT VESK_TEST_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM vesk_test_pch)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# One GoogleTest executable per test folder:
#   vesk_test(tests/core/json LIBS vesk_core_json [SOURCES ...] [LABEL name] [NO_DISCOVER])
# Sources default to every *.cpp of the folder. Each test runs offscreen.
function(vesk_test folder)
  cmake_parse_arguments(VT "NO_DISCOVER" "LABEL;TIMEOUT" "LIBS;SOURCES" ${ARGN})
  string(REPLACE "/" "_" target ${folder})
  string(REGEX REPLACE "^tests_" "test_" target ${target})
  if(NOT VT_SOURCES)
    file(GLOB VT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(NOT VT_LABEL)
    string(REGEX REPLACE "^tests/" "" VT_LABEL ${folder})
  endif()
  if(NOT VT_TIMEOUT)
    set(VT_TIMEOUT 300)
  endif()
  add_executable(${target} ${VT_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${target} PRIVATE ${VESK_WARNINGS})
  vesk_unity_build(${target})
  vesk_use_test_pch(${target})
  # Every test runs on the *.vesk.test profile, never on production hosts.
  target_link_libraries(${target} PRIVATE ${VT_LIBS} vesk_build_profile_test vesk_test_main)
  set(env
    QT_QPA_PLATFORM=offscreen
    QT_QUICK_BACKEND=software
    QT_SCALE_FACTOR=1
    QT_FONT_DPI=96
    VESK_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    VESK_BIN_DIR=${VESK_BIN_DIR}
    VESK_QML_DIR=${CMAKE_BINARY_DIR}/qml)
  if(VT_NO_DISCOVER)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${VT_LABEL} ENVIRONMENT "${env}" TIMEOUT ${VT_TIMEOUT})
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      # Parameter values print as raw bytes (pointers among them), which would
      # make names change from one discovery to the next.
      NO_PRETTY_VALUES
      NO_PRETTY_TYPES
      DISCOVERY_TIMEOUT 60
      # The discovery script flattens list values, so only one variable goes
      # here; the test main defaults the rest (build folders included).
      PROPERTIES LABELS ${VT_LABEL} ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${VT_TIMEOUT})
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt, in name order, so
# a new area needs no edit of its parent.
macro(vesk_add_subdirectories)
  file(GLOB _vesk_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _vesk_children)
  foreach(_vesk_child IN LISTS _vesk_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_vesk_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_vesk_child}/CMakeLists.txt)
      add_subdirectory(${_vesk_child})
    endif()
  endforeach()
endmacro()
