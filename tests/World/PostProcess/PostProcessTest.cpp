/*
 * Checks how a PostProcess sizes, swaps and frees its render targets, and how the steps that set
 * targets, swap them, repeat, chain and draw behave inside it. Small helpers build definitions and
 * steps, the fixture's create() turns them into a PostProcess, and render() runs it over fake
 * objects. RecordingStep and the fakes note events in one shared journal, from which lines() picks
 * the kinds that a test compares. The journal keeps growing, so tests clear it where earlier lines
 * would get in the way. Freeing is checked through the destroyed counters that the fake sets
 * carry.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Render/ScreenRenderer.h"
#include "Resource/ResourceManager.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessDefineTarget.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/PostProcess/PostProcessStepChain.h"
#include "World/PostProcess/PostProcessStepRepeat.h"
#include "World/PostProcess/PostProcessStepSetTarget.h"
#include "World/PostProcess/PostProcessStepSimple.h"
#include "World/PostProcess/PostProcessStepSwapTargets.h"
#include "World/PostProcess/PostProcessFakes.h"

namespace korvane::world::test
{

// Notes its renders and destruction under its name; fails to create on request.
class RecordingStep : public PostProcessStep
{
	KORVANE_RTTI_CLASS;

public:
	// Leaves the journal null, so instances of a step made this way must not be rendered or
	// destroyed; the tests use the constructor below.
	RecordingStep() = default;

	RecordingStep(Journal* journal, std::string name, bool failing = false) : m_journal(journal), m_name(std::move(name)), m_failing(failing) {}

	// The instance gets its own copy of the name and so does not depend on the step's lifetime,
	// but both share the journal, which must outlive them. A failing step returns null before it
	// writes anything.
	Ref<Instance> create(resource::IResourceManager*, render::IRenderSystem*) const override
	{
		if (m_failing)
			return nullptr;
		return new RecordingInstance(m_journal, m_name);
	}

	bool serialize(ISerializer&) override { return true; }

private:
	class RecordingInstance : public Instance
	{
	public:
		RecordingInstance(Journal* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

		// Nothing guards against a second call, so destroying an instance twice would show as two
		// lines.
		void destroy() override { m_journal->push_back("destroy " + m_name); }

		void render(PostProcess*, render::IRenderView*, render::ScreenRenderer*, const PostProcessParams&) override { m_journal->push_back("render " + m_name); }

	private:
		Journal* m_journal;
		std::string m_name;
	};

	Journal* m_journal = nullptr;
	std::string m_name;
	bool m_failing = false;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.test.RecordingStep", RecordingStep, PostProcessStep)

namespace
{

// A defined id begins that set for the steps that follow; id 0 goes back to the target the caller
// had begun.
Ref<PostProcessStep> setTarget(int32_t id)
{
	Ref<PostProcessStepSetTarget> step = new PostProcessStepSetTarget();
	step->m_target = id;
	return step;
}

// The step exchanges what the two ids hold, so both sets stay reachable after it.
Ref<PostProcessStep> swapTargets(int32_t destination, int32_t source)
{
	Ref<PostProcessStepSwapTargets> step = new PostProcessStepSwapTargets();
	step->m_destination = destination;
	step->m_source = source;
	return step;
}

// Returned as the base type so that definitions can be listed together; a test that needs another
// field casts back.
Ref<PostProcessDefine> target(uint32_t id, uint32_t width, uint32_t height, uint32_t screenDenom, int32_t multiSample = 0)
{
	Ref<PostProcessDefineTarget> define = new PostProcessDefineTarget();
	define->m_id = id;
	define->m_width = width;
	define->m_height = height;
	define->m_screenDenom = screenDenom;
	define->m_format = render::TfR8G8B8A8;
	define->m_multiSample = multiSample;
	return define;
}

// Chains run over fake render objects; shaders come from a fake factory through a real resource manager.
class PostProcessTest : public FakeChainTest
{
protected:
	// The shader bound here is one the resource manager can load, so a test of a failing step has
	// to bind another.
	Ref<PostProcessStepSimple> simple(std::vector<PostProcessSource> sources = {})
	{
		Ref<PostProcessStepSimple> step = new PostProcessStepSimple();
		step->m_shader = resource::ResourceRef<render::Shader>(m_shaderGuid);
		step->m_sources = std::move(sources);
		return step;
	}

	// The journal's lines that start with one of the prefixes.
	Journal lines(std::initializer_list<const char*> prefixes) const
	{
		Journal selected;
		for (const std::string& line : m_journal)
		{
			for (const char* prefix : prefixes)
			{
				if (line.rfind(prefix, 0) == 0)
				{
					selected.push_back(line);
					// One match is enough; without the break a line that fits two prefixes would
					// be listed twice.
					break;
				}
			}
		}
		return selected;
	}

	PostProcessParams m_params;
};

TEST_F(PostProcessTest, DefinitionsSizeTheirTargetsFromTheScreen)
{
	struct Case
	{
		uint32_t width, height, screenDenom;
		int32_t expectedWidth, expectedHeight;
	};
	// A nonzero screenDenom adds that fraction of the screen to the fixed size: 1280 / 4 + 10 =
	// 330 and 720 / 4 + 6 = 186. With 0 the fixed size stands alone.
	const Case cases[] =
	{
		{ 0, 0, 2, 640, 360 },
		{ 64, 16, 0, 64, 16 },
		{ 10, 6, 4, 330, 186 },
		{ 0, 0, 1, 1280, 720 }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.screenDenom);
		Ref<PostProcessDefineTarget> define = checkedCast<PostProcessDefineTarget>(target(3, c.width, c.height, c.screenDenom, 4));
		define->m_format = render::TfR16F;
		define->m_depthStencil = true;
		Ref<PostProcess> postProcess = create({ define }, {}, 1280, 720);
		Ref<render::RenderTargetSet> set = postProcess->getTargetRef(3);
		ASSERT_TRUE(set);
		EXPECT_EQ(c.expectedWidth, set->getWidth());
		EXPECT_EQ(c.expectedHeight, set->getHeight());

		// Every case adds a description, so the last one belongs to the set just made.
		const render::RenderTargetSetCreateDesc& desc = m_system->targetDescs.back();
		EXPECT_EQ(1, desc.count);
		EXPECT_EQ(4, desc.multiSample);
		EXPECT_TRUE(desc.depthStencil);
		EXPECT_EQ(render::TfR16F, desc.targets[0]);
		postProcess->destroy();
	}
}

TEST_F(PostProcessTest, DefinitionOrStepThatCannotBeCreatedFailsWithItsIndex)
{
	// Nothing is served under this new identifier, so a step bound to it cannot get its shader.
	Guid absent;
	ASSERT_TRUE(absent.create());
	Ref<PostProcessStepSimple> unbound = simple();
	unbound->m_shader = resource::ResourceRef<render::Shader>(absent);
	Ref<PostProcessStepChain> failingChain = new PostProcessStepChain();
	// The first step succeeds and the second fails, which leaves the chain one finished instance
	// to clean up.
	failingChain->m_steps = refArray<PostProcessStep>({ new RecordingStep(&m_journal, "A"), new RecordingStep(&m_journal, "B", true) });

	struct Case
	{
		const char* name;
		std::vector<Ref<PostProcessDefine>> definitions;
		std::vector<Ref<PostProcessStep>> steps;
		// The number of sets the fake system makes before it refuses; −1 refuses none.
		int32_t refuseAfter;
		std::vector<std::wstring> lines;
	};
	// Indices count from zero within their own list. A failure inside a chain is reported under
	// the chain's place in the outer list, which is 1 in the last case, not under the place of the
	// inner step.
	const Case cases[] =
	{
		{ "empty target", { target(1, 0, 0, 0) }, {}, -1, { L"Unable to create render target (0*0, msaa 0)", L"Unable to create post processing definition 0" } },
		{ "refused second target", { target(1, 8, 8, 0), target(2, 0, 0, 1, 4) }, {}, 1, { L"Unable to create render target (1280*720, msaa 4)", L"Unable to create post processing definition 1" } },
		{ "third step", {}, { setTarget(1), setTarget(0), unbound }, -1, { L"Unable to create post processing step 2" } },
		{ "step inside a chain", {}, { swapTargets(1, 2), failingChain }, -1, { L"Unable to create post processing step 1" } }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Emptied so that the destroy check below looks only at the sets of the current case.
		m_system->targets.clear();
		m_system->refuseAfter = c.refuseAfter;
		Ref<PostProcessSettings> settings = new PostProcessSettings(refArray(c.definitions), refArray(c.steps), false);
		Ref<PostProcess> postProcess = new PostProcess();
		// Capturing starts right before create, so earlier messages stay out.
		korvane::test::LogCapture errors;
		EXPECT_FALSE(postProcess->create(settings, m_resourceManager, m_system, 1280, 720));
		std::vector<std::wstring> lines;
		for (const std::wstring& line : errors.lines())
		{
			// Only the two kinds of message under test are kept, so other output logged during
			// create cannot upset the exact comparison.
			if (line.rfind(L"Unable to create post", 0) == 0 || line.rfind(L"Unable to create render target", 0) == 0)
				lines.push_back(line);
		}
		EXPECT_EQ(c.lines, lines);

		// What was made before the failure goes with destroy.
		postProcess->destroy();
		for (FakeTargetSet* set : m_system->targets)
			EXPECT_EQ(1, set->destroyed);
	}

	// The chain let go of the instance it had made before its second step failed.
	EXPECT_EQ(Journal{ "destroy A" }, lines({ "destroy" }));
}

TEST_F(PostProcessTest, ARunEndsTheTargetItLeftBegunAndNothingItDidNotBegin)
{
	Ref<FakeTargetSet> frame = new FakeTargetSet("frame", 64, 64);
	struct Case
	{
		const char* name;
		std::vector<Ref<PostProcessStep>> steps;
		bool refuseBegin;
		Journal expected;
	};
	// SetTarget ends the set the run has begun before it begins the next, as "end 32x32" ahead of
	// "begin 16x16" shows in the first case.
	const Case cases[] =
	{
		// No closing SetTarget 0, and the shader step's source is missing.
		{ "left begun", { setTarget(1), simple({ { L"Frame", -3, 0 } }), setTarget(2) }, false,
			{ "begin 32x32", "draw into 32x32", "end 32x32", "begin 16x16", "end 16x16" } },
		// A set that cannot be begun is never ended: the caller's target stays.
		{ "refused begin", { setTarget(1), simple(), setTarget(0) }, true,
			{ "refused 32x32", "draw into frame" } },
		// SetTarget 0 after SetTarget 1 ends 1 and draws the rest into the caller's target.
		{ "back to the caller", { setTarget(1), simple(), setTarget(0), simple() }, false,
			{ "begin 32x32", "draw into 32x32", "end 32x32", "draw into frame" } }
	};

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<PostProcess> postProcess = create({ target(1, 32, 32, 0), target(2, 16, 16, 0) }, c.steps);
		// Refusal is set on the set itself and only after creation, so the chain is built as usual
		// and meets the refusal while it runs.
		checkedCast<FakeTargetSet>(postProcess->getTargetRef(1))->refuseBegin = c.refuseBegin;
		m_journal.clear();
		// The caller's target is begun before the run, so the stack shows afterwards whether the
		// run ended more or less than it began.
		ASSERT_TRUE(m_view->begin(frame, 0, false));
		// A refused begin does not fail the run: render still returns true and the later steps
		// still draw.
		EXPECT_TRUE(postProcess->render(m_view, nullptr, nullptr, nullptr, nullptr, m_params));
		// The begin prefixes carry a size, which keeps the frame's own begin out of the
		// comparison.
		EXPECT_EQ(c.expected, lines({ "begin 32", "begin 16", "refused", "draw", "end" }));
		EXPECT_EQ(std::vector<std::string>{ "frame" }, m_view->stack);
		// Ended only after the journal was compared, since this would add an end line of its own.
		m_view->end();
		postProcess->destroy();
	}
}

TEST_F(PostProcessTest, DestroyFreesTheSetsTheChainOwnsWhereverTheySit)
{
	// The swap moves the caller's input under the definition's id and the owned set under −1.
	Ref<FakeTargetSet> input = new FakeTargetSet("input", 64, 64);
	Ref<FakeTargetSet> placed = new FakeTargetSet("placed", 8, 8);
	// Both definitions use id 1, so the second set takes the slot of the first, which the chain
	// must still remember in order to free it.
	Ref<PostProcess> postProcess = create({ target(1, 32, 32, 0), target(1, 16, 16, 0) }, { swapTargets(1, -1) });
	// getTargetRef gives access to the slot itself, so this assignment puts a set into the chain
	// that the chain did not make.
	postProcess->getTargetRef(9) = placed;

	EXPECT_TRUE(postProcess->render(m_view, input, nullptr, nullptr, nullptr, m_params));
	EXPECT_EQ(input, postProcess->getTargetRef(1));

	postProcess->destroy();
	// Ownership follows who made a set, not the id it sits under: the input still holds slot 1
	// here and must survive.
	EXPECT_EQ(0, input->destroyed);
	EXPECT_EQ(0, placed->destroyed);
	// Both definitions' sets, the replaced one included, are freed once.
	ASSERT_EQ(2u, m_system->targets.size());
	EXPECT_EQ(1, m_system->targets[0]->destroyed);
	EXPECT_EQ(1, m_system->targets[1]->destroyed);
}

TEST_F(PostProcessTest, RepeatAndChainRunTheirStepsInOrder)
{
	Ref<PostProcessStepChain> chain = new PostProcessStepChain();
	chain->m_steps = refArray<PostProcessStep>({ new RecordingStep(&m_journal, "A"), new RecordingStep(&m_journal, "B") });
	Ref<PostProcessStepRepeat> repeat = new PostProcessStepRepeat();
	repeat->m_count = 3;
	repeat->m_step = chain;
	// The count stays at its default, and the expected journal has no "render C", so the default
	// runs the step zero times. Its instance is still created and has to be destroyed.
	Ref<PostProcessStepRepeat> never = new PostProcessStepRepeat();
	never->m_step = new RecordingStep(&m_journal, "C");

	Ref<PostProcess> postProcess = create({}, { repeat, never });
	EXPECT_TRUE(postProcess->render(m_view, nullptr, nullptr, nullptr, nullptr, m_params));
	EXPECT_EQ((Journal{ "render A", "render B", "render A", "render B", "render A", "render B" }), lines({ "render" }));

	postProcess->destroy();
	// Each instance is destroyed once although the chain ran three times, because repeating reuses
	// the same instances.
	EXPECT_EQ((Journal{ "destroy A", "destroy B", "destroy C" }), lines({ "destroy" }));

	// A repeat without a step cannot be created.
	Ref<PostProcessStepRepeat> empty = new PostProcessStepRepeat();
	EXPECT_FALSE(empty->create(m_resourceManager, m_system));
}

TEST_F(PostProcessTest, SwapTargetsLastsIntoLaterRuns)
{
	Ref<PostProcess> postProcess = create({ target(1, 32, 32, 0), target(2, 16, 16, 0) }, { swapTargets(1, 2) });
	Ref<render::RenderTargetSet> first = postProcess->getTargetRef(1);
	Ref<render::RenderTargetSet> second = postProcess->getTargetRef(2);

	// The exchange is not undone when a run ends, so an odd number of runs leaves the sets swapped
	// and an even number puts them back.
	postProcess->render(m_view, nullptr, nullptr, nullptr, nullptr, m_params);
	EXPECT_EQ(second, postProcess->getTargetRef(1));
	EXPECT_EQ(first, postProcess->getTargetRef(2));
	postProcess->render(m_view, nullptr, nullptr, nullptr, nullptr, m_params);
	EXPECT_EQ(first, postProcess->getTargetRef(1));
	EXPECT_EQ(second, postProcess->getTargetRef(2));

	// Swapping with an id nobody stored moves the set there and leaves an empty slot.
	Ref<PostProcess> lonely = create({ target(1, 32, 32, 0) }, { swapTargets(1, 7) });
	// Holding a reference keeps the fake alive, so that its counter can be read after destroy.
	Ref<render::RenderTargetSet> only = lonely->getTargetRef(1);
	lonely->render(m_view, nullptr, nullptr, nullptr, nullptr, m_params);
	EXPECT_FALSE(lonely->getTargetRef(1));
	EXPECT_EQ(only, lonely->getTargetRef(7));
	lonely->destroy();
	EXPECT_EQ(1, checkedCast<FakeTargetSet>(only)->destroyed);
	postProcess->destroy();
}

TEST_F(PostProcessTest, SimpleStepFeedsTimeSourcesAndRunParameters)
{
	Ref<FakeTargetSet> input = new FakeTargetSet("input", 40, 30);
	// Id −4 stands for the fourth input, which is null in this test, so "Missing" must get neither
	// a texture nor a size.
	Ref<PostProcess> postProcess = create({}, { simple({ { L"Frame", -1, 0 }, { L"Missing", -4, 0 } }) });

	// Set in descending handle order; applied in ascending order before the step's own values.
	const int32_t low = render::getParameterHandle(L"SimpleStepTestLow");
	const int32_t high = render::getParameterHandle(L"SimpleStepTestHigh");
	// Which name gets the lower handle is not fixed, so the order is taken from the handles and
	// not from the names.
	postProcess->setParameter(std::max(low, high), 2.0f);
	postProcess->setParameter(std::min(low, high), 1.0f);

	m_params.deltaTime = 0.25f;
	std::vector<float> times;
	for (int run = 0; run < 3; ++run)
	{
		m_journal.clear();
		postProcess->render(m_view, input, nullptr, nullptr, nullptr, m_params);
		times.push_back(m_program->getFloat(L"Time"));
		EXPECT_EQ(0.25f, m_program->getFloat(L"DeltaTime"));
		const Journal floats = lines({ "float" });
		// Two parameters set on the post-process, then Time and DeltaTime from the step.
		ASSERT_EQ(4u, floats.size());
		EXPECT_EQ("float " + std::to_string(std::min(low, high)) + " 1.000000", floats[0]);
		EXPECT_EQ("float " + std::to_string(std::max(low, high)) + " 2.000000", floats[1]);
		// The value is cut off at the last space because the time differs from run to run; only
		// the handle is compared.
		EXPECT_EQ("float " + std::to_string(render::getParameterHandle(L"Time")), floats[2].substr(0, floats[2].rfind(' ')));
	}
	// The step hands over its time before adding the delta, so the first run sees 0. Multiples of
	// 0.25 are exact in a float, which allows comparing for equality.
	EXPECT_EQ((std::vector<float>{ 0.0f, 0.25f, 0.5f }), times);

	EXPECT_EQ(input->texture(), m_program->getTexture(L"Frame"));
	EXPECT_EQ(Vector4(40, 30, 0, 0), m_program->getVector(L"Frame_Size"));
	// Looking into the map tells a parameter that was not set from one that was set to null.
	EXPECT_EQ(0u, m_program->textures.count(render::getParameterHandle(L"Missing")));
	EXPECT_EQ(0u, m_program->vectors.count(render::getParameterHandle(L"Missing_Size")));

	// Without its shader the step draws nothing and its time stands still.
	m_resourceManager->flush();
	m_journal.clear();
	postProcess->render(m_view, input, nullptr, nullptr, nullptr, m_params);
	EXPECT_TRUE(lines({ "draw", "float" }).empty());
	m_resourceManager->reload(m_shaderGuid, false);
	postProcess->render(m_view, input, nullptr, nullptr, nullptr, m_params);
	// Three drawn runs of 0.25 make 0.75; had the run without a shader counted, this would be 1.
	EXPECT_EQ(0.75f, m_program->getFloat(L"Time"));
	postProcess->destroy();
}

}

}
