# Shared build settings and the helpers that every subsystem's CMakeLists uses.

add_library(fenlow_options INTERFACE)
target_compile_options(fenlow_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(FENLOW_WERROR)
  target_compile_options(fenlow_options INTERFACE -Werror)
endif()
if(FENLOW_SANITIZE)
  target_compile_options(fenlow_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(fenlow_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(fenlow_options INTERFACE ${PROJECT_SOURCE_DIR})
if(WIN32)
  # The C99 printf family of the mingw-w64 runtime (%zu, %lld, %hhd), which the printf-style
  # declarations (checked as gnu_printf) promise; the system's msvcrt lacks some of them.
  target_compile_definitions(fenlow_options INTERFACE __USE_MINGW_ANSI_STDIO=1)
endif()

# fenlow_add_library(NAME DEPS lib...): a static library of every .cpp in the calling folder
# (not its sub-folders), linked to DEPS.
function(fenlow_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(${name} PUBLIC fenlow_options ${ARG_DEPS})
endfunction()

# fenlow_add_tests(DEPS lib...): one GoogleTest executable per *_test.cpp in the calling folder,
# each test registered with CTest. A *_posix_test.cpp (or a file named in POSIX_ONLY) is built on
# POSIX only, a *_win32_test.cpp on Windows only. Single cases of one system's behaviour inside a
# shared file stand under #if FENLOW_TESTS_POSIX or #if FENLOW_TESTS_WIN32 (tests/support).
function(fenlow_add_tests)
  cmake_parse_arguments(ARG "" "" "DEPS;POSIX_ONLY" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # Tests of one system's behaviour are named for it (or listed as POSIX_ONLY) and built only for
  # that system.
  if(WIN32)
    list(FILTER tests EXCLUDE REGEX "_posix_test\\.cpp$")
    foreach(name ${ARG_POSIX_ONLY})
      list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    endforeach()
  else()
    list(FILTER tests EXCLUDE REGEX "_win32_test\\.cpp$")
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe test_${folder}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} fenlow_testsupport fenlow_testmain GTest::gtest GTest::gmock)
    # tests/support/test_main.cpp sets the headless drivers and the tree's folders for every test.
    if(CMAKE_CROSSCOMPILING)
      # Under an emulator (Wine) each start is costly: one CTest test per executable runs all of
      # its cases in one process.
      add_test(NAME ${exe} COMMAND ${exe})
      # SDL's DLLs are found through the emulated system's PATH.
      set_tests_properties(${exe} PROPERTIES ENVIRONMENT "WINEPATH=$<TARGET_FILE_DIR:SDL2::SDL2>")
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30)
    endif()
  endforeach()
endfunction()

# fenlow_add_benchmarks(DEPS lib...): one Google Benchmark executable per *_bench.cpp.
function(fenlow_add_benchmarks)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(src ${benches})
    get_filename_component(base ${src} NAME_WE)
    add_executable(bench_${base} ${src})
    target_link_libraries(bench_${base} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  endforeach()
endfunction()
