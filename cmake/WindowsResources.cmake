# The Windows resource of a program: its icon (Explorer, the taskbar, the shortcuts) and a
# version resource (the file's Properties, "Apps & features"), both from this tree: the icon of
# app/resources and the project's version. Nothing on other systems.
#
#   tarvelo_windows_resource(<target> "<description>")

function(tarvelo_windows_resource target description)
    if(NOT WIN32)
        return()
    endif()
    set(icon "${PROJECT_SOURCE_DIR}/app/resources/ico1.ico")
    # FILEVERSION takes four numbers: 1.0006 is 1,6,0,0.
    math(EXPR major "${PROJECT_VERSION_MAJOR}")
    math(EXPR minor "${PROJECT_VERSION_MINOR}")
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resource.rc")
    file(CONFIGURE OUTPUT "${rc}" @ONLY CONTENT [=[
#include <winver.h>
1 ICON "@icon@"
VS_VERSION_INFO VERSIONINFO
FILEVERSION @major@,@minor@,0,0
PRODUCTVERSION @major@,@minor@,0,0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "041804B0"
        BEGIN
            VALUE "CompanyName", "Tarvelo"
            VALUE "FileDescription", "@description@"
            VALUE "FileVersion", "@PROJECT_VERSION@"
            VALUE "InternalName", "@output_name@"
            VALUE "OriginalFilename", "@output_name@.exe"
            VALUE "ProductName", "Tarvelo"
            VALUE "ProductVersion", "@PROJECT_VERSION@"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x0418, 1200
    END
END
]=])
    target_sources(${target} PRIVATE "${rc}")
endfunction()
