# Compiles one probe file exactly as a source of the pure library is compiled
# (its command from compile_commands.json, syntax only) and checks the verdict.
#   -DCOMMANDS=<build>/compile_commands.json  -DSOURCE=<a source of the layer>
#   -DPROBE=<file to compile>  -DEXPECT=pass|fail
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(command "")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  if(file STREQUAL SOURCE)
    string(JSON command GET "${json}" ${i} command)
    string(JSON directory GET "${json}" ${i} directory)
    break()
  endif()
endforeach()
if(command STREQUAL "")
  message(FATAL_ERROR "no compile command for ${SOURCE} in ${COMMANDS}")
endif()

# Keep the compiler and its flags; drop the source, the object and the
# dependency file of the real build.
separate_arguments(args UNIX_COMMAND "${command}")
set(probe_args "")
set(skip FALSE)
foreach(arg IN LISTS args)
  if(skip)
    set(skip FALSE)
  elseif(arg MATCHES "^-(o|c|MT|MF|MQ)$")
    set(skip TRUE)
  elseif(NOT arg MATCHES "^-MM?D$")
    list(APPEND probe_args "${arg}")
  endif()
endforeach()

execute_process(COMMAND ${probe_args} -fsyntax-only "${PROBE}"
                WORKING_DIRECTORY "${directory}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "pass" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROBE} should compile in the pure layer:\n${err}")
elseif(EXPECT STREQUAL "fail")
  # Refused for the right reason: a Qt Widgets header is out of reach.
  if(rc EQUAL 0)
    message(FATAL_ERROR "${PROBE} compiled in the pure layer, which must not see widgets")
  elseif(NOT err MATCHES "fatal error: Q[A-Za-z]+: No such file or directory")
    message(FATAL_ERROR "${PROBE} failed, but not for a missing widget header:\n${err}")
  endif()
  string(REGEX MATCH "fatal error: [^\n]*" why "${err}")
  message(STATUS "refused as it must be: ${why}")
endif()
