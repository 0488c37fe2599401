# Helpers shared by every subsystem library.

# vamo_add_library(<name> [DEPENDS <libs...>])
# Builds one static library from every source below the folder, tests excluded.
function(vamo_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  list(FILTER sources EXCLUDE REGEX "/bench/")
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(n ${nested})
    get_filename_component(d ${n} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${d}/")
  endforeach()
  if(NOT sources)
    # A subsystem without code yet: an empty interface target keeps its dependants linking.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  target_compile_definitions(${name} PUBLIC VAMO_VERSION="${VAMO_VERSION}")
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VAMO_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VAMO_UNITY_BATCH})
endfunction()

# vamo_test_suites(<program> PREFIX <prefix> [ENVIRONMENT <NAME=value>...])
# Registers a CTest test "<prefix><Suite>" per test suite of a GoogleTest program; the suites are listed when CTest
# starts (cmake/SuiteTests.cmake). Each suite writes its cases' results to build/test-results/<test>.xml.
function(vamo_test_suites program)
  cmake_parse_arguments(ARG "" "PREFIX" "ENVIRONMENT" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(VAMO_SUITE_PROGRAM [==[$<TARGET_FILE:${program}>]==])
set(VAMO_SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VAMO_SUITE_PREFIX [==[${ARG_PREFIX}]==])
set(VAMO_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake]==])
set(VAMO_SUITE_ENV [==[${ARG_ENVIRONMENT}]==])
set(VAMO_SUITE_RESULTS [==[${PROJECT_BINARY_DIR}/test-results]==])
set(VAMO_SUITE_TIMEOUT 900)
include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# vamo_add_tests(<library> [DEPENDS <libs...>])
# One test executable per library from <folder>/tests/**.cpp; each suite is registered as <library>.<Suite>.
# DEPENDS names test-only libraries (for example vamo_client_db, the temporary client database).

function(vamo_add_tests lib)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${lib}_tests ${sources})
  target_link_libraries(${lib}_tests PRIVATE ${lib} ${ARG_DEPENDS} vamo_test_main GTest::gtest GTest::gmock)
  target_compile_options(${lib}_tests PRIVATE -Wall -Wno-unused-parameter)
  target_precompile_headers(${lib}_tests PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <gtest/gtest.h> <gmock/gmock.h>)
  set_target_properties(${lib}_tests PROPERTIES UNITY_BUILD ${VAMO_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VAMO_UNITY_BATCH})
  vamo_test_suites(${lib}_tests PREFIX "${lib}.")
endfunction()
