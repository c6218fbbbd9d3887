@echo off
rem Quarry Patience: a stand-in game of the Velmora demo pack.
rem Usage: GAME.BAT [ADDON]
cls
echo.
echo                        ###  #   #  ###  ####  ####  #   #
echo                       #   # #   # #   # #   # #   #  # #
echo                       # # # #   # ##### ####  ####    #
echo                       #  #  #   # #   # #  #  #  #    #
echo                        ## #  ###  #   # #   # #   #   #
echo.
echo                 ####   ###  ##### ##### ##### #   #  #### #####
echo                 #   # #   #   #     #   #     ##  # #     #
echo                 ####  #####   #     #   ####  # # # #     ####
echo                 #     #   #   #     #   #     #  ## #     #
echo                 #     #   #   #   ##### ##### #   #  #### #####
echo.
echo             A patience game for one: clear the quarry, one card at a time.
echo.
if "%1"=="ADDON" goto addon
echo         Single player.
goto play
:addon
echo         Add-on: the Granite Deck layouts.
goto play
:play
echo.
pause
cls
echo.
echo   Deal 1 of 1
echo.
echo      .-----.  .-----.  .-----.  .-----.  .-----.
echo      : A   :  : 7   :  : Q   :  : 2   :  : 9   :
echo      :  S  :  :  H  :  :  D  :  :  C  :  :  S  :
echo      :   A :  :   7 :  :   Q :  :   2 :  :   9 :
echo      '-----'  '-----'  '-----'  '-----'  '-----'
echo.
echo   Cards left in the quarry: 0     Moves: 58     Time: 6:12
echo.
echo   *** QUARRY CLEARED ***
echo.
echo   Thank you for playing the Velmora demo pack.
echo.
pause
