# SPDX-License-Identifier: MIT
# cmake -DGROFF=groff -DPAGE=page.1 -DSTAMP=file -P CheckManPage.cmake
# Formats the page as man(1) would, in a UTF-8 locale and in the C locale
# (ASCII output), and fails on any warning.
foreach(device utf8 ascii)
  execute_process(COMMAND ${GROFF} -man -ww -b -z -K utf8 -T${device} ${PAGE}
                  RESULT_VARIABLE rc ERROR_VARIABLE warnings)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${PAGE}: groff -T${device} warns:\n${warnings}")
  endif()
endforeach()
file(TOUCH ${STAMP})
