#include <cmath>
#include "Animation/AnimationFactory.h"
#include "Animation/Graph/StateContext.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/Graph/StatePoseController.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Resource/ResourceManager.h"

namespace korvane::animation::test
{
namespace
{

//! A clip that holds bone 0 at one offset for `length` seconds.
Ref<Animation> holdClip(const Vector4& offset, float length)
{
	Ref<Animation> clip = new Animation();
	clip->addKeyPose(0.0f, makePose({ { 0, offset } }));
	clip->addKeyPose(length, makePose({ { 0, offset } }));
	return clip;
}

Ref<State> makeState(const std::wstring& name, const Guid& animation)
{
	Ref<State> state = new State();
	state->setName(name);
	state->setAnimation(animation);
	return state;
}

Ref<Transition> makeTransition(State* from, State* to, Transition::Moment moment, float duration, const std::wstring& condition = L"")
{
	Ref<Transition> transition = new Transition();
	transition->setFrom(from);
	transition->setTo(to);
	transition->setMoment(moment);
	transition->setDuration(duration);
	transition->setCondition(condition);
	return transition;
}

/*! Clips served from memory; one root bone at the origin, so a pose's translation is bone 0's offset:
 * clip "A" holds (1, 0, 0) for 1 s, clip "B" (0, 1, 0) for 0.5 s, clip "C" (0, 0, 1) for 1 s.
 */
class StateGraphTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_resources->addFactory(m_factory);
		m_clipA = m_factory->add(holdClip(Vector4(1, 0, 0, 0), 1.0f));
		m_clipB = m_factory->add(holdClip(Vector4(0, 1, 0, 0), 0.5f));
		m_clipC = m_factory->add(holdClip(Vector4(0, 0, 1, 0), 1.0f));
		m_skeleton = makeSkeleton({ makeBone(L"Root", -1, Vector4(0, 0, 0, 1), 1.0f) });
	}

	Ref<StatePoseController> createController(StateGraph* graph, float offsetMin = 0.0f, float offsetMax = 0.0f)
	{
		Ref<StatePoseControllerData> data = new StatePoseControllerData();
		data->setStateGraph(m_factory->add(graph));
		data->setRandomTimeOffset(offsetMin, offsetMax);
		return checkedCast<StatePoseController>(data->createInstance(m_resources, nullptr, m_skeleton, Transform()));
	}

	//! One evaluation; the root bone's model translation.
	Vector4 step(StatePoseController* controller, float deltaTime = 0.1f)
	{
		AlignedArray<Transform> boneTransforms, poseTransforms;
		bool updateController = false;
		controller->evaluate(deltaTime, Transform(), m_skeleton, boneTransforms, poseTransforms, updateController);
		EXPECT_EQ(1u, poseTransforms.size());
		return poseTransforms.empty() ? Vector4() : poseTransforms[0].getTranslation();
	}

	Ref<resource::ResourceManager> m_resources = new resource::ResourceManager();
	Ref<ObjectFactory> m_factory = new ObjectFactory({ &Animation::getClassTypeInfo(), &StateGraph::getClassTypeInfo() });
	Ref<Skeleton> m_skeleton;
	Guid m_clipA, m_clipB, m_clipC;
};

TEST_F(StateGraphTest, EndOfClipTriggerAndCrossFades)
{
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipA);
	Ref<State> b = makeState(L"B", m_clipB);
	graph->addState(a);
	graph->addState(b);
	graph->setRootState(a);
	graph->addTransition(makeTransition(a, b, Transition::TmEnd, 0.25f));
	graph->addTransition(makeTransition(b, a, Transition::TmImmediatly, 0.1f, L"jump"));

	Ref<StatePoseController> controller = createController(graph);
	ASSERT_TRUE(controller);
	EXPECT_EQ(nullptr, controller->getCurrentState());

	const float w1 = std::sin(0.1f / 0.25f * 1.5707964f);
	const float w2 = std::sin(0.2f / 0.25f * 1.5707964f);
	struct Expected
	{
		const State* current;
		const State* next;
		float blend;
	};
	// The clip of A has 0.25 s left after the eighth step: B is chosen, fades in from weight 0,
	// and takes over once 0.25 s of blending have passed. B has no way out while "jump" is false.
	const Expected steps[] = {
		{ a, nullptr, 0.0f }, { a, nullptr, 0.0f }, { a, nullptr, 0.0f }, { a, nullptr, 0.0f },
		{ a, nullptr, 0.0f }, { a, nullptr, 0.0f }, { a, nullptr, 0.0f }, { a, b, 0.0f },
		{ a, b, 0.0f }, { a, b, w1 }, { b, nullptr, w2 }, { b, nullptr, 1.0f }, { b, nullptr, 1.0f },
	};
	int index = 0;
	for (const Expected& e : steps)
	{
		const Vector4 at = step(controller);
		expectNear(Vector4(1.0f - e.blend, e.blend, 0, 0), at, 1e-5f);
		EXPECT_EQ(e.current, controller->getCurrentState()) << "step " << index;
		EXPECT_EQ(e.next, controller->getNextState()) << "step " << index;
		++index;
	}
	EXPECT_NEAR(0.3f + 0.2f, controller->getCurrentContext().getTime(), 1e-5f);
	EXPECT_EQ(0.5f, controller->getCurrentContext().getDuration());
	// Asking for the condition entered it.
	ASSERT_EQ(1u, controller->getConditions().count(L"jump"));
	EXPECT_FALSE(controller->getConditions().at(L"jump"));

	// The trigger: chosen after this step's pose, faded over 0.1 s, which one step covers.
	controller->setCondition(L"jump", true);
	expectNear(Vector4(0, 1, 0, 0), step(controller));
	EXPECT_EQ(a, controller->getNextState());
	EXPECT_EQ(0.1f, controller->getBlendDuration());
	expectNear(Vector4(0, 1, 0, 0), step(controller));
	EXPECT_EQ(a, controller->getCurrentState());
	EXPECT_EQ(nullptr, controller->getNextState());
	expectNear(Vector4(1, 0, 0, 0), step(controller));
	EXPECT_NEAR(0.2f, controller->getCurrentContext().getTime(), 1e-6f);
}

TEST_F(StateGraphTest, ConditionalTransitionsComeFirstAndNegationReadsTrue)
{
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipA);
	Ref<State> b = makeState(L"B", m_clipB);
	Ref<State> c = makeState(L"C", m_clipC);
	graph->addState(a);
	graph->addState(b);
	graph->addState(c);
	graph->setRootState(a);
	graph->addTransition(makeTransition(a, c, Transition::TmImmediatly, 0.0f));
	graph->addTransition(makeTransition(a, b, Transition::TmImmediatly, 0.0f, L"!stop"));
	graph->addTransition(makeTransition(a, c, Transition::TmImmediatly, 0.0f, L"go"));

	Ref<StatePoseController> controller = createController(graph);
	ASSERT_TRUE(controller);
	step(controller);
	// "!stop" reads true and is taken although the unconditional one comes first; "go", after it,
	// is not asked.
	EXPECT_EQ(b, controller->getNextState());
	ASSERT_EQ(1u, controller->getConditions().size());
	EXPECT_FALSE(controller->getConditions().at(L"stop"));

	// A duration of 0: the current pose once more, then the new state.
	expectNear(Vector4(1, 0, 0, 0), step(controller));
	EXPECT_EQ(b, controller->getCurrentState());
	expectNear(Vector4(0, 1, 0, 0), step(controller));

	// Among several that qualify, the first in array order wins.
	Ref<StateGraph> second = new StateGraph();
	second->addState(a);
	second->addState(b);
	second->addState(c);
	second->setRootState(a);
	second->addTransition(makeTransition(a, c, Transition::TmImmediatly, 0.0f, L"go"));
	second->addTransition(makeTransition(a, b, Transition::TmImmediatly, 0.0f, L"go"));
	Ref<StatePoseController> other = createController(second);
	other->setCondition(L"go", true);
	step(other);
	EXPECT_EQ(c, other->getNextState());
}

// A clip's time keeps growing past its end while it loops; a transition at the end whose condition
// becomes true later is then taken at once.
TEST_F(StateGraphTest, LateConditionAtTheEndIsTakenAtOnce)
{
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipB);
	Ref<State> b = makeState(L"B", m_clipA);
	graph->addState(a);
	graph->addState(b);
	graph->setRootState(a);
	graph->addTransition(makeTransition(a, b, Transition::TmEnd, 0.0f, L"done"));

	Ref<StatePoseController> controller = createController(graph);
	for (int i = 0; i < 20; ++i)
		step(controller);
	EXPECT_NEAR(2.0f, controller->getCurrentContext().getTime(), 1e-5f);
	EXPECT_EQ(nullptr, controller->getNextState());
	controller->setCondition(L"done", true);
	step(controller);
	EXPECT_EQ(b, controller->getNextState());
}

TEST_F(StateGraphTest, RandomTimeOffsetRunsAheadInThirtiethsOfASecond)
{
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipA);
	graph->addState(a);
	graph->setRootState(a);

	Ref<StatePoseController> none = createController(graph);
	ASSERT_TRUE(none);
	EXPECT_EQ(nullptr, none->getCurrentState());

	// 0.1 s takes three steps of 1/30 s.
	Ref<StatePoseController> ahead = createController(graph, 0.1f, 0.1f);
	ASSERT_TRUE(ahead);
	EXPECT_EQ(a, ahead->getCurrentState());
	EXPECT_NEAR(3.0f * 0.033333335f, ahead->getCurrentContext().getTime(), 1e-6f);

	// A stored offset far beyond any clip does not run the graph for ever.
	Ref<StatePoseController> huge = createController(graph, 3e38f, 3e38f);
	ASSERT_TRUE(huge);
	EXPECT_NEAR(3600.0f * 0.033333335f, huge->getCurrentContext().getTime(), 0.05f);
}

TEST_F(StateGraphTest, CreationNeedsTheGraphAndEveryClip)
{
	Ref<StatePoseControllerData> data = new StatePoseControllerData();
	Guid missing;
	missing.create();
	data->setStateGraph(missing);
	{
		korvane::test::LogCapture errors;
		EXPECT_FALSE(data->createInstance(m_resources, nullptr, m_skeleton, Transform()));
	}

	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipA);
	graph->addState(a);
	graph->addState(makeState(L"Lost", missing));
	graph->setRootState(a);
	{
		korvane::test::LogCapture errors;
		EXPECT_FALSE(createController(graph));
	}

	// A clip posing bones the skeleton does not have is refused with a line.
	Ref<Animation> wide = new Animation();
	wide->addKeyPose(0.0f, makePose({ { 0, Vector4() }, { 3, Vector4() } }));
	Ref<StateGraph> third = new StateGraph();
	Ref<State> w = makeState(L"Wide", m_factory->add(wide));
	third->addState(w);
	third->setRootState(w);
	korvane::test::LogCapture errors;
	EXPECT_FALSE(createController(third));
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(L"State pose controller failed; clip of state \"Wide\" poses bone 3 of a skeleton of 1 bones", errors.lines()[0]);
}

TEST_F(StateGraphTest, GraphWithoutRootOrReloadedGraph)
{
	Ref<StateGraph> empty = new StateGraph();
	Ref<StatePoseController> controller = createController(empty);
	ASSERT_TRUE(controller);
	AlignedArray<Transform> boneTransforms, poseTransforms;
	bool update = false;
	controller->evaluate(0.1f, Transform(), m_skeleton, boneTransforms, poseTransforms, update);
	EXPECT_TRUE(poseTransforms.empty());

	// A reload sends the controller back to the new graph's root state, whose clips it binds.
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipA);
	Ref<State> b = makeState(L"B", m_clipB);
	graph->addState(a);
	graph->addState(b);
	graph->setRootState(a);
	graph->addTransition(makeTransition(a, b, Transition::TmImmediatly, 0.0f));
	Ref<StatePoseControllerData> data = new StatePoseControllerData();
	const Guid guid = m_factory->add(graph);
	data->setStateGraph(guid);
	Ref<StatePoseController> playing = checkedCast<StatePoseController>(data->createInstance(m_resources, nullptr, m_skeleton, Transform()));
	step(playing);
	step(playing);
	EXPECT_EQ(b, playing->getCurrentState());

	Ref<StateGraph> reloaded = new StateGraph();
	Ref<State> c = makeState(L"C", m_clipC);
	reloaded->addState(c);
	reloaded->setRootState(c);
	m_factory->replace(guid, reloaded);
	m_resources->reload(guid, true);
	expectNear(Vector4(0, 0, 1, 0), step(playing));
	EXPECT_EQ(c, playing->getCurrentState());
}

TEST_F(StateGraphTest, VelocitiesOfTheCurrentClip)
{
	// Keys in a straight line at one unit per second: inside, the spline is that line.
	Ref<Animation> clip = new Animation();
	for (int i = 0; i < 4; ++i)
		clip->addKeyPose(float(i), makePose({ { 0, Vector4(float(i), 0, 0, 0) } }));
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_factory->add(clip));
	graph->addState(a);
	graph->setRootState(a);
	Ref<StatePoseController> controller = createController(graph);

	AlignedArray<BoneVelocity> velocities;
	controller->estimateVelocities(m_skeleton, velocities);
	EXPECT_TRUE(velocities.empty());

	step(controller, 1.2f);
	controller->estimateVelocities(m_skeleton, velocities);
	ASSERT_EQ(1u, velocities.size());
	expectNear(Vector4(1, 0, 0, 0), velocities[0].linear, 1e-3f);
	expectNear(Vector4(0, 0, 0, 0), velocities[0].angular, 1e-3f);
	EXPECT_NEAR(1.2f, controller->getCurrentContext().getTime(), 1e-6f);
}

TEST_F(StateGraphTest, DescriptionsRoundTrip)
{
	Ref<StateGraph> graph = new StateGraph();
	Ref<State> a = makeState(L"A", m_clipA);
	Ref<State> b = makeState(L"B", m_clipB);
	graph->addState(a);
	graph->addState(b);
	graph->setRootState(b);
	graph->addTransition(makeTransition(a, b, Transition::TmEnd, 0.25f, L"!go"));
	for (bool xml : { false, true })
	{
		Ref<StateGraph> read = korvane::test::roundTrip<StateGraph>(graph, xml);
		ASSERT_TRUE(read);
		ASSERT_EQ(2u, read->getStates().size());
		ASSERT_EQ(1u, read->getTransitions().size());
		// Transitions point at the graph's own states, stored once.
		const Transition* t = read->getTransitions()[0];
		EXPECT_EQ(read->getStates()[0], t->getFrom());
		EXPECT_EQ(read->getStates()[1], t->getTo());
		EXPECT_EQ(read->getStates()[1], read->getRootState());
		EXPECT_EQ(Transition::TmEnd, t->getMoment());
		EXPECT_EQ(0.25f, t->getDuration());
		EXPECT_EQ(L"!go", t->getCondition());
		EXPECT_EQ(m_clipA, read->getStates()[0]->getAnimation().getGuid());
	}

	Ref<StatePoseControllerData> data = new StatePoseControllerData();
	data->setStateGraph(m_clipA);
	data->setRandomTimeOffset(0.5f, 1.5f);
	for (bool xml : { false, true })
	{
		Ref<StatePoseControllerData> read = korvane::test::roundTrip<StatePoseControllerData>(data, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(m_clipA, read->getStateGraph().getGuid());
	}
}

}
}
