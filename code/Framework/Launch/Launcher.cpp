#include "Framework/Launch/Launcher.h"

#include <string_view>

#include "Core/Assert.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Core/System/OS.h"
#include "Framework/Application.h"
#include "Framework/Launch/CommandLine.h"
#include "Framework/SettingsValidation.h"
#include "Platform/Win32/Win32Window.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

using namespace korvane;

namespace palisar
{
namespace
{

const wchar_t* const LogFileName = L"Application.log";
const wchar_t* const SharedSettingsName = L"Application.config";

}

int32_t launch(const CommandLine& commandLine, IStateFactory* stateFactory, IServerFactory* serverFactory, IClock* clock)
{
	if (!haveSse())
	{
		showFatalError(L"This game requires a CPU with SSE support");
		return ExitNoSse;
	}

	Ref<IStream> logFile = FileSystem::getInstance().open(Path(LogFileName), OpenWrite);
	if (logFile)
	{
		log::attachFile(logFile);
		log::info << L"Log file \"" << LogFileName << L"\" created" << Endl;
	}
	else
		log::error << L"Unable to create log file; logging only to std pipes" << Endl;

	int32_t exitCode = ExitSuccess;
	if (!stateFactory)
	{
		showFatalError(L"The game is not built yet; there is no state factory to start it with");
		exitCode = ExitFailure;
	}
	else
	{
		const std::wstring sharedPath = commandLine.getCount() > 0 ? commandLine.getString(0) : std::wstring(SharedSettingsName);
		const std::wstring userPath = getUserSettingsPath(sharedPath, sanitizeUserName(OS::getInstance().getCurrentUser()));
		const bool sharedOnly = commandLine.have(L's');

		Ref<Settings> settings;
		if (!sharedOnly)
			settings = readSettings(Path(userPath));
		if (!settings)
			settings = readSettings(Path(sharedPath));

		if (!settings)
		{
			showFatalError(L"Unable to read application settings;\npossibly corrupt or missing");
			exitCode = ExitFailure;
		}
		else
		{
			Ref<Application> application = new Application(serverFactory, clock);
			if (!application->create(settings, stateFactory))
			{
				showFatalError(L"Unable to create application;\nsee Application.log for further information");
				exitCode = ExitFailure;
			}
			else
			{
				while (application->update())
					;
				if (application->hasFailed())
					exitCode = ExitFailure;
				application->destroy();
				application = nullptr;
				if (!sharedOnly)
				{
					validateWrittenSettings(*settings);
					writeSettings(settings, Path(userPath));
				}
			}
		}
	}

	if (logFile)
	{
		log::detachFile();
		logFile->close();
	}
	return exitCode;
}

bool haveSse()
{
#if defined(__x86_64__) || defined(__i386__)
	return __builtin_cpu_supports("sse");
#else
	return false;
#endif
}

void showFatalError(const std::wstring& message)
{
	const std::wstring line = L"FATAL ERROR \"" + message + L"\"";
	log::error << line << Endl;
	// The box may not be shown here (no display); the words still reach the console.
	if (!log::errorGoesToConsole())
		core::writeStandardError(line);
	MessageBoxW(nullptr, message.c_str(), L"We're sorry but...", MB_OK | MB_ICONERROR);
}

Ref<Settings> readSettings(const Path& path)
{
	Ref<IStream> stream = FileSystem::getInstance().open(path, OpenRead);
	if (!stream)
		return nullptr;
	xml::XmlDeserializer serializer(stream);
	Ref<Settings> settings = Settings::read(serializer);
	stream->close();
	return settings;
}

void writeSettings(const Settings* settings, const Path& path)
{
	if (!settings)
		return;
	Ref<IStream> stream = FileSystem::getInstance().open(path, OpenWrite);
	if (!stream)
		return;
	xml::XmlSerializer serializer(stream);
	settings->write(serializer);
	stream->close();
}

std::wstring getUserSettingsPath(const std::wstring& sharedPath, const std::wstring& userName)
{
	const size_t nameStart = sharedPath.find_last_of(L"/\\") == std::wstring::npos ? 0 : sharedPath.find_last_of(L"/\\") + 1;
	const size_t dot = sharedPath.rfind(L'.');
	if (dot == std::wstring::npos || dot < nameStart)
		return sharedPath + L"." + userName;
	return sharedPath.substr(0, dot) + L"." + userName + sharedPath.substr(dot);
}

std::wstring sanitizeUserName(const std::wstring& userName)
{
	constexpr std::wstring_view Unsafe = L"/\\:*?\"<>|$";
	std::wstring name = userName;
	for (wchar_t& c : name)
	{
		if (c < 0x20 || c == 0x7F || Unsafe.find(c) != std::wstring_view::npos)
			c = L'_';
	}
	for (size_t i = 0; i < name.size(); ++i)
	{
		const bool dotBefore = i > 0 && userName[i - 1] == L'.';
		const bool dotAfter = i + 1 < name.size() && userName[i + 1] == L'.';
		if (name[i] == L'.' && (dotBefore || dotAfter))
			name[i] = L'_';
	}
	return name.empty() ? std::wstring(L"Unavailable") : name;
}

}
