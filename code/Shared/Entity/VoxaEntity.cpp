#include <algorithm>
#include "Physics/Body.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/WorldContext.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.VoxaEntity", VoxaEntity, GameEntity)

namespace
{

const std::wstring c_eventPlayerLand = L"eventPlayerLand";

}

VoxaEntity::VoxaEntity(const resource::ResourceRef<script::IScriptContext>& script, GameEntityResources* resources, physics::Body* body,
	world::SpatialEntity* prettyVisual, world::SpatialEntity* uglyVisual, bool randomFlipable, float tiltFactor, int32_t voxaType)
:	GameEntity(script, resources)
,	m_body(body)
,	m_prettyVisual(prettyVisual)
,	m_uglyVisual(uglyVisual)
,	m_randomFlipable(randomFlipable)
,	m_tiltFactor(tiltFactor)
,	m_voxaType(voxaType)
{
	if (m_body)
		m_body->setUserObject(this);
}

VoxaEntity::~VoxaEntity() = default;

void VoxaEntity::destroy()
{
	if (m_body)
		m_body->setUserObject(nullptr);
	destroyAndRelease(m_body);
	destroyAndRelease(m_uglyVisual);
	destroyAndRelease(m_prettyVisual);
	GameEntity::destroy();
}

void VoxaEntity::update(const world::EntityUpdate* update)
{
	if (m_prettyVisual)
		m_prettyVisual->update(update);
}

void VoxaEntity::setTransform(const Transform& transform)
{
	m_translation = transform.getTranslation();
	m_rotation = transform.getRotation();
	if (m_body)
		m_body->setTransform(transform);
	if (m_prettyVisual)
		m_prettyVisual->setTransform(transform * m_localVisualTransform);
	if (m_uglyVisual)
	{
		// A shift that differs from block to block keeps neighbouring faces from fighting in depth.
		const float shift = (m_translation.x + 0.5f * m_translation.z) * 0.0001f;
		m_uglyVisual->setTransform(Transform(m_translation + m_rotation.rotate(Vector4(0.0f, shift, 0.0f, 0.0f)), m_rotation));
	}
}

bool VoxaEntity::getTransform(Transform& outTransform) const
{
	outTransform = Transform(m_translation, m_rotation);
	return true;
}

Aabb VoxaEntity::getBoundingBox() const
{
	return m_prettyVisual ? m_prettyVisual->getBoundingBox() : Aabb();
}

void VoxaEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	if (getAllowedToRender() && m_prettyVisual)
		worldContext->render(worldRenderView, m_prettyVisual);
}

void VoxaEntity::reset()
{
	GameEntity::reset();
	m_allowedToEnter = true;
	if (m_body)
		m_body->setEnable(true);
}

bool VoxaEntity::isWithinDistance(const Vector4& point, const Vector4& radius) const
{
	const Vector4 local = m_rotation.conjugate().rotate((point - m_translation).asDirection());
	const float extent[3] = { 0.5f, 0.125f, 0.5f };
	float distanceSquared = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float below = std::max(-extent[axis] - local[axis], 0.0f);
		const float above = std::max(local[axis] - extent[axis], 0.0f);
		distanceSquared += below * below + above * above;
	}
	return distanceSquared <= radius.x * radius.x;
}

void VoxaEntity::firePlayerLandEvent(GameContext* context, PlayerEntity* player)
{
	if (!prepareScript() || (player && player->isDestroyed()))
		return;
	Ref<VoxaEntity> self(this);
	Ref<script::IScriptContext> scriptContext = getScriptContext();
	const script::Any argv[] = { script::Any(static_cast<Object*>(this)), script::Any(static_cast<Object*>(context)), script::Any(static_cast<Object*>(player)) };
	scriptContext->executeFunction(c_eventPlayerLand, 3, argv);
}

}
