# Helpers every folder of the suite uses to declare its tests and fuzz targets.

# suite_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [PARTS n])
# One test program; under the cross build ctest runs it through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR). It is one ctest entry, or with PARTS n
# (n > 1) n entries <name>.1 .. <name>.n that each run their share of the
# program's tests (GoogleTest's sharding), so ctest spreads a long program
# over several cores. The parts run at the same time: only for programs
# whose tests share nothing between processes (no fixed names, ports or
# files) and show no windows, since windows of programs running side by side
# take the activation from each other on the one Wine desktop.
function(suite_test name)
  cmake_parse_arguments(T "" "TIMEOUT;PARTS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(WIN32)
    # Whatever the program starts ends with it (see the file).
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/testkit/src/test_job.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_PARTS OR T_PARTS LESS 2)
    set(entries ${name})
    add_test(NAME ${name} COMMAND ${name})
  else()
    set(entries "")
    math(EXPR last "${T_PARTS} - 1")
    foreach(i RANGE ${last})
      math(EXPR part "${i} + 1")
      add_test(NAME ${name}.${part} COMMAND ${name})
      set_tests_properties(${name}.${part} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_PARTS};GTEST_SHARD_INDEX=${i}")
      list(APPEND entries ${name}.${part})
    endforeach()
  endif()
  set_tests_properties(${entries} PROPERTIES TIMEOUT ${T_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  if(T_LABELS)
    set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# suite_fuzz(<name> SOURCES ... [LIBS ...])
# A libFuzzer target; built only by the native clang build with SUITE_FUZZ.
function(suite_fuzz name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY SUITE_FUZZ_TARGETS ${name})
endfunction()

# suite_windows_module(<target>): the Windows settings every module shares.
function(suite_windows_defs target)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
    _WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)
endfunction()

# suite_tool(<target>...): a helper program of tests or developers whose
# sources do not sit in a test/, bench/ or fuzz/ folder (a test variant of a
# program, say): a tree of deliverables only leaves it out too.
function(suite_tool)
  foreach(t ${ARGN})
    set_property(TARGET ${t} PROPERTY SUITE_TOOL TRUE)
  endforeach()
endfunction()

# suite_leave_out_tools(<dir>): in a tree of deliverables only
# (SUITE_DELIVERABLES_ONLY), the programs and libraries that only tests and
# developers use are not built by default: those from tools/, those whose
# sources sit in a test/, bench/ or fuzz/ folder and those marked with
# suite_tool. Generators of installed files (custom targets) stay, and
# whatever a deliverable links is built all the same. New programs fall in
# by where their sources are; nothing lists the deliverables.
function(suite_leave_out_tools dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(source_dir ${t} SOURCE_DIR)
    list(GET sources 0 first)
    cmake_path(ABSOLUTE_PATH first BASE_DIRECTORY ${source_dir} NORMALIZE)
    cmake_path(RELATIVE_PATH first BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    get_target_property(tool ${t} SUITE_TOOL)
    if(tool OR first MATCHES "^tools/" OR first MATCHES "(^|/)(test|bench|fuzz)/")
      set_property(TARGET ${t} PROPERTY EXCLUDE_FROM_ALL TRUE)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    suite_leave_out_tools(${sub})
  endforeach()
endfunction()

# suite_real_input(<test>...): tests that move the Wine desktop's one pointer
# or type into its one keyboard (the driver's real input), or read the
# screen's pixels, run alone: another program's window shown meanwhile takes
# the activation and may cover the point.
function(suite_real_input)
  set_tests_properties(${ARGN} PROPERTIES RUN_SERIAL TRUE)
endfunction()
