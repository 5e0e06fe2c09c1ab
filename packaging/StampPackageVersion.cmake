# Runs inside cpack after the staging install: when the package's version differs from the one
# compiled in, the staged executable gets the package's version stamped into its version field.
if(CPACK_PACKAGE_VERSION STREQUAL CPACK_TAVIO_BUILD_VERSION)
  return()
endif()
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/tavio" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/tavio")
if(NOT staged)
  message(FATAL_ERROR "no staged tavio executable under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(executable IN LISTS staged)
  execute_process(COMMAND sh "${CPACK_TAVIO_STAMP_SCRIPT}" "${executable}" "${CPACK_PACKAGE_VERSION}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not stamp version ${CPACK_PACKAGE_VERSION} into ${executable}")
  endif()
endforeach()
