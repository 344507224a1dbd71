# Run by cpack for the Debian package, after the files are installed into the
# staging folder and before the package is made: Debian keeps manual pages
# and the package changelog compressed with gzip -9n.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(man_page "${root}/${KORVANE_DEB_MANDIR}/man1/korvane.1")
set(doc_dir "${root}/${KORVANE_DEB_DOCDIR}")

find_program(KORVANE_GZIP gzip)
if(NOT KORVANE_GZIP)
  message(FATAL_ERROR "gzip is needed to build the Debian package")
endif()

# Compresses file into file.gz, without name or time stamp in the header,
# and removes file.
function(korvane_gzip file)
  execute_process(COMMAND ${KORVANE_GZIP} -9nf "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${rc}")
  endif()
endfunction()

if(NOT EXISTS "${man_page}")
  message(FATAL_ERROR "manual page missing from the staging folder: ${man_page}")
endif()
korvane_gzip("${man_page}")

# The package's own changelog. string(TIMESTAMP) honours SOURCE_DATE_EPOCH,
# so a reproducible build gets a fixed date.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
file(WRITE "${doc_dir}/changelog.Debian"
  "korvane (${version}) unstable; urgency=medium\n\n"
  "  * Package of Korvane ${CPACK_PACKAGE_VERSION}.\n\n"
  " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n")
korvane_gzip("${doc_dir}/changelog.Debian")
