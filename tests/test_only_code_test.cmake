# The built programs carry no code that only the tests use: no function
# or data the test helpers' libraries define (HELPERS), nothing of a
# `testing` namespace (the helpers', GoogleTest's), and none of the record
# writers that used to be linked in while only tests called them. Looked
# for with nm over PROGRAMS; a host without nm, or a build for another
# host, skips it.
#   cmake -DNM=... -DPROGRAMS="a;b" -DHELPERS="libx.a;liby.a" -DREASON=...
#         -P test_only_code_test.cmake
if(REASON)
  message("SKIPPED: ${REASON}")
  return()
endif()
if(NOT NM OR NOT EXISTS "${NM}")
  message("SKIPPED: no nm on this host")
  return()
endif()

# The demangled names of the symbols `file` defines, one a line, and
# (into `strong`) those of the kinds given, which no other file may hold.
function(defined_symbols file kinds all strong)
  execute_process(COMMAND "${NM}" -C --defined-only "${file}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed
                  ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "nm could not read ${file}: ${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names "\n")
  set(chosen "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      string(APPEND names "${CMAKE_MATCH_2}\n")
      string(FIND "${kinds}" "${CMAKE_MATCH_1}" kind)
      if(NOT kind EQUAL -1)
        list(APPEND chosen "${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()
  set(${all} "${names}" PARENT_SCOPE)
  set(${strong} "${chosen}" PARENT_SCOPE)
endfunction()

# What the helpers define themselves: functions and data of their own, not
# the inline and template code they share with the programs (weak).
set(helper_symbols "")
foreach(helper IN LISTS HELPERS)
  defined_symbols("${helper}" "TDBR" ignored own)
  list(APPEND helper_symbols ${own})
endforeach()
list(REMOVE_DUPLICATES helper_symbols)
list(LENGTH helper_symbols helper_count)
if(helper_count EQUAL 0)
  message(FATAL_ERROR "no symbols found in the helpers: ${HELPERS}")
endif()

# Writers the programs carried once, which only tests called.
set(former_writers
  "bbs::NewRecordFile::"
  "bbs::createDosRecordFile("
  "bbs::writeStatus("
  "bbs::RecordFile::write("
  "bbs::RecordFile::flushWrites(")

set(found "")
foreach(program IN LISTS PROGRAMS)
  defined_symbols("${program}" "" names ignored)
  get_filename_component(name "${program}" NAME)
  foreach(symbol IN LISTS helper_symbols)
    string(FIND "${names}" "\n${symbol}\n" at)
    if(NOT at EQUAL -1)
      list(APPEND found "${name}: ${symbol} (a test helper's)")
    endif()
  endforeach()
  foreach(part IN ITEMS "testing::" ${former_writers})
    string(FIND "${names}" "${part}" at)
    if(NOT at EQUAL -1)
      list(APPEND found "${name}: ${part}...")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " lines)
  message(FATAL_ERROR "code only the tests use is linked in:\n  ${lines}")
endif()
list(LENGTH PROGRAMS program_count)
message(STATUS "${program_count} programs hold none of ${helper_count} "
               "helper symbols")
