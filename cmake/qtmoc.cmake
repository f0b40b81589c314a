# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# moc reads every header that a header includes, the standard library's as
# well, and that is most of its time; it has its own copy of Qt's macros and
# still reads Qt's headers, so without the compiler's own include folders it
# writes the same code in half the time. moc runs for each header that
# declares an object, in each build, where the compiler cache cannot help.
get_target_property(TAMSEL_REAL_MOC Qt6::moc IMPORTED_LOCATION)
list(JOIN CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES " " TAMSEL_SYSTEM_INCLUDES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mocwrapper.sh.in ${CMAKE_BINARY_DIR}/moc.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/moc.sh)
