/*
 * Tells the menu's screens apart by counting light pixels in fixed areas of a captured frame, and
 * sends menu keys once the awaited screen is recognised. For tests with two overlapping runs, the
 * running child's pid moves from m_child to m_first, which leaves m_child free for the next start.
 * m_first stays positive until that process has been reaped here, so the wait for its end and the
 * teardown agree on who still has to be collected.
 */
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <sys/wait.h>
#include <algorithm>
#include <filesystem>
#include "Core/Io/Path.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/Settings.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"
#include "Framework/Launch/Launcher.h"
#include "MenuRun.h"

namespace game::test
{

using namespace korvane;

namespace
{

bool menuText(uint8_t r, uint8_t g, uint8_t b)
{
	return r >= 200 && g >= 200 && b >= 200;
}

//! Text in the menu's rows, by the stage's coordinates: the start of the first and of the fourth.
bool firstRowStart(const Frame& frame)
{
	// At least a twentieth of the area has to be text, multiplied out so that no division rounds:
	// of 5000 pixels, 250 are enough.
	return frame.count(392, 186, 540, 220, menuText) * 20 >= frame.area(392, 186, 540, 220);
}

bool fourthRowStart(const Frame& frame)
{
	return frame.count(392, 316, 540, 350, menuText) * 20 >= frame.area(392, 316, 540, 350);
}

}

bool showsTheMainMenu(const Frame& frame)
{
	// Light pixels in the third row alone would not do, so both areas that mark the options must
	// also be empty enough.
	return frame.count(590, 272, 690, 306, menuText) * 10 >= frame.area(590, 272, 690, 306) && !firstRowStart(frame) && !fourthRowStart(frame);
}

bool showsTheOptions(const Frame& frame)
{
	return firstRowStart(frame) && fourthRowStart(frame);
}

void MenuRunTest::TearDown()
{
	// Zero means still running; had it ended, this call reaps it. The check for a positive pid
	// matters, as kill with -1 would signal every process it may.
	if (m_first > 0 && ::waitpid(m_first, nullptr, WNOHANG) == 0)
	{
		::kill(m_first, SIGKILL);
		::waitpid(m_first, nullptr, 0);
	}
	SlowDiskTest::TearDown();
}

std::string MenuRunTest::userFile() const
{
	return m_work.native(core::wideToNative(palisar::getUserSettingsPath(L"Application.config", palisar::sanitizeUserName(OS::getInstance().getCurrentUser()))));
}

std::string MenuRunTest::userFileName() const
{
	return std::filesystem::path(userFile()).filename().string();
}

float MenuRunTest::volumeOnDisk() const
{
	// Tests read a value below 0 as "not stored", so an unreadable file or a missing property
	// gives -1 too.
	if (!std::filesystem::exists(userFile()))
		return -1.0f;
	const Ref<Settings> settings = palisar::readSettings(Path(core::nativeToWide(userFile())));
	return settings ? settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", -1.0f) : -1.0f;
}

void MenuRunTest::applyAQuieterVolume()
{
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	// The first key ends the intro; the main menu shows once it is over.
	press("Escape");
	ASSERT_TRUE(watchFrames(showsTheMainMenu, 60000)) << "the main menu was not shown\n" << log();
	press("Down");
	press("Return");
	ASSERT_TRUE(watchFrames(showsTheOptions, 30000)) << "the options were not shown\n" << log();
	press("Left");
	press("Return");
}

void MenuRunTest::quitFromTheMainMenu()
{
	ASSERT_TRUE(watchFrames(showsTheMainMenu, 60000)) << "the main menu was not shown\n" << log();
	press("Down");
	press("Down");
	press("Return");
}

void MenuRunTest::setTheFirstRunAside()
{
	m_first = m_child;
	m_child = -1;
	// Renaming leaves open descriptors on the same files, so the first run keeps writing to them.
	for (const char* name : { "stdout.txt", "stderr.txt" })
		std::filesystem::rename(m_work.native(name), m_work.native(std::string("first-") + name));
	// Only a match at position 0 counts, so the other hold entries stay.
	m_environment.erase(std::remove_if(m_environment.begin(), m_environment.end(), [](const std::string& entry) { return entry.rfind("GAMETEST_HOLD_SYNC=", 0) == 0; }),
		m_environment.end());
}

bool MenuRunTest::waitForTheFirstRunsEnd()
{
	if (m_first <= 0)
		return false;
	// Readable once the process has ended.
	const int ended = int(::syscall(SYS_pidfd_open, m_first, 0));
	if (ended >= 0)
	{
		pollfd wake = { ended, POLLIN, 0 };
		// A signal starts the 150 seconds anew.
		while (::poll(&wake, 1, 150000) < 0 && errno == EINTR)
		{
		}
		::close(ended);
	}
	// After a timeout this gives 0, and m_first is kept for TearDown to kill.
	if (::waitpid(m_first, &m_firstStatus, WNOHANG) != m_first)
		return false;
	m_first = -1;
	return true;
}

std::string MenuRunTest::firstErrors() const
{
	return korvane::test::readFile(m_work.native("first-stderr.txt"));
}

}
