# The tarball of the sources: the package_source target, or `cpack --config
# CPackSourceConfig.cmake` in the build tree, makes ostrilo-<version>.tar.xz of the files that git
# tracks, under one folder ostrilo-<version>/. What a working tree holds besides them (build trees,
# an editor's files, pictures saved while trying the program) stays out of it.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ostrilo-${PROJECT_VERSION})
# The patterns below are regular expressions with backslashes; CPack writes them into its
# configuration as they are written here only when told so.
set(CPACK_VERBATIM_VARIABLES ON)

# Text that a regular expression matches as it is.
function(ostrilo_regex_literal Variable Text)
  string(REGEX REPLACE "([][.+*?()|{}^$\\\\])" "\\\\\\1" literal "${Text}")
  set(${Variable} "${literal}" PARENT_SCOPE)
endfunction()

# What is never a source, also where the tree is no git checkout (an unpacked tarball): git's data,
# the build trees that .gitignore names and this one wherever it was made inside the sources,
# editors' backups, locks and swap files, patch leftovers, Python's caches, and the pictures that
# the program saves. CPack matches the patterns against absolute paths, so they are anchored at the
# source tree: a folder above it whose name looks like a build tree's must not empty the tarball.
ostrilo_regex_literal(OSTRILO_SOURCE_ANCHOR "${PROJECT_SOURCE_DIR}/")
set(OSTRILO_NEVER_SOURCES
    "\\.git(/|$)" "build[^/]*/" "shots/" "(.*/)?\\.(cache|idea|vscode)/" "(.*/)?__pycache__/"
    ".*~$" ".*\\.sw[a-p]$" "(.*/)?\\.#[^/]*$" "(.*/)?#[^/]*#$" ".*\\.(orig|rej|pyc)$"
    "(.*/)?zelt-[0-9]+\\.bmp$" "CMakeUserPresets\\.json$" "compile_commands\\.json$")
file(RELATIVE_PATH OSTRILO_BUILD_TREE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(OSTRILO_BUILD_TREE AND NOT OSTRILO_BUILD_TREE MATCHES "^\\.\\./")
  ostrilo_regex_literal(OSTRILO_BUILD_TREE "${OSTRILO_BUILD_TREE}/")
  list(APPEND OSTRILO_NEVER_SOURCES "${OSTRILO_BUILD_TREE}")
endif()
set(CPACK_SOURCE_IGNORE_FILES)
foreach(pattern IN LISTS OSTRILO_NEVER_SOURCES)
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${OSTRILO_SOURCE_ANCHOR}${pattern}")
endforeach()

# In a git checkout, whatever git does not track is left out too, as the tree is when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/source-package-files.cmake)
