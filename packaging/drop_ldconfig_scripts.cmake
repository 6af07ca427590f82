# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS). CPack gives a package with a shared
# library in /usr/lib postinst and postrm scripts that only call ldconfig; the library's package refreshes the
# loader's cache through its dpkg trigger (packaging/triggers), so such scripts are taken out and the package
# is put together again. A script that does anything else is left alone.
set(ldconfig_only "^#!/bin/sh[\n]+set -e[\n]+if \\[ \"\\$1\" = \"[a-z]+\" \\]; then[\n]+[\t ]*ldconfig[\n]+fi[\n]*$")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(dropped FALSE)
  foreach(script postinst postrm)
    if(EXISTS ${tree}/DEBIAN/${script})
      file(READ ${tree}/DEBIAN/${script} text)
      if(text MATCHES "${ldconfig_only}")
        file(REMOVE ${tree}/DEBIAN/${script})
        set(dropped TRUE)
      endif()
    endif()
  endforeach()
  if(dropped)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${deb} OUTPUT_QUIET
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
