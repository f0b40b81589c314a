# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# The files a Debian package carries beyond the program (manual page,
# changelog, copyright, AppStream metadata), and the package itself, built by
# CPack: `cpack --preset package`, or `cpack -G DEB` inside the build folder.
# Everything that names a version takes it from project() and
# TAMSEL_RELEASE_DATE.

set(TAMSEL_MAINTAINER "TamselUDP developers <dev@tamseludp.org>")
set(TAMSEL_HOMEPAGE "https://tamseludp.org")
set(TAMSEL_DEBIAN_RELEASE 1)
set(TAMSEL_DEBIAN_VERSION "${PROJECT_VERSION}-${TAMSEL_DEBIAN_RELEASE}")
set(TAMSEL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/tamseludp")

set(packaging_source "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_binary "${PROJECT_BINARY_DIR}/packaging")

# The font packages the window needs: one name a line in packaging/font-packages.
file(STRINGS "${packaging_source}/font-packages" TAMSEL_FONT_PACKAGES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${packaging_source}/font-packages")

# The release date as the changelog writes it, and as seconds for tools that
# honour SOURCE_DATE_EPOCH.
foreach(format IN ITEMS "-R" "+%s")
    execute_process(COMMAND date --utc --date=${TAMSEL_RELEASE_DATE} ${format}
                    OUTPUT_VARIABLE release_date OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND release_dates "${release_date}")
endforeach()
list(GET release_dates 0 TAMSEL_RELEASE_DATE_RFC2822)
list(GET release_dates 1 TAMSEL_RELEASE_EPOCH)

set(TAMSEL_METAINFO "${packaging_binary}/org.tamseludp.tamseludp.metainfo.xml")
configure_file("${packaging_source}/org.tamseludp.tamseludp.metainfo.xml.in" "${TAMSEL_METAINFO}" @ONLY)
# The newest entry of the changelog takes the version and date from here; a
# new release gets an entry of its own above the older ones, written out.
configure_file("${packaging_source}/changelog.Debian.in" "${packaging_binary}/changelog.Debian" @ONLY)

# gzip -n leaves out the name and time, so that the same text gives the same file.
set(compressed_docs "${packaging_binary}/changelog.Debian.gz")
add_custom_command(OUTPUT "${packaging_binary}/changelog.Debian.gz"
    COMMAND gzip -9nkf "${packaging_binary}/changelog.Debian"
    DEPENDS "${packaging_binary}/changelog.Debian"
    VERBATIM)

option(TAMSEL_MANPAGE "Write the manual page from --help with help2man" ON)
if(TAMSEL_MANPAGE)
    find_program(HELP2MAN help2man)
    if(NOT HELP2MAN)
        message(FATAL_ERROR "help2man writes the manual page: apt-get install help2man, "
                            "or configure with -DTAMSEL_MANPAGE=OFF")
    endif()
    set(TAMSEL_MANPAGE_FILE "${packaging_binary}/tamseludp.1")
    add_custom_command(OUTPUT "${TAMSEL_MANPAGE_FILE}" "${TAMSEL_MANPAGE_FILE}.gz"
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
                SOURCE_DATE_EPOCH=${TAMSEL_RELEASE_EPOCH}
                ${HELP2MAN} --no-info --section=1 --locale=C.UTF-8
                --name=${PROJECT_DESCRIPTION}
                --include=${packaging_source}/tamseludp.h2m
                --output=${TAMSEL_MANPAGE_FILE}
                $<TARGET_FILE:tamseludp>
        COMMAND gzip -9nkf "${TAMSEL_MANPAGE_FILE}"
        DEPENDS tamseludp "${packaging_source}/tamseludp.h2m"
        VERBATIM)
    list(APPEND compressed_docs "${TAMSEL_MANPAGE_FILE}.gz")
    install(FILES "${TAMSEL_MANPAGE_FILE}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_custom_target(tamsel_package_docs ALL DEPENDS ${compressed_docs})

install(FILES "${packaging_source}/copyright" "${packaging_binary}/changelog.Debian.gz"
        DESTINATION ${TAMSEL_DOCDIR})
install(FILES "${TAMSEL_METAINFO}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${packaging_source}/lintian-overrides"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tamseludp)

# A stripped program also loses the compiler's notes, as Debian's own
# packages do (dh_strip).
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tamseludp\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tamseludp")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TamselUDP developers")
set(CPACK_PACKAGE_CONTACT "${TAMSEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "tamseludp")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAMSEL_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAMSEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAMSEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# CPack puts the summary on the Description line and indents the long
# description below it as debian/control wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"TamselUDP is a desktop tool for exercising UDP by hand. One window opens a
UDP endpoint on a local port, sends datagrams typed as text or as hex bytes
to any IPv4 address and port, and logs every datagram that arrives with its
sender. A click on a sender makes it the destination of the next send, so
one window serves as client and server alike.")

# Library dependencies come from dpkg-shlibdeps (package dpkg-dev), ICU's
# runtime library (libicu72 on Debian 12) and Qt Charts' (libqt6charts6)
# among them; the
# rest are needed at run time but not linked: the Chinese captions need a
# CJK font, symbols in the receive log that it lacks need Symbola, and the
# window needs Qt's xcb platform plugin, and Qt's own texts (standard menus,
# dialogs) speak Chinese through qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN TAMSEL_FONT_PACKAGES ", " font_depends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${font_depends}, qt6-qpa-plugins, qt6-translations-l10n")

include(CPack)
