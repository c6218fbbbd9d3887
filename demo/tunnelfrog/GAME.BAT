@echo off
rem Tunnel Frog: a stand-in game of the Velmora demo pack.
rem Usage: GAME.BAT [CLIENT, HOST or ADDON]
cls
echo.
echo                       ##### #   # #   # #   # ##### #
echo                         #   #   # ##  # ##  # #     #
echo                         #   #   # # # # # # # ####  #
echo                         #   #   # #  ## #  ## #     #
echo                         #    ###  #   # #   # ##### #####
echo.
echo                             ##### ####   ###   ####
echo                             #     #   # #   # #
echo                             ####  ####  #   # #  ##
echo                             #     #  #  #   # #   #
echo                             #     #   #  ###   ###
echo.
echo             Hop through the old storm drains and find the way to the pond.
echo.
if "%1"=="CLIENT" goto client
if "%1"=="HOST" goto host
if "%1"=="ADDON" goto addon
echo         Single player.
goto play
:client
echo         Two players: null-modem link on COM1, you are the green frog.
goto play
:host
echo         Two players: null-modem link on COM1, you are the yellow frog.
goto play
:addon
echo         Add-on: the Sewer Levels.
goto play
:play
echo.
pause
cls
echo.
echo   Level 1: The Drain
echo.
echo      ____________________________________________
echo     /  .  o  .        ~~~~         .   o    .   \
echo    (  @@  -- hop --   ~~~~  -- hop --    [POND]  )
echo     \____________________________________________/
echo.
echo   Flies eaten: 12     Rats avoided: 4     Lives: 3
echo   Bonus: the rusty grate opened on the third hop.
echo.
echo   *** LEVEL CLEAR ***   Score: 4 250
echo.
echo   Thank you for playing the Velmora demo pack.
echo.
pause
