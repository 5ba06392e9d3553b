#pragma once

#include <cstdint>
#include <vector>
#include "Animation/IPoseController.h"
#include "Animation/Skeleton.h"
#include "Core/Math/Matrix44.h"
#include "Core/Memory/AlignedArray.h"
#include "Mesh/MeshEntity.h"
#include "Mesh/Skinned/SkinnedMesh.h"
#include "Resource/ResourceRef.h"

namespace korvane::animation
{

/*! A skinned mesh deformed by a skeleton whose pose a controller produces. The skin is recomputed
 * at most once per drawn frame: an update re-skins only after a render (or when the controller
 * asked for it). Arrays kept per skeleton bone always hold exactly the skeleton's bone count; the
 * skin matrices hold one per mesh bone index, those no skeleton bone maps to at identity.
 */
class AnimatedMeshEntity : public mesh::MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	AnimatedMeshEntity(
		const Transform& transform,
		const resource::ResourceRef<mesh::SkinnedMesh>& mesh,
		const resource::ResourceRef<Skeleton>& skeleton,
		IPoseController* poseController,
		const std::vector<int32_t>& boneRemap
	);

	~AnimatedMeshEntity() override;

	void destroy() override;

	void update(const world::EntityUpdate* update) override;

	void setTransform(const Transform& transform) override;

	Aabb getBoundingBox() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	IPoseController* getPoseController() const { return m_poseController; }

	const std::vector<int32_t>& getBoneRemap() const { return m_boneRemap; }

	const AlignedArray<Transform>& getBoneTransforms() const { return m_boneTransforms; }

	const AlignedArray<Transform>& getPoseTransforms() const { return m_poseTransforms; }

	const AlignedArray<Matrix44>& getSkinTransforms() const { return m_skinTransforms; }

	/*! The mesh's bone index for each skeleton bone, by name; −1, with one warning line, for a bone
	 * the mesh lacks.
	 */
	static std::vector<int32_t> buildBoneRemap(const Skeleton* skeleton, const mesh::SkinnedMesh* mesh);

private:
	// Validated from const queries too, like every holder of a reloadable resource.
	mutable resource::ResourceRef<mesh::SkinnedMesh> m_mesh;
	mutable resource::ResourceRef<Skeleton> m_skeleton;
	Ref<IPoseController> m_poseController;
	std::vector<int32_t> m_boneRemap;
	AlignedArray<Transform> m_boneTransforms;
	AlignedArray<Transform> m_poseTransforms;
	AlignedArray<Matrix44> m_skinTransforms;
	bool m_updateController = true;

	// The objects the remap was built for; a reload of either rebuilds it.
	const mesh::SkinnedMesh* m_remapMesh = nullptr;
	const Skeleton* m_remapSkeleton = nullptr;

	void updateSkin(float deltaTime);
};

}
