# The layers as a build fact, read from the libraries' symbol tables and the
# engine's sources: the statements' library (PROGRAM_LIB) calls no
# operating-system function of its own; the frame's library (CONSOLE_LIB)
# uses nothing that the statements' library defines; and the engine
# (ENGINE_LIB, its sources in ENGINE_DIR) uses nothing of either and
# includes none of their headers.
cmake_minimum_required(VERSION 3.25)
find_program(nm_program nm REQUIRED)

execute_process(COMMAND ${nm_program} -u --format=posix ${PROGRAM_LIB}
                OUTPUT_VARIABLE program_undefined RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm ${PROGRAM_LIB} failed (${status})")
endif()
string(REPLACE "\n" ";" program_undefined "${program_undefined}")
set(system_calls open open64 read __read_chk write ioctl tcsetattr tcgetattr sigaction
    close poll ppoll isatty)
foreach(line IN LISTS program_undefined)
  string(REGEX REPLACE "^([^ @]+).*" "\\1" symbol "${line}")
  if(symbol IN_LIST system_calls)
    message(FATAL_ERROR "program/ calls the operating system itself: ${symbol}")
  endif()
endforeach()

# The symbols of namespace sudoku that a library defines, into `out`.
function(defined_names library out)
  execute_process(COMMAND ${nm_program} -C -g --defined-only --format=posix ${library}
                  OUTPUT_VARIABLE defined)
  string(REPLACE "\n" ";" defined "${defined}")
  set(names "")
  foreach(line IN LISTS defined)
    if(line MATCHES "^(sudoku::.*) [TDBRW] ")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(LENGTH names count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no symbols of namespace sudoku found in ${library}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Fails when `library` leaves undefined a symbol of namespace sudoku that is
# among `names` (a list variable): `what` names the arrow.
function(expect_no_use library names what)
  execute_process(COMMAND ${nm_program} -C -u --format=posix ${library}
                  OUTPUT_VARIABLE undefined)
  string(REPLACE "\n" ";" undefined "${undefined}")
  foreach(line IN LISTS undefined)
    if(line MATCHES "^(sudoku::.*) U" AND CMAKE_MATCH_1 IN_LIST ${names})
      message(FATAL_ERROR "${what}: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endfunction()

defined_names(${PROGRAM_LIB} program_names)
defined_names(${CONSOLE_LIB} console_names)
expect_no_use(${CONSOLE_LIB} program_names "console/ uses program/")
expect_no_use(${ENGINE_LIB} program_names "engine/ uses program/")
expect_no_use(${ENGINE_LIB} console_names "engine/ uses console/")

file(GLOB_RECURSE engine_sources "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp")
foreach(source IN LISTS engine_sources)
  file(STRINGS "${source}" includes REGEX "^#include [\"<](console|program|app)/")
  if(includes)
    message(FATAL_ERROR "engine/ includes the program's headers: ${source}: ${includes}")
  endif()
endforeach()
