/*
 * Turns a controller's pose into skin matrices and draws the mesh with them. Updates are gated by
 * m_updateController, which render sets, so an entity that is not drawn stops computing its pose
 * unless the controller keeps asking. updateSkin gathers the skeleton's bone transforms, lets the
 * controller produce the pose and writes the matrices through the bone remap. render and
 * getBoundingBox then work from what the last update left behind.
 */
#include <algorithm>
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/SkeletonUtils.h"
#include "Core/Log/Log.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.AnimatedMeshEntity", AnimatedMeshEntity, mesh::MeshEntity)

AnimatedMeshEntity::AnimatedMeshEntity(
	const Transform& transform,
	const resource::ResourceRef<mesh::SkinnedMesh>& mesh,
	const resource::ResourceRef<Skeleton>& skeleton,
	IPoseController* poseController,
	const std::vector<int32_t>& boneRemap
)
:	mesh::MeshEntity(transform)
,	m_mesh(mesh)
,	m_skeleton(skeleton)
,	m_poseController(poseController)
,	m_boneRemap(boneRemap)
,	m_remapMesh(mesh.get())
,	m_remapSkeleton(skeleton.get())
{
}

AnimatedMeshEntity::~AnimatedMeshEntity() = default;

std::vector<int32_t> AnimatedMeshEntity::buildBoneRemap(const Skeleton* skeleton, const mesh::SkinnedMesh* mesh)
{
	std::vector<int32_t> remap;
	if (!skeleton || !mesh)
		return remap;
	const std::map<std::wstring, int32_t>& boneMap = mesh->getBoneMap();
	remap.reserve(skeleton->getBoneCount());
	for (const Bone* bone : skeleton->getBones())
	{
		auto it = boneMap.find(bone->getName());
		if (it != boneMap.end())
			remap.push_back(it->second);
		else
		{
			log::warning << L"No bone named \"" << bone->getName() << L"\" in skinned mesh" << Endl;
			// The placeholder keeps later entries at their bone's index: for bones root, tail and
			// head, with no tail in the mesh, the result could be {0, -1, 1}.
			remap.push_back(-1);
		}
	}
	return remap;
}

void AnimatedMeshEntity::destroy()
{
	destroyAndRelease(m_poseController);
}

void AnimatedMeshEntity::update(const world::EntityUpdate* update)
{
	if (!m_mesh.validate() || !m_updateController)
		return;
	// Cleared before the skin is computed, because evaluate receives this flag and may set it
	// again to request another update.
	m_updateController = false;
	updateSkin(update ? update->getDeltaTime() : 0.0f);
}

void AnimatedMeshEntity::updateSkin(float deltaTime)
{
	const Ref<mesh::SkinnedMesh> mesh = m_mesh.get();
	// A negative bone count becomes 0 here; cast directly, it would turn into a huge array size.
	const uint32_t count = uint32_t(std::max(mesh->getBoneCount(), 0));

	// Without a controller, or without the skeleton, the mesh keeps the pose of its vertices.
	if (!m_poseController || !m_skeleton.validate())
	{
		// Emptying first makes the next resize write identity into every slot; resizing alone
		// would keep the earlier matrices.
		m_skinTransforms.resize(0);
		m_skinTransforms.resize(count, Matrix44::identity());
		return;
	}
	const Ref<Skeleton> skeleton = m_skeleton.get();
	const uint32_t n = skeleton->getBoneCount();

	// A reloaded mesh or skeleton may name other bones: map them again rather than index past the map.
	if (mesh.ptr() != m_remapMesh || skeleton.ptr() != m_remapSkeleton || m_boneRemap.size() != n)
	{
		m_boneRemap = buildBoneRemap(skeleton, mesh);
		m_remapMesh = mesh;
		m_remapSkeleton = skeleton;
	}

	m_boneTransforms.resize(0);
	m_poseTransforms.resize(0);
	computeBoneTransforms(skeleton, m_boneTransforms);

	m_poseController->evaluate(deltaTime, m_transform, skeleton, m_boneTransforms, m_poseTransforms, m_updateController);

	// Exactly one pose transform per skeleton bone: missing ones at identity, any beyond dropped
	// (a controller made for a skeleton that was since reloaded may give more).
	m_poseTransforms.resize(n, Transform::identity());

	m_skinTransforms.resize(0);
	m_skinTransforms.resize(count, Matrix44::identity());
	for (uint32_t i = 0; i < n; ++i)
	{
		const int32_t k = m_boneRemap[i];
		// A pose equal to the bone's own transform gives identity and leaves its vertices in
		// place. With the remap {2, -1}, bone 0 writes matrix 2, bone 1 writes none, and matrices
		// 0 and 1 stay at identity.
		if (k >= 0 && uint32_t(k) < count)
			m_skinTransforms[uint32_t(k)] = (m_poseTransforms[i] * m_boneTransforms[i].inverse()).toMatrix44();
	}
}

void AnimatedMeshEntity::setTransform(const Transform& transform)
{
	// The controller learns of the move at once, since its next evaluate may not come until the
	// entity has been drawn.
	if (m_poseController)
		m_poseController->setTransform(transform);
	mesh::MeshEntity::setTransform(transform);
}

Aabb AnimatedMeshEntity::getBoundingBox() const
{
	Aabb box;
	if (m_mesh.validate())
		box = m_mesh.get()->getBoundingBox();

	if (!m_skeleton.validate())
		return box;
	const Ref<Skeleton> skeleton = m_skeleton.get();
	// Until a pose has been evaluated the array is empty and the mesh's box stands alone. The
	// smaller count also keeps the loop in range when the skeleton was reloaded after the last
	// update.
	const uint32_t count = std::min(m_poseTransforms.size(), skeleton->getBoneCount());
	for (uint32_t i = 0; i < count; ++i)
	{
		const Bone* bone = skeleton->getBones()[i];
		const float radius = bone->getRadius().get();
		const float length = bone->getLength().get();
		// The bone's box in its own space reaches the radius to each side in x and y and the
		// length along z: radius 0.1 and length 0.5 span (-0.1, -0.1, 0) to (0.1, 0.1, 0.5) before
		// posing.
		const Aabb boneBox = Aabb(Vector4(-radius, -radius, 0.0f, 1.0f), Vector4(radius, radius, length, 1.0f)).transform(m_poseTransforms[i]);
		if (!boneBox.empty())
			box.grow(boneBox);
	}
	return box;
}

void AnimatedMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (!m_mesh.validate())
		return;
	m_mesh.get()->render(worldContext->getRenderContext(), worldRenderView, m_transform, m_skinTransforms, distance, m_parameterCallback);
	m_first = false;
	m_updateController = true;
}

}
