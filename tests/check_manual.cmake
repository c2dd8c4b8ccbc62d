# Checks the manual page in MAN_DIR as its two formatters see it: mandoc's
# lint (every level, style included) and groff with all warnings must both
# have nothing to say.
foreach(tool mandoc groff)
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message(FATAL_ERROR "${tool} is missing (Debian: apt-get install mandoc groff-base)")
  endif()
endforeach()
foreach(check "${mandoc_program};-Tlint;-Wstyle" "${groff_program};-ww;-man;-Tutf8;-z")
  execute_process(COMMAND ${check} "${MAN_DIR}/sudoku.1"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    list(JOIN check " " command)
    message(FATAL_ERROR "${command} (status ${status}):\n${output}")
  endif()
endforeach()
