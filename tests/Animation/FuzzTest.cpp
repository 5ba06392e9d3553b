/*
 * Feeds damaged binary data to the animation loaders and then runs whatever still loads. One
 * intact object per kind is built and serialized; the tests cut or mutate its bytes, and a
 * resource manager made for that one attempt reads them back. A failed read must leave an error
 * line, while a successful read hands the object to an Exerciser, whose results go unchecked: it
 * only has to get through. The Exerciser lives for a whole test, so the graph held by its factory
 * carries over from one attempt to the next until a branch replaces it.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Animation/AnimatedMeshEntityData.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Graph/StatePoseController.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/IK/IKPoseController.h"
#include "Animation/IK/IKPoseControllerData.h"
#include "Animation/Path/PathEntity.h"
#include "Animation/Path/PathEntityData.h"
#include "Animation/RagDoll/RagDollPoseControllerData.h"
#include "Animation/SkeletonUtils.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/LogCapture.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Math/Random.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Resource/ResourceManager.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"

namespace korvane::animation::test
{
namespace
{

std::vector<uint8_t> writeBinary(ISerializable* object)
{
	// The stream writes into this local vector through the pointer. EXPECT is used because gtest's
	// ASSERT macros need a function returning void; callers assert that the result is not empty.
	std::vector<uint8_t> bytes;
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&bytes, false, true);
	EXPECT_TRUE(BinarySerializer(stream).writeObject(object));
	return bytes;
}

//! Serves one clip for every clip GUID and the graph under test for every graph GUID.
class AnyFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &Animation::getClassTypeInfo(), &StateGraph::getClassTypeInfo() }; }
	// The graph behind the factory changes from use to use, so an object kept from an earlier
	// request could be the wrong one.
	bool isCacheable() const override { return false; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo& type, const Guid&) const override
	{
		// The GUID is ignored and the type decides. A graph request may yield null, since the
		// controller branch of use() clears the graph.
		return &type == &Animation::getClassTypeInfo() ? Ref<Object>(clip) : Ref<Object>(graph);
	}

	Ref<Animation> clip;
	Ref<StateGraph> graph;
};

//! Uses what was read the way the module would: evaluated, blended, played and carried along.
class Exerciser
{
public:
	Exerciser()
	{
		m_resources->addFactory(m_factory);
		// Keys at 0, 0.5, 1 and 1.5; key i holds bone i alone, so neighbouring keys have no bone
		// in common.
		for (int i = 0; i < 4; ++i)
			m_clip->addKeyPose(float(i) * 0.5f, makePose({ { uint32_t(i), Vector4(float(i), 0, 0, 0) } }));
		m_factory->clip = m_clip;
		m_skeleton = makeChain(6, 0.5f);
		// A limited bone gives the inverse kinematics solver a cone to enforce when controllers
		// play on this skeleton.
		m_skeleton->getBone(3)->setEnableLimits(true);
		m_skeleton->getBone(3)->setConeLimit(Vector2(0.2f, 0.1f));
	}

	// Picks the treatment by the object's type. A kind without a branch, such as
	// AnimatedMeshEntityData, is tested by its loading alone.
	void use(Object* object)
	{
		// Huge, negative and non-finite times sit beside ordinary ones. For the intact sample
		// clip, with keys from 0.25 to 2.25, 0.0 falls before the span, 0.7 and 1.5 inside it and
		// 99 past it.
		const float times[] = { -1e30f, -3.5f, 0.0f, 0.7f, 1.5f, 99.0f, 1e30f, std::nanf(""), INFINITY };
		if (auto* skeleton = checkedCast<Skeleton>(object))
		{
			AlignedArray<Transform> rest, posed;
			computeBoneTransforms(skeleton, rest);
			Pose pose;
			m_clip->getPose(0.7f, pose);
			computePoseTransforms(skeleton, &pose, posed);
			// With no physics manager and no inner controller, the solver works on the skeleton's
			// own rest pose, so damaged lengths, parents and limits reach it directly.
			Ref<IKPoseController> ik = new IKPoseController(nullptr, nullptr, 3);
			bool update = false;
			ik->evaluate(0.1f, Transform(), skeleton, rest, posed, update);
		}
		else if (auto* clip = checkedCast<Animation>(object))
		{
			for (float t : times)
			{
				Pose pose;
				clip->getPose(t, pose);
				AlignedArray<Transform> posed;
				computePoseTransforms(m_skeleton, &pose, posed);
				Pose blended;
				blendPoses(pose, pose, SimdScalar(0.5f), blended);
			}
		}
		else if (auto* pose = checkedCast<Pose>(object))
		{
			Pose sum;
			// The weights add up to 1: the pose counts twice at a half, and the empty poses at 0
			// fill the other two places.
			sumWeightedPoses(sum, *pose, SimdScalar(0.5f), *pose, SimdScalar(0.5f), Pose(), SimdScalar(0.0f), Pose(), SimdScalar(0.0f));
			AlignedArray<Transform> posed;
			// The pose may name bones the six-bone skeleton lacks; the intact sample already has
			// an entry for bone 200.
			computePoseTransforms(m_skeleton, pose, posed);
		}
		else if (auto* graph = checkedCast<StateGraph>(object))
		{
			// Must be set before createInstance, because the factory answers the fresh GUID below
			// with whatever graph it holds at that moment.
			m_factory->graph = graph;
			Ref<StatePoseControllerData> data = new StatePoseControllerData();
			Guid guid;
			guid.create();
			data->setStateGraph(guid);
			Ref<StatePoseController> controller = checkedCast<StatePoseController>(data->createInstance(m_resources, nullptr, m_skeleton, Transform()));
			if (controller)
			{
				AlignedArray<Transform> rest, posed;
				bool update = false;
				// Twenty steps of 0.1 add up to 2.0, more than the 1.5 the shared clip spans, so
				// play goes past the clip's end.
				for (int i = 0; i < 20; ++i)
				{
					// The condition changes every second step: false for steps 0 and 1, true for 2
					// and 3, false again for 4 and 5.
					controller->setCondition(L"go", (i & 2) != 0);
					controller->evaluate(0.1f, Transform(), m_skeleton, rest, posed, update);
				}
				AlignedArray<BoneVelocity> velocities;
				controller->estimateVelocities(m_skeleton, velocities);
			}
		}
		else if (auto* path = checkedCast<PathEntityData>(object))
		{
			Ref<PathEntity> entity = new PathEntity(path->getTransform(), path->getPath(), path->getTimeMode(), new world::NullEntity(Transform()));
			for (float t : times)
			{
				world::EntityUpdate update(t);
				entity->update(&update);
			}
			entity->destroy();
		}
		else if (auto* controllerData = checkedCast<IPoseControllerData>(object))
		{
			// Without a physics manager a rag doll is refused; the others are made and played.
			m_factory->graph = nullptr;
			// Clearing the graph first keeps one left by an earlier sample out of this result; a
			// state controller nested in the data asks for a graph and gets null.
			Ref<IPoseController> controller = controllerData->createInstance(m_resources, nullptr, m_skeleton, Transform());
			if (controller)
			{
				AlignedArray<Transform> rest, posed;
				computeBoneTransforms(m_skeleton, rest);
				bool update = false;
				controller->evaluate(0.1f, Transform(), m_skeleton, rest, posed, update);
				controller->destroy();
			}
		}
	}

private:
	Ref<resource::ResourceManager> m_resources = new resource::ResourceManager();
	Ref<AnyFactory> m_factory = new AnyFactory();
	Ref<Animation> m_clip = new Animation();
	Ref<Skeleton> m_skeleton;
};

/*! Reads its bytes in the binary form, as the asset database reads an instance's object; so a
 * resource bound through it loads, or fails with the resource manager's line.
 */
class BytesFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { type }; }
	bool isCacheable() const override { return false; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid&) const override
	{
		// The stream takes a pointer to a mutable vector, while bytes is const inside this method.
		// The copy is declared first, so it outlives the stream.
		std::vector<uint8_t> copy(bytes);
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&copy, true, false);
		// The requested type is not checked here: damaged bytes may yield an object of another
		// class, which the resource manager refuses when binding.
		return BinarySerializer(stream).readObject();
	}

	const TypeInfo* type = nullptr;
	std::vector<uint8_t> bytes;
};

//! Binds the bytes as a resource of the type: either an object comes back and is used, or a line says why not.
void readAndUse(const TypeInfo& type, const std::vector<uint8_t>& bytes, Exerciser& exerciser, const char* what, size_t attempt)
{
	// A new manager and factory for each attempt, so nothing loaded from earlier bytes can answer
	// this request.
	Ref<resource::ResourceManager> resources = new resource::ResourceManager();
	Ref<BytesFactory> factory = new BytesFactory();
	factory->type = &type;
	factory->bytes = bytes;
	resources->addFactory(factory);
	Guid guid;
	guid.create();

	// Info and warning lines are captured but not examined: a failure explained only on those
	// channels still fails the test.
	korvane::test::LogCapture errors;
	korvane::test::LogCapture info(log::info);
	korvane::test::LogCapture warnings(log::warning);
	Ref<resource::IResourceHandle> handle = resources->bind(type, guid);
	Ref<Object> object = handle ? handle->get() : nullptr;
	if (!object)
	{
		// For the cut test the attempt number is the prefix length; for the mutation test it is
		// the round.
		EXPECT_FALSE(errors.lines().empty()) << what << " failed without a line, attempt " << attempt;
		return;
	}
	exerciser.use(object);
}

struct Sample
{
	const char* name;
	Ref<ISerializable> object;
};

// The position in the list is the test parameter and also enters the random seed, so inserting a
// kind in the middle changes the mutations of those after it. Append new kinds at the end.
std::vector<Sample> samples()
{
	std::vector<Sample> out;

	Ref<Skeleton> skeleton = makeChain(4);
	skeleton->getBone(2)->setEnableLimits(true);
	skeleton->getBone(2)->setConeLimit(Vector2(0.3f, 0.2f));
	// Moves bone 3 from the chain's end to bone 1, so the data holds a branch as well as a chain.
	skeleton->getBone(3)->setParent(1);
	out.push_back({ "skeleton", skeleton });

	Ref<Animation> clip = new Animation();
	for (int i = 0; i < 3; ++i)
	{
		Pose pose = makePose({ { 0, Vector4(float(i), 1, 2, 0) }, { 5, Vector4(0, float(i), 0, 0) } });
		pose.setBoneOrientation(2, aboutZ(0.3f * float(i)));
		clip->addKeyPose(0.25f + float(i), pose);
	}
	out.push_back({ "clip", clip });

	Ref<Pose> pose = new Pose();
	pose->setBone(1, Vector4(1, 2, 3, 0), aboutX(0.5f));
	pose->setBone(200, Vector4(3, 2, 1, 0), aboutZ(-0.5f));
	out.push_back({ "pose", pose });

	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = new State();
	a->setName(L"A");
	// This one GUID also serves below as graph, mesh and skeleton reference, which works because
	// AnyFactory goes by type.
	Guid clipGuid;
	clipGuid.create();
	a->setAnimation(clipGuid);
	Ref<State> b = new State();
	b->setName(L"B");
	b->setAnimation(clipGuid);
	graph->addState(a);
	graph->addState(b);
	graph->setRootState(a);
	Ref<Transition> there = new Transition();
	there->setFrom(a);
	there->setTo(b);
	there->setMoment(Transition::TmEnd);
	there->setDuration(0.3f);
	Ref<Transition> back = new Transition();
	back->setFrom(b);
	back->setTo(a);
	// Holds while "go" is false, so the Exerciser's toggling both blocks and allows the way back
	// to A.
	back->setCondition(L"!go");
	back->setDuration(0.2f);
	graph->addTransition(there);
	graph->addTransition(back);
	out.push_back({ "state graph", graph });

	Ref<StatePoseControllerData> stateData = new StatePoseControllerData();
	stateData->setStateGraph(clipGuid);
	stateData->setRandomTimeOffset(0.0f, 0.2f);
	Ref<IKPoseControllerData> ikData = new IKPoseControllerData();
	ikData->setNeutralPoseController(stateData);
	ikData->setSolverIterations(3);
	Ref<RagDollPoseControllerData> ragDoll = new RagDollPoseControllerData();
	// Nests three levels: rag doll, inverse kinematics, state controller. Damage to this sample
	// can thus hit an inner description as well as the outer one.
	ragDoll->setTrackPoseController(ikData);
	ragDoll->setTrackLinearTension(2.0f);
	out.push_back({ "rag doll", ragDoll });
	out.push_back({ "inverse kinematics", ikData });

	Ref<AnimatedMeshEntityData> entity = new AnimatedMeshEntityData();
	entity->setName(L"Figure");
	entity->setMesh(clipGuid);
	entity->setSkeleton(clipGuid);
	entity->setPoseController(ikData);
	out.push_back({ "animated mesh", entity });

	Ref<PathEntityData> path = new PathEntityData();
	path->setName(L"Mover");
	TransformPath::Frame frame;
	path->getPath().insert(0.0f, frame);
	frame.position = Vector4(1, 2, 3, 1);
	path->getPath().insert(1.5f, frame);
	path->setTimeMode(TmPingPong);
	path->setEntityData(new world::NullEntityData());
	out.push_back({ "path", path });
	return out;
}

// Every prefix of each kind of animation data reads or fails with a line, and what reads is used.
TEST(AnimationFuzzTest, CutAtEveryOffset)
{
	Exerciser exerciser;
	for (const Sample& sample : samples())
	{
		const std::vector<uint8_t> bytes = writeBinary(sample.object);
		ASSERT_FALSE(bytes.empty());
		// Both ends are included: length 0 reads no bytes and the last round reads the intact
		// object, so n bytes give n + 1 attempts.
		for (size_t length = 0; length <= bytes.size(); ++length)
			readAndUse(sample.object->getTypeInfo(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), exerciser, sample.name, length);
	}
}

/*! Two thousand mutations of each kind (bytes replaced, flipped, cut or repeated), from a fixed seed,
 * a kind to a test: every object made yields the processor, which a loaded machine stretches.
 */
class MutatedFuzzTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P(MutatedFuzzTest, MutatedTwoThousandTimes)
{
	// Kept in a local because sample refers into it.
	const std::vector<Sample> all = samples();
	const Sample& sample = all[GetParam()];
	Exerciser exerciser;
	// Each kind has its own seed, 36 plus its index: the state graph at index 3 gets 39. Its draws
	// therefore do not depend on which other tests run.
	Random random(uint32_t(36 + GetParam()));
	const std::vector<uint8_t> bytes = writeBinary(sample.object);
	ASSERT_FALSE(bytes.empty());
	for (size_t attempt = 0; attempt < 2000; ++attempt)
	{
		// Starts again from the intact bytes, so damage does not build up beyond this round's one
		// to four edits.
		std::vector<uint8_t> mutated = bytes;
		const uint32_t edits = 1 + random.next() % 4;
		for (uint32_t e = 0; e < edits; ++e)
		{
			// The size is read anew for each edit because it can grow. None of the edits removes
			// bytes, so the modulus stays above zero.
			const size_t at = random.next() % mutated.size();
			switch (random.next() % 4)
			{
			case 0:
				mutated[at] = uint8_t(random.next());
				break;
			case 1:
				mutated[at] ^= uint8_t(1u << (random.next() % 8));
				break;
			// Each byte is chosen separately, and the run stops at the end of the data: at offset
			// 8 of 10 bytes, two are overwritten.
			case 2:
				// An extreme value where a count, an index or a float may sit.
				for (size_t k = at; k < std::min(at + 4, mutated.size()); ++k)
					mutated[k] = (random.next() & 1) ? 0xFF : 0x7F;
				break;
			default:
				mutated.insert(mutated.begin() + at, mutated.begin() + at, mutated.begin() + std::min(at + 8, mutated.size()));
				break;
			}
		}
		readAndUse(sample.object->getTypeInfo(), mutated, exerciser, sample.name, attempt);
	}
}

// The range is evaluated while gtest registers its tests, so samples() has to work before any test
// runs. A kind added there gets its own test without a change here.
INSTANTIATE_TEST_SUITE_P(Kinds, MutatedFuzzTest, ::testing::Range<size_t>(0, samples().size()), [](const ::testing::TestParamInfo<size_t>& info) {
	std::string name = samples()[info.param].name;
	// Gtest accepts only letters, digits and underscores in these names, so "state graph" becomes
	// "state_graph". Names must also stay distinct.
	std::replace(name.begin(), name.end(), ' ', '_');
	return name;
});

}
}
