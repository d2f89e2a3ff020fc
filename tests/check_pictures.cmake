# SPDX-License-Identifier: MIT
# The committed pictures are exactly what the generators make.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${FRAMES_TOOL} make ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "veltrano-frames make failed: ${rc}")
endif()
execute_process(COMMAND ${MAKEICONS} ${WORK}/icons RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "makeicons failed: ${rc}")
endif()
foreach(pair K0.bmp:frames/K0.bmp K15.bmp:frames/K15.bmp K30.bmp:frames/K30.bmp
             K45.bmp:frames/K45.bmp K60.bmp:frames/K60.bmp K75.bmp:frames/K75.bmp
             icons/MAINICON.bmp:src/app/MAINICON.bmp)
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 made)
  list(GET parts 1 committed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${made} ${SOURCE}/${committed}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${committed} differs from what the generators make")
  endif()
endforeach()
