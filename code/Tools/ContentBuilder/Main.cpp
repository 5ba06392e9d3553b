#include <filesystem>
#include <string>

#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/GameContent.h"
#include "Tools/ContentBuilder/SettingsContent.h"

using namespace korvane;

// ContentBuilder <output folder>: writes "Halvorn.compact", "Application.config" and the online
// platform's declarations "steam_app.txt" there, and "Headless/Application.config" for tests that
// run the game without a display.
int main(int argc, char** argv)
{
	if (argc != 2)
	{
		log::error << L"Usage: ContentBuilder <output folder>" << Endl;
		return 1;
	}

	std::error_code error;
	const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
	std::filesystem::create_directories(folder, error);
	const std::wstring database = core::nativeToWide((folder / "Halvorn.compact").string());
	// Written beside the database and renamed over it at the end, so a failed run leaves the last good file.
	const std::wstring pending = core::nativeToWide((folder / "Halvorn.compact.pending").string());

	game::content::ContentBuilder builder;
	if (!builder.buildDatabase(pending))
		return 1;
	std::filesystem::rename(folder / "Halvorn.compact.pending", folder / "Halvorn.compact", error);
	if (error)
	{
		log::error << L"Content builder failed; unable to rename the database into place" << Endl;
		return 1;
	}

	if (!game::content::SettingsContent::write(core::nativeToWide((folder / "Application.config").string()), database, false) ||
		!game::content::SettingsContent::write(core::nativeToWide((folder / "Headless" / "Application.config").string()), database, true) ||
		!game::content::GameContent::writeOnlineDeclarations(core::nativeToWide((folder / "steam_app.txt").string())))
		return 1;

	log::info << L"Content written to \"" << database << L"\"" << Endl;
	return 0;
}
