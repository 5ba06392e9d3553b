#include "Platform/Win32/Win32Window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	return DefWindowProcW(window, message, wParam, lParam);
}

//! Waits for the condition; the ceiling only stops a hang.
template <typename Condition>
bool waitFor(Condition condition)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (!condition())
	{
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::yield();
	}
	return true;
}

std::string readText(const std::string& path)
{
	std::ifstream in(path);
	std::string text;
	std::getline(in, text);
	return text;
}

void drainQueue()
{
	MSG msg;
	while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
	{
	}
}

/*! SDL shows a box through the zenity program when it finds one; this one stands for a box the
 * user never answers, and notes its process id.
 */
class HangingBox : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char name[] = "/tmp/hanging-box-XXXXXX";
		ASSERT_NE(::mkdtemp(name), nullptr);
		m_folder = name;
		{
			std::ofstream script(m_folder + "/zenity");
			script << "#!/bin/sh\necho $$ > '" << m_folder << "/pid.tmp'\nmv '" << m_folder << "/pid.tmp' '" << pidFile()
				   << "'\nexec sleep 600\n";
		}
		std::filesystem::permissions(m_folder + "/zenity", std::filesystem::perms::owner_all);
		const char* path = std::getenv("PATH");
		m_oldPath = path ? path : "";
		::setenv("PATH", (m_folder + ":" + m_oldPath).c_str(), 1);
		drainQueue();
	}

	void TearDown() override
	{
		::setenv("PATH", m_oldPath.c_str(), 1);
		drainQueue();
		std::filesystem::remove_all(m_folder);
	}

	std::string pidFile() const { return m_folder + "/pid"; }

private:
	std::string m_folder;
	std::string m_oldPath;
};

TEST(Win32Display, DriversWithoutADisplayOnlyWhenAskedForByName)
{
	struct Case
	{
		const char* chosen;
		const char* requested;
		bool allowed;
	};
	const Case cases[] = {
		{ "x11", nullptr, true },
		{ "wayland", "", true },
		{ "x11", "x11", true },
		{ "offscreen", nullptr, false },
		{ "offscreen", "", false },
		{ "dummy", nullptr, false },
		{ "offscreen", "offscreen", true },
		{ "offscreen", "x11,offscreen", true },
		{ "dummy", "dummy", true },
		{ "dummy", "offscreen", false },
		{ "offscreen", "offscreens", false },
		{ nullptr, "offscreen", false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.allowed, korvane::win32::videoDriverAllowed(c.chosen, c.requested))
			<< (c.chosen ? c.chosen : "(none)") << " / " << (c.requested ? c.requested : "(none)");
}

TEST(Win32Display, WithoutAnyDisplayNoWindowIsMadeAndTheReasonIsSaid)
{
	// In a process of its own: video is started once per process.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			::unsetenv("DISPLAY");
			::unsetenv("WAYLAND_DISPLAY");
			::unsetenv("SDL_VIDEODRIVER");
			WNDCLASSEXW windowClass = {};
			windowClass.cbSize = sizeof(windowClass);
			windowClass.lpfnWndProc = &plainProc;
			windowClass.lpszClassName = L"NoDisplay";
			RegisterClassExW(&windowClass);
			HWND window = CreateWindowExW(0, L"NoDisplay", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
			std::_Exit(window ? 4 : 3);
		},
		::testing::ExitedWithCode(3), "Video failed; no display to show the window on");
}

TEST(Win32Display, WorkAreaIsTheDisplaysUsableArea)
{
	RECT area = {};
	ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
	EXPECT_GT(area.right, area.left);
	EXPECT_GT(area.bottom, area.top);
	EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
	EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &area, 0));
}

TEST_F(HangingBox, QuitEndsAShownMessageBoxAndItsProcess)
{
	std::atomic<bool> returned{ false };
	std::atomic<int> answer{ -1 };
	std::thread caller([&] {
		answer = MessageBoxW(nullptr, L"text", L"caption", MB_OK | MB_ICONERROR);
		returned = true;
	});
	// Looked for without allocating: the box is started with fork, and a child forked while
	// another thread holds the sanitizer's allocator lock never gets to run it.
	const std::string pid = pidFile();
	const bool shown = waitFor([&] { return ::access(pid.c_str(), F_OK) == 0; });
	EXPECT_TRUE(shown);
	const pid_t box = shown ? pid_t(std::stol(readText(pidFile()))) : 0;
	EXPECT_FALSE(returned.load());

	PostQuitMessage(0);
	EXPECT_TRUE(waitFor([&] { return returned.load(); }));
	caller.join();
	EXPECT_EQ(0, answer.load());
	// The box's process is gone, not left on the screen.
	if (box > 0)
	{
		EXPECT_TRUE(waitFor([&] { return ::kill(box, 0) != 0 && errno == ESRCH; }));
	}
	// The quit stays posted for the caller's loop.
	MSG msg;
	ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ(UINT(WM_QUIT), msg.message);
}

TEST_F(HangingBox, QuitPostedBeforeTheBoxShowsNone)
{
	PostQuitMessage(0);
	EXPECT_EQ(0, MessageBoxW(nullptr, L"text", L"caption", MB_OK));
	EXPECT_FALSE(std::filesystem::exists(pidFile()));
}

}
