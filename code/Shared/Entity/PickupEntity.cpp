/*
 * Runs a pickup that shows one of two visuals, chosen by an appearance value, and calls its
 * script's eventPick when another entity collides with it. A collision passes through the base's
 * enter event and then pick; a pick refused for lack of script time is kept in m_pickWaiting and
 * tried again from deliverWaitingEvents. While m_picked is set, nothing is drawn, the visual is
 * not updated and pick does nothing; reset clears the flag.
 */
#include <algorithm>
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/RagDoll/RagDollPoseController.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Mesh/MeshEntity.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/GameContext.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/WorldContext.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.PickupEntity", PickupEntity, GameEntity)

namespace
{

const std::wstring c_eventPick = L"eventPick";
const std::wstring c_partOnButton = L"OnButton";
const std::wstring c_partOffButton = L"OffButton";

// Null for a visual that is no animated mesh or has another kind of pose controller, so update
// needs no type test of its own.
animation::RagDollPoseController* getRagDoll(world::SpatialEntity* visual)
{
	const animation::AnimatedMeshEntity* animated = checkedCast<animation::AnimatedMeshEntity>(visual);
	return animated ? checkedCast<animation::RagDollPoseController>(animated->getPoseController()) : nullptr;
}

void growBy(Aabb& box, const world::SpatialEntity* visual)
{
	if (!visual)
		return;
	const Aabb visualBox = visual->getBoundingBox();
	// An empty box is left out so that it cannot affect the union.
	if (!visualBox.empty())
		box.grow(visualBox);
}

}

PickupEntity::PickupEntity(const resource::ResourceRef<script::IScriptContext>& script, GameEntityResources* resources, const Transform& transform,
	world::SpatialEntity* highresVisual, world::SpatialEntity* pixelatedVisual, const Vector4& collisionBoxMin, const Vector4& collisionBoxMax,
	int32_t pickupType)
:	GameEntity(script, resources)
,	m_translation(transform.getTranslation())
,	m_rotation(transform.getRotation())
,	m_collisionBoxMin(collisionBoxMin)
,	m_collisionBoxMax(collisionBoxMax)
,	m_highresVisual(highresVisual)
,	m_pixelatedVisual(pixelatedVisual)
,	m_pickupType(pickupType)
{
	// The members are already set; the call is needed to place the two visuals.
	setTransform(transform);
}

PickupEntity::~PickupEntity() = default;

void PickupEntity::destroy()
{
	destroyAndRelease(m_highresVisual);
	destroyAndRelease(m_pixelatedVisual);
	m_pickWaiting = nullptr;
	GameEntity::destroy();
}

void PickupEntity::update(const world::EntityUpdate* update)
{
	// Chosen before the appearance advances: a crossing of 0.5 in this call reaches the updated
	// visual one update later, while render chooses afresh.
	Ref<world::SpatialEntity> visual = getCurrentVisual();
	m_appearance.update(update->getDeltaTime());
	if (m_picked)
	{
		// Switched off in each update while picked; the code below switches it on again once the
		// flag is cleared.
		if (animation::RagDollPoseController* ragDoll = getRagDoll(visual))
			ragDoll->setEnable(false);
		return;
	}
	if (!visual)
		return;
	if (animation::RagDollPoseController* ragDoll = getRagDoll(visual))
		ragDoll->setEnable(true);
	visual->update(update);
}

void PickupEntity::setTransform(const Transform& transform)
{
	m_translation = transform.getTranslation();
	m_rotation = transform.getRotation();
	if (m_highresVisual)
		m_highresVisual->setTransform(transform);
	if (m_pixelatedVisual)
		m_pixelatedVisual->setTransform(transform);
}

bool PickupEntity::getTransform(Transform& outTransform) const
{
	outTransform = Transform(m_translation, m_rotation);
	return true;
}

Aabb PickupEntity::getBoundingBox() const
{
	Aabb box;
	growBy(box, m_highresVisual);
	growBy(box, m_pixelatedVisual);
	return box;
}

void PickupEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	if (!getAllowedToRender() || m_picked)
		return;
	world::SpatialEntity* visual = getCurrentVisual();
	if (!visual)
		return;

	// Handed over at each draw, to the mesh itself or to a group's direct children that are
	// meshes; other children are passed over.
	const float userParameter = getUserParameter();
	world::SpatialGroupEntity* group = checkedCast<world::SpatialGroupEntity>(visual);
	if (mesh::MeshEntity* mesh = checkedCast<mesh::MeshEntity>(visual))
		mesh->setUserParameter(userParameter);
	else if (group)
	{
		for (world::Entity* child : group->getEntities())
		{
			if (mesh::MeshEntity* childMesh = checkedCast<mesh::MeshEntity>(child))
				childMesh->setUserParameter(userParameter);
		}
	}

	if (m_pickupType == PeGate && group)
	{
		// A gate's first part shows only while the level has no stars.
		const RefArray<world::Entity>& children = group->getEntities();
		// With three parts, 0 stars draws parts 0 and 1, and 2 stars draws part 1 alone; part 2 is
		// not drawn in either case.
		if (m_stars == 0 && children.size() > 0)
			worldContext->render(worldRenderView, children[0]);
		if (children.size() > 1)
			worldContext->render(worldRenderView, children[1]);
		return;
	}

	// Having an OnButton part marks the composite as a switch, of which one part is drawn; other
	// composites are drawn whole below.
	if (mesh::CompositeMeshEntity* composite = checkedCast<mesh::CompositeMeshEntity>(visual); composite && composite->getEntity(c_partOnButton))
	{
		worldContext->render(worldRenderView, composite->getEntity(isSwitchedOn() ? c_partOnButton : c_partOffButton));
		return;
	}
	worldContext->render(worldRenderView, visual);
}

void PickupEntity::reset()
{
	GameEntity::reset();
	m_picked = false;
	// Otherwise a pick refused in the last run would be delivered in the new one.
	m_pickWaiting = nullptr;
}

void PickupEntity::updateTriggers(GameContext* context, world::Entity* other)
{
	GameEntity::updateTriggers(context, other);
}

void PickupEntity::eventCollideEnter(GameContext* context, world::Entity* other)
{
	// Scripts called from here may drop the last outside reference to the pickup, whose members
	// are still used afterwards.
	Ref<PickupEntity> self(this);
	GameEntity::eventCollideEnter(context, other);
	pick(context, other);
}

void PickupEntity::deliverWaitingEvents(GameContext* context)
{
	Ref<PickupEntity> self(this);
	GameEntity::deliverWaitingEvents(context);
	// The local reference keeps the other alive, since pick clears m_pickWaiting before it uses
	// the entity.
	if (Ref<world::Entity> other = m_pickWaiting)
		pick(context, other);
}

void PickupEntity::pick(GameContext* context, world::Entity* other)
{
	// Cleared before the early returns, so a pick that no longer applies is dropped; only a
	// refusal of the call below stores one again. At most one pick waits, and a later collision
	// takes its place.
	m_pickWaiting = nullptr;
	if (m_picked || !prepareScript())
		return;
	// The other may have been destroyed while the pick waited, or by the enter event just before.
	if (const GameEntity* otherEntity = checkedCast<GameEntity>(other); otherEntity && otherEntity->isDestroyed())
		return;
	// Held across the call because wasRefused is asked afterwards, when the script may already
	// have destroyed this entity.
	Ref<script::IScriptContext> scriptContext = getScriptContext();
	const script::Any argv[] = { script::Any(static_cast<Object*>(context)), script::Any(static_cast<Object*>(other)) };
	scriptContext->executeMethod(this, c_eventPick, 2, argv);
	// The ball may be gone by the next step: the pick waits for a frame with script time.
	if (scriptContext->wasRefused() && !isDestroyed())
		m_pickWaiting = other;
}

world::SpatialEntity* PickupEntity::getCurrentVisual() const
{
	// Without a pixelated visual the highres one serves at any value, even 0.9; the result may be
	// null.
	if (m_pixelatedVisual && m_appearance.get() >= 0.5f)
		return m_pixelatedVisual;
	return m_highresVisual;
}

bool PickupEntity::isWithinDistance(const Vector4& point, const Vector4& radius) const
{
	// Moves the point into the pickup's own unrotated space, so that the box can be tested axis by
	// axis.
	const Vector4 local = m_rotation.conjugate().rotate((point - m_translation).asDirection());
	Aabb box(m_collisionBoxMin, m_collisionBoxMax);
	// An empty collision box falls back to the bounds of both visuals.
	if (box.empty())
		box = getBoundingBox();
	if (box.empty())
		return false;
	// Each axis adds its squared distance outside the box, 0 when within. For a box from -1 to 1
	// on each axis and a local point (4, 5, 0), the excesses are 3, 4 and 0, the sum 25: a radius
	// of 5 is within, 4.9 is not.
	float distanceSquared = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float below = std::max(box.mn[axis] - local[axis], 0.0f);
		const float above = std::max(local[axis] - box.mx[axis], 0.0f);
		distanceSquared += below * below + above * above;
	}
	// Only the x component of the radius is read, so the other counts as a sphere.
	return distanceSquared <= radius.x * radius.x;
}

void registerPickupEntityClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<PickupEntity>> pickupClass = new script::AutoScriptClass<PickupEntity>();
	// pick leaves m_picked alone; a script has this method for it.
	pickupClass->addMethod(L"setPicked", &PickupEntity::setPicked);
	pickupClass->addMethod(L"isPicked", &PickupEntity::isPicked);
	scriptManager->registerClass(pickupClass);
}

}
