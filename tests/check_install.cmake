# Installs the build in BUILD_DIR under PREFIX and checks what lands there;
# the manual page names VERSION and the sample puzzle in DOCDIR under PREFIX,
# the copy command of its example works, and the README's links find their
# files.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/sudoku bin/sudoku2 share/man/man1/sudoku.1 share/man/man1/sudoku2.1
             share/doc/sudoku/sudotest.txt share/doc/sudoku/README.md
             share/doc/sudoku/CHANGELOG.md share/doc/sudoku/doc/search.md)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# Every relative link of the installed README finds its file.
file(READ "${PREFIX}/${DOCDIR}/README.md" readme)
string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${readme}")
foreach(link ${links})
  string(REGEX REPLACE "^\\]\\(([^)#]*).*$" "\\1" target "${link}")
  if(NOT target MATCHES "^[a-z]+:" AND NOT target STREQUAL "" AND
     NOT EXISTS "${PREFIX}/${DOCDIR}/${target}")
    message(FATAL_ERROR "the installed README links ${target}, which is not installed")
  endif()
endforeach()
find_program(MAN man)
if(MAN)
  # The page by its file, and by the second executable's name as man finds it.
  foreach(arguments "-l;${PREFIX}/share/man/man1/sudoku.1" "-M;${PREFIX}/share/man;sudoku2")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} ${arguments}
                    RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "man ${arguments} failed (${status}): ${warnings}")
    endif()
    foreach(text "EXIT STATUS" "FILES" "KEYS" "PUZZLE FORMAT" "Writing the puzzle file"
                 "ENVIRONMENT" "EXAMPLES" "SEE ALSO" "sudoku2" "sudoku ${VERSION}"
                 "${PREFIX}/${DOCDIR}/sudotest.txt")
      string(FIND "${page}" "${text}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "man ${arguments}: the manual page lacks ${text}")
      endif()
    endforeach()
  endforeach()
endif()
# The example copies the sample from where the page says it is.
file(STRINGS "${PREFIX}/share/man/man1/sudoku.1" copy REGEX "^cp ")
string(REGEX REPLACE "^cp ([^ ]+) \\.$" "\\1" sample "${copy}")
if(NOT sample STREQUAL "${PREFIX}/${DOCDIR}/sudotest.txt" OR NOT EXISTS "${sample}")
  message(FATAL_ERROR "the example copies '${sample}' (from: ${copy})")
endif()
file(REMOVE_RECURSE "${PREFIX}")
