@echo off
rem Moonbase Courier setup: chooses the sound card and the controls.
cls
echo.
echo   MOONBASE COURIER SETUP
echo   ======================
echo.
echo   Sound card ....... Sound Blaster 16, port 220, IRQ 7, DMA 1
echo   Music ............ General MIDI on MPU-401, port 330
echo   Controls ......... Joystick
echo.
echo SOUND=SB16 A220 I7 D1 H5 T6> MOONBASE.CFG
echo MUSIC=MPU401 P330>> MOONBASE.CFG
echo CONTROLS=JOYSTICK>> MOONBASE.CFG
echo   Settings saved in MOONBASE.CFG.
echo.
pause
