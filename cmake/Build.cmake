# Shared build settings: warnings, sanitizers, the program folder and helpers for
# plug-ins and tests.

add_compile_options(-Wall -Wextra)

if(TRESSELON_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TRESSELON_TSAN)
  if(TRESSELON_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The runnable program folder inside the build tree: the executable beside
# Resources/ and the three plug-in folders.
set(TRESSELON_PROGRAM_DIR ${CMAKE_BINARY_DIR}/program)
set(TRESSELON_RESOURCES_DIR ${TRESSELON_PROGRAM_DIR}/Resources)
set(TRESSELON_PLUGIN_PRINTER_DIR ${TRESSELON_PROGRAM_DIR}/PlugIns/Printer)
set(TRESSELON_PLUGIN_HTSV_DIR ${TRESSELON_PROGRAM_DIR}/PlugIns/HTSV)
set(TRESSELON_PLUGIN_MEASURE_DIR ${TRESSELON_PROGRAM_DIR}/PlugIns/Spectrophotometer)
# The system folder: the printer maker's libraries, which our simulated devices stand in for.
set(TRESSELON_SYSTEM_DIR ${TRESSELON_PROGRAM_DIR}/System)
file(MAKE_DIRECTORY ${TRESSELON_RESOURCES_DIR} ${TRESSELON_PLUGIN_PRINTER_DIR} ${TRESSELON_PLUGIN_HTSV_DIR}
     ${TRESSELON_PLUGIN_MEASURE_DIR} ${TRESSELON_SYSTEM_DIR})

# tresselon_run_path(<target> <install-subdir>)
# Where a file of the program folder finds its libraries: its own folder and each folder above it up to
# the program folder, all relative to $ORIGIN. An empty entry would be the current directory and a path
# above the program folder belongs to someone else, so there are neither. A target built inside the
# program folder (in the sub-folder it is installed to) carries these run paths in the build tree as
# well; one built elsewhere keeps CMake's absolute build run path there and gets these when installed.
function(tresselon_run_path target subdir)
  set(paths "$ORIGIN")
  set(up "$ORIGIN")
  string(REPLACE "/" ";" levels "${subdir}")
  foreach(level IN LISTS levels)
    if(NOT level STREQUAL "" AND NOT level STREQUAL ".")
      string(APPEND up "/..")
      list(APPEND paths "${up}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${paths}")

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  if(NOT folder)
    return()
  endif()
  cmake_path(IS_PREFIX TRESSELON_PROGRAM_DIR "${folder}" NORMALIZE inProgramFolder)
  if(NOT inProgramFolder)
    return()
  endif()
  file(RELATIVE_PATH built ${TRESSELON_PROGRAM_DIR} ${folder})
  cmake_path(SET built NORMALIZE "./${built}")
  cmake_path(SET installed NORMALIZE "./${subdir}")
  if(NOT built STREQUAL installed)
    message(FATAL_ERROR "${target} is built in ${built} of the program folder but installed to ${installed}")
  endif()
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
endfunction()

# tresselon_module(<target> <file name> <folder> <install-subdir> sources...)
# A loadable shared library named exactly <file name>.so (no "lib" prefix), hidden
# visibility, placed in <folder> and installed into <install-subdir>.
function(tresselon_module target fileName folder subdir)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${fileName}
    PREFIX ""
    SUFFIX ".so"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${folder})
  # Unique symbols would keep a library loaded after its last unload; the program
  # relies on a fresh plug-in state at each load. Only GCC makes them.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  tresselon_run_path(${target} ${subdir})
  install(TARGETS ${target} LIBRARY DESTINATION ${subdir})
endfunction()

# tresselon_plugin(<target> <folder> <install-subdir> sources...)
# A plug-in, named like its target, in its program-folder plug-in folder.
function(tresselon_plugin target folder subdir)
  tresselon_module(${target} ${target} ${folder} ${subdir} ${ARGN})
endfunction()

# tresselon_device_library(<target> <file name> <folder> <install-subdir> sources...)
# A stand-in for one of the printer maker's libraries, with the maker's file name
# (e.g. XBAPI32.so); only its entry points are exported.
function(tresselon_device_library target fileName folder subdir)
  tresselon_module(${target} ${fileName} ${folder} ${subdir} ${ARGN})
endfunction()

# tresselon_test(<target> sources... [LIBS libs...] [TIMEOUT seconds])
# One GoogleTest executable registered with CTest. TIMEOUT gives its tests a limit of their own in
# place of CTest's default one.
function(tresselon_test target)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT TRESSELON_TESTS)
    return()
  endif()
  add_executable(${target} ${T_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY TRESSELON_TEST_TARGETS ${target})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(TRESSELON_TEST_PCH)
    # The test framework's headers, compiled once for the program instead of once per test file: they are
    # about half of a test file's compile time.
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <functional> <map>
                              <memory> <string> <vector>)
  endif()
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_TIMEOUT)
    list(APPEND properties TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES TRUE
    PROPERTIES ${properties})
endfunction()

# tresselon_runnable_target()
# The target `runnable`: everything the default build makes except the test programs and the
# benchmarks, that is the program folder, the simulated devices and the tools, which the run
# command and the black-box tests start. The test command builds it first, so that the black-box
# runs wait for their charts to dry while the test programs still compile. Called once, after every
# folder is added.
function(tresselon_runnable_target)
  get_property(tests GLOBAL PROPERTY TRESSELON_TEST_TARGETS)
  set(runnable "")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
      if(type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|UTILITY)$" AND NOT excluded
         AND NOT target IN_LIST tests AND NOT target MATCHES "_bench$")
        list(APPEND runnable ${target})
      endif()
    endforeach()
  endwhile()
  add_custom_target(runnable)
  if(runnable)
    add_dependencies(runnable ${runnable})
  endif()
endfunction()
