# Read by cpack before it makes each package; what it sets here concerns the tarball of the
# sources alone. The Debian package takes the files that the install rules name and needs none of
# it: only the source configuration names folders to copy.
if(NOT CPACK_INSTALLED_DIRECTORIES)
  return()
endif()

# The sources lie at the top of the tarball's folder, not under the prefix the Debian package
# installs to.
set(CPACK_PACKAGING_INSTALL_PREFIX "")

# In a git checkout, every file and folder that git does not track, ignored or not, is left out as
# the working tree holds them now: the tarball holds the tracked sources alone. The patterns of
# source-package.cmake still apply, and are all there is outside a checkout.
list(GET CPACK_INSTALLED_DIRECTORIES 0 ostrilo_source)
# Only where the source tree is the top of its own checkout: in a tree unpacked inside some other
# checkout, git would answer for that one.
find_program(ostrilo_git git)
if(NOT ostrilo_git OR NOT EXISTS ${ostrilo_source}/.git)
  return()
endif()
execute_process(
  COMMAND ${ostrilo_git} -c core.quotePath=false ls-files --others --directory
  WORKING_DIRECTORY ${ostrilo_source}
  OUTPUT_VARIABLE ostrilo_untracked
  ERROR_VARIABLE ostrilo_error
  RESULT_VARIABLE ostrilo_result)
if(NOT ostrilo_result EQUAL 0)
  message(WARNING "git cannot list the files it does not track in ${ostrilo_source}, so only the "
                  "patterns of source-package.cmake keep files out of the tarball:\n${ostrilo_error}")
  return()
endif()

# CPack matches the absolute path of each file, and of each folder with a slash appended; git names
# an untracked folder with its slash, and nothing inside it.
string(REPLACE "\n" ";" ostrilo_untracked "${ostrilo_untracked}")
foreach(ostrilo_path IN LISTS ostrilo_untracked)
  string(REGEX REPLACE "([][.+*?()|{}^$\\\\])" "\\\\\\1" ostrilo_pattern
         "${ostrilo_source}/${ostrilo_path}")
  if(NOT ostrilo_path MATCHES "/$")
    string(APPEND ostrilo_pattern "$")
  endif()
  list(APPEND CPACK_IGNORE_FILES "^${ostrilo_pattern}")
endforeach()
