# Helpers that keep the build one line per module, so adding a source file
# never needs a CMake edit.

set(SAHM_WARNINGS -Wall -Wextra)

if(SAHM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SAHM_FUZZ needs clang: CC=clang CXX=clang++ cmake ...")
  endif()
  if(NOT SAHM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SAHM_FUZZ already builds with ASan and UBSan; leave SAHM_SANITIZE empty")
  endif()
  # Coverage for the fuzzers' guidance everywhere; each fuzzer adds libFuzzer's main.
  # Clang 14 cannot emit the call-type check of -fsanitize=function for some
  # coroutines ("Cannot represent a difference across sections"): that one check is left out.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SAHM_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(SAHM_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT SAHM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "SAHM_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Where the shipped data (default catalogue, blank progress template, settings) lives.
set(SAHM_ASSETS_DIR "${PROJECT_SOURCE_DIR}/assets")

# sahm_module(NAME DIR... DEPS dep...): a static library of every .cpp in the
# folders; an interface library while a folder is still empty.
function(sahm_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS M_UNPARSED_ARGUMENTS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
    target_compile_options(${name} PRIVATE ${SAHM_WARNINGS})
    target_compile_definitions(${name} PUBLIC SAHM_ASSETS_DIR="${SAHM_ASSETS_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
    target_compile_definitions(${name} INTERFACE SAHM_ASSETS_DIR="${SAHM_ASSETS_DIR}")
  endif()
endfunction()

# sahm_program(NAME DIR DEPS dep...): an executable of every .cpp in DIR.
function(sahm_program name dir)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${P_DEPS})
  target_compile_options(${name} PRIVATE ${SAHM_WARNINGS})
endfunction()

# sahm_test(NAME DIR DEPS dep...): one GoogleTest binary per test folder, one
# CTest entry per binary (runs are fast; --gtest_filter narrows them by hand).
function(sahm_test name dir)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${SAHM_WARNINGS})
  target_compile_definitions(${name} PRIVATE SAHM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "SAHM_TEST=1")
endfunction()
