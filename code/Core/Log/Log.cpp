/*
 * Keeps the four log streams and the file sink in static storage and switches three of the streams
 * between console and file. The references are bound at compile time, but the objects behind them
 * exist only once initialize has run, so the functions that use them call it first.
 */
#include "Core/Log/Log.h"

#include <new>

#include "Core/Log/ConsoleLogSink.h"
#include "Core/Log/DebugLogSink.h"
#include "Core/Log/LogFileSink.h"

namespace korvane::log
{
namespace
{

/*! Static room for an object that is made on first demand and never destroyed, so that the
 * streams outlive every other static object and every thread still writing at exit.
 */
template <typename T>
union Storage
{
	// Activating only the placeholder keeps the constructor constant; the empty destructor leaves
	// the object alive at exit.
	constexpr Storage() : none() {}
	~Storage() {}

	char none;
	T object;
};

constinit ConsoleLogSink s_infoSink(0);
constinit ConsoleLogSink s_warningSink(1);
constinit ConsoleLogSink s_errorSink(2);
constinit DebugLogSink s_debugSink;

constinit Storage<LogStream> s_info;
constinit Storage<LogStream> s_warning;
constinit Storage<LogStream> s_error;
constinit Storage<LogStream> s_debug;
constinit Storage<LogFileSink> s_fileSink;

}

constinit LogStream& info = s_info.object;
constinit LogStream& warning = s_warning.object;
constinit LogStream& error = s_error.object;
constinit LogStream& debug = s_debug.object;

namespace detail
{

void initialize()
{
	// A local static is initialised once even if several threads arrive together, so no stream is
	// built twice.
	static const bool s_initialized = [] {
		::new (&s_info.object) LogStream(&s_infoSink);
		::new (&s_warning.object) LogStream(&s_warningSink);
		::new (&s_error.object) LogStream(&s_errorSink);
		::new (&s_debug.object) LogStream(&s_debugSink);
		::new (&s_fileSink.object) LogFileSink();
		return true;
	}();
	(void)s_initialized;
}

}

void attachFile(IStream* stream)
{
	detail::initialize();
	// Set before the streams point to the sink, as it drops lines while it has no stream.
	s_fileSink.object.setStream(stream);
	for (LogStream* s : { &info, &warning, &error })
	{
		s->setLineEnd(OutputStream::LineEndCrLf);
		s->setTarget(&s_fileSink.object);
	}
}

bool errorGoesToConsole()
{
	detail::initialize();
	return error.getTarget() == &s_errorSink;
}

void detachFile()
{
	detail::initialize();
	info.setTarget(&s_infoSink);
	warning.setTarget(&s_warningSink);
	error.setTarget(&s_errorSink);
	for (LogStream* s : { &info, &warning, &error })
		s->setLineEnd(OutputStream::LineEndLf);
	// Cleared last, once the targets are back on the console, since the file sink drops what
	// reaches it afterwards.
	s_fileSink.object.setStream(nullptr);
}

}
