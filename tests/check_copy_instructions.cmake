# The two copies of the search as the engine's archive (ENGINE_LIB) holds
# them, read from its machine code with objdump (OBJDUMP): the baseline runs
# on every x86-64, so no function outside the copy with_bit_count has the
# bit-count instruction; and with STEPS on (an optimised build), the fast
# copy has it and nothing that its steps reach by calls counts bits through
# libgcc's routine (__popcountdi2). The archive's machine code is what a
# caller links without link-time optimisation. Names are read mangled
# ("14with_bit_count").
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -dr --no-show-raw-insn ${ENGINE_LIB}
                OUTPUT_FILE ${WORK_DIR}/engine_copies.dis RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump ${ENGINE_LIB} failed (${status})")
endif()
file(STRINGS ${WORK_DIR}/engine_copies.dis lines
     REGEX "^[0-9a-f]+ <|\tpopcnt|\t(call|jmp) |R_X86_64_PLT32")

# Each function's callees into callees_<name> (calls and tail calls: by
# the relocation that follows the instruction in an object file, else by
# the address objdump resolved), the fast copy's steps (CopySteps' members)
# into `steps`.
set(function "")
set(fast_count 0)
set(steps "")
set(pending "")
macro(take_pending)
  if(pending AND NOT pending STREQUAL function)
    list(APPEND "callees_${function}" "${pending}")
  endif()
  set(pending "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "R_X86_64_PLT32\t([^-+]+)")
    set(pending "${CMAKE_MATCH_1}")
    take_pending()
    continue()
  endif()
  take_pending()
  if(line MATCHES "^[0-9a-f]+ <([^>]*)>:$")
    set(function "${CMAKE_MATCH_1}")
    set("callees_${function}" "")
    if(function MATCHES "14with_bit_count.*9CopySteps[0-9]")
      list(APPEND steps "${function}")
    endif()
  elseif(line MATCHES "\tpopcnt")
    if(function MATCHES "14with_bit_count")
      math(EXPR fast_count "${fast_count} + 1")
    else()
      message(SEND_ERROR "the bit-count instruction outside the fast copy: ${function}")
    endif()
  elseif(line MATCHES "\t(call|jmp) +[0-9a-f]+ <([^>+]+)")
    set(pending "${CMAKE_MATCH_2}")
  endif()
endforeach()
take_pending()
if(STEPS)
  if(fast_count EQUAL 0)
    message(FATAL_ERROR "no bit-count instruction in the fast copy of ${ENGINE_LIB}")
  endif()
  if(NOT steps)
    message(FATAL_ERROR "no steps of the fast copy found in ${ENGINE_LIB}")
  endif()
  # Everything the steps reach, one call at a time.
  set(reached ${steps})
  set(todo ${steps})
  while(todo)
    list(POP_FRONT todo caller)
    foreach(callee IN LISTS "callees_${caller}")
      if(callee STREQUAL "__popcountdi2")
        message(SEND_ERROR "the fast copy counts bits through libgcc: ${caller}")
      elseif(NOT callee IN_LIST reached)
        list(APPEND reached "${callee}")
        list(APPEND todo "${callee}")
      endif()
    endforeach()
  endwhile()
endif()
