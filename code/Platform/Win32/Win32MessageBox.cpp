#include "Platform/Win32/Win32WindowState.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvane::win32::detail;

namespace
{

// How long a box that was asked to end may take to go before its thread is left behind.
constexpr auto BoxEndCeiling = std::chrono::seconds(5);
constexpr auto BoxEndSlice = std::chrono::milliseconds(20);

// One box, shown on a thread of its own so that a quit can end it; shared with that thread,
// which may outlive the call when the box does not go.
struct BoxRun
{
	SDL_MessageBoxData box = {};
	std::string title;
	std::string message;
	std::vector<SDL_MessageBoxButtonData> buttons;
	pid_t thread = 0;
	bool done = false;
	int pressed = 0;
};

/*! SDL shows a box in a process it starts (zenity, or a fork of its own), from the thread that
 * asked; ending those processes ends the box, and SDL then answers that it could not show one.
 */
void endBoxProcesses(pid_t thread)
{
	std::ifstream children("/proc/self/task/" + std::to_string(thread) + "/children");
	pid_t child = 0;
	while (children >> child)
		::kill(child, SIGKILL);
}

}

int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type)
{
	auto run = std::make_shared<BoxRun>();
	run->message = korvane::win32::utf16ToUtf8(text ? text : L"");
	run->title = korvane::win32::utf16ToUtf8(caption ? caption : L"Error");

	struct Button
	{
		int id;
		const char* text;
	};
	std::vector<Button> buttons;
	switch (type & 0xF)
	{
	case MB_OKCANCEL: buttons = { { IDOK, "OK" }, { IDCANCEL, "Cancel" } }; break;
	case MB_ABORTRETRYIGNORE: buttons = { { IDABORT, "Abort" }, { IDRETRY, "Retry" }, { IDIGNORE, "Ignore" } }; break;
	case MB_YESNOCANCEL: buttons = { { IDYES, "Yes" }, { IDNO, "No" }, { IDCANCEL, "Cancel" } }; break;
	case MB_YESNO: buttons = { { IDYES, "Yes" }, { IDNO, "No" } }; break;
	case MB_RETRYCANCEL: buttons = { { IDRETRY, "Retry" }, { IDCANCEL, "Cancel" } }; break;
	default: buttons = { { IDOK, "OK" } }; break;
	}
	for (const Button& b : buttons)
		run->buttons.push_back({ 0, b.id, b.text });
	run->buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
	run->buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

	SDL_MessageBoxData& box = run->box;
	switch (type & 0xF0)
	{
	case MB_ICONERROR: box.flags = SDL_MESSAGEBOX_ERROR; break;
	case MB_ICONWARNING: box.flags = SDL_MESSAGEBOX_WARNING; break;
	default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
	}
	box.window = valid(window) ? window->sdl : nullptr;
	box.title = run->title.c_str();
	box.message = run->message.c_str();
	box.numbuttons = int(run->buttons.size());
	box.buttons = run->buttons.data();

	// A quit ends a modal box, as the quit message ends a modal loop on Windows; it stays posted.
	State& s = state();
	std::unique_lock lock(s.mutex);
	if (s.quitPosted)
		return 0;
	std::thread shower([run] {
		{
			std::lock_guard threadLock(state().mutex);
			run->thread = ::gettid();
		}
		int pressed = 0;
		const bool shown = SDL_ShowMessageBox(&run->box, &pressed) == 0;
		// SDL keeps an error text per thread, freed only on its own threads or when asked.
		SDL_TLSCleanup();
		std::lock_guard threadLock(state().mutex);
		run->pressed = shown ? pressed : 0;
		run->done = true;
		state().changed.notify_all();
	});
	s.changed.wait(lock, [&] { return run->done || s.quitPosted; });

	const auto giveUp = std::chrono::steady_clock::now() + BoxEndCeiling;
	while (!run->done && std::chrono::steady_clock::now() < giveUp)
	{
		if (run->thread != 0)
			endBoxProcesses(run->thread);
		s.changed.wait_for(lock, BoxEndSlice, [&] { return run->done; });
	}
	const bool ended = run->done;
	const int pressed = run->pressed;
	lock.unlock();
	if (ended)
		shower.join();
	else
		shower.detach();
	return pressed > 0 ? pressed : 0;
}
