/*
 * Runs one placed block. Each update advances the appearance, picks the visual it calls for, and
 * derives the shown alternative from the block's kind, parts and switch. Rendering reads that
 * alternative and the user parameter to choose what to draw, so a change made in update shows in
 * the draws after it. The body is moved along with the block and points back to it through its
 * user object until destroy clears that. Scripts reach the block through the methods registered at
 * the end.
 */
#include <algorithm>
#include "Mesh/Blend/BlendMeshEntity.h"
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "Mesh/MeshEntity.h"
#include "Physics/Body.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Spray/EffectEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/WorldContext.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.VoxaEntity", VoxaEntity, GameEntity)

namespace
{

const std::wstring c_eventPlayerLand = L"eventPlayerLand";
const std::wstring c_partGhostBlock = L"GhostBlock";
const std::wstring c_partGhostFrame = L"GhostFrame";
const std::wstring c_partUp = L"Up";
const std::wstring c_partDown = L"Down";

void setGroupFxEnable(world::SpatialEntity* visual, bool enable)
{
	// Only direct children are visited, so effects in nested groups keep their state, and a visual
	// that is not a group is left alone.
	world::SpatialGroupEntity* group = checkedCast<world::SpatialGroupEntity>(visual);
	if (!group)
		return;
	for (world::Entity* child : group->getEntities())
	{
		if (spray::EffectEntity* effect = checkedCast<spray::EffectEntity>(child))
			effect->setEnable(enable);
	}
}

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
	// Cleared before the body is destroyed, so a body still referenced elsewhere does not lead
	// back to a destroyed block.
	if (m_body)
		m_body->setUserObject(nullptr);
	destroyAndRelease(m_body);
	destroyAndRelease(m_uglyVisual);
	destroyAndRelease(m_prettyVisual);
	GameEntity::destroy();
}

void VoxaEntity::update(const world::EntityUpdate* update)
{
	const float deltaTime = update->getDeltaTime();
	// Advanced before the visual is chosen, so a switch of look takes effect in this same step,
	// and it goes on even for a block without a visual.
	m_appearance.update(deltaTime);

	Ref<world::SpatialEntity> visual = getCurrentVisual();
	if (!visual)
		return;

	// Read before the blend advances below, so the alternative follows the value the last step
	// left; exactly 0.5 still selects 0.
	if (m_voxaType == VeJumpBlock)
		setCompositeAlternative(m_alternativeBlend.get() > 0.5f ? 1 : 0);
	m_alternativeBlend.update(deltaTime);

	if (mesh::BlendMeshEntity* blend = checkedCast<mesh::BlendMeshEntity>(visual.ptr()))
		blend->setBlendWeights({ m_alternativeBlend.get() });

	if (mesh::CompositeMeshEntity* composite = checkedCast<mesh::CompositeMeshEntity>(visual.ptr()))
	{
		// The part's presence marks a ghost block here, not the stored kind.
		if (composite->getEntity(c_partGhostBlock))
		{
			// A ghost block is there to stand on only while it is switched on.
			const bool on = isSwitchedOn();
			setUserParameter(on ? 1.0f : 0.0f);
			setCompositeAlternative(on ? 1 : 0);
			// Flag and body are rewritten from the switch in each such update, so for a ghost
			// block a value set by a script lasts only until the next one.
			m_allowedToEnter = on;
			if (m_body)
				m_body->setEnable(on);
		}
		// Both the part and the kind are required: render picks between up and down for a
		// composite with this part, but only a spike block takes the choice from its switch.
		if (composite->getEntity(c_partUp) && m_voxaType == VeSpikeBlock)
			setCompositeAlternative(isSwitchedOn() ? 1 : 0);
	}

	// Only the visual shown now is updated; the other one stands still until the look switches.
	visual->update(update);
}

void VoxaEntity::setTransform(const Transform& transform)
{
	m_translation = transform.getTranslation();
	m_rotation = transform.getRotation();
	if (m_body)
		m_body->setTransform(transform);
	// The local offset is applied in the block's frame and only here, so a new one set by
	// setLocalVisualTransform shows after the next setTransform.
	if (m_prettyVisual)
		m_prettyVisual->setTransform(transform * m_localVisualTransform);
	if (m_uglyVisual)
	{
		// A shift that differs from block to block keeps neighbouring faces from fighting in depth.
		const float shift = (m_translation.x + 0.5f * m_translation.z) * 0.0001f;
		// The shift goes along the block's own up axis: at x 10 and z 4 it is (10 + 2) * 0.0001 =
		// 0.0012.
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
	const world::SpatialEntity* visual = getCurrentVisual();
	return visual ? visual->getBoundingBox() : Aabb();
}

void VoxaEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	if (!getAllowedToRender())
		return;
	world::SpatialEntity* visual = getCurrentVisual();
	if (!visual)
		return;

	const float userParameter = getUserParameter();
	if (mesh::MeshEntity* mesh = checkedCast<mesh::MeshEntity>(visual))
		mesh->setUserParameter(userParameter);

	if (mesh::CompositeMeshEntity* composite = checkedCast<mesh::CompositeMeshEntity>(visual))
	{
		// One of the two parts is drawn in place of the whole composite, hence the return.
		if (composite->getEntity(c_partUp))
		{
			worldContext->render(worldRenderView, composite->getEntity(getCompositeAlternative() != 0 ? c_partUp : c_partDown));
			return;
		}
		if (Ref<mesh::MeshEntity> ghost = composite->getEntity(c_partGhostBlock))
		{
			// The frame is drawn in either state, the block inside it only while switched on, so a
			// switched-off ghost block still shows its place.
			if (getCompositeAlternative() == 1)
			{
				ghost->setUserParameter(userParameter);
				worldContext->render(worldRenderView, ghost);
			}
			worldContext->render(worldRenderView, composite->getEntity(c_partGhostFrame));
			return;
		}
	}
	else if (world::SpatialGroupEntity* group = checkedCast<world::SpatialGroupEntity>(visual))
	{
		// The parameter goes to each mesh placed directly in the group; the group itself is then
		// drawn as a whole below.
		for (world::Entity* child : group->getEntities())
		{
			if (mesh::MeshEntity* mesh = checkedCast<mesh::MeshEntity>(child))
				mesh->setUserParameter(userParameter);
		}
	}

	worldContext->render(worldRenderView, visual);
}

world::SpatialEntity* VoxaEntity::getCurrentVisual() const
{
	// The result is null when there is no pretty visual to fall back on, which is why the callers
	// here test it.
	if (m_uglyVisual && m_appearance.get() >= 0.5f)
		return m_uglyVisual;
	return m_prettyVisual;
}

void VoxaEntity::disablePhysicsBody()
{
	if (m_body)
		m_body->setEnable(false);
}

void VoxaEntity::enablePhysicsBody()
{
	if (m_body)
		m_body->setEnable(true);
}

void VoxaEntity::setFxEnable(bool enable)
{
	setGroupFxEnable(m_prettyVisual, enable);
	setGroupFxEnable(m_uglyVisual, enable);
}

bool VoxaEntity::isOnUpSide(world::Entity* entity) const
{
	const PlayerEntity* player = checkedCast<PlayerEntity>(entity);
	if (!player)
		return false;
	Transform transform;
	player->getTransform(transform);
	const Vector4 offset = (transform.getTranslation() - m_translation).asDirection();
	const float length = length3(offset);
	// Keeps the division below from a zero length; written as a negation, it also turns NaN away.
	if (!(length > 0.0f))
		return false;
	const Vector4 up = m_rotation.rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
	// This is the cosine of the angle to the up axis. For an unrotated block, a player one unit up
	// and one to the side gives about 0.71 and counts; one level with the block's position gives 0
	// and does not.
	return dot3(offset, up) / length > 0.0f;
}

void VoxaEntity::reset()
{
	// For a ghost block the next update sets flag and body from the switch again.
	GameEntity::reset();
	m_allowedToEnter = true;
	if (m_body)
		m_body->setEnable(true);
}

bool VoxaEntity::isWithinDistance(const Vector4& point, const Vector4& radius) const
{
	// The conjugate undoes the block's rotation, so the point can be measured against a box
	// aligned with the axes.
	const Vector4 local = m_rotation.conjugate().rotate((point - m_translation).asDirection());
	const float extent[3] = { 0.5f, 0.125f, 0.5f };
	float distanceSquared = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		// At most one of the two is above 0 on an axis, and inside the box both are 0. A local
		// point (0.9, 0.425, 0) gives 0.16 + 0.09 = 0.25, a distance of 0.5.
		const float below = std::max(-extent[axis] - local[axis], 0.0f);
		const float above = std::max(local[axis] - extent[axis], 0.0f);
		distanceSquared += below * below + above * above;
	}
	// Comparing squares saves the root, and a point exactly at the radius is within it.
	return distanceSquared <= radius.x * radius.x;
}

void VoxaEntity::firePlayerLandEvent(GameContext* context, PlayerEntity* player)
{
	// A null player passes this test and reaches the script as a null argument; only a destroyed
	// one stops the event.
	if (!prepareScript() || (player && player->isDestroyed()))
		return;
	// The script may drop the last other reference to the block, so block and script context are
	// both held until the call returns.
	Ref<VoxaEntity> self(this);
	Ref<script::IScriptContext> scriptContext = getScriptContext();
	const script::Any argv[] = { script::Any(static_cast<Object*>(this)), script::Any(static_cast<Object*>(context)), script::Any(static_cast<Object*>(player)) };
	scriptContext->executeFunction(c_eventPlayerLand, 3, argv);
}

namespace
{

// This and the next function give scripts two calls without a flag in place of setFxEnable; the
// block a script calls them on arrives as the first parameter.
void scriptDisableFx(VoxaEntity* block)
{
	block->setFxEnable(false);
}

void scriptEnableFx(VoxaEntity* block)
{
	block->setFxEnable(true);
}

bool scriptIsOnUpSide(VoxaEntity* block, world::Entity* entity)
{
	return block->isOnUpSide(entity);
}

}

void registerVoxaEntityClass(script::IScriptManager* scriptManager)
{
	Ref<script::AutoScriptClass<VoxaEntity>> voxaClass = new script::AutoScriptClass<VoxaEntity>();
	// The strings are the names scripts call, so renaming a C++ method leaves scripts working
	// while changing a string does not.
	voxaClass->addMethod(L"setAppearance", &VoxaEntity::setAppearance);
	voxaClass->addMethod(L"setAlternativeBlend", &VoxaEntity::setAlternativeBlend);
	voxaClass->addMethod(L"getAlternativeBlend", &VoxaEntity::getAlternativeBlend);
	voxaClass->addMethod(L"setAllowedToEnter", &VoxaEntity::setAllowedToEnter);
	voxaClass->addMethod(L"disablePhysicsBody", &VoxaEntity::disablePhysicsBody);
	voxaClass->addMethod(L"enablePhysicsBody", &VoxaEntity::enablePhysicsBody);
	voxaClass->addMethod(L"disableFx", &scriptDisableFx);
	voxaClass->addMethod(L"enableFx", &scriptEnableFx);
	voxaClass->addMethod(L"allowedToEnter", &VoxaEntity::allowedToEnter);
	voxaClass->addMethod(L"isOnUpSide", &scriptIsOnUpSide);
	voxaClass->addMethod(L"isSwitchedOn", &VoxaEntity::isSwitchedOn);
	voxaClass->addMethod(L"getTimeOffset", &VoxaEntity::getTimeOffset);
	scriptManager->registerClass(voxaClass);
}

}
