#include <cmath>
#include <vector>
#include "Core/Log/Log.h"
#include "Core/Math/Matrix44.h"
#include "Resource/IResourceManager.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelBuilder.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/SpatialEntityData.h"

namespace game
{

using namespace korvane;

namespace
{

const float c_halfPi = 1.5707964f;
const float c_pi = 3.14159265f;
const float c_degreesToRadians = 0.017453292f;
//! The block's faces lie this far above and below its centre.
const float c_faceOffset = 0.125f;

//! A rotation given by the rows of its matrix, as a normalised quaternion.
Quaternion fromRows(const Vector4& row0, const Vector4& row1, const Vector4& row2)
{
	const Matrix44 m(row0, row1, row2, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
	return Quaternion::fromMatrix(m);
}

//! Quarter turns about the up axis.
Quaternion yawOf(int32_t quarterTurns)
{
	const float angle = float(quarterTurns) * c_halfPi;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	return fromRows(Vector4(c, 0.0f, -s, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(s, 0.0f, c, 0.0f));
}

//! Half turns about the Z axis.
Quaternion flipOf(int32_t halfTurns)
{
	const float angle = float(halfTurns) * c_pi;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	return fromRows(Vector4(c, s, 0.0f, 0.0f), Vector4(-s, c, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f));
}

//! The random tilt of a block's visual, in degrees scaled by the kind's tilt factor.
Quaternion tiltOf(const float randomNumbers[3], float tiltFactor)
{
	const float angleY = (randomNumbers[0] - 0.5f) * tiltFactor * 2.0f * c_degreesToRadians;
	const float angleX = (randomNumbers[1] - 0.5f) * tiltFactor * 3.0f * c_degreesToRadians;
	const float angleZ = (randomNumbers[2] - 0.5f) * tiltFactor * 3.0f * c_degreesToRadians;
	const Quaternion qY = Quaternion::fromRotationVector(Vector4(0.0f, angleY, 0.0f, 0.0f));
	const Quaternion qX = Quaternion::fromRotationVector(Vector4(angleX, 0.0f, 0.0f, 0.0f));
	const Quaternion qZ = Quaternion::fromRotationVector(Vector4(0.0f, 0.0f, angleZ, 0.0f));
	return qY * qX * qZ;
}

bool isFinite(const Transform& transform)
{
	const Vector4& t = transform.getTranslation();
	const Quaternion& r = transform.getRotation();
	for (float value : { t.x, t.y, t.z, r.x, r.y, r.z, r.w })
	{
		if (!std::isfinite(value))
			return false;
	}
	return true;
}

bool isFinite(const Aabb& box)
{
	for (int axis = 0; axis < 3; ++axis)
	{
		if (!std::isfinite(box.mn[axis]) || !std::isfinite(box.mx[axis]))
			return false;
	}
	return true;
}

//! Grows the level's bounds by an entity's box; an empty box, or one that is not finite, is left out.
void growBounds(Aabb& bounds, const world::SpatialEntity* entity)
{
	if (!entity)
		return;
	const Aabb box = entity->getWorldBoundingBox();
	if (!box.empty() && isFinite(box))
		bounds.grow(box);
}

/*! The entity the builder makes of the description when it is of class T; anything else it
 * made is destroyed.
 */
template <typename T>
Ref<T> createOf(world::IEntityBuilder* builder, const world::EntityData* entityData)
{
	if (!entityData)
		return nullptr;
	Ref<world::Entity> entity = builder->create(entityData);
	Ref<T> typed = checkedCast<T>(entity.ptr());
	if (entity && !typed)
		entity->destroy();
	return typed;
}

/*! The pickup on the face of the block that points up (top) or down (bottom) in the world;
 * `flipped` says whether the block's own up points down.
 */
Ref<PickupEntity> createPickup(world::IEntityBuilder* builder, const VoxaSet* voxaSet, int32_t instanceId, int32_t quarterTurns,
	const Transform& anchor, bool flipped, bool top)
{
	if (instanceId < 0)
		return nullptr;
	world::SpatialEntityData* pickupData = voxaSet->getPickupEntity(instanceId);
	if (!pickupData)
		return nullptr;

	// The top pickup stands upright on the upper face, the bottom one hangs under the lower face.
	const bool upright = top != flipped;
	const Quaternion& anchorRotation = anchor.getRotation();
	const Quaternion rotation = upright ? anchorRotation : anchorRotation * flipOf(1);
	const float offset = (top != flipped) ? c_faceOffset : -c_faceOffset;
	const Vector4 position = anchor.getTranslation() + anchorRotation.rotate(Vector4(0.0f, offset, 0.0f, 0.0f));

	// The shared description keeps the placement of the last pickup made from it.
	pickupData->setTransform(Transform(position, rotation * yawOf(quarterTurns)));
	return createOf<PickupEntity>(builder, pickupData);
}

}

Ref<LevelEntity> buildLevel(const LevelEntityData* levelEntityData, world::IEntityBuilder* builder, resource::IResourceManager* resourceManager)
{
	if (!levelEntityData || !builder || !resourceManager)
		return nullptr;

	// A level that names a script is not played without it: a script whose context cannot be made
	// (damaged, or stopped as it first ran) fails the level; the manager has said why.
	resource::ResourceRef<script::IScriptContext> script(levelEntityData->m_script);
	const Guid& scriptGuid = script.getGuid();
	const bool namesScript = scriptGuid.isValid() && !scriptGuid.isNull();
	if (!resourceManager->bind(script) || (namesScript && !script.validate()))
		return nullptr;
	resource::ResourceRef<VoxaSet> voxaSetRef = levelEntityData->m_voxaSet;
	if (!resourceManager->bind(voxaSetRef) || !voxaSetRef.validate())
		return nullptr;
	Ref<VoxaSet> voxaSet = voxaSetRef.get();

	const AlignedArray<LevelEntityData::PlacedVoxa>& placed = levelEntityData->m_voxas;
	std::vector<LevelEntity::VoxaSlot> slots(placed.size());
	Aabb bounds;

	for (uint32_t i = 0; i < placed.size(); ++i)
	{
		const LevelEntityData::PlacedVoxa& record = placed[i];
		LevelEntity::VoxaSlot& slot = slots[i];

		// A record placed nowhere (not a finite transform) is a block that cannot be made, with its pickups.
		if (!isFinite(record.m_transform))
		{
			log::error << L"Unable to create Voxa entity; ignored" << Endl;
			continue;
		}

		world::SpatialEntityData* voxaData = voxaSet->getVoxaEntity(record.m_voxaInstanceId);
		slot.block = createOf<VoxaEntity>(builder, voxaData);

		int32_t flip = 0;
		Transform anchor = record.m_transform;
		if (slot.block)
		{
			slot.block->setSwitchedOn(record.m_voxaSwitchedOn);
			slot.block->setLocalVisualTransform(Transform(Vector4(0.0f, 0.0f, 0.0f, 0.0f), tiltOf(record.m_randomNumbers, slot.block->getTiltFactor())));

			// Summed wide: stored values may be anything.
			int64_t flipSum = record.m_voxaFlip;
			if (slot.block->isRandomFlipable())
				flipSum = (int64_t(record.m_voxaRandomFlip) + flipSum) % 2;
			flip = int32_t(flipSum);

			const Transform blockTransform = record.m_transform * Transform(Vector4(0.0f, 0.0f, 0.0f, 0.0f), yawOf(record.m_voxaRotation)) *
				Transform(Vector4(0.0f, 0.0f, 0.0f, 0.0f), flipOf(flip));
			slot.block->setTransform(blockTransform);
			growBounds(bounds, slot.block);
			anchor = blockTransform * slot.block->getLocalVisualTransform();
		}
		else
			log::error << L"Unable to create Voxa entity; ignored" << Endl;

		// An even designed flip turns the block all the way round: its up face is up again.
		const bool flipped = flip % 2 != 0;
		slot.bottom = createPickup(builder, voxaSet, record.m_pickupDownInstanceId, record.m_instanceDownRotation, anchor, flipped, false);
		slot.top = createPickup(builder, voxaSet, record.m_pickupUpInstanceId, record.m_instanceUpRotation, anchor, flipped, true);
		growBounds(bounds, slot.top);
		growBounds(bounds, slot.bottom);
	}

	Ref<PlayerEntity> player = createOf<PlayerEntity>(builder, voxaSet->m_playerEntity);
	if (player && isFinite(levelEntityData->m_playerTransform))
	{
		player->setSpawnTransform(levelEntityData->m_playerTransform);
		player->setTransform(levelEntityData->m_playerTransform);
	}

	return new LevelEntity(script, bounds, slots, levelEntityData->m_levelPreviewActive, player);
}

Ref<LevelEntity> createLevelEntity(LevelEntityData* levelEntityData, world::IEntityBuilder* builder, resource::IResourceManager* resourceManager,
	const resource::ResourceRef<VoxaSet>& voxaSet)
{
	if (!levelEntityData)
		return nullptr;
	levelEntityData->m_voxaSet = voxaSet;
	return buildLevel(levelEntityData, builder, resourceManager);
}

}
