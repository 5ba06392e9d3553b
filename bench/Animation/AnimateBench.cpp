#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "Animation/AnimatedMeshEntity.h"
#include "Animation/Animation.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/Skeleton.h"
#include "Core/Guid.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "Render/Resource/Mesh.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

// A crowd of 200 characters, each a 60-bone skeleton played by a state graph of two 30-key clips
// that cross-fade into each other at their ends, sampled and skinned once per frame: on the calling
// thread, and split over four jobs (the calling thread and three workers).

using namespace korvane;
using namespace korvane::animation;

namespace
{

constexpr uint32_t CharacterCount = 200;
constexpr uint32_t BoneCount = 60;
constexpr uint32_t KeyCount = 30;
constexpr float FrameTime = 1.0f / 60.0f;

//! Serves the objects the benchmark made, by GUID.
class ObjectFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override
	{
		return { &Animation::getClassTypeInfo(), &StateGraph::getClassTypeInfo(), &Skeleton::getClassTypeInfo() };
	}

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = m_objects.find(guid);
		return it != m_objects.end() ? it->second : nullptr;
	}

	Guid add(Object* object)
	{
		Guid guid;
		guid.create();
		m_objects[guid] = object;
		return guid;
	}

private:
	std::map<Guid, Ref<Object>> m_objects;
};

//! Five chains of twelve bones from a root: spine, arms, legs, as a humanoid's depth goes.
Ref<Skeleton> makeSkeleton()
{
	Ref<Skeleton> skeleton = new Skeleton();
	for (uint32_t i = 0; i < BoneCount; ++i)
	{
		Ref<Bone> bone = new Bone();
		bone->setName(L"Bone" + std::to_wstring(i));
		bone->setParent(i == 0 ? -1 : (i % 12 == 1 ? 0 : int32_t(i) - 1));
		bone->setPosition(Vector4(0.0f, 0.01f * float(i % 3), 0.0f, 1.0f));
		bone->setOrientation(Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 0.05f * float(i % 7)));
		bone->setLength(SimdScalar(0.1f));
		bone->setRadius(SimdScalar(0.03f));
		skeleton->addBone(bone);
	}
	return skeleton;
}

//! Every bone turning back and forth, the root moving, over one second.
Ref<Animation> makeClip(float phase)
{
	Ref<Animation> clip = new Animation();
	for (uint32_t k = 0; k < KeyCount; ++k)
	{
		const float t = float(k) / float(KeyCount - 1);
		Pose pose;
		for (uint32_t b = 0; b < BoneCount; ++b)
		{
			const float angle = 0.4f * std::sin(6.2831853f * t + phase + 0.3f * float(b));
			const Vector4 axis = normalize3(Vector4(1.0f, float(b % 3), float(b % 5), 0.0f));
			pose.setBone(b, b == 0 ? Vector4(0.0f, 0.05f * angle, 0.0f, 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f), Quaternion::fromAxisAngle(axis, angle));
		}
		clip->addKeyPose(t, pose);
	}
	return clip;
}

/*! One slice of the crowd. Validating a clip writes its state's reference, so characters that are
 * evaluated at the same time on different threads must not share state objects: each slice plays
 * its own copy of the graph.
 */
struct Slice
{
	std::vector<Ref<AnimatedMeshEntity>> characters;
	Ref<world::WorldContext> worldContext;
	Ref<world::WorldRenderView> worldRenderView;

	//! One frame: the render that lets the skin be recomputed (the mesh has nothing to draw), then the update.
	void run()
	{
		world::EntityUpdate update(FrameTime);
		for (AnimatedMeshEntity* character : characters)
		{
			character->render(worldContext, worldRenderView, 1.0f);
			character->update(&update);
		}
	}
};

struct Crowd
{
	Ref<resource::ResourceManager> resources = new resource::ResourceManager();
	Ref<ObjectFactory> factory = new ObjectFactory();
	Slice slices[4];

	Crowd()
	{
		resources->addFactory(factory);
		Ref<Skeleton> skeleton = makeSkeleton();
		const Guid idle = factory->add(makeClip(0.0f));
		const Guid walk = factory->add(makeClip(1.0f));

		std::map<std::wstring, int32_t> boneMap;
		for (uint32_t i = 0; i < BoneCount; ++i)
			boneMap[L"Bone" + std::to_wstring(i)] = int32_t(i);
		Ref<render::Mesh> renderMesh = new render::Mesh();
		renderMesh->setBoundingBox(Aabb(Vector4(-1.0f, -1.0f, -1.0f, 1.0f), Vector4(1.0f, 1.0f, 1.0f, 1.0f)));
		Ref<mesh::SkinnedMesh> skinnedMesh = new mesh::SkinnedMesh(Guid(), renderMesh, mesh::MeshParts(), boneMap);
		const std::vector<int32_t> remap = AnimatedMeshEntity::buildBoneRemap(skeleton, skinnedMesh);

		for (Slice& slice : slices)
		{
			Ref<State> a = new State();
			a->setAnimation(idle);
			Ref<State> b = new State();
			b->setAnimation(walk);
			Ref<StateGraph> graph = new StateGraph();
			graph->addState(a);
			graph->addState(b);
			graph->setRootState(a);
			for (int i = 0; i < 2; ++i)
			{
				Ref<Transition> transition = new Transition();
				transition->setFrom(i == 0 ? a : b);
				transition->setTo(i == 0 ? b : a);
				transition->setMoment(Transition::TmEnd);
				transition->setDuration(0.25f);
				graph->addTransition(transition);
			}
			Ref<StatePoseControllerData> data = new StatePoseControllerData();
			data->setStateGraph(factory->add(graph));
			data->setRandomTimeOffset(0.0f, 2.0f);

			slice.worldContext = new world::WorldContext(nullptr, new world::WorldEntityRenderers());
			slice.worldRenderView = new world::WorldRenderView();
			for (uint32_t c = 0; c < CharacterCount / 4; ++c)
			{
				Ref<IPoseController> controller = data->createInstance(resources, nullptr, skeleton, Transform());
				slice.characters.push_back(new AnimatedMeshEntity(Transform(), resource::ResourceRef<mesh::SkinnedMesh>(skinnedMesh),
					resource::ResourceRef<Skeleton>(skeleton.ptr()), controller, remap));
			}
		}
	}
};

Crowd& crowd()
{
	static Crowd* s_crowd = new Crowd();
	return *s_crowd;
}

void BM_CrowdFrameOneThread(benchmark::State& state)
{
	Crowd& setup = crowd();
	for (auto _ : state)
	{
		for (Slice& slice : setup.slices)
			slice.run();
		benchmark::DoNotOptimize(setup.slices[0].characters[0]->getSkinTransforms().begin());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * CharacterCount);
}

void BM_CrowdFrameFourJobs(benchmark::State& state)
{
	Crowd& setup = crowd();
	JobManager& jobManager = JobManager::getInstance();
	for (auto _ : state)
	{
		Job jobs[4];
		for (size_t i = 0; i < 4; ++i)
			jobs[i] = bindFunctor(&setup.slices[i], &Slice::run);
		jobManager.fork(jobs);
		benchmark::DoNotOptimize(setup.slices[0].characters[0]->getSkinTransforms().begin());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * CharacterCount);
}

}

BENCHMARK(BM_CrowdFrameOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CrowdFrameFourJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
