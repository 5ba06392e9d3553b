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
  set_property(GLOBAL APPEND PROPERTY KORVANE_MODULE_TARGETS ${name})
endfunction()

# Classes register their type records from static initialisers, and data names them (a provider in a
# connection string, the render system in the settings): nothing in the program need name the class,
# so the linker would leave its object file out of a static library. Every program therefore links
# each module it uses, directly or through other modules, whole. This is settled once all folders are
# read, so modules added after the program count too.
function(korvane_link_modules_whole target)
  set_property(GLOBAL APPEND PROPERTY KORVANE_WHOLE_PROGRAMS ${target})
endfunction()

function(korvane_apply_whole_linking)
  get_property(modules GLOBAL PROPERTY KORVANE_MODULE_TARGETS)
  get_property(programs GLOBAL PROPERTY KORVANE_WHOLE_PROGRAMS)
  foreach(program ${programs})
    set(linked "")
    set(queue ${program})
    while(queue)
      list(POP_FRONT queue current)
      get_target_property(links ${current} LINK_LIBRARIES)
      foreach(link ${links})
        if(link IN_LIST modules AND NOT link IN_LIST linked)
          list(APPEND linked ${link})
          list(APPEND queue ${link})
        endif()
      endforeach()
    endwhile()
    if(NOT linked)
      continue()
    endif()
    # Each archive once, ahead of everything: the link line names some libraries twice for their
    # order, and a whole archive named twice would define its symbols twice. The plain occurrences
    # that remain add nothing more, and keep the program relinked when a module changes.
    set(archives "")
    foreach(module ${linked})
      string(APPEND archives " $<TARGET_FILE:${module}>")
    endforeach()
    target_link_options(${program} PRIVATE "SHELL:-Wl,--whole-archive${archives} -Wl,--no-whole-archive")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL korvane_apply_whole_linking)

# korvane_executable(<Name> SOURCES <files>... DEPS <targets>...)
# A program (the launcher, a tool) in the folder that calls it.
function(korvane_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  korvane_require_sources(korvane_executable ${name} ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  korvane_link_modules_whole(${name})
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
  korvane_link_modules_whole(${target})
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
  korvane_link_modules_whole(${module}Bench)
endfunction()
