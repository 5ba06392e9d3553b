#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include "Core/Ref.h"

namespace korvane
{
class Path;
class Settings;
}

namespace palisar
{

class CommandLine;
class IClock;
class IServerFactory;
class IStateFactory;

//! The process's exit codes.
enum ExitCode : int32_t
{
	ExitSuccess = 0,
	ExitNoSse = 1,
	//! Settings unreadable, the application not created, or a run that ended in a failure.
	ExitFailure = 2,
	//! An assertion the user aborted (set by the assertion report itself).
	ExitAssertion = 3
};

//! Settings files are a few kilobytes; none larger than this is read.
constexpr size_t MaxSettingsSize = 16 * 1024 * 1024;

/*! Runs the program: checks the processor, attaches "Application.log" in the working folder (RunLog:
 * the log of another run that still writes it is kept under another name, not replaced),
 * reads the settings (the per-user file unless "-s", else the shared one: "Application.config"
 * or the first plain argument), creates the application with the servers of the factory and
 * runs its update until it ends, then saves the per-user settings (unless "-s"), waits for every
 * store the run handed to the store writer (korvane::StoreWriter) and detaches the log. The wait
 * ends TerminateRequest::EndingGraceSeconds after the update loop: what is not written by then is
 * given up, and named on the log and on standard error. Settings a reconfiguration applied (the
 * options screen's) are handed to the writer for the per-user file as soon as they are applied, too.
 * The per-user file is read, and the unfinished new files of its stores removed, only while no other
 * run holds its lock (SettingsHold: while a store of it is pending, and from the moment that run
 * decides to end, a quit asked for or announced by a state, until its end has stored it): a start
 * waits for such a run first. A per-user file that does not parse, or whose settings
 * the application cannot be created with, is set aside ("<file>.damaged") with a warning and the
 * shared settings are used.
 * A run that ends on a failure says so as a fatal error. Without a state factory the game is
 * missing: that is said on the log and on standard error and the run ends there.
 */
int32_t launch(const CommandLine& commandLine, IStateFactory* stateFactory, IServerFactory* serverFactory, IClock* clock = nullptr);

/*! Asks the program to end, from any thread, as closing the game's window does: the window system's
 * quit ends the running application at its next message pump, and the per-user settings are held
 * for the end from now. A quit left behind by a window
 * destroyed while an application failed to start is discarded before the launcher tries again;
 * a quit asked for here is not, and no further application is started.
 */
void requestQuit();

/*! Empties the calling thread's message queue, a posted quit included: a window posts the quit as
 * it is destroyed, and the next application started on the thread would end on it at its first frame.
 */
void takeWaitingMessages();

//! Whether the running application's update loop has ended and the program is ending in order.
bool isEnding();

bool haveSse();

/*! Writes FATAL ERROR and the quoted message to the error log (and to standard error once the log
 * goes to a file), then shows it in a message box; a box that cannot be shown is skipped.
 */
void showFatalError(const std::wstring& message);

/*! The settings in the XML file, or none when it cannot be opened or does not parse. Only a
 * regular file of at most MaxSettingsSize bytes is read, without waiting on whatever else is at
 * the path (a pipe, a device); anything else gets an error line.
 */
korvane::Ref<korvane::Settings> readSettings(const korvane::Path& path);

/*! Creates or replaces the file: the settings are written in full to "<file>.new", which then takes
 * the file's name, so a link in its place is replaced rather than written through. A file that
 * cannot be written is skipped and the old one stays: false.
 */
bool writeSettings(const korvane::Settings* settings, const korvane::Path& path);

/*! The shared settings path with the user name inserted before the file name's extension
 * ("Application.config" and u1 give "Application.u1.config"); dots in folder names are left
 * alone, and a file name without extension just gets ".user" appended.
 */
std::wstring getUserSettingsPath(const std::wstring& sharedPath, const std::wstring& userName);

/*! The user name made safe to be part of a file name: separators, drive and variable marks,
 * characters no file name may hold and control characters become "_", and so does every dot
 * next to another dot; an empty name becomes "Unavailable".
 */
std::wstring sanitizeUserName(const std::wstring& userName);

}
