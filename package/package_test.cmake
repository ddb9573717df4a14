# Checks of a package, run by ctest with cmake -P. FORMAT is DEB (the
# Debian package) or ZIP (the Windows download).
#   -DMODE=build     makes the package with cpack into WORK
#   -DMODE=contents  its name, control fields and file list
#   -DMODE=lintian   lintian finds no error and no missing hardening in it
#   -DMODE=install   unpacked into a scratch root (dpkg -x, or unzipped),
#                    its programs purge a sample board and write its
#                    bulletin exactly as the build tree's programs do
# Other variables: WORK, PACKAGE_FILE, PACKAGE_NAME, VERSION (the
# programs'), PACKAGE_VERSION (the package's), CPACK, CONFIG,
# MAKE_SAMPLE_BOARD, VACATER, GAUGEBAR, MANUAL_DIRECTORY, EMULATOR (the
# command that runs the target's programs, its words separated by "|",
# empty on the build host); for DEB ARCHITECTURE, STATIC, STATIC_PIE (the
# static programs are position-independent), LINTIAN and
# HARDENED (built with Debian's build flags); for ZIP TOP_DIRECTORY, the
# folder the zip holds.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Runs `command...` and fails unless it exits 0; sets `output` in the caller.
function(run_or_fail output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(JOIN " " line ${ARGN})
    fail("${line}: ended with ${status}\n${out}${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Fails unless the package holds the sorted list of files `expected`, and
# only those.
function(expect_files held expected)
  if(NOT held STREQUAL expected)
    list(JOIN held "\n  " held_lines)
    list(JOIN expected "\n  " expected_lines)
    fail("the package holds\n  ${held_lines}\ninstead of\n  "
         "${expected_lines}")
  endif()
endfunction()

# The hash of every file below `root`, one "path hash" a line, sorted.
function(tree_hashes root output)
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
  list(SORT files)
  set(result "")
  foreach(file IN LISTS files)
    file(SHA256 ${root}/${file} hash)
    string(APPEND result "${file} ${hash}\n")
  endforeach()
  set(${output} "${result}" PARENT_SCOPE)
endfunction()

# Runs the target's program `program` with the arguments in `board`;
# sets `<prefix>_status` and `<prefix>_output` in the caller.
function(run_program prefix board program)
  execute_process(COMMAND ${emulator} ${program} ${ARGN}
    WORKING_DIRECTORY ${board}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  set(${prefix}_status "${status}" PARENT_SCOPE)
  set(${prefix}_output "${out}${err}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "build")
  file(REMOVE_RECURSE ${WORK})
  run_or_fail(out ${CPACK} --config ${CONFIG} -B ${WORK})
  if(NOT EXISTS ${PACKAGE_FILE})
    fail("cpack made no ${PACKAGE_FILE}:\n${out}")
  endif()
  return()
endif()

if(NOT EXISTS ${PACKAGE_FILE})
  fail("no package ${PACKAGE_FILE}")
endif()

if(MODE STREQUAL "contents" AND FORMAT STREQUAL "ZIP")
  # One folder with the programs and their texts, and nothing else.
  run_or_fail(listing ${CMAKE_COMMAND} -E tar tf ${PACKAGE_FILE})
  string(REGEX MATCHALL "[^\n]+" entries "${listing}")
  list(FILTER entries EXCLUDE REGEX "/$")
  list(SORT entries)
  set(expected)
  foreach(name CHANGELOG.txt COPYRIGHT.txt LICENSE.txt README.txt
      gaugebar.exe gaugebar.txt telegard-board.exe telegard-board.txt
      vacater.exe vacater.txt)
    list(APPEND expected ${TOP_DIRECTORY}/${name})
  endforeach()
  expect_files("${entries}" "${expected}")
  return()
endif()

if(MODE STREQUAL "contents")
  foreach(field Package Version Architecture Section Maintainer Description
      Depends)
    run_or_fail(value dpkg-deb --field ${PACKAGE_FILE} ${field})
    string(STRIP "${value}" value)
    set(field_${field} "${value}")
  endforeach()
  foreach(check "Package;${PACKAGE_NAME}" "Version;${PACKAGE_VERSION}"
      "Architecture;${ARCHITECTURE}" "Section;utils")
    list(GET check 0 field)
    list(GET check 1 expected)
    if(NOT field_${field} STREQUAL expected)
      fail("${field} is \"${field_${field}}\", not \"${expected}\"")
    endif()
  endforeach()
  if(field_Maintainer STREQUAL "" OR field_Description STREQUAL "")
    fail("no Maintainer or no Description")
  endif()

  # Every library the programs load comes from a package they depend on;
  # a static program loads none and depends on nothing.
  run_or_fail(unpacked_list dpkg-deb --contents ${PACKAGE_FILE})
  file(REMOVE_RECURSE ${WORK}/contents)
  run_or_fail(out dpkg-deb --extract ${PACKAGE_FILE} ${WORK}/contents)
  foreach(program vacater gaugebar telegard-board telegard-sample-board)
    run_or_fail(dynamic readelf --dynamic ${WORK}/contents/usr/bin/${program})
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    if(STATIC)
      if(needed OR NOT field_Depends STREQUAL "")
        fail("static ${program} loads ${needed}, depends on "
             "\"${field_Depends}\"")
      endif()
      # Position-independent (a DYN object) where the target allows it.
      run_or_fail(header readelf --file-header
        ${WORK}/contents/usr/bin/${program})
      if(STATIC_PIE AND NOT header MATCHES "Type: +DYN")
        fail("${program} is not static-pie:\n${header}")
      endif()
      continue()
    endif()
    if(NOT needed)
      fail("${program} loads no shared library")
    endif()
    run_or_fail(multiarch dpkg-architecture --query DEB_HOST_MULTIARCH)
    string(STRIP "${multiarch}" multiarch)
    foreach(entry IN LISTS needed)
      string(REGEX REPLACE "Shared library: \\[(.*)\\]" "\\1" library
        "${entry}")
      set(owner "")
      foreach(directory /lib/${multiarch} /usr/lib/${multiarch})
        if(owner STREQUAL "" AND EXISTS ${directory}/${library})
          execute_process(COMMAND dpkg --search ${directory}/${library}
            OUTPUT_VARIABLE owner ERROR_QUIET)
        endif()
      endforeach()
      string(REGEX REPLACE "[:,].*" "" owner "${owner}")
      if(owner STREQUAL "")
        fail("no package holds ${library}, which ${program} loads")
      endif()
      string(REPLACE ", " ";" depends "${field_Depends}")
      list(TRANSFORM depends REPLACE " .*" "")
      if(NOT owner IN_LIST depends)
        fail("${program} loads ${library} from ${owner}, but the package "
             "depends on \"${field_Depends}\"")
      endif()
    endforeach()
  endforeach()

  # The files, and only those.
  set(doc ./usr/share/doc/${PACKAGE_NAME})
  set(expected ./usr/bin/gaugebar ./usr/bin/telegard-board
    ./usr/bin/telegard-sample-board ./usr/bin/vacater
    ${doc}/README.md.gz ${doc}/changelog.gz ${doc}/copyright
    ${doc}/examples/telegard-board@.service
    ${doc}/examples/telegard-maintenance.cron
    ${doc}/examples/telegard-maintenance.logrotate
    ${doc}/examples/telegard-maintenance@.service
    ${doc}/examples/telegard-maintenance@.timer
    ./usr/share/man/man1/gaugebar.1.gz
    ./usr/share/man/man1/telegard-board.1.gz
    ./usr/share/man/man1/telegard-sample-board.1.gz
    ./usr/share/man/man1/vacater.1.gz)
  # What lintian is told of the package: static linking for the downloads,
  # a word the compiler cuts in two for the Debian package.
  list(APPEND expected ./usr/share/lintian/overrides/${PACKAGE_NAME})
  list(SORT expected)
  string(REGEX MATCHALL "\n-[^\n]*" file_lines "\n${unpacked_list}")
  set(files "")
  foreach(line IN LISTS file_lines)
    string(REGEX REPLACE ".* (\\./[^ ]+)$" "\\1" path "${line}")
    list(APPEND files ${path})
    if(NOT line MATCHES "^\n-rw.r--r-- root/root" AND
       NOT line MATCHES "^\n-rwxr-xr-x root/root")
      fail("${path} has odd permissions or owner: ${line}")
    endif()
  endforeach()
  list(SORT files)
  expect_files("${files}" "${expected}")
  return()
endif()

if(MODE STREQUAL "lintian")
  execute_process(
    COMMAND ${LINTIAN} --display-info --tag-display-limit 0 ${PACKAGE_FILE}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  message("${out}${err}")
  # Built with Debian's build flags, the programs miss no hardening, down
  # to lintian's mere information tags.
  if(NOT status EQUAL 0 OR "\n${out}" MATCHES "\nE: " OR
     (HARDENED AND out MATCHES ": hardening-"))
    fail("lintian found errors or missing hardening (status ${status})")
  endif()
  return()
endif()

if(MODE STREQUAL "install")
  set(root ${WORK}/root)
  file(REMOVE_RECURSE ${root} ${WORK}/packaged ${WORK}/built)
  file(MAKE_DIRECTORY ${root})
  if(FORMAT STREQUAL "ZIP")
    run_or_fail(out ${CMAKE_COMMAND} -E chdir ${root}
      ${CMAKE_COMMAND} -E tar xf ${PACKAGE_FILE})
    set(programs ${root}/${TOP_DIRECTORY})
    # Texts for Notepad: every line ends in CR LF; the manual pages are
    # plain text, with no backspaces or escape sequences left.
    string(ASCII 8 backspace)
    string(ASCII 27 escape)
    foreach(text vacater.txt gaugebar.txt telegard-board.txt README.txt
        CHANGELOG.txt
        COPYRIGHT.txt LICENSE.txt)
      # As bytes: file(READ) drops the CRs of CR LF.
      file(READ ${programs}/${text} bytes HEX)
      string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
      string(REPLACE "0d 0a " "" bare "${bytes}")
      if(bytes STREQUAL "" OR " ${bare}" MATCHES " (0d|0a) ")
        fail("${text} is empty or has a line end other than CR LF")
      endif()
    endforeach()
    # The README as plain text, its Windows section first: no Markdown
    # left, the batch file and the Task Scheduler recipe in it.
    file(READ ${programs}/README.txt readme)
    string(FIND "${readme}" "\nWindows\n-------\n" windows_at)
    string(FIND "${readme}" "\nInstalling from a Debian package\n" debian_at)
    if(windows_at EQUAL -1 OR debian_at LESS windows_at OR
       readme MATCHES "```|`|\\*\\*|\\]\\(|\n#" OR
       NOT readme MATCHES "if errorlevel 3 goto" OR
       NOT readme MATCHES "DOSBOX_CONF" OR
       NOT readme MATCHES "Start in")
      fail("README.txt is not the README as plain text with the Windows "
           "section first:\n${readme}")
    endif()
    foreach(page vacater gaugebar telegard-board)
      file(READ ${programs}/${page}.txt content)
      string(TOUPPER ${page} upper)
      if(NOT content MATCHES "^${upper}\\(1\\) " OR
         NOT content MATCHES "\nSYNOPSIS\n" OR
         NOT content MATCHES "${upper} ${VERSION}" OR
         content MATCHES "[${backspace}${escape}]")
        fail("${page}.txt is not the manual page as plain text:\n"
             "${content}")
      endif()
    endforeach()
    set(suffix .exe)
  else()
    run_or_fail(out dpkg --extract ${PACKAGE_FILE} ${root})
    set(programs ${root}/usr/bin)
    # The manual pages are the build's, compressed.
    foreach(page vacater gaugebar telegard-board telegard-sample-board)
      run_or_fail(text gzip --decompress --stdout
        ${root}/usr/share/man/man1/${page}.1.gz)
      file(READ ${MANUAL_DIRECTORY}/${page}.1 built)
      if(NOT text STREQUAL built)
        fail("${page}.1.gz is not the built manual page")
      endif()
    endforeach()
    run_or_fail(changelog gzip --decompress --stdout
      ${root}/usr/share/doc/${PACKAGE_NAME}/changelog.gz)
    if(NOT changelog MATCHES "^${PACKAGE_NAME} \\(${VERSION}\\) ")
      fail("the changelog does not start with version ${VERSION}")
    endif()
    run_or_fail(readme gzip --decompress --stdout
      ${root}/usr/share/doc/${PACKAGE_NAME}/README.md.gz)
    if(NOT readme MATCHES "^# VACATER and GAUGEBAR")
      fail("README.md.gz is not the README")
    endif()
    set(suffix "")
  endif()

  # One sample board, twice: the packaged programs work on one copy, the
  # build tree's on the other. The board is made in the current directory,
  # which every emulator passes on as it is.
  file(MAKE_DIRECTORY ${WORK}/packaged)
  execute_process(COMMAND ${emulator} ${MAKE_SAMPLE_BOARD} .
    WORKING_DIRECTORY ${WORK}/packaged
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("make_sample_board ended with ${status}:\n${out}${err}")
  endif()
  file(COPY ${WORK}/packaged/ DESTINATION ${WORK}/built)
  set(packaged_board ${WORK}/packaged/C/TG)
  set(built_board ${WORK}/built/C/TG)

  # The board's runner starts where it was unpacked.
  run_program(packaged ${packaged_board}
    ${programs}/telegard-board${suffix} --version)
  if(NOT packaged_status EQUAL 0 OR
     NOT packaged_output MATCHES "^telegard-board ${VERSION}\r?\n$")
    fail("telegard-board --version ended with ${packaged_status}: "
         "${packaged_output}")
  endif()

  run_program(packaged ${packaged_board} ${programs}/vacater${suffix} 160 -K)
  run_program(built ${built_board} ${VACATER} 160 -K)
  if(NOT packaged_status EQUAL 0 OR NOT built_status EQUAL 0)
    fail("vacater 160 -K ended with ${packaged_status} (packaged), "
         "${built_status} (built):\n${packaged_output}")
  endif()
  if(NOT packaged_output MATCHES "Users deleted")
    fail("the packaged vacater removed nobody:\n${packaged_output}")
  endif()
  if(NOT packaged_output STREQUAL built_output)
    fail("vacater's report differs:\n${packaged_output}\n---\n"
         "${built_output}")
  endif()
  tree_hashes(${WORK}/packaged packaged_files)
  tree_hashes(${WORK}/built built_files)
  if(NOT packaged_files STREQUAL built_files)
    fail("the purged boards differ:\n${packaged_files}---\n${built_files}")
  endif()

  # The bulletin's sizes change with whatever else writes to the disk
  # meanwhile; its heading, its number of lines and the report do not.
  run_program(packaged ${packaged_board} ${programs}/gaugebar${suffix} 5)
  run_program(built ${built_board} ${GAUGEBAR} 5)
  if(NOT packaged_status EQUAL 0 OR NOT built_status EQUAL 0 OR
     NOT packaged_output STREQUAL built_output)
    fail("gaugebar 5 ended with ${packaged_status} (packaged), "
         "${built_status} (built):\n${packaged_output}\n---\n"
         "${built_output}")
  endif()
  foreach(copy ANS MSG)
    file(READ ${packaged_board}/BULLETIN/BULLET5.${copy} packaged_text)
    file(READ ${built_board}/BULLETIN/BULLET5.${copy} built_text)
    string(REGEX REPLACE "[^\n]" "" packaged_ends "${packaged_text}")
    string(REGEX REPLACE "[^\n]" "" built_ends "${built_text}")
    string(LENGTH "${packaged_ends}" packaged_count)
    string(LENGTH "${built_ends}" built_count)
    string(FIND "${packaged_text}" "\n" packaged_end)
    string(FIND "${built_text}" "\n" built_end)
    string(SUBSTRING "${packaged_text}" 0 ${packaged_end} packaged_heading)
    string(SUBSTRING "${built_text}" 0 ${built_end} built_heading)
    if(packaged_count EQUAL 0 OR NOT packaged_count EQUAL built_count OR
       NOT packaged_heading STREQUAL built_heading)
      fail("BULLET5.${copy}: ${packaged_count} lines packaged, "
           "${built_count} built, or another first line")
    endif()
  endforeach()
  return()
endif()

fail("unknown MODE ${MODE}")
