# The DLL holds the text routines' SSE2 paths: the i686 compiler leaves them out unless told.
#   cmake -DOBJDUMP=<objdump> -DFILE=<scribbet.dll> -P check_vector_code.cmake
execute_process(COMMAND ${OBJDUMP} -d ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${FILE}")
endif()
# The byte mask of a 16-byte block: both the zero search and the widening of ASCII runs use it.
string(REGEX MATCHALL "pmovmskb[ \t]+%xmm" masks "${out}")
list(LENGTH masks count)
if(count LESS 2)
  message(FATAL_ERROR "${FILE} holds ${count} SSE2 byte masks; the text routines' vector paths are missing")
endif()
