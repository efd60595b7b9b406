# Shared helpers for the project's libraries and tests.
include_guard(GLOBAL)

option(LUMARET_WERROR "Treat compiler warnings in the project's own targets as errors" OFF)
set(LUMARET_SANITIZE "" CACHE STRING "Build everything with a sanitizer: address, undefined or thread")
set_property(CACHE LUMARET_SANITIZE PROPERTY STRINGS "" address undefined thread)

# Warnings for the project's own code; linked PRIVATE, so they never reach a
# consumer's compile line.
if(NOT TARGET lumaret_warnings)
  add_library(lumaret_warnings INTERFACE)
  target_compile_options(lumaret_warnings INTERFACE -Wall -Wextra $<$<BOOL:${LUMARET_WERROR}>:-Werror>)
endif()

# The sanitizer applies to every target, third-party code included, so the
# instrumented code sees all its callers.
if(LUMARET_SANITIZE)
  if(NOT LUMARET_SANITIZE MATCHES "^(address|undefined|thread)$")
    message(FATAL_ERROR "LUMARET_SANITIZE must be address, undefined or thread, not '${LUMARET_SANITIZE}'")
  endif()
  add_compile_options(-fsanitize=${LUMARET_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${LUMARET_SANITIZE})
endif()

# lumaret_add_library(<name> SOURCES <files...> [PUBLIC_LIBS <targets...>]
#                     [PRIVATE_LIBS <targets...>] [NO_AUTOGEN] [MODULE])
# Builds one static library from the files of the calling folder, with the
# project's warnings. Headers keep their root-relative names
# ("app/state/decodeoperator.h"), but the include root that resolves them holds
# only this folder: ${CMAKE_BINARY_DIR}/include-roots/<name>/<folder> is a link
# to the source folder. A target sees a library's headers only when it links
# that library, so an include across the layer rule fails to compile.
# NO_AUTOGEN turns moc, uic and rcc off for Qt-free code. MODULE builds a
# module loaded at run time instead (lib<name>.so beside the program, only
# what it marks as visible exported); nothing links it.
function(lumaret_add_library name)
  cmake_parse_arguments(L "NO_AUTOGEN;MODULE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumaret_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(L_MODULE)
    add_library(${name} MODULE ${L_SOURCES})
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  else()
    add_library(${name} STATIC ${L_SOURCES})
  endif()
  lumaret_include_root(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  message(STATUS "Library ${name}: ${folder}/")
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE lumaret_warnings ${L_PRIVATE_LIBS})
  if(L_NO_AUTOGEN)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
endfunction()

# lumaret_include_root(<target> <PUBLIC|INTERFACE> <folder>)
# Gives <target> an include root of its own that holds only <folder>, linked
# into ${CMAKE_BINARY_DIR}/include-roots/<target>/ at its path below the
# project root.
function(lumaret_include_root target scope folder)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${relative} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${root}/${relative} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# lumaret_add_test(<name> SOURCES <files...> LIBS <targets...> [XVFB] [TIMEOUT <s>]
#                  [ASAN_OPTIONS <option=value...>])
# Builds one Qt Test executable and registers it with CTest. Every test runs
# through tests/isolate.sh, which gives it a fresh HOME, XDG_CONFIG_HOME and
# registry folder and defaults QT_QPA_PLATFORM to offscreen. XVFB runs it under
# a virtual X display instead, for tests that need a real window. ASAN_OPTIONS
# adds run-time options for this test in the address-sanitizer build.
function(lumaret_add_test name)
  cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS;ASAN_OPTIONS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test lumaret_testsupport lumaret_warnings ${T_LIBS})
  if(T_XVFB)
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/isolate.sh --xvfb $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/isolate.sh $<TARGET_FILE:${name}>)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  lumaret_sanitizer_environment(${name} ${T_ASAN_OPTIONS})
endfunction()

# lumaret_sanitizer_environment(<test> [<option=value>...])
# Run-time options of the sanitizer build for one CTest entry. The FFmpeg and
# Qt libraries are not instrumented; their internal synchronisation is
# suppressed for ThreadSanitizer. AddressSanitizer runs with leak detection
# on; tests/lsan.supp names the few leaks that belong to third-party libraries
# (child processes started by a test inherit the same options). Further
# options are added to ASAN_OPTIONS for this test only.
function(lumaret_sanitizer_environment test)
  if(LUMARET_SANITIZE STREQUAL "thread")
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/modules/libtranscode/tsan.supp")
  elseif(LUMARET_SANITIZE STREQUAL "address")
    string(JOIN ":" asan_options detect_leaks=1 ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=${asan_options}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  endif()
endfunction()
