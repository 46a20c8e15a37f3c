; The Windows installer of Tarvelo, made by tools/windows/build.sh with Debian's makensis:
;
;   makensis -DVERSION=<version> -DDIST=<folder of the programs> -DOUTFILE=<setup.exe> installer.nsi
;
; It installs for the user who runs it, into %LOCALAPPDATA%\Programs\Tarvelo, without
; administrator rights: Tarvelo writes Pirelo.exe and its Data folder beside itself, which a
; folder under Program Files would refuse a standard user. Installing over an older version
; replaces the programs and leaves Data, the settings and the backups alone; the uninstaller
; removes the programs, the shortcuts, the .TVL class and its entry in "Apps & features", and
; keeps Data. /S installs silently: Tarvelo's hand-over runs the same installer, downloaded as
; UpTarvelo.exe, that way.

; A 64-bit installer for the 64-bit programs (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Tarvelo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelo"
!define FILE_CLASS "TVLfile"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tarvelo"
; An earlier installation may have been put elsewhere by hand: install over it.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tarvelo"
    SetOutPath "$INSTDIR"
    SetOverwrite on
    File /r "${DIST}\*.*"

    CreateDirectory "$SMPROGRAMS\Tarvelo"
    CreateShortcut "$SMPROGRAMS\Tarvelo\Tarvelo.lnk" "$INSTDIR\Tarvelo.exe"
    CreateShortcut "$SMPROGRAMS\Tarvelo\Dezinstalare Tarvelo.lnk" "$INSTDIR\Uninstall.exe"
    CreateShortcut "$DESKTOP\Tarvelo.lnk" "$INSTDIR\Tarvelo.exe"

    ; A double click on a backup archive opens Tarvelo with it.
    WriteRegStr HKCU "Software\Classes\.TVL" "" "${FILE_CLASS}"
    WriteRegStr HKCU "Software\Classes\${FILE_CLASS}" "" "Arhiva Tarvelo"
    WriteRegStr HKCU "Software\Classes\${FILE_CLASS}\DefaultIcon" "" "$INSTDIR\Tarvelo.exe,0"
    WriteRegStr HKCU "Software\Classes\${FILE_CLASS}\shell\open\command" "" '"$INSTDIR\Tarvelo.exe" "%1"'

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarvelo"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarvelo"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tarvelo.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The programs and what the build put beside them; Data and its backups stay.
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\printsupport"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\Tarvelo\Tarvelo.lnk"
    Delete "$SMPROGRAMS\Tarvelo\Dezinstalare Tarvelo.lnk"
    RMDir "$SMPROGRAMS\Tarvelo"
    Delete "$DESKTOP\Tarvelo.lnk"

    ReadRegStr $0 HKCU "Software\Classes\.TVL" ""
    StrCmp $0 "${FILE_CLASS}" 0 +2
    DeleteRegKey HKCU "Software\Classes\.TVL"
    DeleteRegKey HKCU "Software\Classes\${FILE_CLASS}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
