# Checks of the nightly examples, run by ctest with cmake -P:
#   -DMODE=systemd_units  systemd-analyze finds nothing to say about the
#                         service and timer, and rates the service's
#                         exposure under 4
#   -DMODE=cron_line      the cron file's job, run by sh with the file's
#                         PATH on a sample board: the purge and then the
#                         bulletin; a missing log folder or a failed purge
#                         stops it loudly, before the bulletin
#   -DMODE=logrotate      logrotate takes the rotation example and rotates
#                         a log with it
# Other variables: WORK (a scratch folder), SOURCE (the examples),
# MANUAL_DIRECTORY, VACATER and GAUGEBAR (the build's programs),
# MAKE_SAMPLE_BOARD, SYSTEMD_ANALYZE and LOGROTATE (empty when not
# installed). A check that cannot run here prints a line starting
# "Skipped: ".
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(skip reason)
  message("Skipped: ${reason}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "systemd_units")
  if(NOT SYSTEMD_ANALYZE)
    skip("systemd-analyze is not installed")
    return()
  endif()
  # The manual pages the units name, where man looks for them.
  file(MAKE_DIRECTORY ${WORK}/man/man1)
  file(COPY ${MANUAL_DIRECTORY}/vacater.1 ${MANUAL_DIRECTORY}/gaugebar.1
    DESTINATION ${WORK}/man/man1)
  # The units, starting the build's programs where the installed ones
  # would be found.
  set(units ${WORK}/units)
  file(READ ${SOURCE}/telegard-maintenance@.service service)
  foreach(program vacater gaugebar)
    string(TOUPPER ${program} upper)
    string(FIND "${service}" "\nExecStart=${program} " at)
    if(at EQUAL -1)
      fail("the service starts no ${program}")
    endif()
    string(REPLACE "\nExecStart=${program} " "\nExecStart=${${upper}} "
      service "${service}")
  endforeach()
  file(WRITE ${units}/telegard-maintenance@.service "${service}")
  file(COPY ${SOURCE}/telegard-maintenance@.timer DESTINATION ${units})
  # One board's instance, as the service's own instructions make it.
  set(instance telegard-maintenance@home-bbs-dos-TG)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env MANPATH=${WORK}/man
      ${SYSTEMD_ANALYZE} verify ${units}/${instance}.service
      ${units}/${instance}.timer
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    fail("systemd-analyze verify ended with ${status}:\n${out}${err}")
  endif()

  execute_process(
    COMMAND ${SYSTEMD_ANALYZE} security --offline=yes
      ${units}/${instance}.service
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR
     NOT out MATCHES "Overall exposure level for [^:]*: ([0-9]+)\\.([0-9])")
    if(err MATCHES "offline")
      skip("this systemd-analyze has no offline security review: ${err}")
      return()
    endif()
    fail("systemd-analyze security ended with ${status}:\n${out}${err}")
  endif()
  message("exposure ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  if(CMAKE_MATCH_1 GREATER_EQUAL 4)
    fail("the service's exposure is ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, "
         "not under 4:\n${out}")
  endif()
  return()
endif()

if(MODE STREQUAL "cron_line")
  get_filename_component(programs ${VACATER} DIRECTORY)
  # Read whole, not as a list of lines, which would split at a ";".
  file(READ ${SOURCE}/telegard-maintenance.cron crontab)
  set(field "[^ \n]+ +")
  if(NOT "\n${crontab}" MATCHES "\nPATH=([^\n]*)")
    fail("no PATH line in telegard-maintenance.cron")
  endif()
  set(path "${CMAKE_MATCH_1}")
  # The job: five time fields, the account and the command.
  if(NOT "\n${crontab}" MATCHES
      "\n[0-9*][^ \n]* +${field}${field}${field}${field}${field}([^\n]+)")
    fail("no job in telegard-maintenance.cron")
  endif()
  set(job "${CMAKE_MATCH_1}")

  # Each case: a name, what is taken away from the board before the run,
  # and what the line must do: purge and write the bulletin ("done"), or
  # stop before the bulletin with the shell's message for cron to mail
  # ("message") or with VACATER's status ("status"). Where it stops,
  # USER.LST is left as it was.
  foreach(case "whole;;done" "no-log-folder;log;message"
      "no-board-directory;C/TG;message"
      "no-user-file;C/TG/DATA/USER.LST;status")
    list(GET case 0 name)
    list(GET case 1 removed)
    list(GET case 2 expected)
    set(root ${WORK}/${name})
    execute_process(COMMAND ${MAKE_SAMPLE_BOARD} ${root}
      OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      fail("make_sample_board ended with ${status}")
    endif()
    file(WRITE ${root}/log/vacater.log "")
    set(board ${root}/C/TG)
    set(bulletin ${board}/BULLETIN/BULLET5.ANS)
    file(REMOVE ${bulletin})
    set(user_file ${board}/DATA/USER.LST)
    file(SHA256 ${user_file} user_hash)
    if(NOT removed STREQUAL "")
      file(RENAME ${root}/${removed} ${root}/${removed}.away)
    endif()

    string(REPLACE "/home/bbs/dos/TG" "${board}" command "${job}")
    string(REPLACE "/var/log/bbs" "${root}/log" command "${command}")
    # cron's environment: little more than the file's PATH, with the build's
    # programs where the installed ones would be.
    execute_process(
      COMMAND env -i HOME=${root} LOGNAME=nobody
        PATH=${programs}:${path} /bin/sh -c "${command}"
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    set(log "")
    if(EXISTS ${root}/log/vacater.log)
      file(READ ${root}/log/vacater.log log)
    endif()
    if(NOT removed STREQUAL "")
      file(RENAME ${root}/${removed}.away ${root}/${removed})
    endif()
    set(report "${name}: status ${status}\nstdout: ${out}\nstderr: ${err}\n"
      "log: ${log}")
    if(expected STREQUAL "done")
      if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "" OR
         NOT log MATCHES "Users deleted" OR NOT EXISTS ${bulletin})
        fail("the nightly line did not purge and write the bulletin:\n"
             "${report}")
      endif()
      continue()
    endif()
    file(SHA256 ${user_file} user_hash_after)
    if(status EQUAL 0 OR EXISTS ${bulletin} OR
       NOT user_hash_after STREQUAL user_hash)
      fail("the nightly line went on past a failure:\n${report}")
    endif()
    if(expected STREQUAL "message" AND "${err}" STREQUAL "")
      fail("the nightly line stopped without a word for cron:\n${report}")
    endif()
  endforeach()
  return()
endif()

if(MODE STREQUAL "logrotate")
  if(NOT LOGROTATE)
    skip("logrotate is not installed")
    return()
  endif()
  # The example, for a log in the scratch folder that belongs to the
  # account running the test.
  execute_process(COMMAND id -un OUTPUT_VARIABLE user
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND id -gn OUTPUT_VARIABLE group
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(READ ${SOURCE}/telegard-maintenance.logrotate configuration)
  string(REPLACE "/var/log/bbs" "${WORK}/log" configuration
    "${configuration}")
  string(REPLACE "create 0640 bbs bbs" "create 0640 ${user} ${group}"
    configuration "${configuration}")
  if(NOT configuration MATCHES "create 0640 ${user} ${group}")
    fail("the rotation example makes no new log for the board's account")
  endif()
  file(WRITE ${WORK}/telegard-maintenance ${configuration})
  file(MAKE_DIRECTORY ${WORK}/log)
  set(log ${WORK}/log/vacater.log)

  # Two nights' rotations: the older log is compressed one rotation late,
  # and a new, empty log is ready for the next run each time.
  foreach(night 1 2)
    file(WRITE ${log} "night ${night}\n")
    execute_process(
      COMMAND ${LOGROTATE} --force --state ${WORK}/state
        ${WORK}/telegard-maintenance
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT "${err}" STREQUAL "")
      fail("logrotate ended with ${status}:\n${out}${err}")
    endif()
    file(SIZE ${log} size)
    file(READ ${log}.1 rotated)
    if(NOT size EQUAL 0 OR NOT rotated STREQUAL "night ${night}\n")
      fail("night ${night}: the log was not rotated into vacater.log.1")
    endif()
  endforeach()
  if(NOT EXISTS ${log}.2.gz)
    fail("the older log was not compressed")
  endif()
  execute_process(COMMAND stat -c %a ${log} OUTPUT_VARIABLE mode
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "640")
    fail("the new log has mode ${mode}, not 640")
  endif()
  return()
endif()

fail("unknown MODE ${MODE}")
