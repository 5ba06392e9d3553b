/*
 * Fills one dictionary from two sources, a fixed table of interface texts and the level table of
 * LevelContent, and stores it as a single asset. Because level texts are read from the same table
 * the scenes are built from, a renamed level needs no edit here.
 */
#include "Tools/ContentBuilder/DictionaryContent.h"

#include "I18n/Dictionary.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/LevelContent.h"

using namespace korvane;

namespace game::content
{

bool DictionaryContent::write(ContentDatabase& database)
{
	Ref<i18n::Dictionary> dictionary = new i18n::Dictionary();
	const struct
	{
		const wchar_t* id;
		const wchar_t* text;
	} texts[] = {
		{ L"MENU_PLAY", L"Play" },
		{ L"MENU_OPTIONS", L"Options" },
		{ L"MENU_QUIT", L"Quit" },
		{ L"MENU_BACK", L"Back" },
		{ L"MENU_SELECT_LEVEL", L"Choose a level" },
		{ L"MENU_SELECT_GROUP", L"Choose a world" },
		{ L"MENU_LOCKED", L"Locked" },
		{ L"MENU_FLOWERS", L"Flowers" },
		{ L"MENU_SCORE", L"Score" },
		{ L"MENU_BEST", L"Best" },
		{ L"MENU_DISPLAY_MODE", L"Display mode" },
		{ L"MENU_MULTISAMPLE", L"Anti-aliasing" },
		{ L"MENU_SHADOWS", L"Shadows" },
		{ L"MENU_QUALITY_0", L"Low" },
		{ L"MENU_QUALITY_1", L"Medium" },
		{ L"MENU_QUALITY_2", L"High" },
		{ L"MENU_MUSIC_VOLUME", L"Music volume" },
		{ L"MENU_AMBIENT_VOLUME", L"Ambient volume" },
		{ L"MENU_SOUND_VOLUME", L"Sound volume" },
		{ L"MENU_RUMBLE", L"Rumble" },
		{ L"MENU_THEME", L"Theme" },
		{ L"HUD_PAUSED", L"Paused" },
		{ L"HUD_RESUME", L"Resume" },
		{ L"HUD_RESTART", L"Restart level" },
		{ L"HUD_MAIN_MENU", L"Main menu" },
		{ L"HUD_QUIT_GAME", L"Quit game" },
		{ L"HUD_FAILED", L"The ball is lost" },
		{ L"HUD_TRY_AGAIN", L"Try again" },
		{ L"HUD_WELL_DONE", L"Level complete" },
		{ L"HUD_NEXT_LEVEL", L"Next level" },
		{ L"HUD_CAMERA_3D", L"Camera: free" },
		{ L"HUD_CAMERA_2_5D", L"Camera: 2.5D" },
		{ L"HUD_CAMERA_2D", L"Camera: 2D" },
		{ L"HUD_NEW_WORLD", L"A new world is open" },
		{ L"HUD_NEW_THEME", L"A new theme is open" },
		{ L"LOADING", L"Loading..." },
		{ L"END_THANKS", L"Thank you for playing" },
	};
	for (const auto& text : texts)
		dictionary->set(text.id, text.text);

	// Level and group names by number, for the level preview and the menu.
	int32_t global = 0;
	// Group keys use the zero-based index, so GROUP_0 is "Meadow" and GROUP_1 is "Clouds".
	for (size_t g = 0; g < LevelContent::groups().size(); ++g)
	{
		const LevelContent::Group& group = LevelContent::groups()[g];
		dictionary->set(L"GROUP_" + std::to_wstring(g), group.name);
		for (const LevelContent::Level& level : group.levels)
		{
			// The number runs on across groups instead of restarting: the first group has ten
			// levels, so "High Road", the first of the second group, gets LEVEL_10_NAME and
			// LEVEL_10_HINT. LevelContent and GameContent count levels in the same order, and the
			// three must stay in step.
			dictionary->set(L"LEVEL_" + std::to_wstring(global) + L"_NAME", level.name);
			dictionary->set(L"LEVEL_" + std::to_wstring(global) + L"_HINT", level.hint);
			++global;
		}
	}
	// The dictionary is the only asset numbered in its area here; another language would need its
	// own number as well as its own path.
	return database.store(L"I18N/en", guids::make(guids::AreaDictionary, 1), dictionary);
}

}
