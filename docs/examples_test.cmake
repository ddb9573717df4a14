# Checks of the nightly examples, run by ctest with cmake -P:
#   -DMODE=systemd_units  systemd-analyze finds nothing to say about the
#                         maintenance service and timer, nor about the
#                         board's service, and rates the maintenance
#                         service's exposure under 4 and the board's,
#                         which keeps the network, under 3
#   -DMODE=cron_line      the cron file's job, run by sh with the file's
#                         PATH on a sample board: the purge and then the
#                         bulletin; a missing log folder or a failed purge
#                         stops it loudly, before the bulletin
#   -DMODE=logrotate      logrotate takes the rotation example and rotates
#                         a log with it
#   -DMODE=sample_board   telegard-sample-board takes no option for a folder
#                         name and never writes over a board
#   -DMODE=readme_recipes the README's shell blocks for trying the programs
#                         out, setting up cron, the event script and undoing
#                         a delete, pasted into sh in a scratch root, do
#                         what they say; every other shell block is listed
#                         with the reason it cannot run here
# Other variables: WORK (a scratch folder), SOURCE (the examples), README,
# MANUAL_DIRECTORY, VACATER, GAUGEBAR and TELEGARD_BOARD (the build's
# programs),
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

# Runs the shell text `script` with sh in `directory`, the build's programs
# first in PATH; fails unless it ends with status 0. Sets `output` in the
# caller to what it printed.
# The script goes through a file: as a command's argument its ";" would
# split it. Every command of it must succeed (sh -e) unless it says
# "set +e" first.
function(run_script output directory script)
  get_filename_component(programs ${VACATER} DIRECTORY)
  get_filename_component(tools ${MAKE_SAMPLE_BOARD} DIRECTORY)
  file(WRITE ${WORK}/script.sh "${script}")
  execute_process(
    COMMAND env PATH=${programs}:${tools}:$ENV{PATH} /bin/sh -e
      ${WORK}/script.sh
    WORKING_DIRECTORY ${directory}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("this ended with ${status}:\n${script}\n---\n${out}${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Sets `output` to the first shell block (```sh) of the README after the
# text `marker`, without its fences.
function(readme_block marker output)
  file(READ ${README} readme)
  string(FIND "${readme}" "${marker}" at)
  if(at EQUAL -1)
    fail("the README has no \"${marker}\"")
  endif()
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(FIND "${rest}" "```sh\n" start)
  if(start EQUAL -1)
    fail("no shell block after \"${marker}\" in the README")
  endif()
  math(EXPR start "${start} + 6")
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  set(${output} "${block}\n" PARENT_SCOPE)
endfunction()

# The byte at `offset` of `file`, as a number.
function(byte_at file offset output)
  file(READ ${file} byte OFFSET ${offset} LIMIT 1 HEX)
  math(EXPR value "0x${byte}0" OUTPUT_FORMAT DECIMAL)
  math(EXPR value "${value} / 16")
  set(${output} ${value} PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "systemd_units")
  if(NOT SYSTEMD_ANALYZE)
    skip("systemd-analyze is not installed")
    return()
  endif()
  # The manual pages the units name, where man looks for them.
  file(MAKE_DIRECTORY ${WORK}/man/man1)
  file(COPY ${MANUAL_DIRECTORY}/vacater.1 ${MANUAL_DIRECTORY}/gaugebar.1
    ${MANUAL_DIRECTORY}/telegard-board.1 DESTINATION ${WORK}/man/man1)
  # The units, starting the build's programs where the installed ones
  # would be found.
  set(units ${WORK}/units)
  foreach(unit "telegard-maintenance@.service;vacater;gaugebar"
      "telegard-board@.service;telegard-board")
    list(POP_FRONT unit name)
    file(READ ${SOURCE}/${name} service)
    foreach(program IN LISTS unit)
      string(TOUPPER ${program} upper)
      string(MAKE_C_IDENTIFIER ${upper} upper)
      string(FIND "${service}" "\nExecStart=${program} " at)
      if(at EQUAL -1)
        fail("${name} starts no ${program}")
      endif()
      string(REPLACE "\nExecStart=${program} " "\nExecStart=${${upper}} "
        service "${service}")
    endforeach()
    file(WRITE ${units}/${name} "${service}")
  endforeach()
  file(COPY ${SOURCE}/telegard-maintenance@.timer DESTINATION ${units})
  # One board's instances, as the services' own instructions make them:
  # each unit, and the highest exposure allowed for it.
  foreach(check "telegard-maintenance@home-bbs-dos-TG;timer;4"
      "telegard-board@home-bbs-dos-TG;;3")
    list(GET check 0 instance)
    list(GET check 1 companion)
    list(GET check 2 highest)
    set(verified ${units}/${instance}.service)
    if(companion)
      list(APPEND verified ${units}/${instance}.${companion})
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env MANPATH=${WORK}/man
        ${SYSTEMD_ANALYZE} verify ${verified}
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
    message("${instance}: exposure ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 GREATER_EQUAL highest)
      fail("the exposure of ${instance} is ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, "
           "not under ${highest}:\n${out}")
    endif()
  endforeach()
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

if(MODE STREQUAL "sample_board")
  set(tool ${MAKE_SAMPLE_BOARD})
  # Help, and options, are never a folder to write a board in.
  foreach(case "--help;0" "-h;0" "-x;2" "--users=5;2")
    list(GET case 0 argument)
    list(GET case 1 expected)
    execute_process(COMMAND ${tool} ${argument} WORKING_DIRECTORY ${WORK}
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    file(GLOB made ${WORK}/*)
    if(NOT status EQUAL expected OR made)
      fail("telegard-sample-board ${argument} ended with ${status}, made "
           "\"${made}\":\n${out}${err}")
    endif()
    if(expected EQUAL 0 AND NOT out MATCHES "^Usage: telegard-sample-board")
      fail("telegard-sample-board ${argument} showed no usage:\n${out}")
    endif()
  endforeach()
  # After "--" a name with a dash is a folder like any other.
  execute_process(COMMAND ${tool} -- -board WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/-board/C/TG/STATUS.DAT OR
     NOT out STREQUAL "-board/C/TG\n")
    fail("telegard-sample-board -- -board ended with ${status}: ${out}")
  endif()
  # A board already there is left as it was, whatever its size.
  file(SHA256 ${WORK}/-board/C/TG/DATA/USER.LST before)
  execute_process(COMMAND ${tool} -- -board 7 WORKING_DIRECTORY ${WORK}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  file(SHA256 ${WORK}/-board/C/TG/DATA/USER.LST after)
  if(NOT status EQUAL 1 OR NOT before STREQUAL after OR
     NOT err MATCHES "already holds a board")
    fail("telegard-sample-board wrote over a board (${status}):\n${err}")
  endif()
  return()
endif()

if(MODE STREQUAL "readme_recipes")
  # Trying it out: the sample board, a preview, a purge and a bulletin.
  readme_block("## Trying it out" trying)
  string(REPLACE "/tmp/sample" "${WORK}/sample" trying "${trying}")
  run_script(out ${WORK} "${trying}")
  set(board ${WORK}/sample/C/TG)
  if(NOT out MATCHES "Users would be deleted" OR
     NOT out MATCHES "Users deleted" OR
     NOT EXISTS ${board}/BULLETIN/BULLET5.MSG OR
     NOT out MATCHES "Disk Drive Usage Graph")
    fail("the README's first tries did not do what they say:\n${out}")
  endif()

  # Setting up cron, in a scratch root: the examples are where the block
  # goes, the files land where it copies them. The editor is the sysop's.
  readme_block("**From cron**" cron)
  set(root ${WORK}/root)
  file(MAKE_DIRECTORY ${root}/etc/cron.d ${root}/etc/logrotate.d
    ${root}/var/log)
  execute_process(COMMAND id -un OUTPUT_VARIABLE user
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "/usr/share/doc/telegard-vacater-gaugebar/examples"
    "${SOURCE}" cron "${cron}")
  string(REPLACE " /etc/" " ${root}/etc/" cron "${cron}")
  string(REPLACE " /var/log/" " ${root}/var/log/" cron "${cron}")
  string(REPLACE "-o bbs -g bbs" "-o ${user}" cron "${cron}")
  string(REGEX REPLACE "\neditor [^\n]*" "\n" cron "\n${cron}")
  run_script(out ${WORK} "${cron}")
  foreach(file etc/cron.d/telegard-maintenance
      etc/logrotate.d/telegard-maintenance var/log/bbs/vacater.log)
    if(NOT EXISTS ${root}/${file})
      fail("the README's cron steps made no /${file}:\n${cron}")
    endif()
  endforeach()

  # The event script, on a fresh board with its log folder: it purges,
  # writes the bulletin and says nothing; without USER.LST it says so.
  readme_block("**From an event script**" event)
  execute_process(COMMAND ${MAKE_SAMPLE_BOARD} ${WORK}/event
    OUTPUT_VARIABLE event_board RESULT_VARIABLE status)
  string(STRIP "${event_board}" event_board)
  file(MAKE_DIRECTORY ${WORK}/event/log)
  string(REPLACE "/home/bbs/dos/TG" "${event_board}" event "${event}")
  string(REPLACE "/var/log/bbs" "${WORK}/event/log" event "${event}")
  # It acts on VACATER's status itself.
  string(PREPEND event "set +e\n")
  run_script(out ${WORK} "${event}")
  file(READ ${WORK}/event/log/vacater.log log)
  if(NOT out STREQUAL "" OR NOT log MATCHES "Users deleted" OR
     NOT EXISTS ${event_board}/BULLETIN/BULLET5.ANS)
    fail("the README's event script did not purge quietly:\n${out}${log}")
  endif()
  file(RENAME ${event_board}/DATA/USER.LST ${event_board}/DATA/USER.OLD)
  run_script(out ${WORK} "${event}")
  if(NOT out MATCHES "vacater: USER.LST missing")
    fail("the README's event script missed the missing USER.LST:\n${out}")
  endif()

  # Undoing a delete, on a fresh board: a user the purge removed is back,
  # and stays back at the next purge; a user made exempt stays whatever the
  # last call.
  execute_process(COMMAND ${MAKE_SAMPLE_BOARD} ${WORK}/undo
    OUTPUT_VARIABLE board RESULT_VARIABLE status)
  string(STRIP "${board}" board)
  execute_process(COMMAND ${VACATER} 160 WORKING_DIRECTORY ${board}
    OUTPUT_VARIABLE report RESULT_VARIABLE status)
  string(REGEX MATCHALL "User #[0-9]+ \\(" removed "${report}")
  list(LENGTH removed count)
  if(NOT status EQUAL 0 OR count LESS 2)
    fail("the sample board had nobody left to purge:\n${report}")
  endif()
  readme_block("**Undoing a delete by hand.**" undo)
  readme_block("also set the\nexemption flag" exempt)
  set(numbers)
  foreach(entry IN LISTS removed)
    string(REGEX REPLACE "User #([0-9]+) \\(" "\\1" number "${entry}")
    list(APPEND numbers ${number})
  endforeach()
  list(GET numbers 0 brought_back)
  list(GET numbers 1 kept)
  string(REPLACE "/home/bbs/dos/TG" "${board}" undo "${undo}")
  string(REPLACE "\nN=5\n" "\nN=${brought_back}\n" undo_back "${undo}")
  run_script(out ${WORK} "${undo_back}")
  string(REPLACE "\nN=5\n" "\nN=${kept}\n" undo_kept "${undo}")
  run_script(out ${WORK} "${undo_kept}\n${exempt}")
  # The exempt user's last call goes back to long ago: exemption alone
  # keeps them.
  math(EXPR date_at "${kept} * 893 + 128")
  execute_process(COMMAND /bin/sh -c
    "printf '\\01001/01/99' | dd of=DATA/USER.LST bs=1 seek=${date_at} conv=notrunc status=none"
    WORKING_DIRECTORY ${board} RESULT_VARIABLE status)
  foreach(night 1 2)
    execute_process(COMMAND ${VACATER} 160 WORKING_DIRECTORY ${board}
      OUTPUT_VARIABLE report RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR report MATCHES "User #${brought_back} \\(" OR
       report MATCHES "User #${kept} \\(")
      fail("night ${night}: a user brought back was purged again:\n"
           "${report}")
    endif()
  endforeach()
  foreach(number ${brought_back} ${kept})
    math(EXPR flag_at "${number} * 893 + 366")
    byte_at(${board}/DATA/USER.LST ${flag_at} flag)
    if(NOT flag EQUAL 0)
      fail("user ${number} is still marked deleted")
    endif()
  endforeach()
  math(EXPR exemption_at "${kept} * 893 + 378")
  byte_at(${board}/DATA/USER.LST ${exemption_at} exemption)
  math(EXPR exempt_bit "${exemption} & 128")
  if(NOT exempt_bit EQUAL 128)
    fail("user ${kept} was not made exempt")
  endif()
  # Every other shell block of the README is one this test cannot run
  # here, each for the reason beside it; a new block must be run above or
  # listed here. Blocks are known by their first line.
  set(not_run
    # Builds of the project itself, which .ci/run makes (the demo aside).
    "cmake --workflow --preset demo"
    "dpkg-buildpackage -us -uc -b"
    "cmake --workflow --preset arm64-test"
    "cmake --preset default"
    "cmake --workflow --preset windows-test"
    # Finding the machine's architecture, which the next block needs.
    "dpkg --print-architecture"
    # Installing the package into the system: its autopkgtest does that.
    "sudo apt install ./telegard-vacater-gaugebar_1.30_amd64.deb"
    # Removal and the systemd steps: systemctl needs systemd running as
    # the machine's first process, which a test's machine may not have.
    "sudo rm -f /etc/cron.d/telegard-maintenance"
    "cp telegard-maintenance@.service telegard-maintenance@.timer"
    "cp telegard-board@.service /etc/systemd/system/"
    "systemctl --user daemon-reload")
  set(run "board=$(telegard-sample-board /tmp/sample)" "cd /home/bbs/dos/TG"
    "byte=$(od -An -tu1" "cp telegard-maintenance.cron" "#!/bin/sh")
  file(READ ${README} readme)
  string(REGEX MATCHALL "\n```sh\n[^\n]*(\n[^\n]*)?" blocks "${readme}")
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE "^\n```sh\n" "" block "${block}")
    # The examples' folder comes first in two blocks: the line after it.
    if(block MATCHES "^cd /usr/share/doc/telegard-vacater-gaugebar/examples")
      string(REGEX REPLACE "^[^\n]*\n" "" block "${block}")
    else()
      string(REGEX REPLACE "\n.*" "" block "${block}")
    endif()
    set(known FALSE)
    foreach(start IN LISTS not_run run)
      string(FIND "${block}" "${start}" at)
      if(at EQUAL 0)
        set(known TRUE)
      endif()
    endforeach()
    if(NOT known)
      fail("the README's shell block starting \"${block}\" is neither run "
           "by this test nor listed as one it cannot run")
    endif()
  endforeach()

  # Both are in the index again.
  file(READ ${board}/DATA/NAMES.LST index HEX)
  foreach(number ${brought_back} ${kept})
    math(EXPR name_at "${number} * 893")
    file(READ ${board}/DATA/USER.LST name OFFSET ${name_at} LIMIT 1 HEX)
    math(EXPR length "0x${name}")
    math(EXPR name_at "${name_at} + 1")
    file(READ ${board}/DATA/USER.LST name OFFSET ${name_at} LIMIT ${length}
      HEX)
    string(FIND "${index}" "${name}" found)
    if(found EQUAL -1)
      fail("user ${number} is not back in NAMES.LST")
    endif()
  endforeach()
  return()
endif()

fail("unknown MODE ${MODE}")
