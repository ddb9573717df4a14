# The demo: a fresh sample board under the build directory, purged of
# everybody who has not called for 160 days, then given its disk usage
# bulletin.
file(REMOVE_RECURSE "${DEMO_DIRECTORY}")
execute_process(COMMAND "${MAKE_SAMPLE_BOARD}" "${DEMO_DIRECTORY}"
                OUTPUT_VARIABLE board OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "could not make the sample board")
endif()

message(STATUS "Sample board in ${board}; running: vacater 160 -K")
execute_process(COMMAND "${VACATER}" 160 -K
                WORKING_DIRECTORY "${board}" RESULT_VARIABLE purged)
message(STATUS "vacater ended with exit status ${purged}")

message(STATUS "Running: gaugebar 5")
execute_process(COMMAND "${GAUGEBAR}" 5
                WORKING_DIRECTORY "${board}" RESULT_VARIABLE bulletin)
message(STATUS "gaugebar ended with exit status ${bulletin}; "
               "${board}/BULLETIN/BULLET5.MSG as callers read it:")
execute_process(COMMAND "${SHOW_CP437}" "${board}/BULLETIN/BULLET5.MSG")

message(STATUS "The board's STATUS.DAT says its data is in C:\\TG\\DATA\\, "
               "found on the host below ${DEMO_DIRECTORY}/C.")
message(STATUS "Run them again by hand:  cd ${board} && ${VACATER} 160 -K "
               "&& ${GAUGEBAR} 5")
