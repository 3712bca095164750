# Warnings are errors in our own code; third-party headers come in as SYSTEM.
# GCC 12 at -O3 (the Release build) reports a memcpy inside libstdc++'s
# char_traits.h for any "literal" + std::string as an overlapping copy
# (-Wrestrict, a false positive of that compiler fixed in GCC 13): only that
# warning is off, and only for GCC before 13.
function(pos_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# One GoogleTest executable per folder, registered with CTest, with the
# test-support headers (testsupport/); LABELS tags its tests (scripts/test runs those labelled `threads` under TSan).
function(pos_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT POS_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  pos_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    POS_SHARED_DATA="${POS_SHARED_DATA}")
  if(T_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${T_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
