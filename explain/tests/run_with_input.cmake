# Runs a program with a file as its standard input and checks its exit status and output.
#   cmake -DPROGRAM=... [-DEMULATOR=a|b|c] -DINPUT=file -DSTATUS=n -DOUTPUT=regex [-DARGUMENTS=a|b] -P run_with_input.cmake
# Lists are written with | in place of ;, so that they pass through add_test as one argument each.
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${arguments}
                INPUT_FILE ${INPUT} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, not ${STATUS}; errors: ${errors}; output:\n${output}")
endif()
if(NOT output MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match ${OUTPUT}:\n${output}")
endif()
