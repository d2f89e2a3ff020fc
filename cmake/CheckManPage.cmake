# SPDX-License-Identifier: MIT
# cmake -DGROFF=groff -DPAGE=page.1 -DSTAMP=file -P CheckManPage.cmake
# Formats the page as man(1) would and fails on any warning.
execute_process(COMMAND ${GROFF} -man -ww -b -z -K utf8 -Tutf8 ${PAGE}
                RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff warns:\n${warnings}")
endif()
file(TOUCH ${STAMP})
