# Proves a layer's boundary with the compiler (cmake/layers.cmake): a probe
# placed in one of the layer's folders in its mirror, compiled exactly as the
# layer's own sources there are compiled (their command from
# compile_commands.json, syntax only), includes one header in every spelling
# a source in that folder could use:
#   "h", <h>, and relative to the folder "../h" and "./../h" (for a header in
#   another folder), or for a Qt header (<QWidget>) "QWidget" and <QWidget>.
# pass: the probe with all of them compiles. fail: each spelling alone is
# refused because the header is not there for the layer, named at the probe's
# own include.
#   -DCOMMANDS=<build>/compile_commands.json  -DMIRROR=<build>/layers/<part>
#   -DFOLDER=<folder of the probe, e.g. ui/widgets>  -DROOT=<source tree>
#   -DHEADER=<core/x.h | <QWidget>>  -DEXPECT=pass|fail
#   -DWORK=<scratch folder>  -DNAME=<unique name for the probe>
cmake_policy(VERSION 3.25)

# The command of a source of the layer that lies directly in FOLDER.
file(READ "${COMMANDS}" json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(command "")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  string(FIND "${file}" "${MIRROR}/${FOLDER}/" at)
  if(at EQUAL 0)
    string(LENGTH "${MIRROR}/${FOLDER}/" n)
    string(SUBSTRING "${file}" ${n} -1 rest)
    if(NOT rest MATCHES "/")
      string(JSON command GET "${json}" ${i} command)
      string(JSON directory GET "${json}" ${i} directory)
      break()
    endif()
  endif()
endforeach()
if(command STREQUAL "")
  message(FATAL_ERROR "no compile command for a source in ${MIRROR}/${FOLDER}/")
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

# The spellings, each with the name the compiler gives when it is missing.
if(HEADER MATCHES "^<(.*)>$")
  set(name "${CMAKE_MATCH_1}")
  set(spellings "<${name}>" "\"${name}\"")
  set(names "${name}" "${name}")
else()
  # A header of the program: it must exist, or a refusal proves nothing.
  if(NOT EXISTS "${ROOT}/${HEADER}")
    message(FATAL_ERROR "${HEADER} is not in the source tree; the probe no longer fits it")
  endif()
  file(RELATIVE_PATH relative "${ROOT}/${FOLDER}" "${ROOT}/${HEADER}")
  set(spellings "\"${HEADER}\"" "<${HEADER}>" "\"${relative}\"" "\"./${relative}\"")
  set(names "${HEADER}" "${HEADER}" "${relative}" "./${relative}")
endif()

# Compiles the given include lines as a file of FOLDER: a link in the mirror,
# as the layer's own sources are, to the probe written in WORK.
function(compile_probe id text)
  file(WRITE "${WORK}/${NAME}-${id}.cpp" "${text}")
  set(link "${MIRROR}/${FOLDER}/layer_probe_${NAME}-${id}.cpp")
  file(REMOVE "${link}")
  file(CREATE_LINK "${WORK}/${NAME}-${id}.cpp" "${link}" SYMBOLIC)
  execute_process(COMMAND ${probe_args} -fsyntax-only "${link}"
                  WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  file(REMOVE "${link}")
  set(link "${link}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

if(EXPECT STREQUAL "pass")
  list(JOIN spellings "\n#include " lines)
  compile_probe(all "#include ${lines}\n")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${FOLDER}/ folder of this layer must be able to include ${HEADER}:\n${err}")
  endif()
  message(STATUS "compiles in ${FOLDER}/: ${spellings}")
elseif(EXPECT STREQUAL "fail")
  set(i 0)
  foreach(spelling IN LISTS spellings)
    list(GET names ${i} missing)
    compile_probe(${i} "#include ${spelling}\n")
    math(EXPR i "${i} + 1")
    if(rc EQUAL 0)
      message(FATAL_ERROR "#include ${spelling} compiled in ${FOLDER}/, which must not see it")
    endif()
    string(FIND "${err}" "${link}:1:10: fatal error: ${missing}: No such file or directory" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "#include ${spelling} failed in ${FOLDER}/, but not because it is out of reach:\n${err}")
    endif()
    message(STATUS "refused in ${FOLDER}/: #include ${spelling}")
  endforeach()
else()
  message(FATAL_ERROR "EXPECT must be pass or fail, not '${EXPECT}'")
endif()
