# Every target names its sources: a file added to a folder joins the build only when its list says so.
function(korvane_require_sources kind name)
  if(NOT ARGN)
    message(FATAL_ERROR "${kind}(${name}) lists no SOURCES")
  endif()
endfunction()

# Build speed. A cold build on a small machine (CI) is dominated by compiling: unity batches parse
# the shared headers once for several source files, line-table debug information halves the work
# of the test files, and lld links the large test programs in a fraction of ld's time.
set(KORVANE_DEBUG_INFO "full" CACHE STRING "Debug information: full (-g), lines (-g1, enough for stacks and sanitizer reports) or none")
option(KORVANE_UNITY "Compile modules, tests and benchmarks in unity batches" OFF)
set(KORVANE_UNITY_BATCH_SIZE 8 CACHE STRING "Source files in one unity batch (0: the whole target)")
set(KORVANE_LINKER "" CACHE STRING "Linker given to -fuse-ld (lld, mold, bfd, gold); empty takes lld when it is installed")

if(KORVANE_DEBUG_INFO STREQUAL "lines")
  add_compile_options(-g1)
elseif(KORVANE_DEBUG_INFO STREQUAL "none")
  add_compile_options(-g0)
elseif(NOT KORVANE_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "KORVANE_DEBUG_INFO must be full, lines or none")
endif()

include(CheckLinkerFlag)
set(korvane_linker "${KORVANE_LINKER}")
if(korvane_linker STREQUAL "")
  find_program(KORVANE_LLD_PROGRAM ld.lld)
  if(KORVANE_LLD_PROGRAM)
    set(korvane_linker lld)
  endif()
endif()
if(NOT korvane_linker STREQUAL "")
  check_linker_flag(CXX -fuse-ld=${korvane_linker} KORVANE_LINKER_WORKS_${korvane_linker})
  if(KORVANE_LINKER_WORKS_${korvane_linker})
    add_link_options(-fuse-ld=${korvane_linker})
  elseif(NOT KORVANE_LINKER STREQUAL "")
    message(FATAL_ERROR "The compiler cannot link with -fuse-ld=${KORVANE_LINKER}")
  endif()
endif()

# Precompiled headers: the standard library, the foundation's most included headers and, for the
# test programs, GoogleTest. Every test program reuses the first one's, as every module reuses Core's;
# the flags of programs (-fPIE) and libraries (-fPIC) differ, so the two kinds cannot share one.
# ccache does not cache a file compiled against a precompiled header, so this pays on a cold build (CI)
# rather than on a developer's machine with a warm cache.
option(KORVANE_PCH "Precompile the common headers of the modules and of the test programs" OFF)
set(KORVANE_PCH_COMMON_HEADERS
  <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory> <mutex>
  <set> <string> <thread> <utility> <vector>
  [["Core/Object.h"]] [["Core/Ref.h"]] [["Core/RefArray.h"]] [["Core/Log/Log.h"]])
# Not for tests: the serializer's header declares korvane::Path, which tests that open both the
# korvane namespace and a module's find beside the module's own Path.
set(KORVANE_PCH_HEADERS ${KORVANE_PCH_COMMON_HEADERS} [["Core/Serialization/ISerializer.h"]])
set(KORVANE_TEST_PCH_HEADERS ${KORVANE_PCH_COMMON_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
set(KORVANE_BENCH_PCH_HEADERS ${KORVANE_PCH_COMMON_HEADERS} <benchmark/benchmark.h>)
if(KORVANE_PCH)
  # A precompiled header the compiler cannot use would be parsed as text, silently and slowly.
  add_compile_options(-Winvalid-pch)
endif()

# Gives <target> the precompiled headers of its kind: the first target of a kind makes them, the
# later ones reuse that.
function(korvane_pch target kind)
  if(NOT KORVANE_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY KORVANE_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    if(kind STREQUAL "test")
      target_precompile_headers(${target} PRIVATE ${KORVANE_TEST_PCH_HEADERS})
    elseif(kind STREQUAL "bench")
      target_precompile_headers(${target} PRIVATE ${KORVANE_BENCH_PCH_HEADERS})
    else()
      target_precompile_headers(${target} PRIVATE ${KORVANE_PCH_HEADERS})
    endif()
    set_property(GLOBAL PROPERTY KORVANE_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

# Files that cannot share a unity batch with the files before them in their target (a file-local
# name another file of the target also defines, or a name that resolves differently once another
# file's namespaces are open). Regular expressions on the path below the project folder. Found by
# compiling every target as one batch, so they hold for any batch size.
set(KORVANE_UNITY_EXCLUDED
  "^bench/Render/RenderContextBench\\.cpp$"
  "^bench/Shared/PlayerBench\\.cpp$"
  "^bench/Sound/SoundSystemBench\\.cpp$"
  "^code/Animation/RagDoll/RagDollPoseController\\.cpp$"
  "^code/Core/Io/DynamicMemoryStream\\.cpp$"
  "^code/Core/System/OS\\.cpp$"
  "^code/Core/System/ProcessWin32\\.cpp$"
  "^code/Core/Thread/FunctorCache\\.cpp$"
  "^code/Core/Thread/JobManager\\.cpp$"
  "^code/Core/Thread/ThreadManager\\.cpp$"
  "^code/Drawing/ImageFormatPcx\\.cpp$"
  "^code/Drawing/ImageFormatTga\\.cpp$"
  "^code/Flash/Acc/AccGradientCache\\.cpp$"
  "^code/Flash/Action/Classes/AsMovieClipProperties\\.cpp$"
  "^code/Flash/FlashSpriteInstance\\.cpp$"
  "^code/Input/Xi/InputDeviceXi\\.cpp$"
  "^code/Physics/Desc/HingeJointDesc\\.cpp$"
  "^code/Platform/Input/XInput\\.cpp$"
  "^code/Render/Dx9/Hlsl/HlslExpressionEmitters\\.cpp$"
  "^code/Render/Resource/MeshReader\\.cpp$"
  "^code/Render/Resource/TextureFactory\\.cpp$"
  # The shader graph nodes each name their pin tables InputPins and OutputPins.
  "^code/Render/Shader/"
  "^code/Script/Lua/ScriptContextLua\\.cpp$"
  "^code/Shared/Level/LevelBuilder\\.cpp$"
  # The game states each name their action codes and helpers file-locally, with differing values.
  "^code/Shared/State/"
  "^code/Sound/Decoders/OggStreamDecoder\\.cpp$"
  "^code/Weather/CloudParticleCluster\\.cpp$"
  "^tests/Core/MathQuaternionTest\\.cpp$"
  "^tests/Core/MathTransformTest\\.cpp$"
  "^tests/Core/MathVectorTest\\.cpp$"
  "^tests/Core/ObjectTest\\.cpp$"
  "^tests/Core/ReaderTest\\.cpp$"
  "^tests/Core/SingletonTest\\.cpp$"
  "^tests/Core/TypeTest\\.cpp$"
  "^tests/Core/VolumeTest\\.cpp$"
  "^tests/Database/GroupTest\\.cpp$"
  "^tests/Database/InstanceTest\\.cpp$"
  "^tests/Database/Local/LocalCrashTest\\.cpp$"
  "^tests/Database/ProviderTest\\.cpp$"
  "^tests/Database/Remote/RemoteBadPeerTest\\.cpp$"
  "^tests/Database/Remote/RemoteDatabaseTest\\.cpp$"
  "^tests/Drawing/ImageFormatReaderTest\\.cpp$"
  # The movie player's tests each name their helpers and constants file-locally.
  "^tests/Flash/"
  "^tests/Flash/Action/ActionObjectActionsTest\\.cpp$"
  "^tests/Flash/DefinitionTagTest\\.cpp$"
  "^tests/Flash/MovieResourceTest\\.cpp$"
  "^tests/Mesh/MeshFrameworkTest\\.cpp$"
  "^tests/Mesh/StreamMeshTest\\.cpp$"
  "^tests/Render/Resource/ShaderTest\\.cpp$"
  "^tests/Render/Shader/HlslDrawTest\\.cpp$"
  "^tests/Render/Shader/HlslGenerationRulesTest\\.cpp$"
  "^tests/Render/Shader/HlslGeneratorTest\\.cpp$"
  "^tests/Render/Shader/NodeTest\\.cpp$"
  "^tests/Shared/"
  "^tests/Shared/ClothTest\\.cpp$"
  "^tests/Shared/GameStateTest\\.cpp$"
  "^tests/Shared/LevelEntityTest\\.cpp$"
  "^tests/Shared/MusicPlayerTest\\.cpp$"
  "^tests/Shared/PlayerCameraTest\\.cpp$"
  "^tests/Shared/PlayerTest\\.cpp$"
  "^tests/Shared/SaveGameTest\\.cpp$"
  "^tests/Shared/ScriptEventsTest\\.cpp$"
  "^tests/Shared/SoundTest\\.cpp$"
  "^tests/Shared/StateFactoryTest\\.cpp$"
  "^tests/Shared/SwfMeshTest\\.cpp$"
  "^tests/Shared/TrailTest\\.cpp$"
  "^tests/Sound/SoundResourceTest\\.cpp$"
  "^tests/Sound/SoundSystemTest\\.cpp$"
  "^tests/Sound/WavDecoderTest\\.cpp$"
  "^tests/Theater/TheaterSceneTest\\.cpp$"
  "^tests/Tools/ContentBuilder/ContentLevelTest\\.cpp$"
  "^tests/Tools/ContentBuilder/ContentMovieTest\\.cpp$"
  "^tests/Tools/ContentBuilder/ContentRenderTest\\.cpp$"
  "^tests/World/WorldRenderSettingsTest\\.cpp$"
  "^tests/World/WorldRenderViewTest\\.cpp$"
)

# Puts a target's sources into unity batches, but for the files excluded above.
function(korvane_unity target)
  if(NOT KORVANE_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH_SIZE})
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    foreach(pattern ${KORVANE_UNITY_EXCLUDED})
      if(path MATCHES "${pattern}")
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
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
  korvane_unity(${name})
  korvane_pch(${name} module)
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
    # The modules it links, directly or through other targets of the project.
    set(linked "")
    set(seen ${program})
    set(queue ${program})
    while(queue)
      list(POP_FRONT queue current)
      get_target_property(type ${current} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(links ${current} LINK_LIBRARIES)
      endif()
      foreach(link ${links})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(NOT TARGET "${link}" OR link IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${link})
        get_target_property(imported ${link} IMPORTED)
        if(imported)
          continue()
        endif()
        if(link IN_LIST modules)
          list(APPEND linked ${link})
        endif()
        list(APPEND queue ${link})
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
  korvane_unity(${name})
endfunction()

# The environment every test runs in: no display, no sound card, assertions abort.
set(KORVANE_TEST_ENVIRONMENT
  SDL_VIDEODRIVER=offscreen
  SDL_AUDIODRIVER=dummy
  SDL_NO_SIGNAL_HANDLERS=1
  KORVANE_ASSERT=abort)

# korvane_tests(<Module> SOURCES <files>... DEPS <targets>... [TIMEOUT <seconds>])
# One test executable per module from tests/<Module>/, each test registered with CTest.
function(korvane_tests module)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  korvane_require_sources(korvane_tests ${module} ${ARG_SOURCES})
  set(target ${module}Test)
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  korvane_link_modules_whole(${target})
  korvane_unity(${target})
  korvane_pch(${target} test)
  # The data folder comes through a header of the target's own rather than a definition on the
  # command line: a definition that differs between targets keeps the shared precompiled header out.
  set(data_header_folder ${CMAKE_CURRENT_BINARY_DIR}/TestDataFolder)
  file(CONFIGURE OUTPUT ${data_header_folder}/TestDataFolder.h
    CONTENT "#pragma once\n#define KORVANE_TEST_DATA \"${CMAKE_CURRENT_SOURCE_DIR}/data\"\n")
  target_include_directories(${target} PRIVATE ${data_header_folder})
  # The environment comes through env(1) as the target's launcher: test discovery splits a list-valued
  # ENVIRONMENT property, so only its first entry would reach the tests.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "env;${KORVANE_TEST_ENVIRONMENT}")
  set(sanitizer_properties "")
  if(KORVANE_SANITIZE STREQUAL "address")
    # The runtime's watch on __tls_get_addr guesses a dynamic TLS block's extent from the 16 bytes
    # before it whenever the block starts 16 bytes into a page. glibc takes these blocks from malloc,
    # so those bytes are the allocator's own chunk header: when libLLVM's block (llvmpipe) lands there,
    # as the heap's layout decides, the leak check scans a range at a bogus address and its tracer
    # dies at exit. Without the watch the blocks are heap chunks that the dynamic linker allocated,
    # which the leak check counts as reachable and scans. Options given by the caller come after.
    list(APPEND sanitizer_properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_prepend:intercept_tls_get_addr=0:")
  endif()
  # Under either sanitizer the heaviest tests (the damaged-file walks, the long chains and cycles of
  # movies, the parallel updates) take 10 to 30 s alone and several times that on a loaded machine
  # whose cores run the other tests too.
  set(timeout 120)
  if(KORVANE_SANITIZE)
    set(timeout 600)
  elseif(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${target}
    PROPERTIES TIMEOUT ${timeout} ${sanitizer_properties}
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
  korvane_unity(${module}Bench)
  korvane_pch(${module}Bench bench)
endfunction()

# Every header compiles on its own: with -DKORVANE_HEADER_CHECK=ON the target HeaderCheck compiles
# each module header alone, with that module's include folders and dependencies, as part of every
# build (scripts/test.sh turns it on, so CI fails on a header that does not stand alone). A check
# only, so it finds the headers in the module folders rather than naming them.
option(KORVANE_HEADER_CHECK "Compile every module header alone in every build (target HeaderCheck)" OFF)

function(korvane_add_header_check)
  if(NOT KORVANE_HEADER_CHECK)
    return()
  endif()
  get_property(modules GLOBAL PROPERTY KORVANE_MODULE_TARGETS)
  add_custom_target(HeaderCheck ALL)
  foreach(module ${modules})
    get_target_property(folder ${module} SOURCE_DIR)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.h)
    set(sources "")
    foreach(header ${headers})
      cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/code OUTPUT_VARIABLE included)
      string(MAKE_C_IDENTIFIER "${included}" stem)
      set(source ${PROJECT_BINARY_DIR}/HeaderCheck/${module}/${stem}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${included}\"\n")
      list(APPEND sources ${source})
    endforeach()
    if(sources)
      add_library(${module}HeaderCheck OBJECT EXCLUDE_FROM_ALL ${sources})
      target_link_libraries(${module}HeaderCheck PRIVATE ${module})
      # Only whether it compiles counts: no optimiser, no debug information, and no precompiled header
      # (which would include for the header what it does not).
      target_compile_options(${module}HeaderCheck PRIVATE -O0 -g0)
      add_dependencies(HeaderCheck ${module}HeaderCheck)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL korvane_add_header_check)
