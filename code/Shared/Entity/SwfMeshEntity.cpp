#include "Core/Log/Log.h"
#include "Flash/FlashMoviePlayer.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ITexture.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Shared/Entity/SwfMeshDisplayRenderer.h"
#include "Shared/Entity/SwfMeshEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.SwfMeshEntity", SwfMeshEntity, mesh::MeshEntity)

namespace
{

const int32_t c_handleMovieTexture = render::getParameterHandle(L"MovieTexture");
const int32_t c_handleDefault = render::getParameterHandle(L"Default");

}

//! Plays a snapshot of the movie back into the target, on the thread that draws the frame.
class SwfMeshEntity::MovieRenderBlock : public render::RenderBlock
{
public:
	SwfMeshDisplayRenderer* displayRenderer = nullptr;
	render::RenderTargetSet* renderTarget = nullptr;
	std::atomic<uint32_t>* drawCount = nullptr;
	std::atomic<bool>* slotHeld = nullptr;
	int32_t slot = 0;
	//! The snapshot was recorded for this frame; an old one is drawn only into a target without content.
	bool fresh = false;

	void render(render::IRenderView* renderView) const override
	{
		if (!fresh && renderTarget->isContentValid())
			return;
		// A slot the building thread records again right now is left alone: the target keeps
		// what it showed, and the newer snapshot comes with its own frame.
		if (slotHeld->exchange(true, std::memory_order_acquire))
			return;
		// A target that cannot be begun keeps what it showed.
		if (renderView->begin(renderTarget, 0, false))
		{
			const render::Color4f transparent;
			renderView->clear(render::ClearColor | render::ClearDepth | render::ClearStencil, &transparent, 1.0f, 0);
			displayRenderer->render(renderView, slot);
			renderView->end();
			drawCount->fetch_add(1, std::memory_order_acq_rel);
		}
		slotHeld->store(false, std::memory_order_release);
	}
};

SwfMeshEntity::SwfMeshEntity()
:	mesh::MeshEntity(Transform::identity())
{
}

SwfMeshEntity::~SwfMeshEntity()
{
	destroy();
}

bool SwfMeshEntity::create(mesh::MeshEntity* meshEntity, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem,
	const resource::ResourceRef<flash::FlashMovie>& movie, SwfMeshDisplayRenderer* displayRenderer, uint32_t textureWidth, uint32_t textureHeight)
{
	m_meshEntity = meshEntity;
	m_movie = movie;
	if (!m_movie.validate())
	{
		log::error << L"SWF mesh entity failed; unable to load SWF movie" << Endl;
		return false;
	}

	render::RenderTargetSetCreateDesc desc;
	desc.count = 1;
	desc.width = int32_t(textureWidth);
	desc.height = int32_t(textureHeight);
	desc.multiSample = 0;
	desc.depthStencil = true;
	desc.targets[0] = render::TfR8G8B8A8;
	m_renderTarget = renderSystem ? renderSystem->createRenderTargetSet(desc) : nullptr;
	if (!m_renderTarget)
	{
		log::error << L"SWF mesh entity failed; unable to create render target" << Endl;
		return false;
	}

	m_displayRenderer = displayRenderer;
	if (!m_displayRenderer || !m_displayRenderer->create(resourceManager, renderSystem, float(textureWidth), float(textureHeight), FrameCount, true))
	{
		m_displayRenderer = nullptr;
		log::error << L"SWF mesh entity failed; unable to create display renderer" << Endl;
		return false;
	}

	m_moviePlayer = new flash::FlashMoviePlayer(m_displayRenderer);
	if (!m_moviePlayer->create(m_movie.get()))
	{
		m_moviePlayer = nullptr;
		log::error << L"SWF mesh entity failed; unable to create movie player" << Endl;
		return false;
	}
	return true;
}

void SwfMeshEntity::destroy()
{
	if (m_meshEntity)
	{
		m_meshEntity->setParameterCallback(nullptr);
		m_meshEntity->destroy();
		m_meshEntity = nullptr;
	}
	if (m_moviePlayer)
	{
		m_moviePlayer->destroy();
		m_moviePlayer = nullptr;
	}
	if (m_displayRenderer)
	{
		m_displayRenderer->destroy();
		m_displayRenderer = nullptr;
	}
	if (m_renderTarget)
	{
		m_renderTarget->destroy();
		m_renderTarget = nullptr;
	}
}

void SwfMeshEntity::update(const world::EntityUpdate* update)
{
	if (m_meshEntity)
		m_meshEntity->update(update);
	if (m_moviePlayer && m_moviePlayer->progressFrame(update->getDeltaTime()))
		m_dirty = true;
}

void SwfMeshEntity::setTransform(const Transform& transform)
{
	if (m_meshEntity)
		m_meshEntity->setTransform(transform);
}

bool SwfMeshEntity::getTransform(Transform& outTransform) const
{
	return m_meshEntity ? m_meshEntity->getTransform(outTransform) : false;
}

Aabb SwfMeshEntity::getBoundingBox() const
{
	return m_meshEntity ? m_meshEntity->getBoundingBox() : Aabb();
}

void SwfMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance)
{
	if (m_moviePlayer && worldRenderView->getTechnique() == c_handleDefault)
	{
		// A new movie frame (or the first) is recorded here, where the movie lives, into the next
		// slot the drawing thread does not hold. A frame that was built but never drawn (the
		// drawing thread was late and the application dropped it) moved the slots on too, so the
		// slot of the frame being drawn can come round again while it is played back.
		bool fresh = false;
		if (m_dirty || m_slot < 0)
		{
			for (int32_t step = 1; step <= FrameCount && !fresh; ++step)
			{
				const int32_t slot = (m_slot + step) % FrameCount;
				if (m_slotHeld[slot].exchange(true, std::memory_order_acquire))
					continue;
				m_displayRenderer->build(slot, false);
				m_moviePlayer->renderFrame();
				m_slotHeld[slot].store(false, std::memory_order_release);
				m_slot = slot;
				m_dirty = false;
				fresh = true;
			}
		}

		render::RenderContext* renderContext = worldContext->getRenderContext();
		if (auto* block = m_slot >= 0 ? renderContext->allocBlock<MovieRenderBlock>() : nullptr)
		{
			block->distance = distance - 1.0f;
			block->displayRenderer = m_displayRenderer;
			block->renderTarget = m_renderTarget;
			block->drawCount = &m_drawCount;
			block->slotHeld = &m_slotHeld[m_slot];
			block->slot = m_slot;
			block->fresh = fresh;
			renderContext->draw(render::RqOpaque, block);
		}
	}

	if (m_meshEntity)
	{
		m_meshEntity->setParameterCallback(this);
		worldContext->render(worldRenderView, m_meshEntity);
	}
}

void SwfMeshEntity::setParameters(render::ProgramParameters* programParameters)
{
	if (m_renderTarget)
		programParameters->setTextureParameter(c_handleMovieTexture, m_renderTarget->getColorTexture(0));
}

}
