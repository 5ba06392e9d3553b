#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Common/RoundTrip.h"
#include "Flash/AccRenderingSupport.h"
#include "Flash/FlashFrame.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashMovieRenderer.h"
#include "Flash/FlashSprite.h"
#include "Flash/FlashSpriteInstance.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderContext.h"
#include "Render/ParameterHandle.h"
#include "Resource/IResourceFactory.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceManager.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/SwfMeshAccDisplayRenderer.h"
#include "Shared/Entity/SwfMeshDisplayRenderer.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "Shared/Entity/SwfMeshEntityData.h"
#include "Shared/GameTypes.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntityData.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

using korvane::test::FakeTargetSet;
using korvane::test::NullRenderSystem;

/*! Records, per slot, the background colour of the movie frame it was given (on the thread that
 * builds frames), and notes the colours of the slots it is asked to draw (on the drawing thread).
 */
class SnapshotDisplayRenderer : public SwfMeshDisplayRenderer
{
public:
	bool create(resource::IResourceManager*, render::IRenderSystem*, float width, float height, uint32_t frameCount, bool clearBackground) override
	{
		size[0] = width;
		size[1] = height;
		frames = frameCount;
		clears = clearBackground;
		slots.assign(frameCount, 0);
		return !refuse;
	}

	void build(int32_t frameIndex, bool) override
	{
		recording = frameIndex;
		if (frameIndex == drawing)
			++overlaps;
		inRecording = frameIndex;
		if (onBuild)
			onBuild(frameIndex);
	}

	void render(render::IRenderView*, int32_t frameIndex) override
	{
		if (frameIndex == inRecording)
			++overlaps;
		drawing = frameIndex;
		drawn.push_back(slots[size_t(frameIndex)]);
		if (onRender)
			onRender(frameIndex);
		drawing = -1;
	}

	void destroy() override { ++destroyed; }

	void begin(const flash::FlashMovie*, const flash::SwfColor& backgroundColor) override
	{
		slots[size_t(recording)] = backgroundColor.red;
		recorded.push_back(backgroundColor.red);
	}

	void beginMask(bool) override {}
	void endMask() override {}
	void renderShape(const flash::FlashMovie*, const Matrix33&, const flash::FlashShape*, const flash::SwfCxTransform&) override {}
	void renderMorphShape(const flash::FlashMovie*, const Matrix33&, const flash::FlashMorphShape*, const flash::SwfCxTransform&) override {}
	void renderGlyph(const flash::FlashMovie*, const Matrix33&, const flash::FlashShape*, const flash::SwfColor&, const flash::SwfCxTransform&) override {}
	void end() override { inRecording = -1; }

	float size[2] = { 0.0f, 0.0f };
	uint32_t frames = 0;
	bool clears = false;
	bool refuse = false;
	int32_t recording = 0;
	int32_t destroyed = 0;
	std::vector<uint8_t> slots;
	//! Written on the building thread only.
	std::vector<uint8_t> recorded;
	//! Written on the drawing thread only.
	std::vector<uint8_t> drawn;
	//! Run inside a recording and inside a playback: what the other thread does meanwhile.
	std::function<void(int32_t)> onBuild;
	std::function<void(int32_t)> onRender;
	//! The slot being recorded (from build to end) and the one being played back; -1 for none. Each
	//! thread reads what the other writes, so that an overlap shows.
	std::atomic<int32_t> inRecording = -1;
	std::atomic<int32_t> drawing = -1;
	//! A slot recorded while it was played back, or played back while it was recorded; counted on either thread.
	std::atomic<int32_t> overlaps = 0;
};

//! A movie of `frameCount` empty frames whose background's red channel is the frame number.
Ref<flash::FlashMovie> countingMovie(int32_t frameCount, uint16_t frameRate)
{
	Ref<flash::FlashSprite> sprite = new flash::FlashSprite(0, frameRate);
	for (int32_t i = 0; i < frameCount; ++i)
	{
		Ref<flash::FlashFrame> frame = new flash::FlashFrame();
		flash::SwfColor color;
		color.red = uint8_t(i + 1);
		frame->changeBackgroundColor(color);
		sprite->addFrame(frame);
	}
	flash::SwfRect bounds;
	bounds.xmax = 6400.0f;
	bounds.ymax = 4800.0f;
	return new flash::FlashMovie(bounds, sprite);
}

class MovieFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &flash::FlashMovie::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = movies.find(guid);
		return it != movies.end() ? Ref<Object>(it->second) : nullptr;
	}

	std::map<Guid, Ref<flash::FlashMovie>> movies;
};

//! Notes every entity it is asked to draw, with the parameter callback it had then.
class NotingMeshRenderer : public world::IEntityRenderer
{
public:
	TypeSet getEntityTypes() const override { return TypeSet{ &BoxMeshEntity::getClassTypeInfo() }; }
	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override
	{
		callbacks.push_back(checkedCast<mesh::MeshEntity>(entity)->getParameterCallback());
	}
	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	std::vector<mesh::IMeshParameterCallback*> callbacks;
};

//! Notes the calls, and refuses to begin a target on request.
class TargetView : public korvane::test::RecordingRenderView
{
public:
	bool begin(render::RenderTargetSet* target, int32_t index, bool keep) override
	{
		RecordingRenderView::begin(target, index, keep);
		return !refuseBegin;
	}

	using RecordingRenderView::begin;

	bool refuseBegin = false;
};

//! As a device's view does, a target begun holds content from then on.
class ContentView : public korvane::test::NullRenderView
{
public:
	bool begin(render::RenderTargetSet* target, int32_t, bool) override
	{
		target->setContentValid(true);
		return true;
	}

	using NullRenderView::begin;
};

Ref<BoxMeshEntity> boxMesh()
{
	return new BoxMeshEntity(Transform::identity(), Aabb(Vector4(-1.0f, -1.0f, 0.0f, 1.0f), Vector4(1.0f, 1.0f, 0.0f, 1.0f)));
}

Ref<world::WorldRenderView> defaultView()
{
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	view->setTechnique(render::getParameterHandle(L"Default"));
	return view;
}

}

TEST(SwfMeshTest, TheMovieIsRecordedWhereItPlaysAndDrawnFromTheSnapshot)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	Ref<SnapshotDisplayRenderer> display = new SnapshotDisplayRenderer();
	Ref<BoxMeshEntity> inner = boxMesh();
	Ref<SwfMeshEntity> entity = new SwfMeshEntity();
	ASSERT_TRUE(entity->create(inner, nullptr, renderSystem, resource::ResourceRef<flash::FlashMovie>(countingMovie(8, 1).ptr()), display, 128, 64));
	EXPECT_EQ(128.0f, display->size[0]);
	EXPECT_EQ(64.0f, display->size[1]);
	EXPECT_EQ(uint32_t(SwfMeshEntity::FrameCount), display->frames);
	EXPECT_TRUE(display->clears);
	ASSERT_TRUE(entity->getMoviePlayer());
	FakeTargetSet* target = checkedCast<FakeTargetSet>(entity->getRenderTarget());
	ASSERT_TRUE(target);
	EXPECT_EQ(128, target->getWidth());

	Ref<NotingMeshRenderer> meshRenderer = new NotingMeshRenderer();
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(meshRenderer);
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, renderers);
	render::RenderContext* renderContext = worldContext->getRenderContext();
	Ref<world::WorldRenderView> view = defaultView();
	Ref<TargetView> renderView = new TargetView();

	// The first update shows frame 1; the build records it; drawing the frame plays it back.
	const world::EntityUpdate update(1.0f / 60.0f);
	entity->update(&update);
	EXPECT_EQ(1, inner->updates);
	EXPECT_TRUE(entity->isDirty());
	entity->render(worldContext, view, 5.0f);
	EXPECT_FALSE(entity->isDirty());
	EXPECT_EQ(std::vector<uint8_t>{ 1 }, display->recorded);
	ASSERT_EQ(1u, meshRenderer->callbacks.size());
	EXPECT_EQ(static_cast<mesh::IMeshParameterCallback*>(entity.ptr()), meshRenderer->callbacks[0]);
	EXPECT_TRUE(display->drawn.empty());
	renderContext->render(renderView, render::RqOpaque);
	EXPECT_EQ(std::vector<uint8_t>{ 1 }, display->drawn);
	EXPECT_EQ(1u, entity->getDrawCount());
	// Into the target, cleared to transparent black first.
	ASSERT_EQ(3u, renderView->calls.size());
	EXPECT_EQ("begin", renderView->calls[0].name);
	EXPECT_EQ(std::vector<float>{ 0.0f }, renderView->clears());
	EXPECT_EQ("end", renderView->calls[2].name);
	renderContext->flush();

	// No new movie frame: the old snapshot is drawn only while the target has no content.
	entity->update(&update);
	EXPECT_FALSE(entity->isDirty());
	entity->render(worldContext, view, 5.0f);
	renderContext->render(renderView, render::RqOpaque);
	renderContext->flush();
	EXPECT_EQ(1u, display->recorded.size());
	EXPECT_EQ((std::vector<uint8_t>{ 1, 1 }), display->drawn);
	target->setContentValid(true);
	entity->render(worldContext, view, 5.0f);
	renderContext->render(renderView, render::RqOpaque);
	renderContext->flush();
	EXPECT_EQ(2u, display->drawn.size());

	// Other passes record and queue nothing for the movie; the mesh is still drawn. At one frame
	// a second, the movie's next frame is due a second after the first.
	for (int32_t i = 0; i < 59 && !entity->isDirty(); ++i)
		entity->update(&update);
	EXPECT_TRUE(entity->isDirty());
	view->setTechnique(render::getParameterHandle(L"Shadow"));
	entity->render(worldContext, view, 5.0f);
	EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqOpaque));
	EXPECT_TRUE(entity->isDirty());
	EXPECT_EQ(4u, meshRenderer->callbacks.size());

	// A target that cannot be begun keeps its picture and counts no draw.
	view->setTechnique(render::getParameterHandle(L"Default"));
	entity->render(worldContext, view, 5.0f);
	target->setContentValid(false);
	renderView->refuseBegin = true;
	renderContext->render(renderView, render::RqOpaque);
	renderContext->flush();
	EXPECT_EQ(2u, entity->getDrawCount());

	entity->destroy();
	EXPECT_EQ(1, display->destroyed);
	EXPECT_EQ(1, target->destroyed);
	EXPECT_FALSE(entity->getMoviePlayer());
	EXPECT_EQ(nullptr, inner->getParameterCallback());
}

TEST(SwfMeshTest, TheDrawingThreadPlaysSnapshotsWhileTheMovieMovesOn)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	Ref<SnapshotDisplayRenderer> display = new SnapshotDisplayRenderer();
	Ref<SwfMeshEntity> entity = new SwfMeshEntity();
	ASSERT_TRUE(entity->create(boxMesh(), nullptr, renderSystem, resource::ResourceRef<flash::FlashMovie>(countingMovie(200, 30).ptr()), display, 64, 64));
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	Ref<world::WorldContext> contexts[3] = { new world::WorldContext(nullptr, renderers), new world::WorldContext(nullptr, renderers),
		new world::WorldContext(nullptr, renderers) };
	Ref<world::WorldRenderView> view = defaultView();

	// The application's hand-over: the main thread builds frame N+1 while the render thread draws frame N.
	std::mutex lock;
	std::condition_variable changed;
	int32_t handed = -1;
	int32_t finished = -1;
	bool quit = false;
	std::thread renderThread([&] {
		Ref<ContentView> renderView = new ContentView();
		for (int32_t frame = 0;; ++frame)
		{
			{
				std::unique_lock<std::mutex> guard(lock);
				changed.wait(guard, [&] { return handed >= frame || quit; });
				if (handed < frame)
					return;
			}
			render::RenderContext* renderContext = contexts[frame % 3]->getRenderContext();
			renderContext->render(renderView, render::RqOpaque);
			renderContext->flush();
			{
				std::lock_guard<std::mutex> guard(lock);
				finished = frame;
			}
			changed.notify_all();
		}
	});

	const world::EntityUpdate update(1.0f / 60.0f);
	const int32_t frames = 240;
	for (int32_t frame = 0; frame < frames; ++frame)
	{
		entity->update(&update);
		entity->render(contexts[frame % 3], view, 1.0f);
		std::unique_lock<std::mutex> guard(lock);
		changed.wait(guard, [&] { return finished >= frame - 1; });
		handed = frame;
		changed.notify_all();
	}
	{
		std::unique_lock<std::mutex> guard(lock);
		changed.wait(guard, [&] { return finished >= frames - 1; });
		quit = true;
	}
	changed.notify_all();
	renderThread.join();

	// Every movie frame shown was recorded once and drawn once, in order, though the movie had
	// moved on by the time each was drawn.
	const uint32_t shown = entity->getMoviePlayer()->getMovieInstance()->getCurrentFrame();
	EXPECT_GE(shown, 119u);
	ASSERT_EQ(shown, display->recorded.size());
	for (size_t i = 0; i < display->recorded.size(); ++i)
		EXPECT_EQ(uint8_t(i + 1), display->recorded[i]) << i;
	EXPECT_EQ(display->recorded, display->drawn);
	EXPECT_EQ(0, display->overlaps.load());
	EXPECT_EQ(shown, entity->getDrawCount());
	entity->destroy();
}

// The application drops a frame the drawing thread did not take in time, so the drawing thread
// may be any number of built frames behind. While it plays one snapshot back, frames built and
// dropped meanwhile record into the other slots and never into that one; and a snapshot being
// recorded again is not played back by the late frame that queued it.
TEST(SwfMeshTest, FramesDroppedWhileASnapshotIsDrawnNeverRecordIntoIt)
{
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	const world::EntityUpdate update(1.0f / 60.0f);
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	Ref<world::WorldRenderView> view = defaultView();
	Ref<ContentView> renderView = new ContentView();
	struct Row
	{
		const char* name;
		//! The late frame is drawn while the last dropped frame records (else while all are built).
		bool drawnDuringTheLastRecording;
	};
	for (const Row& row : { Row{ "drawing while frames are dropped", false }, Row{ "recording while the late frame is drawn", true } })
	{
		SCOPED_TRACE(row.name);
		Ref<SnapshotDisplayRenderer> display = new SnapshotDisplayRenderer();
		Ref<SwfMeshEntity> entity = new SwfMeshEntity();
		// A new movie frame at every update.
		ASSERT_TRUE(entity->create(boxMesh(), nullptr, renderSystem, resource::ResourceRef<flash::FlashMovie>(countingMovie(200, 60).ptr()), display, 64, 64));
		Ref<world::WorldContext> handed = new world::WorldContext(nullptr, renderers);
		Ref<world::WorldContext> dropped = new world::WorldContext(nullptr, renderers);

		// Frame 1 is handed over and waits for the drawing thread.
		entity->update(&update);
		entity->render(handed, view, 1.0f);
		auto buildDropped = [&] {
			for (int32_t i = 0; i < SwfMeshEntity::FrameCount; ++i)
			{
				entity->update(&update);
				entity->render(dropped, view, 1.0f);
				dropped->getRenderContext()->flush();
			}
		};
		if (!row.drawnDuringTheLastRecording)
		{
			bool once = true;
			display->onRender = [&](int32_t) {
				if (std::exchange(once, false))
					buildDropped();
			};
			handed->getRenderContext()->render(renderView, render::RqOpaque);
			EXPECT_EQ(std::vector<uint8_t>{ 1 }, display->drawn);
		}
		else
		{
			bool reached = false;
			display->onBuild = [&](int32_t slot) {
				// The last dropped frame comes round to the handed frame's slot, which is not drawn yet.
				if (display->recorded.size() == size_t(SwfMeshEntity::FrameCount) && slot == 0)
				{
					reached = true;
					handed->getRenderContext()->render(renderView, render::RqOpaque);
				}
			};
			buildDropped();
			EXPECT_TRUE(reached);
			EXPECT_TRUE(display->drawn.empty());
		}
		EXPECT_EQ(0, display->overlaps.load());
		EXPECT_EQ((std::vector<uint8_t>{ 1, 2, 3, 4 }), display->recorded);
		handed->getRenderContext()->flush();
		entity->destroy();
	}
}

TEST(SwfMeshTest, TheDescriptionAndItsFailures)
{
	registerGameTypes();
	Ref<SwfMeshEntityData> data = new SwfMeshEntityData();
	data->m_meshEntityData = new world::NullEntityData();
	data->m_movie = Guid(L"{61111111-2222-3333-4444-555555555555}");
	data->m_textureWidth = 512;
	data->m_textureHeight = 128;
	for (bool xml : { false, true })
	{
		Ref<SwfMeshEntityData> read = korvane::test::roundTrip<SwfMeshEntityData>(data, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_TRUE(checkedCast<world::NullEntityData>(read->m_meshEntityData.ptr()));
		EXPECT_EQ(data->m_movie.getGuid(), read->m_movie.getGuid());
		EXPECT_EQ(512u, read->m_textureWidth);
		EXPECT_EQ(128u, read->m_textureHeight);
	}
	EXPECT_EQ(256u, SwfMeshEntityData().m_textureWidth);

	Ref<MovieFactory> movies = new MovieFactory();
	movies->movies[data->m_movie.getGuid()] = countingMovie(2, 30);
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	resourceManager->addFactory(movies);
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new BoxMeshFactory());
	Ref<NullRenderSystem> renderSystem = new NullRenderSystem();
	Ref<BoxMeshEntityData> box = new BoxMeshEntityData();
	box->composite = false;
	data->m_meshEntityData = box;
	data->setTransform(Transform(Vector4(0.0f, 2.0f, 0.0f, 0.0f), Quaternion::identity()));

	builder->begin(nullptr);
	Ref<SwfMeshEntity> entity = data->createEntity(builder, resourceManager, renderSystem, new SnapshotDisplayRenderer());
	ASSERT_TRUE(entity);
	Transform placed;
	ASSERT_TRUE(entity->getTransform(placed));
	EXPECT_EQ(Vector4(0.0f, 2.0f, 0.0f, 0.0f), placed.getTranslation());
	EXPECT_FALSE(entity->getBoundingBox().empty());
	entity->destroy();

	korvane::test::LogCapture errors(log::error);
	// A failed creation does not keep the display renderer; the test does.
	RefArray<SnapshotDisplayRenderer> declined;
	const auto unkept = [&declined] {
		declined.push_back(new SnapshotDisplayRenderer());
		return declined.back();
	};
	// No display renderer, a refusing one, a refused target.
	EXPECT_FALSE(data->createEntity(builder, resourceManager, renderSystem, nullptr));
	Ref<SnapshotDisplayRenderer> refusing = new SnapshotDisplayRenderer();
	refusing->refuse = true;
	EXPECT_FALSE(data->createEntity(builder, resourceManager, renderSystem, refusing));
	EXPECT_FALSE(data->createEntity(builder, resourceManager, nullptr, unkept()));
	// A movie that does not load.
	Ref<SwfMeshEntity> bare = new SwfMeshEntity();
	EXPECT_FALSE(bare->create(boxMesh(), nullptr, renderSystem, resource::ResourceRef<flash::FlashMovie>(), unkept(), 8, 8));
	// A texture size out of range.
	data->m_textureWidth = 0;
	EXPECT_FALSE(data->createEntity(builder, resourceManager, renderSystem, unkept()));
	const std::vector<std::wstring> expected = {
		L"SWF mesh entity failed; unable to create display renderer",
		L"SWF mesh entity failed; unable to create display renderer",
		L"SWF mesh entity failed; unable to create render target",
		L"SWF mesh entity failed; unable to load SWF movie",
		L"SWF mesh entity failed; texture of 0 x 128 out of range",
	};
	EXPECT_EQ(expected, errors.lines());

	// A mesh description that makes no mesh entity gives no entity, without a line of its own.
	data->m_textureWidth = 16;
	data->m_meshEntityData = new world::NullEntityData();
	EXPECT_FALSE(data->createEntity(builder, resourceManager, renderSystem, unkept()));
	builder->end();

	// Without an inner mesh nothing is drawn, but the movie still plays.
	Ref<SwfMeshEntity> meshless = new SwfMeshEntity();
	ASSERT_TRUE(meshless->create(nullptr, nullptr, renderSystem, resource::ResourceRef<flash::FlashMovie>(countingMovie(3, 60).ptr()),
		new SnapshotDisplayRenderer(), 8, 8));
	const world::EntityUpdate update(1.0f / 60.0f);
	meshless->update(&update);
	meshless->update(&update);
	EXPECT_EQ(2u, meshless->getMoviePlayer()->getMovieInstance()->getCurrentFrame());
	EXPECT_FALSE(meshless->getTransform(placed));
	EXPECT_TRUE(meshless->getBoundingBox().empty());
	meshless->destroy();
}

namespace
{

/*! The device (headless) with the movie renderer's shaders: a movie-textured mesh drawn through
 * the accelerated display renderer, and a quad that samples "MovieTexture" as a mesh's shader does.
 */
class SwfMeshDeviceTest : public flash::test::AccRenderingFixture
{
protected:
	//! Two frames at 30 a second: a red picture, then a green one.
	static flash::test::Movie redThenGreen()
	{
		using namespace flash::test;
		Movie movie = squareMovie({ filledRectangleShape(1, 0, 0, 1280, 1280, Fill::solid({ 255, 0, 0, 255 })),
			filledRectangleShape(2, 0, 0, 1280, 1280, Fill::solid({ 0, 255, 0, 255 })), place(1, 1) });
		movie.tags.push_back(removeObject2(1));
		movie.tags.push_back(place(1, 2));
		movie.tags.push_back(showFrame());
		movie.frameCount = 2;
		return movie;
	}

	//! Draws the frame's queued movie blocks on the device.
	void drawQueued(render::RenderContext* renderContext)
	{
		ASSERT_TRUE(m_view->begin());
		renderContext->render(m_view, render::RqOpaque);
		m_view->end();
		m_view->present();
		renderContext->flush();
	}

	//! A quad over a 64 × 64 target whose colour is the texture bound to "MovieTexture" through the entity's parameter callback.
	std::vector<uint8_t> drawMesh(SwfMeshEntity* entity)
	{
		if (!meshShader)
		{
			Ref<render::ProgramResourceDx9> resource = render::test::makeProgramResource(render::test::TexturePixelShader, 77);
			resource->textureParameterMap.clear();
			resource->textureParameterMap[L"MovieTexture"] = 0;
			// As a mesh's shader does, the program sets the states the movie's drawing changed.
			resource->state.setRenderState(D3DRS_STENCILENABLE, FALSE);
			resource->state.setRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
			resource->state.setRenderState(D3DRS_ALPHATESTENABLE, FALSE);
			resource->state.setRenderState(D3DRS_COLORWRITEENABLE, 0x0F);
			Ref<render::IProgram> program = m_renderSystem->createProgram(resource);
			EXPECT_TRUE(program);
			meshShader = new render::Shader();
			meshShader->addTechnique(render::getParameterHandle(L"Default")).combinations.push_back({ 0, program });
			meshShader->setTechnique(render::getParameterHandle(L"Default"));
			quad = createQuad();
			meshTarget = createTargetSet(flash::test::ViewSize, flash::test::ViewSize, render::TfR8G8B8A8);
		}
		Ref<render::RenderContext> parameterContext = new render::RenderContext(4096);
		render::ProgramParameters parameters;
		parameters.beginParameters(parameterContext);
		entity->setParameters(&parameters);
		parameters.endParameters(parameterContext);
		parameters.fixup(meshShader);

		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(meshTarget, 0, false));
		const render::Color4f blue{ 0.0f, 0.0f, 1.0f, 1.0f };
		m_view->clear(render::ClearColor, &blue, 1.0f, 0);
		m_view->setVertexBuffer(quad);
		meshShader->draw(m_view, strip());
		m_view->end();
		m_view->end();
		m_view->present();
		return readTarget(meshTarget);
	}

	Ref<render::Shader> meshShader;
	Ref<render::VertexBuffer> quad;
	Ref<render::RenderTargetSet> meshTarget;
};

}

TEST_F(SwfMeshDeviceTest, TheMeshShowsTheMoviesPixelsWhileItPlays)
{
	Ref<flash::FlashMovie> movie = flash::test::readMovie(redThenGreen());
	ASSERT_TRUE(movie);
	Ref<SwfMeshEntity> entity = new SwfMeshEntity();
	ASSERT_TRUE(entity->create(boxMesh(), assets.resourceManager, m_renderSystem, resource::ResourceRef<flash::FlashMovie>(movie.ptr()),
		new SwfMeshAccDisplayRenderer(), flash::test::ViewSize, flash::test::ViewSize));
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, new world::WorldEntityRenderers());
	render::RenderContext* renderContext = worldContext->getRenderContext();
	Ref<world::WorldRenderView> view = defaultView();
	const world::EntityUpdate update(1.0f / 60.0f);

	// The first frame, red, is recorded; before it is drawn the movie moves on to green. The
	// drawing plays the red snapshot back into the target, and the mesh shows red everywhere.
	entity->update(&update);
	ASSERT_TRUE(entity->isDirty());
	entity->render(worldContext, view, 1.0f);
	for (int32_t i = 0; i < 60 && !entity->isDirty(); ++i)
		entity->update(&update);
	ASSERT_TRUE(entity->isDirty());
	drawQueued(renderContext);
	EXPECT_EQ(1u, entity->getDrawCount());
	std::vector<uint8_t> pixels = drawMesh(entity);
	for (const auto& [x, y] : { std::pair{ 1, 1 }, std::pair{ 32, 32 }, std::pair{ 62, 62 } })
		EXPECT_TRUE(near(pixels, x, y, { 255, 0, 0 }, 2));

	// The next build records the green frame, and the mesh shows it.
	entity->render(worldContext, view, 1.0f);
	drawQueued(renderContext);
	pixels = drawMesh(entity);
	for (const auto& [x, y] : { std::pair{ 1, 1 }, std::pair{ 32, 32 }, std::pair{ 62, 62 } })
		EXPECT_TRUE(near(pixels, x, y, { 0, 255, 0 }, 2));

	// A target that lost its content gets the last snapshot again, without a new recording.
	entity->getRenderTarget()->setContentValid(false);
	entity->render(worldContext, view, 1.0f);
	drawQueued(renderContext);
	EXPECT_TRUE(near(drawMesh(entity), 32, 32, { 0, 255, 0 }, 2));
	EXPECT_EQ(3u, entity->getDrawCount());

	entity->destroy();
}

TEST_F(SwfMeshDeviceTest, TheGamesEntityFactoryMakesTheMeshWithTheAcceleratedRenderer)
{
	const Guid movieGuid(L"{61111111-2222-3333-4444-555555555556}");
	Ref<MovieFactory> movies = new MovieFactory();
	movies->movies[movieGuid] = flash::test::readMovie(redThenGreen());
	assets.resourceManager->addFactory(movies);
	Ref<EntityFactory> factory = new EntityFactory(assets.resourceManager, m_renderSystem, nullptr, nullptr, nullptr, nullptr);
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new BoxMeshFactory());
	builder->addFactory(factory);

	Ref<SwfMeshEntityData> data = new SwfMeshEntityData();
	Ref<BoxMeshEntityData> box = new BoxMeshEntityData();
	box->composite = false;
	data->m_meshEntityData = box;
	data->m_movie = movieGuid;
	data->m_textureWidth = 32;
	data->m_textureHeight = 16;
	korvane::test::LogCapture errors(log::error);
	builder->begin(nullptr);
	Ref<SwfMeshEntity> entity = checkedCast<SwfMeshEntity>(builder->create(data).ptr());
	builder->end();
	ASSERT_TRUE(entity);
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(32, entity->getRenderTarget()->getWidth());
	EXPECT_EQ(16, entity->getRenderTarget()->getHeight());
	ASSERT_TRUE(entity->getMoviePlayer());
	// Held here: the entity lets go of it when destroyed.
	Ref<SwfMeshAccDisplayRenderer> display = checkedCast<SwfMeshAccDisplayRenderer>(entity->getMoviePlayer()->getMovieRenderer()->getDisplayRenderer());
	ASSERT_TRUE(display);
	EXPECT_TRUE(display->getAccRenderer());
	entity->destroy();
	EXPECT_FALSE(display->getAccRenderer());
}

}
