#pragma once

#include "Core/Ref.h"
#include "Resource/ResourceRef.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class IEntityBuilder;
}

namespace game
{

class LevelEntity;
class LevelEntityData;
class VoxaSet;

/*! Builds the running level from its description with the description's block set: every placed
 * block in level order (turned, flipped and tilted as the record says), the pickups on its faces,
 * and the ball at its start. Null when the level script or the block set cannot be had; a block
 * that cannot be made is reported and left out, and the level still builds. Runs inside a build
 * of the entity builder.
 */
korvane::Ref<LevelEntity> buildLevel(const LevelEntityData* levelEntityData, korvane::world::IEntityBuilder* builder,
	korvane::resource::IResourceManager* resourceManager);

//! The same with another block set, which the description keeps (a theme's blocks).
korvane::Ref<LevelEntity> createLevelEntity(LevelEntityData* levelEntityData, korvane::world::IEntityBuilder* builder,
	korvane::resource::IResourceManager* resourceManager, const korvane::resource::ResourceRef<VoxaSet>& voxaSet);

}
