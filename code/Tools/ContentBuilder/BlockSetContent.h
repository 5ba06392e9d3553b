#pragma once

#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The block sets of the two themes (`VoxaSet`) with the ball's description and script, and the
 * scripts of the pickup kinds (flower, button, goal).
 *
 * The block and pickup kinds join each set in the order of `LevelContent::BlockKind` and
 * `LevelContent::PickupKind`, once their description types are part of the game; until then the
 * sets carry the ball alone and the levels' placed blocks name kinds still to come.
 */
class BlockSetContent
{
public:
	static korvane::Guid playerScriptGuid();

	//! The script of a pickup kind (`LevelContent::PickupKind`): what touching the pickup does.
	static korvane::Guid pickupScriptGuid(int32_t pickupKind);

	static bool write(ContentDatabase& database);
};

}
