# The program installed as a player is: PROGRAM and the libraries it needs (BESIDE, "|" between)
# in a folder DIR, the component COMPONENT in DIR/components. It must load the component from
# there and play a session with it, and every other library there beside it; a file there that is
# no library must be named with the system's reason and left out; with nothing to load it must say
# where it looked. EMULATOR runs the program ("|" between).
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" beside "${BESIDE}")
get_filename_component(program_name "${PROGRAM}" NAME)
get_filename_component(component_name "${COMPONENT}" NAME)
get_filename_component(component_ext "${COMPONENT}" LAST_EXT)
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}/components")
file(COPY "${PROGRAM}" ${beside} DESTINATION "${DIR}")
file(COPY "${COMPONENT}" DESTINATION "${DIR}/components")
file(WRITE "${DIR}/layout.session"
     "set plugin_on 1\nset file_name \"layout.txt\"\nset quit_string \"Bye.\"\nquit\nexpect-file \"Bye.\"\n")

function(run_in_layout expected_status pattern)
  execute_process(COMMAND ${emulator} "${DIR}/${program_name}" --session layout.session --output-dir out
                  WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 60)
  if(NOT "${status}" STREQUAL "${expected_status}")
    message(FATAL_ERROR "exit status ${status}, expected ${expected_status}; it printed:\n${out}")
  endif()
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "the output does not match '${pattern}':\n${out}")
  endif()
endfunction()

run_in_layout(0 ".*")
if(NOT EXISTS "${DIR}/out/layout.txt")
  message(FATAL_ERROR "the component in the components folder wrote nothing")
endif()

# Every library of the folder is loaded: a second copy of the component writes its own file, with
# the settings of its own name.
file(COPY_FILE "${COMPONENT}" "${DIR}/components/zz-second${component_ext}")
file(MAKE_DIRECTORY "${DIR}/profile")
file(REMOVE "${DIR}/out/layout.txt")
execute_process(COMMAND ${emulator} "${DIR}/${program_name}" --session layout.session --output-dir out --profile profile
                WORKING_DIRECTORY "${DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT EXISTS "${DIR}/profile/zz-second.settings")
  message(FATAL_ERROR "exit status ${status}; the second component kept no settings of its own:\n${out}")
endif()
file(REMOVE "${DIR}/components/zz-second${component_ext}")

# Not a library: named, with the system's reason after the path, and left out.
file(WRITE "${DIR}/components/a-broken${component_ext}" "not a library")
if(component_ext STREQUAL ".dll")
  # Written the system's way, one separator throughout: ...\components\a-broken.dll.
  set(broken_path "[A-Za-z]:[^/\n]*\\\\components\\\\a-broken\\.dll")
else()
  set(broken_path "[^\n]*/components/a-broken\\.so")
endif()
run_in_layout(0 "tessaphon: cannot load ${broken_path}: [A-Za-z%][^\n]+; the host runs without it")
if(NOT EXISTS "${DIR}/out/layout.txt")
  message(FATAL_ERROR "the component beside the broken one wrote nothing")
endif()

# Nothing that loads: the program says why and stops.
file(REMOVE "${DIR}/components/${component_name}")
run_in_layout(1 "tessaphon: cannot load [^\n]*a-broken${component_ext}")
file(REMOVE "${DIR}/components/a-broken${component_ext}")
run_in_layout(1 "no component to load: [^\n]*components holds no")
file(REMOVE_RECURSE "${DIR}")
