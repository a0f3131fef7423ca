# The temporary folder of a test run (cmake -P): every test runs with TMPDIR in ROOT and HOME in
# ROOT/home.
#   -DMODE=setup  ROOT made empty (but for an empty ROOT/home) before the tests, RUNTIME (their
#                 XDG_RUNTIME_DIR) made private
#   -DMODE=check  fails, naming each file and folder, when the tests left anything in ROOT or in
#                 its home
if(MODE STREQUAL "setup")
  file(REMOVE_RECURSE "${ROOT}")
  file(MAKE_DIRECTORY "${ROOT}/home" "${RUNTIME}")
  file(CHMOD "${RUNTIME}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
  # Hidden entries too (GLOB's * matches them), sorted so that a folder comes before its files.
  list(REMOVE_ITEM left home)
  list(SORT left)
  list(LENGTH left count)
  if(count GREATER 0)
    list(SUBLIST left 0 40 shown)
    list(JOIN shown "\n  " listed)
    if(count GREATER 40)
      string(APPEND listed "\n  ...")
    endif()
    message(FATAL_ERROR "the tests left ${count} files and folders in their temporary folder "
                        "${ROOT} (a test removes what it made, also when it fails):\n  ${listed}")
  endif()
else()
  message(FATAL_ERROR "MODE must be setup or check")
endif()
