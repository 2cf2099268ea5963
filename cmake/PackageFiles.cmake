# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the files it is about to pack: programs stripped of their symbols, comments
# and notes as Debian's own packages are, and every file time set to SOURCE_DATE_EPOCH.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS files)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_RASTELLE_STRIP}" --remove-section=.comment --remove-section=.note
                            --strip-unneeded "${f}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  file(GLOB_RECURSE all LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  execute_process(COMMAND touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} ${all} COMMAND_ERROR_IS_FATAL ANY)
endif()
