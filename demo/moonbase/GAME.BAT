@echo off
rem Moonbase Courier: a stand-in game of the Velmora demo pack.
rem Usage: GAME.BAT [CLIENT, HOST or ADDON]
cls
echo.
echo                 #   #  ###   ###  #   # ####   ###   #### #####
echo                 ## ## #   # #   # ##  # #   # #   # #     #
echo                 # # # #   # #   # # # # ####  #####  ###  ####
echo                 #   # #   # #   # #  ## #   # #   #     # #
echo                 #   #  ###   ###  #   # ####  #   # ####  #####
echo.
echo                     ####  ###  #   # ####  ##### ##### ####
echo                    #     #   # #   # #   #   #   #     #   #
echo                    #     #   # #   # ####    #   ####  ####
echo                    #     #   # #   # #  #    #   #     #  #
echo                     ####  ###   ###  #   # ##### ##### #   #
echo.
echo         Deliver the post across the Sea of Tranquility before the air runs out.
echo.
if "%1"=="CLIENT" goto client
if "%1"=="HOST" goto host
if "%1"=="ADDON" goto addon
echo         Single player.
goto play
:client
echo         Network game: you fly for the host's base.
ipxnet status
goto play
:host
echo         Network game: you run the base; other couriers join you.
ipxnet status
goto play
:addon
echo         Add-on: the Far Side missions.
goto play
:play
echo.
pause
cls
echo.
echo   Shift log, Moonbase Meridian
echo   -----------------------------
echo.
echo   06:00  Rover charged. Cargo: 3 parcels and 1 tin of real coffee.
echo   06:40  Crater Hopkins crossed. Dust storm to the south.
echo   07:15  Parcel 1 delivered to Dome 2 (hydroponics).
echo   08:02  Parcel 2 delivered to Dome 5 (observatory).
echo   08:30  Coffee delivered to the commander. Tip: 20 credits.
echo   09:10  Parcel 3 delivered to Dome 7. Back at the hangar.
echo.
echo   *** SHIFT COMPLETE ***   Parcels: 3 of 3   Oxygen left: 41 per cent
echo.
echo   Thank you for playing the Velmora demo pack.
echo.
pause
