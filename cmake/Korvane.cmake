# Every target names its sources: a file added to a folder joins the build only when its list says so.
function(korvane_require_sources kind name)
  if(NOT ARGN)
    message(FATAL_ERROR "${kind}(${name}) lists no SOURCES")
  endif()
endfunction()

# korvane_module(<Name> SOURCES <files>... [DEPS <targets>...])
# A static library of code/<Name>/, includes rooted at code/.
function(korvane_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  korvane_require_sources(korvane_module ${name} ${ARG_SOURCES})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/code)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The environment every test runs in: no display, no sound card, assertions abort.
set(KORVANE_TEST_ENVIRONMENT
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  SDL_NO_SIGNAL_HANDLERS=1
  KORVANE_ASSERT=abort)

# korvane_tests(<Module> SOURCES <files>... DEPS <targets>...)
# One test executable per module from tests/<Module>/, each test registered with CTest.
function(korvane_tests module)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  korvane_require_sources(korvane_tests ${module} ${ARG_SOURCES})
  set(target ${module}Test)
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE KORVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # The environment comes through env(1) as the target's launcher: test discovery splits a list-valued
  # ENVIRONMENT property, so only its first entry would reach the tests.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "env;${KORVANE_TEST_ENVIRONMENT}")
  gtest_discover_tests(${target}
    PROPERTIES TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()

# korvane_bench(<Module> SOURCES <files>... DEPS <targets>...)
function(korvane_bench module)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  korvane_require_sources(korvane_bench ${module} ${ARG_SOURCES})
  add_executable(${module}Bench ${ARG_SOURCES})
  # Helpers several benchmarks share live in bench/Common.
  target_include_directories(${module}Bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${module}Bench PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
