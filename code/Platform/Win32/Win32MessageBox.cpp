#include "Platform/Win32/Win32WindowState.h"

#include <string>
#include <vector>

using namespace korvane::win32::detail;

int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type)
{
	std::string message = korvane::win32::utf16ToUtf8(text ? text : L"");
	std::string title = korvane::win32::utf16ToUtf8(caption ? caption : L"Error");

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
	std::vector<SDL_MessageBoxButtonData> data;
	for (const Button& b : buttons)
		data.push_back({ 0, b.id, b.text });
	data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
	data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

	SDL_MessageBoxData box = {};
	switch (type & 0xF0)
	{
	case MB_ICONERROR: box.flags = SDL_MESSAGEBOX_ERROR; break;
	case MB_ICONWARNING: box.flags = SDL_MESSAGEBOX_WARNING; break;
	default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
	}
	box.window = valid(window) ? window->sdl : nullptr;
	box.title = title.c_str();
	box.message = message.c_str();
	box.numbuttons = int(data.size());
	box.buttons = data.data();
	int pressed = 0;
	if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed <= 0)
		return 0;
	return pressed;
}
