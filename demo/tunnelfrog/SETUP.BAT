@echo off
rem Tunnel Frog setup: chooses the sound card and the controls.
cls
echo.
echo   TUNNEL FROG SETUP
echo   =================
echo.
echo   Sound card ....... Sound Blaster 16, port 220, IRQ 7, DMA 1
echo   Music ............ General MIDI on MPU-401, port 330
echo   Controls ......... Joystick
echo.
echo SOUND=SB16 A220 I7 D1 H5 T6> FROG.CFG
echo MUSIC=MPU401 P330>> FROG.CFG
echo CONTROLS=JOYSTICK>> FROG.CFG
echo   Settings saved in FROG.CFG.
echo.
pause
