# The DLL holds the text routines' SSE2 paths (the i686 compiler leaves them out unless told) and
# the 16-byte UTF-8 conversions in their SSSE3 and AVX2 forms (each file compiled with its own flag).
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
# The byte shuffle that gathers a window's code points: SSSE3's, and AVX2's VEX form of it.
string(REGEX MATCHALL "[ \t]pshufb[ \t]+" legacy "${out}")
string(REGEX MATCHALL "[ \t]vpshufb[ \t]+" vex "${out}")
list(LENGTH legacy legacy_count)
list(LENGTH vex vex_count)
if(legacy_count LESS 1 OR vex_count LESS 1)
  message(FATAL_ERROR "${FILE} holds ${legacy_count} SSSE3 and ${vex_count} AVX2 shuffles; a form of the 16-byte conversions is missing")
endif()
