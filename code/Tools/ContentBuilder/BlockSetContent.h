#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The block sets of the two themes (`VoxaSet`): the block kinds (normal, ice, glass, breakable,
 * jump, switch) and pickup kinds (flower, button, goal) in the order of `LevelContent::BlockKind`
 * and `LevelContent::PickupKind`, the ball's description, and every script these use. The
 * volume trigger's script is here as well, though triggers are placed by the levels.
 */
class BlockSetContent
{
public:
	static korvane::Guid playerScriptGuid();

	//! The script of a pickup kind (`LevelContent::PickupKind`): what touching the pickup does.
	static korvane::Guid pickupScriptGuid(int32_t pickupKind);

	//! The script of a block kind (`LevelContent::BlockKind`); kinds without behaviour have none.
	static korvane::Guid blockScriptGuid(int32_t blockKind);

	//! The bonus trigger's script: five points the first time the ball passes.
	static korvane::Guid triggerScriptGuid();

	static bool write(ContentDatabase& database);
};

}
