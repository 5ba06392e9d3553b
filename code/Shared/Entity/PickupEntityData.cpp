/*
 * Turns a stored pickup description into a live pickup entity. Loading fills the visual
 * descriptions, the script reference, the touch box and the kind. Creation binds the resources and
 * the script before it builds any visual, so a failed bind returns null with no visual made.
 */
#include <limits>
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/PickupEntityData.h"
#include "World/Entity/IEntityBuilder.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.PickupEntityData", 6, PickupEntityData, GameEntityData)

namespace
{

// Ties each stored name to its enum value; the entry with the null name closes the table, so a new
// kind goes before it.
const EnumMember<int32_t>::Key c_pickupTypeKeys[] = {
	{ L"PeGate", PickupEntity::PeGate },
	{ L"PeButton", PickupEntity::PeButton },
	{ L"PeSunflower", PickupEntity::PeSunflower },
	{ L"PeMoneyflower", PickupEntity::PeMoneyflower },
	{ L"PeTransporter", PickupEntity::PeTransporter },
	{ nullptr, 0 }
};

// Writes the pickup's transform into the visual's description before building, so the description
// keeps that placement afterwards.
Ref<world::SpatialEntity> createVisual(world::IEntityBuilder* builder, world::SpatialEntityData* visualData, const Transform& transform)
{
	if (!visualData)
		return nullptr;
	visualData->setTransform(transform);
	return checkedCast<world::SpatialEntity>(builder->create(visualData));
}

}

// Starts with an inverted box. The upper corner uses -max() because min() of a float is the
// smallest positive normal value, not the most negative one.
PickupEntityData::PickupEntityData()
:	m_collisionBoxMin(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 1.0f)
,	m_collisionBoxMax(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1.0f)
{
}

PickupEntityData::~PickupEntityData() = default;

bool PickupEntityData::serialize(ISerializer& s)
{
	if (!GameEntityData::serialize(s))
		return false;
	// Version 5 enters this branch, version 6 skips it. A failed read still fails the whole load,
	// even though the value is dropped.
	if (s.getVersion() < 6)
	{
		Ref<world::SpatialEntityData> wobbleEntityData;
		if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"wobbleEntityData", wobbleEntityData)))
			return false;
	}
	if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"highresStaticEntityData", m_highresStaticEntityData)))
		return false;
	if (!(s >> ObjectRefMember<world::SpatialEntityData>(L"pixelatedStaticEntityData", m_pixelatedStaticEntityData)))
		return false;
	if (!(s >> resource::Member<script::IScriptContext>(L"script", m_script)))
		return false;
	if (s.getVersion() < 6)
	{
		float wobbleCenter = 0.0f;
		if (!(s >> Member<float>(L"wobbleCenter", wobbleCenter)))
			return false;
	}
	return s >> Member<Vector4>(L"collisionBoxMin", m_collisionBoxMin) &&
		s >> Member<Vector4>(L"collisionBoxMax", m_collisionBoxMax) &&
		s >> EnumMember<int32_t>(L"pickupType", m_pickupType, c_pickupTypeKeys);
}

Ref<world::Entity> PickupEntityData::createEntity(world::IEntityBuilder* builder, resource::IResourceManager* resourceManager, physics::PhysicsManager*) const
{
	// Receives the bound script, as this const method leaves m_script as loaded.
	resource::ResourceRef<script::IScriptContext> script;
	if (!builder || !bindResourcesAndScript(resourceManager, m_script, script))
		return nullptr;

	const Transform transform = getTransform();
	Ref<world::SpatialEntity> highres = createVisual(builder, m_highresStaticEntityData, transform);
	Ref<world::SpatialEntity> pixelated = createVisual(builder, m_pixelatedStaticEntityData, transform);
	return new PickupEntity(script, m_resources, transform, highres, pixelated, m_collisionBoxMin, m_collisionBoxMax, m_pickupType);
}

}
