# Runs PROGRAM with ARGS through EMULATOR (both lists joined with "|"; EMULATOR may be empty) and
# checks its exit status (EXIT) and that what it printed, standard output and error together,
# matches the regular expression OUTPUT. MADE must exist afterwards and NOT_MADE must not (both are
# removed first, so nothing from an earlier run counts, and MADE is removed again at the end).
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
foreach(file MADE NOT_MADE)
  if(${file})
    file(REMOVE "${${file}}")
  endif()
endforeach()
execute_process(COMMAND ${emulator} "${PROGRAM}" ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out
                TIMEOUT 60)
if(NOT "${status}" STREQUAL "${EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXIT}; it printed:\n${out}")
endif()
if(NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match '${OUTPUT}':\n${out}")
endif()
if(MADE AND NOT EXISTS "${MADE}")
  message(FATAL_ERROR "${MADE} was not made")
endif()
if(NOT_MADE AND EXISTS "${NOT_MADE}")
  message(FATAL_ERROR "${NOT_MADE} should not have been made")
endif()
# The file the program made beside itself is not left for the next run or for anyone to find.
if(MADE)
  file(REMOVE "${MADE}")
endif()
