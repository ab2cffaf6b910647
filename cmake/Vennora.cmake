# Helpers shared by every folder of the build.

# Adds each immediate sub-folder of DIR that has a CMakeLists.txt, in name order.
function(vennora_add_subdirs dir)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${dir}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# vennora_library(NAME name [DEPS lib...] [SOURCES extra...])
# A static library from every .cpp below the calling folder. DEPS names that are
# not targets of the build are skipped, so a layer can name a sibling that
# another folder has not added yet.
function(vennora_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Resolved when the build is generated, after every folder has been read, so
  # the order in which folders are added does not matter.
  set(deps)
  foreach(d IN LISTS A_DEPS)
    list(APPEND deps "$<TARGET_NAME_IF_EXISTS:${d}>")
  endforeach()
  if(srcs OR A_SOURCES)
    add_library(${A_NAME} STATIC ${srcs} ${A_SOURCES})
    target_link_libraries(${A_NAME} PUBLIC ${deps})
  else()
    add_library(${A_NAME} INTERFACE)
    target_link_libraries(${A_NAME} INTERFACE ${deps})
  endif()
endfunction()

# fontconfig keeps its configuration and caches for the life of the process;
# every program that draws text would otherwise be reported as leaking them.
set(VENNORA_LSAN_OPTIONS "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/richtext/fontconfig.supp")

# vennora_test(NAME name DEPS lib... [ENV VAR=value...])
# One GoogleTest program from every .cpp below the calling folder, run by ctest
# as one test. Tests find their data through VENNORA_SOURCE_DIR; settings and
# the registry store go to a scratch folder, never the user's own.
function(vennora_test)
  cmake_parse_arguments(A "" "NAME" "DEPS;ENV" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${A_NAME} ${srcs})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${A_NAME} PRIVATE VENNORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  set_tests_properties(${A_NAME} PROPERTIES
    ENVIRONMENT "VENNORA_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp/${A_NAME};VENNORA_CONFIG_DIR=${CMAKE_BINARY_DIR}/testtmp/${A_NAME}/config;${VENNORA_LSAN_OPTIONS};${A_ENV}")
endfunction()

# vennora_bench(NAME name SOURCES src... DEPS lib...)
function(vennora_bench)
  cmake_parse_arguments(A "" "NAME" "DEPS;SOURCES" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_compile_definitions(${A_NAME} PRIVATE VENNORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# vennora_fuzzer(NAME name SOURCES src... DEPS lib... CORPUS dir)
# With VENNORA_FUZZ (clang) the target is a libFuzzer program. Otherwise it is
# linked with a replay driver and ctest runs it over the kept corpus, so every
# build checks that the corpus inputs still pass.
function(vennora_fuzzer)
  cmake_parse_arguments(A "" "NAME;CORPUS" "DEPS;SOURCES" ${ARGN})
  if(VENNORA_FUZZ)
    add_executable(${A_NAME} ${A_SOURCES})
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${A_NAME} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(VENNORA_TESTS)
      add_test(NAME ${A_NAME} COMMAND ${A_NAME} ${A_CORPUS})
      set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "${VENNORA_LSAN_OPTIONS}")
    endif()
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
endfunction()
