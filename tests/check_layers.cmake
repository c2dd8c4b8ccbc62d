# The layers as a build fact, read from the two libraries' symbol tables:
# the statements' library (SOLVER_LIB) calls no operating-system function of
# its own, and the frame's library (CONSOLE_LIB) uses nothing that the
# statements' library defines.
cmake_minimum_required(VERSION 3.25)
find_program(nm_program nm REQUIRED)

execute_process(COMMAND ${nm_program} -u --format=posix ${SOLVER_LIB}
                OUTPUT_VARIABLE solver_undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm ${SOLVER_LIB} failed (${status})")
endif()
string(REPLACE "\n" ";" solver_undefined "${solver_undefined}")
set(system_calls open open64 read __read_chk write ioctl tcsetattr tcgetattr sigaction
    close poll ppoll isatty)
foreach(line IN LISTS solver_undefined)
  string(REGEX REPLACE "^([^ @]+).*" "\\1" symbol "${line}")
  if(symbol IN_LIST system_calls)
    message(FATAL_ERROR "program/ calls the operating system itself: ${symbol}")
  endif()
endforeach()

# Symbols of namespace sudoku: defined in solver/, wanted by console/.
execute_process(COMMAND ${nm_program} -C -g --defined-only --format=posix ${SOLVER_LIB}
                OUTPUT_VARIABLE solver_defined)
execute_process(COMMAND ${nm_program} -C -u --format=posix ${CONSOLE_LIB}
                OUTPUT_VARIABLE console_undefined)
string(REPLACE "\n" ";" solver_defined "${solver_defined}")
string(REPLACE "\n" ";" console_undefined "${console_undefined}")
set(solver_names "")
foreach(line IN LISTS solver_defined)
  if(line MATCHES "^(sudoku::.*) [TDBR] ")
    list(APPEND solver_names "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH solver_names defined_count)
if(defined_count EQUAL 0)
  message(FATAL_ERROR "no symbols of namespace sudoku found in ${SOLVER_LIB}")
endif()
foreach(line IN LISTS console_undefined)
  if(line MATCHES "^(sudoku::.*) U" AND CMAKE_MATCH_1 IN_LIST solver_names)
    message(FATAL_ERROR "console/ uses solver/: ${CMAKE_MATCH_1}")
  endif()
endforeach()
