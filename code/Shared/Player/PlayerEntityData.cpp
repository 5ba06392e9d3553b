/*
 * Turns the description of a ball into a live one. serialize handles the references in a fixed
 * order, two of them only from a certain version on. createEntity binds the resources and the
 * script, has the builder make the visuals, measures the ball's own visual to size a sphere body,
 * and hands all of it to a new PlayerEntity. Binding, the ball's visual and the body are required,
 * and failing at one of them ends in null; the other visuals may be null.
 */
#include <algorithm>
#include <cmath>
#include "Core/Serialization/ObjectRefMember.h"
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/MeshEntity.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/DynamicBody.h"
#include "Physics/PhysicsManager.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Spray/EffectEntity.h"
#include "World/Entity/IEntityBuilder.h"

namespace game
{

using namespace korvane;

// The 4 matches the highest version serialize tests for, so the two have to be changed together.
KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.PlayerEntityData", 4, PlayerEntityData, GameEntityData)

namespace
{

template <typename T>
Ref<T> createAs(world::IEntityBuilder* builder, const world::EntityData* entityData)
{
	// A null description gives null without asking the builder, so the optional visuals need no
	// check where they are made.
	return entityData ? checkedCast<T>(builder->create(entityData)) : nullptr;
}

}

PlayerEntityData::PlayerEntityData() = default;

PlayerEntityData::~PlayerEntityData() = default;

bool PlayerEntityData::serialize(ISerializer& s)
{
	if (!GameEntityData::serialize(s))
		return false;
	if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"characterEntityData", m_characterEntityData)))
		return false;
	if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"moveEffectEntityData", m_moveEffectEntityData)))
		return false;
	// Version 3 data has a death visual but no spawn effect, and version 2 data has neither; a
	// skipped reference is left as it was.
	if (s.getVersion() >= 4 && !(s >> ObjectRefMember<world::SpatialEntityData>(L"spawnEffectEntityData", m_spawnEffectEntityData)))
		return false;
	if (!(s >> ObjectRefMember<world::EntityData>(L"moveTrailEntityData", m_moveTrailEntityData)))
		return false;
	if (s.getVersion() >= 3 && !(s >> ObjectRefMember<world::SpatialEntityData>(L"deathEntityData", m_deathEntityData)))
		return false;
	return s >> resource::Member<script::IScriptContext>(L"script", m_script);
}

Ref<world::Entity> PlayerEntityData::createEntity(world::IEntityBuilder* builder, resource::IResourceManager* resourceManager, physics::PhysicsManager* physicsManager) const
{
	// The ball rolls only as a physics body; without a physics manager there is no ball.
	resource::ResourceRef<script::IScriptContext> script;
	// Binding is tested last, so nothing is bound when the builder or the physics manager is
	// missing.
	if (!builder || !physicsManager || !bindResourcesAndScript(resourceManager, m_script, script))
		return nullptr;

	Ref<mesh::MeshEntity> character = createAs<mesh::MeshEntity>(builder, m_characterEntityData);
	if (!character)
		return nullptr;
	// Only effects are taken as the ball's effects; another kind of entity is left out.
	Ref<spray::EffectEntity> moveEffect = createAs<spray::EffectEntity>(builder, m_moveEffectEntityData);
	Ref<spray::EffectEntity> spawnEffect = createAs<spray::EffectEntity>(builder, m_spawnEffectEntityData);
	Ref<TrailEntity> moveTrail = createAs<TrailEntity>(builder, m_moveTrailEntityData);
	Ref<mesh::BlendMeshEntity> deathEntity = createAs<mesh::BlendMeshEntity>(builder, m_deathEntityData);

	float radius = 0.0f;
	const Aabb box = character->getBoundingBox();
	if (!box.empty())
	{
		// Half the longest side becomes the radius: a box of 2 x 1 x 1.5 has half sides 1, 0.5 and
		// 0.75, which gives 1. An empty box leaves the radius at 0.
		const Vector4 extent = (box.mx - box.mn) * SimdScalar(0.5f);
		radius = std::max(std::abs(extent.x), std::max(std::abs(extent.y), std::abs(extent.z)));
	}

	Ref<physics::SphereShapeDesc> shape = new physics::SphereShapeDesc();
	shape->setRadius(radius);
	Ref<physics::DynamicBodyDesc> bodyDesc = new physics::DynamicBodyDesc();
	bodyDesc->setMass(1000.0f);
	// The body stays active even at rest, and with both dampings at 0 it loses no speed to
	// damping.
	bodyDesc->setAutoDeactivate(false);
	bodyDesc->setActive(true);
	bodyDesc->setLinearDamping(0.0f);
	bodyDesc->setAngularDamping(0.0f);
	bodyDesc->setFriction(0.5f);
	bodyDesc->setShape(shape);
	Ref<physics::DynamicBody> body = checkedCast<physics::DynamicBody>(physicsManager->createBody(bodyDesc));
	if (!body)
		return nullptr;

	return new PlayerEntity(script, m_resources, character, body, moveEffect, spawnEffect, moveTrail, deathEntity, getTransform(), radius);
}

}
