; The Windows installer, made by scripts/windows.sh with makensis -INPUTCHARSET UTF8:
; -DVERSION=x.y.z -DDIST=<the program's folder> -DFILES=<its files, for the uninstaller>
; -DLICENSE=<the program's licence> -DSIZE_KB=<installed size> -DICON=<its icon> -DOUTFILE=<the installer>.
; Installs for every user under Program Files, with a Start menu entry and an entry in
; "Apps & features"; silent with /S. The uninstaller removes what the installer made, nothing else.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
SetCompressorDictSize 32

!define APPNAME "Будильник таймер"
!define PUBLISHER "Alarm timer developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\AlarmTimer"
; The alarm's sound event, which the program plays by its alias and the person can change or
; silence in the control panel's Sounds tab; "alarm_timer" is the program's module name.
!define SOUND_EVENT "AlarmTimerElapsed"
!define SOUND_LABEL_KEY "AppEvents\EventLabels\${SOUND_EVENT}"
!define SOUND_APP_KEY "AppEvents\Schemes\Apps\alarm_timer"

Name "${APPNAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\AlarmTimer"
BrandingText "${APPNAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка: ${APPNAME}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© ${PUBLISHER}"

!include "MUI2.nsh"
!include "x64.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; Installed before: over the same folder, as the older version's files are replaced.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCmp $0 "" +2
    StrCpy $INSTDIR $0
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File /r "${DIST}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\alarm_timer.exe" "" "$INSTDIR\alarm_timer.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\alarm_timer.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The Sounds tab is the installing person's own (HKCU); the alarm Windows 10 and 11 ship.
    WriteRegStr HKCU "${SOUND_LABEL_KEY}" "" "Сработал будильник или таймер"
    WriteRegStr HKCU "${SOUND_APP_KEY}" "" "${APPNAME}"
    WriteRegExpandStr HKCU "${SOUND_APP_KEY}\${SOUND_EVENT}\.Default" "" "%SystemRoot%\Media\Alarm01.wav"
    WriteRegExpandStr HKCU "${SOUND_APP_KEY}\${SOUND_EVENT}\.Current" "" "%SystemRoot%\Media\Alarm01.wav"
SectionEnd

Section "Uninstall"
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APPNAME}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${SOUND_APP_KEY}"
    DeleteRegKey HKCU "${SOUND_LABEL_KEY}"
SectionEnd
