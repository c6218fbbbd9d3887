@echo off
rem Quarry Patience setup: chooses the sound card and the controls.
cls
echo.
echo   QUARRY PATIENCE SETUP
echo   =====================
echo.
echo   Sound card ....... Sound Blaster 16, port 220, IRQ 7, DMA 1
echo   Music ............ General MIDI on MPU-401, port 330
echo   Controls ......... Mouse
echo.
echo SOUND=SB16 A220 I7 D1 H5 T6> QUARRY.CFG
echo MUSIC=MPU401 P330>> QUARRY.CFG
echo CONTROLS=MOUSE>> QUARRY.CFG
echo   Settings saved in QUARRY.CFG.
echo.
pause
