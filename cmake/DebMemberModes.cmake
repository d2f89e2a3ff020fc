# SPDX-License-Identifier: MIT
# Runs after CPack made the .deb (CPACK_POST_BUILD_SCRIPTS). CPack gives the
# archive's members (debian-binary, control.tar.*, data.tar.*) the modes of
# its scratch files, which follow the builder's umask; they are set to 0644
# here, so that the package's bytes do not depend on the umask.
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/member-mode" "100644  ")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${deb}" total)
  set(offset 8)  # past "!<arch>\n"; then a 60-byte header before each member
  while(offset LESS total)
    file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: not an ar archive at ${offset}")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND dd "of=${deb}" bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/member-mode" COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
