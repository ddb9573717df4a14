# Makes a text file of the Windows download, for Notepad: CR LF line ends,
# and a UTF-8 signature when the text holds anything beyond ASCII, so that
# every Notepad reads it right. Run with cmake -P:
#   -DINPUT=file  -DOUTPUT=file.txt  [-DGROFF=groff | -DAWK=awk]
# With GROFF, INPUT is a manual page, rendered as plain ASCII text without
# overstriking or escape sequences, in one page as man shows it. With AWK,
# INPUT is the README in Markdown, rendered as plain text with its Windows
# section first (markdown_text.awk beside this file).
cmake_minimum_required(VERSION 3.25)
if(AWK)
  execute_process(
    COMMAND ${AWK} -v WINDOWS_SECTION=Windows
      -f ${CMAKE_CURRENT_LIST_DIR}/markdown_text.awk ${INPUT}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "awk ended with ${status}:\n${errors}")
  endif()
elseif(GROFF)
  execute_process(
    COMMAND ${GROFF} -man -rcR=1 -Tascii -P-cbou ${INPUT}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff ended with ${status}:\n${errors}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(text MATCHES "[^\t\r\n -~]")
  string(ASCII 239 187 191 signature)
  string(PREPEND text "${signature}")
endif()
file(WRITE ${OUTPUT} "${text}")
