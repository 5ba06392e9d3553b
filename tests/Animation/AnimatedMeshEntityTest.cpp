/*
 * Checks how an animated mesh entity turns a controller's pose into skin matrices, bone mapping
 * and bounds, and how it is created from its description. No device is needed: the meshes carry
 * just a bone map and a box, and a render merely marks the frame as drawn. That mark matters to
 * the order of calls, since after one update the entity skips further evaluation until it is
 * rendered, unless the controller asks for more. Most tests build the entity directly around a
 * controller with a fixed pose; the others go through entity data and a resource manager that
 * serves objects by GUID.
 */
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/AnimatedMeshEntityFactory.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Graph/StatePoseController.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Animation/SkeletonUtils.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Mesh/MeshResourcePart.h"
#include "Render/Resource/Mesh.h"
#include "Resource/ResourceManager.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

namespace korvane::animation::test
{
namespace
{

//! A skinned mesh without a device: a bone map and a bounding box, nothing to draw.
Ref<mesh::SkinnedMesh> makeMesh(const std::map<std::wstring, int32_t>& boneMap, const Aabb& box = Aabb(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1)))
{
	Ref<render::Mesh> renderMesh = new render::Mesh();
	renderMesh->setBoundingBox(box);
	return new mesh::SkinnedMesh(Guid(), renderMesh, mesh::MeshParts(), boneMap);
}

/*! Three bones: a root at (0, 1, 0) turned about X, a child at its end turned about Z, and a
 * grandchild set off to the side.
 */
Ref<Skeleton> threeBones()
{
	// Parents are given by index, so the order of this list matters: Root is 0, Mid 1 and Tip 2.
	// The turns are about different axes and do not commute, so transforms multiplied in the wrong
	// order give a different result.
	return makeSkeleton({ makeBone(L"Root", -1, Vector4(0, 1, 0, 1), 1.0f, aboutX(0.4f), 0.1f),
		makeBone(L"Mid", 0, Vector4(0, 0, 0, 1), 2.0f, aboutZ(0.7f), 0.2f),
		makeBone(L"Tip", 1, Vector4(0.5f, 0, 0, 1), 0.5f, aboutX(-0.3f), 0.3f) });
}

Ref<AnimatedMeshEntity> makeEntity(mesh::SkinnedMesh* mesh, Skeleton* skeleton, IPoseController* controller, const Transform& transform = Transform())
{
	// The remap is built from the very skeleton and mesh handed over, so its entries fit both. A
	// skeleton bone whose name the mesh lacks logs a warning here.
	return new AnimatedMeshEntity(transform, resource::ResourceRef<mesh::SkinnedMesh>(mesh), resource::ResourceRef<Skeleton>(skeleton), controller,
		AnimatedMeshEntity::buildBoneRemap(skeleton, mesh));
}

void update(AnimatedMeshEntity* entity, float deltaTime = 1.0f / 60.0f)
{
	world::EntityUpdate update(deltaTime);
	entity->update(&update);
}

//! Draws nothing (the meshes have no shader) but goes through the entity's render.
void render(AnimatedMeshEntity* entity)
{
	// Tests call this between two updates to end the frame; without it the second update would
	// leave a controller that does not ask for more unevaluated.
	Ref<world::WorldContext> context = new world::WorldContext(nullptr, new world::WorldEntityRenderers());
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	entity->render(context, view, 1.0f);
}

// Each mesh bone gets pose × inverse(bind) of the skeleton bone of its name: a point bound to a
// bone follows that bone from its rest placement to its posed one.
TEST(AnimatedMeshEntityTest, SkinMatricesArePoseTimesInverseBind)
{
	Ref<Skeleton> skeleton = threeBones();
	// The mesh numbers its bones in another order than the skeleton, so a skin matrix stored under
	// the skeleton's index would be found out.
	Ref<mesh::SkinnedMesh> mesh = makeMesh({ { L"Root", 2 }, { L"Mid", 0 }, { L"Tip", 1 } });
	const AlignedArray<Transform> pose = transforms({ Transform(Vector4(1, 2, 3, 0), aboutZ(0.5f)),
		Transform(Vector4(-1, 0, 0, 0), aboutX(1.2f)), Transform(Vector4(0, 0, 4, 0), aboutZ(-0.8f) * aboutX(0.2f)) });
	Ref<FixedPoseController> controller = new FixedPoseController(pose);
	Ref<AnimatedMeshEntity> entity = makeEntity(mesh, skeleton, controller);
	update(entity);

	AlignedArray<Transform> bind;
	computeBoneTransforms(skeleton, bind);
	// Indexed by skeleton bone, holding the mesh bone: Root (0) goes to 2, Mid (1) to 0, Tip (2)
	// to 1.
	const std::vector<int32_t> remap = { 2, 0, 1 };
	ASSERT_EQ(3u, entity->getSkinTransforms().size());
	const Vector4 points[] = { Vector4(0, 0, 0, 1), Vector4(0.3f, -0.2f, 0.5f, 1), Vector4(-2, 1, 0.25f, 1) };
	for (uint32_t i = 0; i < 3; ++i)
	{
		// With skin = pose × inverse(bind), the point bind × local is taken to pose × local, as
		// the bind cancels out. The matrix is applied to a row vector, the transforms to a vector
		// on their right.
		const Matrix44& skin = entity->getSkinTransforms()[uint32_t(remap[i])];
		for (const Vector4& local : points)
		{
			// A point given in bone i's frame, at rest and posed.
			const Vector4 atRest = bind[i] * local;
			const Vector4 posed = pose[i] * local;
			expectNear(posed, atRest * skin, 1e-4f);
		}
	}
	// Bone and pose transforms stay in skeleton order; the remap applies to the skin matrices
	// alone.
	expectNear(bind[1], entity->getBoneTransforms()[1], 1e-6f);
	expectNear(pose[2], entity->getPoseTransforms()[2], 1e-6f);
}

// Covers bones that do not pair off one to one: a name the mesh lacks, a mesh bone shared by two
// names, and mesh bones that no skeleton bone drives.
TEST(AnimatedMeshEntityTest, BoneMapping)
{
	Ref<Skeleton> skeleton = threeBones();
	// "Tip" is missing from the mesh; "Root" and "Mid" share mesh bone 1; mesh bones 0, 2 and 3 have no skeleton bone.
	Ref<mesh::SkinnedMesh> mesh = makeMesh({ { L"Root", 1 }, { L"Mid", 1 }, { L"Other", 3 } });
	std::vector<int32_t> remap;
	{
		// The scope ends the capture before the entity is made, so the count covers the building
		// of the remap alone.
		korvane::test::LogCapture warnings(log::warning);
		remap = AnimatedMeshEntity::buildBoneRemap(skeleton, mesh);
		ASSERT_EQ(1u, warnings.lines().size());
		EXPECT_EQ(L"No bone named \"Tip\" in skinned mesh", warnings.lines()[0]);
	}
	// One entry per skeleton bone; −1 marks a bone without a mesh bone, which must not be used as
	// an index.
	EXPECT_EQ((std::vector<int32_t>{ 1, 1, -1 }), remap);

	// Each bone moves along its own axis, so the matrix in the shared slot tells which bone wrote
	// it.
	const AlignedArray<Transform> pose = transforms({ translation(1, 0, 0), translation(0, 2, 0), translation(0, 0, 3) });
	// Takes the remap made above instead of going through makeEntity, which would build it a
	// second time.
	Ref<AnimatedMeshEntity> entity = new AnimatedMeshEntity(Transform(), resource::ResourceRef<mesh::SkinnedMesh>(mesh),
		resource::ResourceRef<Skeleton>(skeleton.ptr()), new FixedPoseController(pose), remap);
	update(entity);
	AlignedArray<Transform> bind;
	computeBoneTransforms(skeleton, bind);
	const AlignedArray<Matrix44>& skin = entity->getSkinTransforms();
	// The size follows the highest mesh bone index, not the number of names: 3 + 1 = 4, with slots
	// 0 and 2 unnamed.
	ASSERT_EQ(4u, skin.size());
	// The later bone in bone order wins the shared slot; the others stay at identity.
	EXPECT_EQ((pose[1] * bind[1].inverse()).toMatrix44(), skin[1]);
	EXPECT_EQ(Matrix44::identity(), skin[0]);
	EXPECT_EQ(Matrix44::identity(), skin[2]);
	EXPECT_EQ(Matrix44::identity(), skin[3]);
}

// An entity without a controller must still be drawable, so its skin matrices have to exist and
// leave the mesh as it was modelled.
TEST(AnimatedMeshEntityTest, WithoutControllerTheBindPose)
{
	Ref<Skeleton> skeleton = threeBones();
	Ref<mesh::SkinnedMesh> mesh = makeMesh({ { L"Root", 0 }, { L"Mid", 1 }, { L"Tip", 4 } });
	Ref<AnimatedMeshEntity> entity = makeEntity(mesh, skeleton, nullptr);
	update(entity);
	// Tip's index 4 makes five slots. Slots 2 and 3 belong to no name and must hold the identity
	// as well.
	ASSERT_EQ(5u, entity->getSkinTransforms().size());
	// The comparison is exact, with no allowance for the rounding that a product of bind and
	// inverse(bind) could bring.
	for (const Matrix44& m : entity->getSkinTransforms())
		EXPECT_EQ(Matrix44::identity(), m);
	EXPECT_TRUE(entity->getPoseTransforms().empty());
}

// The skin is recomputed once per drawn frame, or at every update when the controller asks.
TEST(AnimatedMeshEntityTest, ReskinnedOncePerDrawnFrame)
{
	Ref<Skeleton> skeleton = threeBones();
	Ref<mesh::SkinnedMesh> mesh = makeMesh({ { L"Root", 0 } });
	Ref<FixedPoseController> controller = new FixedPoseController(transforms({ Transform(), Transform(), Transform() }));
	Ref<AnimatedMeshEntity> entity = makeEntity(mesh, skeleton, controller);
	// The first update evaluates the controller with 0.25. The second comes before any render and
	// is skipped.
	update(entity, 0.25f);
	update(entity, 0.5f);
	EXPECT_EQ(1, controller->evaluations);
	render(entity);
	EXPECT_FALSE(entity->isFirst());
	update(entity, 0.75f);
	EXPECT_EQ(2, controller->evaluations);
	// The skipped 0.5 is dropped and not saved up: the evaluation after the render gets 0.75, not
	// 1.25.
	EXPECT_EQ((std::vector<float>{ 0.25f, 0.75f }), controller->deltaTimes);

	// The second argument makes the controller raise its update flag at each evaluation, so three
	// updates without a render give three evaluations.
	Ref<FixedPoseController> eager = new FixedPoseController(transforms({ Transform(), Transform(), Transform() }), true);
	Ref<AnimatedMeshEntity> busy = makeEntity(mesh, skeleton, eager);
	for (int i = 0; i < 3; ++i)
		update(busy);
	EXPECT_EQ(3, eager->evaluations);
}

// Exactly one pose transform per skeleton bone: missing ones at identity, extra ones dropped.
TEST(AnimatedMeshEntityTest, PoseTransformsFitTheSkeleton)
{
	Ref<Skeleton> skeleton = threeBones();
	Ref<mesh::SkinnedMesh> mesh = makeMesh({ { L"Root", 0 }, { L"Mid", 1 }, { L"Tip", 2 } });
	// One transform for a skeleton of three bones: indices 1 and 2 have to be filled in by the
	// entity.
	Ref<FixedPoseController> controller = new FixedPoseController(transforms({ translation(1, 0, 0) }));
	Ref<AnimatedMeshEntity> entity = makeEntity(mesh, skeleton, controller);
	update(entity);
	ASSERT_EQ(3u, entity->getPoseTransforms().size());
	expectNear(Transform(), entity->getPoseTransforms()[2]);
	AlignedArray<Transform> bind;
	computeBoneTransforms(skeleton, bind);
	// With the pose at identity, pose × inverse(bind) is just inverse(bind).
	EXPECT_EQ(bind[2].inverse().toMatrix44(), entity->getSkinTransforms()[2]);

	// Seven transforms against three bones: the four extra ones must be gone before anything
	// indexes the skeleton or the remap by them.
	AlignedArray<Transform> many;
	for (int i = 0; i < 7; ++i)
		many.push_back(translation(0, float(i), 0));
	controller->setPose(many);
	// Ends the frame, or the next update would keep the earlier pose and the new one would go
	// untested.
	render(entity);
	update(entity);
	EXPECT_EQ(3u, entity->getPoseTransforms().size());
	EXPECT_FALSE(entity->getBoundingBox().empty());
}

// A reloaded skeleton or mesh with other bones is mapped again instead of indexed past the old map.
TEST(AnimatedMeshEntityTest, ReloadedSkeletonIsMappedAgain)
{
	Ref<resource::ResourceManager> resources = new resource::ResourceManager();
	Ref<ObjectFactory> factory = new ObjectFactory({ &Skeleton::getClassTypeInfo(), &mesh::SkinnedMesh::getClassTypeInfo() });
	resources->addFactory(factory);
	const Guid skeletonGuid = factory->add(makeChain(2));
	// Bone4 has no partner in the first skeleton of two bones; it comes into use once the longer
	// chain is loaded.
	const Guid meshGuid = factory->add(makeMesh({ { L"Bone0", 0 }, { L"Bone1", 1 }, { L"Bone4", 2 } }));

	Ref<AnimatedMeshEntityData> data = new AnimatedMeshEntityData();
	data->setSkeleton(skeletonGuid);
	data->setMesh(meshGuid);
	Ref<IKPoseControllerData> ik = new IKPoseControllerData();
	data->setPoseController(ik);
	Ref<AnimatedMeshEntity> entity = data->createEntity(resources, nullptr);
	ASSERT_TRUE(entity);
	// The remap is as long as the skeleton, 2, although the mesh names three bones.
	EXPECT_EQ(2u, entity->getBoneRemap().size());
	update(entity);
	EXPECT_EQ(2u, entity->getPoseTransforms().size());

	// Capturing starts here so that the count covers the reloads alone.
	korvane::test::LogCapture warnings(log::warning);
	// Replacing changes what the factory hands out next; the reload is what makes the manager
	// fetch it again under the same GUID.
	factory->replace(skeletonGuid, makeChain(5));
	resources->reload(skeletonGuid, true);
	render(entity);
	update(entity);
	// Bone0 and Bone1 keep their places, Bone4 now finds mesh bone 2, and Bone2 and Bone3 have
	// none, which accounts for the two warnings.
	EXPECT_EQ((std::vector<int32_t>{ 0, 1, -1, -1, 2 }), entity->getBoneRemap());
	EXPECT_EQ(5u, entity->getPoseTransforms().size());
	// Still 3, as the skin matrices are sized by the mesh, which was not reloaded.
	EXPECT_EQ(3u, entity->getSkinTransforms().size());
	EXPECT_EQ(2u, warnings.lines().size());

	// The other direction: the map of five entries is now longer than the skeleton and has to
	// shrink to one.
	factory->replace(skeletonGuid, makeChain(1));
	resources->reload(skeletonGuid, true);
	render(entity);
	update(entity);
	EXPECT_EQ(1u, entity->getBoneRemap().size());
	EXPECT_EQ(1u, entity->getPoseTransforms().size());
	EXPECT_FALSE(entity->getBoundingBox().empty());
}

// The box must enclose the posed bones together with the mesh's own box, or a figure that moves
// out of its modelled bounds would have bounds that miss it.
TEST(AnimatedMeshEntityTest, BoundingBoxCoversMeshAndBones)
{
	Ref<Skeleton> skeleton = makeSkeleton({ makeBone(L"Up", -1, Vector4(0, 0, 0, 1), 3.0f, Quaternion::identity(), 0.5f) });
	Ref<mesh::SkinnedMesh> mesh = makeMesh({ { L"Up", 0 } }, Aabb(Vector4(-1, -1, -1, 1), Vector4(1, 1, 1, 1)));
	Ref<FixedPoseController> controller = new FixedPoseController(transforms({ translation(2, 0, 0) }));
	Ref<AnimatedMeshEntity> entity = makeEntity(mesh, skeleton, controller);
	// Before the first update there is no pose to add, so this is the mesh's box unchanged.
	const Aabb before = entity->getBoundingBox();
	expectNear(Vector4(-1, -1, -1, 1), before.mn);
	expectNear(Vector4(1, 1, 1, 1), before.mx);
	update(entity);
	const Aabb after = entity->getBoundingBox();
	expectNear(Vector4(-1, -1, -1, 0), after.mn.asDirection());
	// The bone starts at (2, 0, 0) and runs 3 along Z with radius 0.5. That gives x = 2 + 0.5 =
	// 2.5 and z = 3, while y = 1 and the whole minimum come from the mesh, as the bone reaches no
	// further there.
	expectNear(Vector4(2.5f, 1, 3, 0), after.mx.asDirection());
}

// The entity passes its placement on to the controller and ends the controller's life with its
// own.
TEST(AnimatedMeshEntityTest, TransformAndDestroyReachTheController)
{
	Ref<Skeleton> skeleton = threeBones();
	Ref<FixedPoseController> controller = new FixedPoseController(AlignedArray<Transform>());
	Ref<AnimatedMeshEntity> entity = makeEntity(makeMesh({}), skeleton, controller);
	EXPECT_EQ(controller.ptr(), entity->getPoseController());
	const Transform moved = translation(4, 5, 6);
	entity->setTransform(moved);
	// Exactly one entry also shows that construction had not passed a transform on.
	ASSERT_EQ(1u, controller->transforms.size());
	expectNear(moved, controller->transforms[0]);
	Transform current;
	EXPECT_TRUE(entity->getTransform(current));
	expectNear(moved, current);
	// Before the first render the previous transform follows.
	expectNear(moved, entity->getTransformPrevious());

	entity->destroy();
	EXPECT_EQ(1, controller->destroyed);
	EXPECT_EQ(nullptr, entity->getPoseController());
	// A second destroy must be harmless: the entity let go of its controller in the first, so the
	// count stays at 1.
	entity->destroy();
	EXPECT_EQ(1, controller->destroyed);
}

// Fixture for entities made from their description. The test framework builds it anew for each
// test, so the manager, the factory and the GUIDs are not shared between tests.
class AnimatedMeshDataTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The factory has to be registered before a test creates an entity, since the description
		// holds GUIDs that the manager resolves through it.
		m_resources->addFactory(m_factory);
		m_skeleton = m_factory->add(threeBones());
		m_mesh = m_factory->add(makeMesh({ { L"Root", 0 }, { L"Mid", 1 }, { L"Tip", 2 } }));
	}

	// A description with a fixed name and placement, which the tests look for again. A null
	// controller is allowed and stands for the bind pose.
	Ref<AnimatedMeshEntityData> describe(const Guid& mesh, const Guid& skeleton, IPoseControllerData* controller = nullptr)
	{
		Ref<AnimatedMeshEntityData> data = new AnimatedMeshEntityData();
		data->setName(L"Figure");
		data->setTransform(translation(1, 2, 3));
		data->setMesh(mesh);
		data->setSkeleton(skeleton);
		data->setPoseController(controller);
		return data;
	}

	Ref<resource::ResourceManager> m_resources = new resource::ResourceManager();
	// The factory serves the listed types; state graph and animation are among them because a
	// state controller loads its graph and clips the same way.
	Ref<ObjectFactory> m_factory = new ObjectFactory({ &Skeleton::getClassTypeInfo(), &mesh::SkinnedMesh::getClassTypeInfo(),
		&StateGraph::getClassTypeInfo(), &Animation::getClassTypeInfo() });
	Guid m_skeleton;
	Guid m_mesh;
};

// Follows the whole path from description to pose: the builder picks the factory by the type of
// the data, and the entity gets a controller that plays a clip.
TEST_F(AnimatedMeshDataTest, FactoryBuildsTheEntity)
{
	Ref<Animation> clip = new Animation();
	clip->addKeyPose(0.0f, makePose({ { 1, Vector4(0, 1, 0, 0) } }));
	Ref<State> state = new State();
	state->setAnimation(m_factory->add(clip));
	Ref<StateGraph> graph = new StateGraph();
	graph->addState(state);
	graph->setRootState(state);
	Ref<StatePoseControllerData> controller = new StatePoseControllerData();
	controller->setStateGraph(m_factory->add(graph));

	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	Ref<AnimatedMeshEntityFactory> factory = new AnimatedMeshEntityFactory(m_resources, nullptr);
	EXPECT_EQ(world::IEntityFactory::TypeSet{ &AnimatedMeshEntityData::getClassTypeInfo() }, factory->getEntityTypes());
	builder->addFactory(factory);
	builder->begin(nullptr);
	Ref<AnimatedMeshEntity> entity = checkedCast<AnimatedMeshEntity>(builder->create(describe(m_mesh, m_skeleton, controller)));
	builder->end();
	ASSERT_TRUE(entity);
	EXPECT_TRUE(checkedCast<StatePoseController>(entity->getPoseController()));
	EXPECT_EQ((std::vector<int32_t>{ 0, 1, 2 }), entity->getBoneRemap());
	Transform transform;
	entity->getTransform(transform);
	expectNear(translation(1, 2, 3), transform);

	update(entity);
	AlignedArray<Transform> bind;
	computeBoneTransforms(threeBones(), bind);
	// The clip lifts the middle bone (and the tip with it) by 1 in its parent's frame.
	const Vector4 lift = bind[0].rotate(Vector4(0, 1, 0, 0));
	// The offset is turned by Root's 0.4 about X, to about (0, 0.92, 0.39), before it is added to
	// Mid's rest position. The entity's own (1, 2, 3) does not appear, as pose transforms are
	// relative to the entity.
	expectNear(bind[1].getTranslation() + lift, entity->getPoseTransforms()[1].getTranslation(), 1e-5f);
}

// Mesh, skeleton and resource manager are required, and lacking one gives no entity. A controller
// is optional, so its failure costs just the animation.
TEST_F(AnimatedMeshDataTest, MissingAssetsGiveNoEntityAndAFailedControllerNone)
{
	Guid missing;
	// A fresh GUID under which the factory holds nothing, so every lookup of it fails.
	missing.create();
	{
		korvane::test::LogCapture errors;
		EXPECT_FALSE(describe(missing, m_skeleton)->createEntity(m_resources, nullptr));
		EXPECT_FALSE(describe(m_mesh, missing)->createEntity(m_resources, nullptr));
		EXPECT_FALSE(describe(m_mesh, m_skeleton)->createEntity(nullptr, nullptr));
	}

	// A controller that cannot be made: the entity stands in its bind pose.
	Ref<StatePoseControllerData> controller = new StatePoseControllerData();
	controller->setStateGraph(missing);
	korvane::test::LogCapture errors;
	Ref<AnimatedMeshEntity> entity = describe(m_mesh, m_skeleton, controller)->createEntity(m_resources, nullptr);
	ASSERT_TRUE(entity);
	EXPECT_EQ(nullptr, entity->getPoseController());
	update(entity);
	for (const Matrix44& m : entity->getSkinTransforms())
		EXPECT_EQ(Matrix44::identity(), m);
}

// Writes and reads the description in both forms, the XML one when the flag is true.
TEST_F(AnimatedMeshDataTest, DescriptionRoundTrip)
{
	Ref<AnimatedMeshEntityData> data = describe(m_mesh, m_skeleton, new StatePoseControllerData());
	for (bool xml : { false, true })
	{
		Ref<AnimatedMeshEntityData> read = korvane::test::roundTrip<AnimatedMeshEntityData>(data, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(L"Figure", read->getName());
		expectNear(translation(1, 2, 3), read->getTransform());
		// The references are compared by GUID, so nothing has to be loaded for the check.
		EXPECT_EQ(m_mesh, read->getMesh().getGuid());
		EXPECT_EQ(m_skeleton, read->getSkeleton().getGuid());
		EXPECT_TRUE(checkedCast<StatePoseControllerData>(read->getPoseController()));
	}
	Ref<AnimatedMeshEntityData> bare = describe(m_mesh, m_skeleton);
	Ref<AnimatedMeshEntityData> read = korvane::test::roundTrip<AnimatedMeshEntityData>(bare, true);
	ASSERT_TRUE(read);
	// An absent controller must come back as null and not as a default object.
	EXPECT_EQ(nullptr, read->getPoseController());
}

}
}
