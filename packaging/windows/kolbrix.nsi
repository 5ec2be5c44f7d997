; The Kolbrix setup program, made by makensis (cmake/windows.cmake gives it
; VERSION, VERSION_QUAD, STAGE, ICON, LICENSE and OUTFILE).
;
; It installs for the player alone, needing no administrator, into
; %LOCALAPPDATA%\Programs\Kolbrix; for everyone on the machine, into
; Program Files, when asked (the first page's choice, or /ALLUSERS) and run
; as an administrator. /S installs silently, /D=FOLDER (last) chooses the
; folder. The uninstaller removes what was installed and leaves the
; player's settings (%APPDATA%\kolbrix).

Unicode true
; A 64-bit setup: the game is one, and a Wine without 32-bit support runs it.
Target amd64-unicode
SetCompressor /SOLID lzma
; The files get their time of installing: the same sources give the same setup.
SetDateSave off
ManifestDPIAware true
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolbrix"
; ERROR_ELEVATION_REQUIRED: for everyone, but not run as an administrator.
!define NEEDS_ADMIN 740

Name "Kolbrix"
OutFile "${OUTFILE}"
BrandingText "Kolbrix ${VERSION}"

; 1: for everyone on the machine; 0: for the player alone.
Var AllUsers
; Whether the folder is the one the choice gives (not one the player chose).
Var DefaultFolder
Var ForMe
Var ForAll

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kolbrix.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Lancer Kolbrix"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom modePage modePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "Kolbrix"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de Kolbrix"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" "Logiciel libre sous licence GNU GPL, version 2 ou ultérieure"

; Whether this setup runs with an administrator's rights (elevated).
!macro IsAdmin result
  UserInfo::GetAccountType
  Pop ${result}
!macroend

; The folders, registry root and folder that go with $AllUsers.
Function applyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    SetRegView 64
    ${If} $DefaultFolder == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\Kolbrix"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $DefaultFolder == 1
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Kolbrix"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ; No /D: the folder follows the choice.
  StrCpy $DefaultFolder 0
  ${If} $INSTDIR == ""
    StrCpy $DefaultFolder 1
  ${EndIf}
  Call applyMode
  ${If} $AllUsers == 1
  ${AndIf} ${Silent}
    !insertmacro IsAdmin $R2
    ${If} $R2 != "Admin"
      SetErrorLevel ${NEEDS_ADMIN}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function modePage
  !insertmacro MUI_HEADER_TEXT "Pour qui installer Kolbrix ?" "Choisissez qui pourra jouer à Kolbrix sur cet ordinateur."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 10u 100% 12u "Pour moi seulement (sans droits d'administrateur)"
  Pop $ForMe
  ${NSD_CreateRadioButton} 0 30u 100% 12u "Pour tous les utilisateurs de cet ordinateur"
  Pop $ForAll
  ${NSD_CreateLabel} 12u 44u 95% 24u "Il faut alors lancer le programme d'installation en tant qu'administrateur."
  Pop $0
  ${If} $AllUsers == 1
    ${NSD_Check} $ForAll
  ${Else}
    ${NSD_Check} $ForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function modePageLeave
  ${NSD_GetState} $ForAll $0
  ${If} $0 == ${BST_CHECKED}
    !insertmacro IsAdmin $R2
    ${If} $R2 != "Admin"
      MessageBox MB_ICONEXCLAMATION|MB_OK "Pour installer Kolbrix pour tous les utilisateurs, lancez le programme d'installation en tant qu'administrateur (clic droit, « Exécuter en tant qu'administrateur »)."
      Abort
    ${EndIf}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call applyMode
FunctionEnd

Section "Kolbrix"
  SetOutPath "$INSTDIR"
  File "${STAGE}/kolbrix.exe"
  File "${STAGE}/Sonrotation.wav"
  File "${STAGE}/Songain.wav"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Kolbrix.lnk" "$INSTDIR\kolbrix.exe" "" "$INSTDIR\kolbrix.exe" 0 \
    SW_SHOWNORMAL "" "Machine à sous à quatre rouleaux de cartes à jouer"

  ; Windows' list of installed programs.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Kolbrix"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Kolbrix"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kolbrix.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  ; A machine's install has its folder under HKLM: uninstalling it needs
  ; an administrator too.
  SetRegView 64
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    SetShellVarContext all
    !insertmacro IsAdmin $R2
    ${If} $R2 != "Admin"
      ${IfNot} ${Silent}
        MessageBox MB_ICONEXCLAMATION|MB_OK "Kolbrix est installé pour tous les utilisateurs : lancez la désinstallation en tant qu'administrateur."
      ${EndIf}
      SetErrorLevel ${NEEDS_ADMIN}
      Quit
    ${EndIf}
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\kolbrix.exe"
  Delete "$INSTDIR\Sonrotation.wav"
  Delete "$INSTDIR\Songain.wav"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: what the player put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Kolbrix.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The player's settings (%APPDATA%\kolbrix) are kept for a later install.
SectionEnd
