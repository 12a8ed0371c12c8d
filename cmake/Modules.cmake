# Helpers that keep each module's CMakeLists.txt short.

# Adds every direct subfolder of DIR that holds a CMakeLists.txt, in name order.
function(vantrelo_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# With VANTRELO_UNITY a target compiles its sources in batches of VANTRELO_UNITY_BATCH,
# one compiler run each. Most of a source's compile time goes to what it shares with
# its neighbours: reading the headers (JSON, fmt, Asio, GoogleTest, the standard
# library) and, under the sanitizers above all, generating code for the same template
# instances (nlohmann::json's parser and serializer, fmt's writers, std containers)
# again in every object. A batch reads and generates them once. Names in a source's
# unnamed namespace must then be unique within its target (scripts/check-unity-names).
function(vantrelo_batch_sources target)
  if(NOT VANTRELO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTRELO_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch a source is no longer the main file, so g++ treats the types of its
    # unnamed namespace (and the coroutine frames that use them) as if a header
    # declared them, and warns on every member of such a type.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vantrelo_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library whose headers sit beside its sources; includes are written
# from src/ ("base/result.h", "folioscan/pdf/object.h"). Its sources compile in
# batches (vantrelo_batch_sources).
function(vantrelo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  vantrelo_batch_sources(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Test files compile unoptimised in debug builds: optimising their large test bodies
# (JSON literals, many assertions) adds a quarter to a third to their compile time,
# while the code under test keeps the build's own flags.
set(VANTRELO_TEST_COMPILE_OPTIONS $<$<CONFIG:Debug>:-O0>)

# vantrelo_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [ENV ...] [TIMEOUT SECONDS])
# The GoogleTest sources of one test folder. They compile as the object library NAME,
# so that the folder may still add definitions or dependencies to NAME, and link into
# one test program per module and label set (vantrelo_test_programs): tests/store/**
# into build/tests/test_store, the corpus cases of tests/folioscan/** into
# test_folioscan_corpus. A few programs link much faster than one a folder, each
# linking the same libraries again. The cases are listed at test time so that ctest -j
# spreads them; each runs with the longest TIMEOUT (default 120 s) and every ENV
# entry of its program. An ENV entry that sets a variable of its program to another
# value gives the folder a program of its own, NAME_program.
function(vantrelo_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS;ENV" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  vantrelo_batch_sources(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    VANTRELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTRELO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${name} PRIVATE ${VANTRELO_TEST_COMPILE_OPTIONS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()

  # The module: the first folder below tests/.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" module "${folder}")
  string(MAKE_C_IDENTIFIER "test_${module}" program)
  foreach(label IN LISTS ARG_LABELS)
    string(MAKE_C_IDENTIFIER "${program}_${label}" program)
  endforeach()
  get_property(env GLOBAL PROPERTY VANTRELO_TEST_${program}_ENV)
  foreach(entry IN LISTS ARG_ENV)
    string(REGEX MATCH "^[^=]*=" variable "${entry}")
    foreach(present IN LISTS env)
      if(present MATCHES "^${variable}" AND NOT present STREQUAL entry)
        set(program ${name}_program)
        set(env "")
        break()
      endif()
    endforeach()
  endforeach()
  foreach(entry IN LISTS ARG_ENV)
    if(NOT entry IN_LIST env)
      list(APPEND env "${entry}")
    endif()
  endforeach()

  get_property(programs GLOBAL PROPERTY VANTRELO_TEST_PROGRAMS)
  if(NOT program IN_LIST programs)
    set_property(GLOBAL APPEND PROPERTY VANTRELO_TEST_PROGRAMS ${program})
    set_property(GLOBAL PROPERTY VANTRELO_TEST_${program}_LABELS "${ARG_LABELS}")
    set_property(GLOBAL PROPERTY VANTRELO_TEST_${program}_TIMEOUT ${ARG_TIMEOUT})
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTRELO_TEST_${program}_MEMBERS ${name})
  set_property(GLOBAL PROPERTY VANTRELO_TEST_${program}_ENV "${env}")
  get_property(timeout GLOBAL PROPERTY VANTRELO_TEST_${program}_TIMEOUT)
  if(ARG_TIMEOUT GREATER timeout)
    set_property(GLOBAL PROPERTY VANTRELO_TEST_${program}_TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# Links the programs that vantrelo_test calls gathered and registers their cases; called
# once, after every test folder.
function(vantrelo_test_programs)
  get_property(programs GLOBAL PROPERTY VANTRELO_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_property(members GLOBAL PROPERTY VANTRELO_TEST_${program}_MEMBERS)
    get_property(labels GLOBAL PROPERTY VANTRELO_TEST_${program}_LABELS)
    get_property(timeout GLOBAL PROPERTY VANTRELO_TEST_${program}_TIMEOUT)
    get_property(env GLOBAL PROPERTY VANTRELO_TEST_${program}_ENV)
    add_executable(${program})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${program} PRIVATE ${members} GTest::gtest_main)
    set(props TIMEOUT ${timeout})
    if(labels)
      list(APPEND props LABELS "${labels}")
    endif()
    if("gui" IN_LIST labels)
      # GUI cases share one X screen without a window manager, where every new
      # window opens at the top-left corner: run them one at a time so that no
      # window covers another's checks (screen sampling, focus).
      list(APPEND props RESOURCE_LOCK x_display)
    endif()
    # A parameterised case is named by its suite's name generator alone: the value
    # printed beside it holds the bytes of pointers, new names at every build.
    gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ${props})
    if(env)
      # The discovered cases get their environment from a script run after discovery:
      # PROPERTIES would keep only the first variable of a list.
      set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${program}_environment.cmake")
      file(WRITE "${env_script}"
        "foreach(test_name IN LISTS ${program}_TESTS)\n"
        "  set_tests_properties(\"\${test_name}\" PROPERTIES ENVIRONMENT \"${env}\")\n"
        "endforeach()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
    endif()
  endforeach()
endfunction()

# vantrelo_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark binary in bin/bench/.
function(vantrelo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vantrelo_batch_sources(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
