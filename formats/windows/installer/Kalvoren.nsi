; The Windows installer: puts Kalvoren.dll in the VST2 folder the user picks, the VST3 and AAX
; modules in the bundle layouts of the folders VST3 and AAX hosts scan and Kalvoren.clap in the
; folder CLAP hosts scan, each a component the user can untick, and registers an uninstaller
; with Windows that removes what was installed.
; makensis gets VERSION, VST2_MODULE, VST3_MODULE, AAX_MODULE, CLAP_MODULE and OUTFILE from the build.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define COMPANY "VARNE-AUDIO"
!define PRODUCT "Kalvoren"
!define SETTINGS_KEY "Software\${COMPANY}\${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define AAX_BUNDLE "$COMMONFILES64\Avid\Audio\Plug-Ins\${PRODUCT}.aaxplugin"
!define CLAP_FOLDER "$COMMONFILES64\CLAP"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallFolder"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COMPANY}"

Var Vst2Folder

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_TEXT "VST2 plug-in folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder your host scans for VST2 plug-ins."
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Folder
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipVst2FolderWithoutVst2
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "VST2 plug-in" SectionVst2
    SetOutPath "$Vst2Folder"
    File "${VST2_MODULE}"
    WriteRegStr HKLM "${SETTINGS_KEY}" "VST2Folder" "$Vst2Folder"
SectionEnd

Section "VST3 plug-in" SectionVst3
    SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
    File "/oname=${PRODUCT}.vst3" "${VST3_MODULE}"
    WriteRegDWORD HKLM "${SETTINGS_KEY}" "VST3" 1
SectionEnd

Section "AAX plug-in" SectionAax
    SetOutPath "${AAX_BUNDLE}\Contents\x64"
    File "/oname=${PRODUCT}.aaxplugin" "${AAX_MODULE}"
    WriteRegDWORD HKLM "${SETTINGS_KEY}" "AAX" 1
SectionEnd

Section "CLAP plug-in" SectionClap
    SetOutPath "${CLAP_FOLDER}"
    File "/oname=${PRODUCT}.clap" "${CLAP_MODULE}"
    WriteRegDWORD HKLM "${SETTINGS_KEY}" "CLAP" 1
SectionEnd

Section "-Uninstaller"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${SETTINGS_KEY}" "InstallFolder" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInit
    ; An update goes where the last installation put the plug-in.
    ReadRegStr $Vst2Folder HKLM "${SETTINGS_KEY}" "VST2Folder"
    ${If} $Vst2Folder == ""
        StrCpy $Vst2Folder "$COMMONFILES64\VST2"
    ${EndIf}
FunctionEnd

Function SkipVst2FolderWithoutVst2
    ${IfNot} ${SectionIsSelected} ${SectionVst2}
        Abort
    ${EndIf}
FunctionEnd

!macro RemoveBundle BUNDLE ARCHITECTURE MODULE
    Delete "${BUNDLE}\Contents\${ARCHITECTURE}\${MODULE}"
    RMDir "${BUNDLE}\Contents\${ARCHITECTURE}"
    RMDir "${BUNDLE}\Contents"
    RMDir "${BUNDLE}"
!macroend

Section "Uninstall"
    ; Only what this installer put there, and only the components the user chose: the plug-in
    ; folders are shared with other plug-ins, and an unticked format may come from elsewhere.
    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "VST2Folder"
    ${If} $0 != ""
        Delete "$0\${PRODUCT}.dll"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "VST3"
    ${If} $0 == 1
        !insertmacro RemoveBundle "${VST3_BUNDLE}" "x86_64-win" "${PRODUCT}.vst3"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "AAX"
    ${If} $0 == 1
        !insertmacro RemoveBundle "${AAX_BUNDLE}" "x64" "${PRODUCT}.aaxplugin"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${SETTINGS_KEY}" "CLAP"
    ${If} $0 == 1
        Delete "${CLAP_FOLDER}\${PRODUCT}.clap"
        ; Only if no other plug-in is left in it.
        RMDir "${CLAP_FOLDER}"
    ${EndIf}
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
SectionEnd
