# Shared helpers for the project's targets and tests.

# lumaret_add_test(<name> SOURCES <files...> LIBS <targets...> [XVFB])
# Builds one Qt Test executable and registers it with CTest. Every test runs
# through tests/isolate.sh, which gives it a fresh HOME, XDG_CONFIG_HOME and
# registry folder and defaults QT_QPA_PLATFORM to offscreen. XVFB runs it under
# a virtual X display instead, for tests that need a real window.
function(lumaret_add_test name)
  cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test lumaret_testsupport ${T_LIBS})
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
endfunction()
