# The batch modes as a layer, read from their libraries' symbol tables: of
# the project's own code they use the engine's public calls alone (namespace
# sudoku::engine), nothing of the program's statements or of the frame.
cmake_minimum_required(VERSION 3.25)
find_program(nm_program nm REQUIRED)

foreach(library IN LISTS BATCH_LIBS)
  execute_process(COMMAND ${nm_program} -C -u --format=posix ${library}
                  OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm ${library} failed (${status})")
  endif()
  string(REPLACE "\n" ";" undefined "${undefined}")
  foreach(line IN LISTS undefined)
    if(line MATCHES "^(sudoku::.*) U *$")
      set(symbol "${CMAKE_MATCH_1}")
      if(NOT symbol MATCHES "^sudoku::(engine|batch)::")
        message(FATAL_ERROR "${library} uses ${symbol}, outside the engine's header")
      endif()
    endif()
  endforeach()
endforeach()
