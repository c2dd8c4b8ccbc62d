# Runs scripts/bench-figures on the saved benchmark output in FIXTURES (two
# search runs, two whole-run runs, given out of order, one with an aggregate
# entry, and the text of a side-by-side run) and compares what it prints with
# FIXTURES/expected.md.
find_program(PYTHON3 python3)
if(NOT PYTHON3)
  message(FATAL_ERROR "python3 is missing (Debian: apt-get install python3)")
endif()
execute_process(COMMAND ${PYTHON3} "${SCRIPT}" "${FIXTURES}/run-2.json" "${FIXTURES}/search-1.json"
                        "${FIXTURES}/search-2.json" "${FIXTURES}/side-by-side.txt"
                        "${FIXTURES}/run-1.json"
                RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
file(READ "${FIXTURES}/expected.md" expected)
if(NOT status EQUAL 0 OR NOT printed STREQUAL expected)
  message(FATAL_ERROR "bench-figures (status ${status}) printed:\n${printed}${errors}\n"
                      "instead of:\n${expected}")
endif()
