/*
 * Pins the type records of the animation classes: one table gives the expected name, base and
 * version of each listed class and whether it has a factory, and a second pass looks at which of
 * them are editable. The case needs no fixture, resources or instances, since it works on the
 * static type information alone. The table goes to a shared helper in one call, while editability
 * is not part of a row and is therefore asserted separately afterwards.
 */
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/AnimatedMeshEntityFactory.h"
#include "Animation/AnimationFactory.h"
#include "Animation/Graph/StateContext.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Graph/StatePoseController.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/IK/IKPoseController.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Animation/Path/PathEntity.h"
#include "Animation/Path/PathEntityData.h"
#include "Animation/Path/PathEntityFactory.h"
#include "Animation/Path/PathEntityRenderer.h"
#include "Animation/RagDoll/RagDollPoseController.h"
#include "Animation/RagDoll/RagDollPoseControllerData.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/TypeRecords.h"

namespace korvane::animation::test
{
namespace
{

TEST(AnimationTypeRecordsTest, NamesBasesVersionsAndFactories)
{
	// Held by reference, so that taking the address in a row gives the type's own record and not
	// that of a local copy. These three serve as the base in several rows; a base used once or
	// twice is written out in its row.
	const TypeInfo& serializable = ISerializable::getClassTypeInfo();
	const TypeInfo& controllerData = IPoseControllerData::getClassTypeInfo();
	const TypeInfo& controller = IPoseController::getClassTypeInfo();
	// A row names the direct base, not the root: StatePoseControllerData expects
	// IPoseControllerData, whose own row in turn expects ISerializable. The number is the version,
	// so raising a class's version means changing its row too; RagDollPoseControllerData stands at
	// 2, for example. The closing flag is the factory: IPoseControllerData has false although it
	// derives from ISerializable, because it is an interface.
	korvane::test::expectTypeRecords({
		{ Bone::getClassTypeInfo(), L"korvane.animation.Bone", &serializable, 1, true },
		{ Skeleton::getClassTypeInfo(), L"korvane.animation.Skeleton", &serializable, 0, true },
		{ Pose::getClassTypeInfo(), L"korvane.animation.Pose", &serializable, 0, true },
		{ Animation::getClassTypeInfo(), L"korvane.animation.Animation", &serializable, 0, true },
		{ AnimationFactory::getClassTypeInfo(), L"korvane.animation.AnimationFactory", &resource::IResourceFactory::getClassTypeInfo(), 0, false },
		{ State::getClassTypeInfo(), L"korvane.animation.State", &serializable, 0, true },
		{ Transition::getClassTypeInfo(), L"korvane.animation.Transition", &serializable, 0, true },
		{ StateGraph::getClassTypeInfo(), L"korvane.animation.StateGraph", &serializable, 0, true },
		{ StateContext::getClassTypeInfo(), L"korvane.animation.StateContext", &Object::getClassTypeInfo(), 0, false },
		{ StatePoseControllerData::getClassTypeInfo(), L"korvane.animation.StatePoseControllerData", &controllerData, 1, true },
		{ StatePoseController::getClassTypeInfo(), L"korvane.animation.StatePoseController", &controller, 0, false },
		{ IKPoseControllerData::getClassTypeInfo(), L"korvane.animation.IKPoseControllerData", &controllerData, 0, true },
		{ IKPoseController::getClassTypeInfo(), L"korvane.animation.IKPoseController", &controller, 0, false },
		{ RagDollPoseControllerData::getClassTypeInfo(), L"korvane.animation.RagDollPoseControllerData", &controllerData, 2, true },
		{ RagDollPoseController::getClassTypeInfo(), L"korvane.animation.RagDollPoseController", &controller, 0, false },
		{ IPoseController::getClassTypeInfo(), L"korvane.animation.IPoseController", &Object::getClassTypeInfo(), 0, false },
		{ IPoseControllerData::getClassTypeInfo(), L"korvane.animation.IPoseControllerData", &serializable, 0, false },
		{ AnimatedMeshEntityData::getClassTypeInfo(), L"korvane.animation.AnimatedMeshEntityData", &world::SpatialEntityData::getClassTypeInfo(), 0, true },
		{ AnimatedMeshEntity::getClassTypeInfo(), L"korvane.animation.AnimatedMeshEntity", &mesh::MeshEntity::getClassTypeInfo(), 0, false },
		{ AnimatedMeshEntityFactory::getClassTypeInfo(), L"korvane.animation.AnimatedMeshEntityFactory", &world::IEntityFactory::getClassTypeInfo(), 0, false },
		{ PathEntityData::getClassTypeInfo(), L"korvane.animation.PathEntityData", &world::SpatialEntityData::getClassTypeInfo(), 0, true },
		{ PathEntity::getClassTypeInfo(), L"korvane.animation.PathEntity", &world::SpatialEntity::getClassTypeInfo(), 0, false },
		{ PathEntityFactory::getClassTypeInfo(), L"korvane.animation.PathEntityFactory", &world::IEntityFactory::getClassTypeInfo(), 0, false },
		{ PathEntityRenderer::getClassTypeInfo(), L"korvane.animation.PathEntityRenderer", &world::IEntityRenderer::getClassTypeInfo(), 0, false },
	});
	// Content classes are editable.
	for (const TypeInfo* type : { &Skeleton::getClassTypeInfo(), &Animation::getClassTypeInfo(), &StateGraph::getClassTypeInfo(),
		&AnimatedMeshEntityData::getClassTypeInfo(), &PathEntityData::getClassTypeInfo() })
		EXPECT_TRUE(type->isEditable()) << type->getName();
	// Having a factory does not imply being editable: Bone and Pose carry true in the table just
	// as Skeleton and Animation do, yet must answer false here. These are parts held within a
	// skeleton or an animation.
	EXPECT_FALSE(Bone::getClassTypeInfo().isEditable());
	EXPECT_FALSE(Pose::getClassTypeInfo().isEditable());
}

}
}
