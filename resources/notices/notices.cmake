# Writes the notices that travel with every package: the project's own MIT
# license, the Qt it was built against with Qt's license, and for a static
# Windows build the exact Qt source and options, every library bundled into
# that Qt and the compiler's runtime, each with its license text.
#   quarnel_write_notices(OUTPUT_FILE)

function(quarnel_notice_section out title)
    file(APPEND ${out} "\n==============================================================================\n${title}\n==============================================================================\n\n")
endfunction()

function(quarnel_append_file out path)
    file(READ ${path} text)
    file(APPEND ${out} "${text}\n")
endfunction()

function(quarnel_write_notices out)
    set(qt_version ${${QT}Core_VERSION})
    set(licenses ${PROJECT_SOURCE_DIR}/resources/licenses)
    file(WRITE ${out} "QuarnelAdjuster ${PROJECT_VERSION}: license and third-party notices\n\n"
        "QuarnelAdjuster is free software under the MIT License below. Its whole\n"
        "source, with the scripts that build it against Qt, is available under that\n"
        "license, so anyone may rebuild and relink the programs against another\n"
        "version of Qt, as the GNU Lesser General Public License (LGPL) provides.\n")

    quarnel_notice_section(${out} "QuarnelAdjuster ${PROJECT_VERSION}\nLicense: MIT")
    quarnel_append_file(${out} ${PROJECT_SOURCE_DIR}/LICENSE)

    if(WIN32)
        set(linking "statically into both programs (quarnelAdjuster.exe, quarnel-adjust.exe)")
    else()
        set(linking "dynamically, from the system's own Qt libraries")
    endif()
    quarnel_notice_section(${out} "Qt ${qt_version} (Qt Base: the Core, Gui and Widgets modules)\nLicense: LGPL-3.0-only (the license text is at the end of this file)\nCopyright: (C) The Qt Company Ltd. and other contributors")
    file(APPEND ${out} "Linked: ${linking}.\n")

    if(WIN32)
        # tools/windows-qt.sh records what it built beside the Qt it installs.
        get_filename_component(qt_prefix "${${QT}_DIR}/../../.." ABSOLUTE)
        set(qt_notices ${qt_prefix}/notices)
        if(NOT EXISTS ${qt_notices}/.complete)
            message(FATAL_ERROR "The Qt in ${qt_prefix} has no notices of its source and bundled "
                                "libraries; build it with tools/windows-qt.sh")
        endif()
        file(APPEND ${out} "Built from the unmodified Qt source that Debian publishes:\n")
        quarnel_append_file(${out} ${qt_notices}/qt-source.txt)
        file(APPEND ${out} "Get the same source with: apt-get source qtbase-opensource-src=<version>\n")

        quarnel_notice_section(${out} "Libraries bundled with Qt and linked into both programs")
        quarnel_append_file(${out} ${qt_notices}/qt-bundled.txt)

        # The compiler's runtime, linked in whole: the mingw-w64 C runtime and
        # thread library, and GCC's own libraries (under the GPL with the GCC
        # Runtime Library Exception), as Debian's packages of them state.
        foreach(package mingw-w64-common gcc-mingw-w64-base)
            set(copyright /usr/share/doc/${package}/copyright)
            if(NOT EXISTS ${copyright})
                message(FATAL_ERROR "${copyright} is missing: install ${package}")
            endif()
            quarnel_notice_section(${out} "The mingw-w64 toolchain's runtime (Debian package ${package})")
            quarnel_append_file(${out} ${copyright})
        endforeach()
    endif()

    quarnel_notice_section(${out} "GNU Lesser General Public License, version 3 (Qt)")
    quarnel_append_file(${out} ${licenses}/LGPL-3.0.txt)
    quarnel_notice_section(${out} "GNU General Public License, version 3 (incorporated by the LGPL 3.0)")
    quarnel_append_file(${out} ${licenses}/GPL-3.0.txt)
endfunction()
