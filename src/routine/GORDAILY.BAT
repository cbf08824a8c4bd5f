@ECHO OFF
REM GORDAILY folder: brings the backup in folder (D:\BACKUP) up to date with
REM the current directory.  It lists both, and GORBELAT writes a COPY for
REM every file that the backup lacks or holds in another size, date or time:
REM a COPY that failed on an earlier day is tried again, as the backup still
REM lacks that file.  Its own files, in the current directory: GORHAVE.LST
REM and GORNOW.LST, which GORBELAT passes over as the listings it was given,
REM and GORCOPY.BAT, removed before the directory is listed.
REM GORDAILY folder /S backs up the whole tree, folder by folder, where the
REM system's DIR has /S (FreeDOS, 4DOS, MS-DOS 5 and later, Windows 9x);
REM the backup folder must lie outside the tree, which would copy it into
REM itself: GORBELAT refuses one inside it given as a full path (status 1).
IF "%1"=="" GOTO USAGE
SET GORS=
IF "%2"=="/S" SET GORS=/S
IF "%2"=="/s" SET GORS=/S
IF NOT "%2"=="" IF "%GORS%"=="" GOTO USAGE
IF NOT "%3"=="" GOTO USAGE
SET GORT=
IF "%GORS%"=="/S" SET GORT=/T
IF EXIST GORCOPY.BAT DEL GORCOPY.BAT
REM MD makes one level, named without a backslash at its end (DOSBox's MD
REM refuses one).  A file of that name is no folder: nothing is copied.
IF NOT EXIST %1\NUL MD %1
IF NOT EXIST %1\NUL GOTO NOFOLDER
REM The COPY target: FreeCOM and 4DOS take D:\BACKUP\ and MS-DOS refuses it,
REM which takes D:\BACKUP\. instead; each fails where the folder has gone,
REM where a bare D:\BACKUP would become a file of that name.  The form that
REM puts a file into the folder is the one used.
IF EXIST %1\GORNOW.LST DEL %1\GORNOW.LST
ECHO gorbelat>GORNOW.LST
SET GORTO=%1\
COPY GORNOW.LST %GORTO% >NUL
IF EXIST %1\GORNOW.LST GOTO TARGET
SET GORTO=%1\.
COPY GORNOW.LST %GORTO% >NUL
IF EXIST %1\GORNOW.LST GOTO TARGET
GOTO NOWRITE
:TARGET
DEL %1\GORNOW.LST
REM Each listing through a file and sorted in place: a pipe would leave its
REM files in the listed folder on MS-DOS.  DIRCMD would change DIR's layout.
SET GORDIRC=%DIRCMD%
SET DIRCMD=
DIR %GORS% %1 >GORHAVE.LST
DIR %GORS% >GORNOW.LST
SET DIRCMD=%GORDIRC%
SET GORDIRC=
LSORT %GORT% GORHAVE.LST GORHAVE.LST
IF ERRORLEVEL 1 GOTO NOSORT
LSORT %GORT% GORNOW.LST GORNOW.LST
IF ERRORLEVEL 1 GOTO NOSORT
GORBELAT GORHAVE.LST GORNOW.LST %GORTO% >GORCOPY.BAT
IF ERRORLEVEL 3 GOTO NOTWHOLE
IF ERRORLEVEL 2 GOTO LEFTOUT
IF ERRORLEVEL 1 GOTO FAILED
ECHO.
ECHO ON
CALL GORCOPY
@ECHO OFF
GOTO COPIED
:LEFTOUT
ECHO.
ECHO ON
CALL GORCOPY
@ECHO OFF
ECHO The files named above as left out are not in %1: give each a DOS name,
ECHO and the next GORDAILY copies it.
:COPIED
ECHO A COPY above that failed is tried again by the next GORDAILY.  An ECHO
ECHO above names a file that %1 holds and this directory does not: DEL it
ECHO there to prune it.
GOTO END
:NOTWHOLE
ECHO.
ECHO Nothing was copied: GORBELAT could not compare the listings (see its note
ECHO above).  Make room on this drive if it is full, and run GORDAILY again.
GOTO END
:FAILED
ECHO.
ECHO Nothing was copied: GORBELAT failed (see its message above).
GOTO END
:NOSORT
ECHO Nothing was copied: LSORT could not sort the listings (see above).
GOTO END
:NOWRITE
ECHO Nothing was copied: no file can be written into %1 (is the disk full,
ECHO or write-protected?).
DEL GORNOW.LST
GOTO END
:NOFOLDER
ECHO Nothing was copied: %1 is no folder and could not be made.  Name it
ECHO without a backslash at its end; MD makes one level at a time, so make
ECHO the folder above it first.
GOTO END
:USAGE
ECHO usage: GORDAILY folder [/S]   (in the directory to back up: GORDAILY D:\BACKUP;
ECHO /S: its whole tree, where DIR has /S)
:END
SET GORTO=
SET GORS=
SET GORT=
