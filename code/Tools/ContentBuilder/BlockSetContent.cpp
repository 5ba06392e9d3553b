#include "Tools/ContentBuilder/BlockSetContent.h"

#include "Mesh/Composite/CompositeMeshEntityData.h"
#include "Mesh/MeshEntityData.h"
#include "Script/Script.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Tools/ContentBuilder/ContentDatabase.h"
#include "Tools/ContentBuilder/ContentGuids.h"
#include "Tools/ContentBuilder/GameContent.h"
#include "Tools/ContentBuilder/LevelContent.h"
#include "Tools/ContentBuilder/MeshContent.h"
#include "Tools/ContentBuilder/ShaderContent.h"

using namespace korvane;

namespace game::content
{
namespace
{

const uint16_t PlayerScriptNumber = 1;

const wchar_t* const PlayerScript = LR"(-- The ball's script: events the ball receives; the level script keeps the score.
function eventInit(self, context)
end

function eventTick(self, context, deltaTime)
end
)";

/*! The pickup kinds' scripts: a flower scores, the goal scores and ends the level, a button
 * switches every block and pickup. "eventPick" is called as a method of the pickup.
 */
const wchar_t* const FlowerScript = LR"(-- Flower: taken once, worth ten points.
function eventPick(self, context, player)
	self:setPicked(true)
	context:addParameter("SCORE", 10)
end
)";

const wchar_t* const GoalScript = LR"(-- Goal flower: worth a hundred points, and the level is complete.
function eventPick(self, context, player)
	self:setPicked(true)
	context:addParameter("SCORE", 100)
	context:setParameter("FINISHED", 1)
end
)";

const wchar_t* const ButtonScript = LR"(-- Button: every switchable block and pickup changes state.
function eventPick(self, context, player)
	context:switchAllOnOff()
end
)";

Ref<PlayerEntityData> makePlayer()
{
	Ref<mesh::MeshEntityData> body = new mesh::MeshEntityData();
	body->setName(L"Body");
	body->setMesh(MeshContent::guid(MeshContent::BallBody));
	Ref<mesh::CompositeMeshEntityData> character = new mesh::CompositeMeshEntityData();
	character->setName(L"Ball");
	character->getEntityData().push_back(body);

	Ref<mesh::MeshEntityData> death = new mesh::MeshEntityData();
	death->setName(L"Death");
	death->setMesh(MeshContent::guid(MeshContent::BallDeath));

	Ref<TrailEntityData> trail = new TrailEntityData();
	trail->setName(L"Trail");
	trail->m_shader = resource::ResourceRef<render::Shader>(ShaderContent::guid(ShaderContent::Trail));
	trail->m_width = 0.08f;

	Ref<PlayerEntityData> player = new PlayerEntityData();
	player->setName(L"Player");
	player->m_characterEntityData = character;
	player->m_deathEntityData = death;
	player->m_moveTrailEntityData = trail;
	player->m_script = resource::ResourceRef<script::IScriptContext>(BlockSetContent::playerScriptGuid());
	return player;
}

}

Guid BlockSetContent::playerScriptGuid()
{
	return guids::make(guids::AreaScript, PlayerScriptNumber);
}

Guid BlockSetContent::pickupScriptGuid(int32_t pickupKind)
{
	return guids::make(guids::AreaScript, uint16_t(PlayerScriptNumber + 1 + pickupKind));
}

bool BlockSetContent::write(ContentDatabase& database)
{
	Ref<script::Script> script = new script::Script(PlayerScript);
	if (!database.store(L"BlockSets/Scripts/Player", playerScriptGuid(), script))
		return false;
	const struct
	{
		const wchar_t* name;
		LevelContent::PickupKind kind;
		const wchar_t* text;
	} pickupScripts[] = {
		{ L"Flower", LevelContent::PkFlower, FlowerScript },
		{ L"Button", LevelContent::PkButton, ButtonScript },
		{ L"Goal", LevelContent::PkGoal, GoalScript },
	};
	for (const auto& pickup : pickupScripts)
	{
		Ref<script::Script> pickupScript = new script::Script(pickup.text);
		if (!database.store(std::wstring(L"BlockSets/Scripts/") + pickup.name, pickupScriptGuid(pickup.kind), pickupScript))
			return false;
	}
	for (int32_t theme = 0; theme < 2; ++theme)
	{
		Ref<VoxaSet> set = new VoxaSet();
		// The block kinds ("voxaEntities") and pickup kinds ("pickupEntities") go here, in the order of
		// LevelContent::BlockKind and PickupKind, once their description types are part of the game.
		set->m_playerEntity = makePlayer();
		if (!database.store(L"BlockSets/Theme" + std::to_wstring(theme + 1), GameContent::themeVoxaSet(theme), set))
			return false;
	}
	return true;
}

}
