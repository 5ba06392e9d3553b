/*
 * Loads the settings of one kind of block and builds the block entity from them. serialize fills
 * the members after the base class has read its own; createEntity then binds resources and script,
 * builds the visuals, makes the body and passes all of it to a new VoxaEntity. Each stage that
 * fails returns null before the block exists, so a caller gets a complete block or none.
 */
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Physics/Body.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/PhysicsManager.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Entity/VoxaEntityData.h"
#include "World/Entity/IEntityBuilder.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.VoxaEntityData", 5, VoxaEntityData, GameEntityData)

namespace
{

// Ties the type names used in the data to VoxaEntity's values. The entry with the null name closes
// the table, so a new type goes above it.
const EnumMember<int32_t>::Key c_voxaTypeKeys[] = {
	{ L"VeNormal", VoxaEntity::VeNormal },
	{ L"VeBrokenBlock", VoxaEntity::VeBrokenBlock },
	{ L"VeIceBlock", VoxaEntity::VeIceBlock },
	{ L"VeFireBlock", VoxaEntity::VeFireBlock },
	{ L"VeHiddenBlock", VoxaEntity::VeHiddenBlock },
	{ L"VeReversedHiddenBlock", VoxaEntity::VeReversedHiddenBlock },
	{ L"VeJumpBlock", VoxaEntity::VeJumpBlock },
	{ L"VeGhostBlock", VoxaEntity::VeGhostBlock },
	{ L"VeSpikeBlock", VoxaEntity::VeSpikeBlock },
	{ L"VeTransporterBlock", VoxaEntity::VeTransporterBlock },
	{ L"VeSinkBlock", VoxaEntity::VeSinkBlock },
	{ nullptr, 0 }
};

}

VoxaEntityData::VoxaEntityData() = default;

VoxaEntityData::~VoxaEntityData() = default;

bool VoxaEntityData::serialize(ISerializer& s)
{
	if (!GameEntityData::serialize(s))
		return false;
	// The chain stops at the first member that cannot be read, and the members after it keep the
	// values they had.
	return s >> ObjectRefMember<world::SpatialEntityData>(L"visualEntityDataPretty", m_visualEntityDataPretty) &&
		s >> ObjectRefMember<world::SpatialEntityData>(L"visualEntityDataUgly", m_visualEntityDataUgly) &&
		s >> resource::Member<script::IScriptContext>(L"script", m_script) &&
		s >> Member<float>(L"Friction", m_friction) &&
		s >> Member<bool>(L"randomFlipable", m_randomFlipable) &&
		s >> Member<float>(L"tiltFactor", m_tiltFactor) &&
		s >> EnumMember<int32_t>(L"voxaType", m_voxaType, c_voxaTypeKeys);
}

Ref<world::Entity> VoxaEntityData::createEntity(world::IEntityBuilder* builder, resource::IResourceManager* resourceManager, physics::PhysicsManager* physicsManager) const
{
	// The bound script goes into a local because this method is const and m_script stays as it was
	// loaded.
	resource::ResourceRef<script::IScriptContext> script;
	if (!builder || !bindResourcesAndScript(resourceManager, m_script, script))
		return nullptr;

	// This visual is required: absent data and a failed build both end in null.
	Ref<world::SpatialEntity> pretty = m_visualEntityDataPretty ? checkedCast<world::SpatialEntity>(builder->create(m_visualEntityDataPretty)) : nullptr;
	if (!pretty)
		return nullptr;
	Ref<world::SpatialEntity> ugly;
	// This visual is optional: without data the block gets a null one, but data that is present
	// and cannot be built fails the whole block.
	if (m_visualEntityDataUgly)
	{
		ugly = checkedCast<world::SpatialEntity>(builder->create(m_visualEntityDataUgly));
		if (!ugly)
			return nullptr;
	}

	Ref<physics::Body> body;
	if (physicsManager)
	{
		Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
		// The box has the same size for each block, whatever its visuals look like.
		shape->setExtent(Vector4(0.5f, 0.125f, 0.5f, 0.0f));
		Ref<physics::StaticBodyDesc> bodyDesc = new physics::StaticBodyDesc();
		bodyDesc->setShape(shape);
		bodyDesc->setFriction(m_friction);
		body = physicsManager->createBody(bodyDesc);
		if (!body)
			return nullptr;
		body->setEnable(true);
	}

	return new VoxaEntity(script, m_resources, body, pretty, ugly, m_randomFlipable, m_tiltFactor, m_voxaType);
}

}
