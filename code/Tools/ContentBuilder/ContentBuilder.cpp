/*
 * Runs a fixed table of named writers, one after another, against a single new database. The
 * constructor fills the table and buildDatabase walks it; the first writer to fail ends the run,
 * and the partly written file is closed but not removed.
 */
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Core/Log/Log.h"
#include "Tools/Content/FlashShaders.h"
#include "Tools/ContentBuilder/BlockSetContent.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/DictionaryContent.h"
#include "Tools/ContentBuilder/GameContent.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Tools/ContentBuilder/MeshContent.h"
#include "Tools/ContentBuilder/MovieContent.h"
#include "Tools/ContentBuilder/SceneContent.h"
#include "Tools/ContentBuilder/ShaderContent.h"
#include "Tools/ContentBuilder/SoundContent.h"

using namespace korvane;

namespace game::content
{

ContentBuilder::ContentBuilder()
{
	m_areas = {
		{ L"sounds", &SoundContent::write },
		{ L"shaders", &ShaderContent::write },
		{ L"movie shaders", [](ContentDatabase& database) { return korvane::content::addFlashShaders(database.getDatabase()); } },
		{ L"meshes", &MeshContent::write },
		{ L"scenes", &SceneContent::write },
		{ L"block sets", &BlockSetContent::write },
		{ L"dictionary", &DictionaryContent::write },
		{ L"levels", &LevelContent::write },
		{ L"movies", &MovieContent::write },
		{ L"game description", &GameContent::write },
	};
}

bool ContentBuilder::buildDatabase(const std::wstring& databasePath) const
{
	ContentDatabase database;
	if (!database.create(databasePath))
		return false;
	for (const Area& area : m_areas)
	{
		// The second test catches a store that failed inside a writer which still returned true.
		// The movie shader writer works on the underlying database directly, so its own return
		// value is what reports its failures.
		if (!area.write(database) || database.failed())
		{
			log::error << L"Content builder failed; unable to write the " << area.name << Endl;
			database.close();
			return false;
		}
	}
	database.close();
	return true;
}

}
