# Installs the build in BUILD_DIR under PREFIX and builds the engine's
# example (EXAMPLE, a C program) against the installed copy both ways: a
# CMake project with find_package(SudokuEngine) and Sudoku::engine, and cc
# with the flags of pkg-config's sudoku-engine. Both must print EXPECTED
# for the puzzle PUZZLE, with the installed library alone (the build folder
# is not on any path they use); and README shows it as it is. FLAGS: what a
# sanitized library asks of its callers' compile and link.
cmake_minimum_required(VERSION 3.25)

# The README shows the example from its first include on.
file(READ "${EXAMPLE}" example)
string(FIND "${example}" "#include" start)
string(SUBSTRING "${example}" ${start} -1 example)
file(READ "${README}" readme)
string(FIND "${readme}" "${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not show ${EXAMPLE} as it is")
endif()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}/usr"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file lib/libsudoku_engine.a include/sudoku/engine.h
             lib/cmake/SudokuEngine/SudokuEngineConfig.cmake
             lib/cmake/SudokuEngine/SudokuEngineConfigVersion.cmake
             lib/pkgconfig/sudoku-engine.pc)
  if(NOT EXISTS "${PREFIX}/usr/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

function(expect_output program way)
  execute_process(COMMAND "${program}" "${PUZZLE}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "${EXPECTED}\n")
    message(FATAL_ERROR "the example built by ${way} (${status}) printed '${output}' ${errors}")
  endif()
endfunction()

separate_arguments(flags UNIX_COMMAND "${FLAGS}")

# By find_package, in a project of the C language only.
set(project "${PREFIX}/project")
file(MAKE_DIRECTORY "${project}")
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(engine_example LANGUAGES C)
find_package(SudokuEngine 1.0 REQUIRED)
add_executable(engine_example \"${EXAMPLE}\")
target_link_libraries(engine_example PRIVATE Sudoku::engine)
")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${project}" -B "${project}/build" -G "${GENERATOR}"
          "-DCMAKE_PREFIX_PATH=${PREFIX}/usr" "-DCMAKE_C_FLAGS=${FLAGS}"
          "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(status EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${project}/build"
                  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example's CMake project failed (${status}):\n${log}")
endif()
expect_output("${project}/build/engine_example" "find_package")

# By cc and pkg-config, as the example's comment says, with the header
# held to C99 and every warning an error.
find_program(pkg_config pkg-config REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${PREFIX}/usr/lib/pkgconfig"
                        ${pkg_config} --cflags --libs sudoku-engine
                RESULT_VARIABLE status OUTPUT_VARIABLE pc_flags ERROR_VARIABLE errors
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pkg-config sudoku-engine failed: ${errors}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
execute_process(COMMAND cc -std=c99 -Wall -Wextra -Wpedantic -Werror ${flags} "${EXAMPLE}"
                        -o "${PREFIX}/engine_example" ${pc_flags}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cc with pkg-config's flags failed (${status}):\n${log}")
endif()
expect_output("${PREFIX}/engine_example" "cc and pkg-config")
file(REMOVE_RECURSE "${PREFIX}")
