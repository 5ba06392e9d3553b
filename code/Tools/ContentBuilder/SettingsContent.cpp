/*
 * Writes an application settings file as a set of named properties, then reads it back to learn
 * whether that worked. The database and driver names go into every file; the headless flag adds
 * properties that cut down threads, sound and display.
 */
#include "Tools/ContentBuilder/SettingsContent.h"

#include "Core/Io/FileSystem.h"
#include "Core/Io/Path.h"
#include "Core/Log/Log.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Framework/Launch/Launcher.h"

using namespace korvane;

namespace game::content
{

bool SettingsContent::write(const std::wstring& configPath, const std::wstring& databasePath, bool headless)
{
	Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + databasePath);
	settings->setProperty<PropertyString>(L"Render.Type", L"korvane.render.RenderSystemWin32");
	settings->setProperty<PropertyString>(L"Audio.Type", L"korvane.sound.SoundDriverXAudio2");
	settings->setProperty<PropertyString>(L"Online.Type", L"korvane.online.SessionManagerSteam");
	settings->setProperty<PropertyString>(L"Physics.Type", L"korvane.physics.PhysicsManagerBullet");
	settings->setProperty<PropertyString>(L"Script.Type", L"korvane.script.ScriptManagerLua");
	// Without the flag these properties are absent from the file, not set to other values, so
	// whoever reads the settings decides what a missing one means.
	if (headless)
	{
		settings->setProperty<PropertyBoolean>(L"Palisar.RenderThread", false);
		settings->setProperty<PropertyBoolean>(L"Palisar.DatabaseThread", false);
		settings->setProperty<PropertyBoolean>(L"Audio.Enabled", false);
		settings->setProperty<PropertyBoolean>(L"Render.WaitVBlank", false);
		settings->setProperty<PropertyBoolean>(L"Render.FullScreen", false);
		settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 320);
		settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Height", 180);
		settings->setProperty<PropertyInteger>(L"Render.MultiSample", 0);
		settings->setProperty<PropertyBoolean>(L"Input.Rumble", false);
	}

	const Path path(configPath);
	// Makes the folders leading to the file before writing, as the given path may name ones that
	// do not exist yet.
	FileSystem::getInstance().makeAllDirectories(Path(path.getPathOnly()));
	palisar::writeSettings(settings, path);
	// The launcher's writer keeps quiet on failure; reading the file back tells.
	if (!palisar::readSettings(path))
	{
		log::error << L"Settings failed; unable to write \"" << configPath << L"\"" << Endl;
		return false;
	}
	return true;
}

}
