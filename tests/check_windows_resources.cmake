# Compiles the Windows resource script with the MinGW resource compiler and
# reads the version record back, so that a broken script or a wrong version
# is caught on any machine.
#   cmake -DWINDRES=... -DSCRIPT=... -DWORKDIR=... -DVERSION=x.y.z -P check_windows_resources.cmake
file(MAKE_DIRECTORY ${WORKDIR})
# Without the cross compiler installed, cpp stands in as the preprocessor.
execute_process(
    COMMAND ${WINDRES} --preprocessor=cpp --preprocessor-arg=-xc-header
            -i ${SCRIPT} -O coff -o ${WORKDIR}/quarnelAdjuster_rc.o
    RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "windres could not compile ${SCRIPT}:\n${errors}")
endif()
execute_process(
    COMMAND ${WINDRES} -i ${WORKDIR}/quarnelAdjuster_rc.o -o ${WORKDIR}/decompiled.rc
    RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "windres could not read back the resources:\n${errors}")
endif()
file(READ ${WORKDIR}/decompiled.rc decompiled)

string(REPLACE "." ";" parts ${VERSION})
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
set(expected
    "\"IDI_ICON1\" 14 /* RT_GROUP_ICON */"
    "LANGUAGE 9, 1"
    "FILEVERSION ${major}, ${minor}, ${patch}, 0"
    "PRODUCTVERSION ${major}, ${minor}, ${patch}, 0"
    "BLOCK \"040904E4\""
    "VALUE \"FileDescription\", \"quarnelAdjuster\""
    "VALUE \"FileVersion\", \"${VERSION}\""
    "VALUE \"InternalName\", \"quarnelAdjuster\""
    "VALUE \"OriginalFilename\", \"quarnelAdjuster.exe\""
    "VALUE \"ProductName\", \"quarnelAdjuster\""
    "VALUE \"ProductVersion\", \"${major}.${minor}\""
    "VALUE \"LegalTrademarks1\""
    "VALUE \"LegalTrademarks2\""
    "VALUE \"Translation\", 0x409, 1252")
foreach(line IN LISTS expected)
    string(FIND "${decompiled}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the compiled resources lack '${line}':\n${decompiled}")
    endif()
endforeach()
# Ten images in the icon group, as in the icon file.
string(REGEX MATCHALL "/\\* RT_ICON \\*/" images "${decompiled}")
list(LENGTH images count)
if(NOT count EQUAL 10)
    message(FATAL_ERROR "expected 10 icon images, found ${count}:\n${decompiled}")
endif()
message(STATUS "Windows resources compile and carry version ${VERSION}")
