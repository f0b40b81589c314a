# Debian package (.deb) built by CPack: `cpack --preset package`, or
# `cpack -G DEB` inside the build folder.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tamseludp")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "TamselUDP developers")
set(CPACK_PACKAGE_CONTACT "TamselUDP developers <dev@tamseludp.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME "tamseludp")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TamselUDP developers <dev@tamseludp.invalid>")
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

# Library dependencies come from dpkg-shlibdeps (package dpkg-dev); the
# rest are needed at run time but not linked: the Chinese captions need a
# CJK font, the control pictures in the receive log need Symbola, and the
# window needs Qt's xcb platform plugin.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-symbola, qt6-qpa-plugins")

include(CPack)
