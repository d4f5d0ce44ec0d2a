# The firmware level's fixture (CTest's firmware.build): builds the real GRBL
# firmware from FIRMWARE_DIR into OUT with the firmware's own build script.
# Where it cannot (no firmware beside the source tree, a tool missing, the
# build failing) it fails, saying so: the level never passes without running.
function(fail why)
  message(FATAL_ERROR "\n*** THE FIRMWARE LEVEL DID NOT RUN: ${why} ***\n")
endfunction()

if(NOT EXISTS "${FIRMWARE_DIR}/build" OR NOT EXISTS "${FIRMWARE_DIR}/relay.py")
  fail("no GRBL firmware at ${FIRMWARE_DIR} (it is ../shared/firmware beside the source tree; configure with -DQV_FIRMWARE_DIR=... to use another)")
endif()
set(missing "")
foreach(tool gcc make patch python3)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  fail("the firmware build needs ${missing} (scripts/deps installs them)")
endif()
execute_process(COMMAND "${FIRMWARE_DIR}/build" "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE exe ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  fail("building the firmware into ${OUT} failed (${rc}):\n${err}")
endif()
if(NOT EXISTS "${EXE}")
  fail("the firmware build made no ${EXE} (it said: ${exe})")
endif()
message(STATUS "firmware: ${EXE}")
