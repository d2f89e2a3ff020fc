# SPDX-License-Identifier: MIT
# The warnings all our code is built with, the program's and the fuzz
# target's; with VELTRANO_WERROR they are errors.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(VELTRANO_WERROR)
  add_compile_options(-Werror)
endif()
