#!/usr/bin/env sh
# Seeds the Wine prefix's registry (WINEPREFIX) with the records platform_win32_test.cpp reads:
# plain values for the read itself, and the install records the data-file search follows (the
# boxed compilation, two store products, a Windows 95 edition's uninstaller, the Steam client).
# Two install folders have names outside any ANSI code page (Greek, Chinese); the arguments reach
# Wine as UTF-8 whatever the caller's locale.
set -eu
add() { # key value type data
  LC_ALL=C.UTF-8 wine reg add "HKLM\\$1" /v "$2" /t "$3" /d "$4" /f >/dev/null
}
add 'Software\Fenlow Tests\Plain' 'Name' REG_SZ 'the value'
add 'Software\Fenlow Tests\Plain' 'Number' REG_DWORD 42
add 'Software\Fenlow Tests\Plain' 'Empty' REG_SZ ''
add 'Software\Fenlow Interactive\Vorn Strongbox' 'INSTALLPATH' REG_SZ 'C:\Strongbox'
add 'Software\Lanternway\Products\4170104' 'PATH' REG_SZ 'C:\Lanternway\Vorn'
add 'Software\Lanternway\Products\4170105' 'PATH' REG_SZ 'C:\Παιχνίδια\Quolm'
add 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorn2_95' 'UninstallString' REG_SZ \
  'C:\VORN2\uninstl.exe /S C:\Games\Vorn2-95'
add 'Software\Valve\Steam' 'InstallPath' REG_SZ 'C:\游戏\Steam'
