# SPDX-FileCopyrightText: 2026 TamselUDP developers
# SPDX-License-Identifier: GPL-2.0-or-later

# Qt's headers are most of the time a source takes to compile here (one that
# includes <QWidget> spends three of its five seconds reading them), and each
# source read them again. Each library, and each kind of test, reads them
# once, precompiled. With ccache they need CCACHE_SLOPPINESS to hold
# pch_defines,time_macros (scripts/setup.sh sets it); without, ccache only
# compiles them again. CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns them off.

set(TAMSEL_QT_CORE_HEADERS
    <QByteArray> <QHash> <QList> <QObject> <QString> <QStringList> <QTimer>
    <chrono> <memory> <string> <vector>)
set(TAMSEL_QT_WIDGETS_HEADERS ${TAMSEL_QT_CORE_HEADERS}
    <QApplication> <QLabel> <QLineEdit> <QMenu> <QPlainTextEdit> <QPushButton> <QWidget>)
set(TAMSEL_QTTEST_HEADERS <QCoreApplication> <QElapsedTimer> <QFile> <QSignalSpy>
    <QTemporaryDir> <QTest>)

# tamsel_precompile_qt(TARGET CORE|WIDGETS): TARGET's sources read the Qt
# headers of that kind precompiled.
function(tamsel_precompile_qt target kind)
    target_precompile_headers(${target} PRIVATE ${TAMSEL_QT_${kind}_HEADERS})
endfunction()

# tamsel_precompile_host(NAME CORE|WIDGETS LIBS...): a target whose only work
# is the precompiled headers of programs of that kind, linked like them (with
# Qt6::Test, Qt Test's headers too), for tamsel_reuse_precompiled: a
# precompiled header is only used where the compiler flags and Qt's module
# macros match those it was made with.
function(tamsel_precompile_host name kind)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "")
    add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    set(headers ${TAMSEL_QT_${kind}_HEADERS})
    if("Qt6::Test" IN_LIST ARGN)
        list(APPEND headers ${TAMSEL_QTTEST_HEADERS})
        set_target_properties(${name} PROPERTIES QT_TESTCASE_BUILDDIR ".")
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# tamsel_reuse_precompiled(TARGET HOST): TARGET reuses HOST's precompiled
# headers. AUTOMOC's file of a program whose headers declare no object is
# empty: it skips them, as loading them would be all its work.
function(tamsel_reuse_precompiled target host)
    target_precompile_headers(${target} REUSE_FROM ${host})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
