# What the checks of both zips share, included by check_package.cmake and check_try_package.cmake:
# the arguments they need, the problems they gather, and the checks of a stripped program and of a
# text for Windows users.

# Stops unless every variable named is set; ZIP and OUT become absolute and ZIP must exist.
macro(zip_check_arguments)
  get_filename_component(zip_check_script "${CMAKE_SCRIPT_MODE_FILE}" NAME)
  foreach(var ${ARGN})
    if("${${var}}" STREQUAL "")
      message(FATAL_ERROR "${zip_check_script} needs -D${var}=...")
    endif()
  endforeach()
  get_filename_component(ZIP "${ZIP}" ABSOLUTE)
  get_filename_component(OUT "${OUT}" ABSOLUTE)
  if(NOT EXISTS "${ZIP}")
    message(FATAL_ERROR "no package at ${ZIP}")
  endif()
  set(problems "")
endmacro()

# ZIP unpacked into an empty OUT.
macro(unpack_zip)
  file(REMOVE_RECURSE "${OUT}")
  file(MAKE_DIRECTORY "${OUT}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ZIP}" WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ZIP} does not unpack")
  endif()
endmacro()

macro(problem text)
  string(APPEND problems "\n  ${text}")
endmacro()

# No debugging sections and no symbol table in the program at `path`.
macro(check_stripped path label)
  execute_process(COMMAND ${OBJDUMP} -h "${path}" OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.debug_")
    problem("${label} still has debugging sections")
  endif()
  execute_process(COMMAND ${OBJDUMP} -t "${path}" OUTPUT_VARIABLE symbols)
  if(symbols MATCHES "\\[ *[0-9]+\\]")
    problem("${label} still has a symbol table")
  endif()
endmacro()

# CR LF throughout, so every editor shows the lines. file(READ) drops carriage returns, so the line
# ends are read as bytes.
macro(check_crlf path label)
  file(READ "${path}" hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  list(JOIN bytes " " bytes)
  string(REPLACE "0d 0a" "" without_crlf " ${bytes} ")
  if(without_crlf MATCHES " 0[ad] ")
    problem("${label} has line ends other than CR LF")
  endif()
endmacro()

# Every text of the list after `label` is in the file at `path` (blanks and line ends as one blank).
# A function, not a macro: a macro would read the backslashes of the texts as escapes.
function(check_says path label)
  file(READ "${path}" says)
  string(REGEX REPLACE "[ \r\n]+" " " says "${says}")
  foreach(want IN LISTS ARGN)
    string(FIND "${says}" "${want}" at)
    if(at LESS 0)
      problem("${label} does not say '${want}'")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
