#pragma once

#include <string>

namespace game::content
{

/*! The two "Application.config" files: one beside the database for playing, naming the database
 * and the server types; one for headless tests, which also turns off the render and database
 * threads and sound and asks for a small view. The display and the online stand-in's folder are
 * the environment's (SDL_VIDEODRIVER, KORVANE_STEAM_HOME), which a settings file cannot name.
 */
class SettingsContent
{
public:
	static bool write(const std::wstring& configPath, const std::wstring& databasePath, bool headless);
};

}
