#pragma once

#include "Core/Io/IStream.h"
#include "Core/Log/LogStream.h"

/*! The process-wide log streams. Write whole lines, each ended with Endl:
 *
 *     log::error << L"Unable to open \"" << name << L"\"" << Endl;
 *
 * Until a log file is attached, info lines go to standard output, warning lines to standard
 * output behind "(WARN) ", error lines to standard error behind "(ERROR) ", each also to the
 * debugger output; debug lines go only to the debugger output, behind the thread id.
 *
 * The streams are usable from any static initialiser of a file that includes this header,
 * and are never destroyed.
 */
namespace korvane::log
{

extern LogStream& info;
extern LogStream& warning;
extern LogStream& error;
extern LogStream& debug;

/*! Sends the info, warning and error lines, and only those, to the stream as UTF-8 lines
 * ending in CR LF, without prefix; lines of all threads and streams stay whole. The caller
 * keeps the stream open until detachFile.
 */
void attachFile(IStream* stream);

//! True while the error stream writes to standard error (no file attached and no test target).
bool errorGoesToConsole();

//! Gives the three streams back their console targets and lets go of the file stream.
void detachFile();

namespace detail
{

void initialize();

struct Initializer
{
	Initializer() { initialize(); }
};

// One per file that includes this header: the streams exist before that file's static initialisers run.
static const Initializer s_initializer;

}

}
