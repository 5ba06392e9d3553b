#pragma once

#include <atomic>
#include <cstdint>
#include "Core/Ref.h"
#include "Flash/FlashMovie.h"
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/MeshEntity.h"
#include "Resource/ResourceRef.h"

namespace korvane::flash
{
class FlashMoviePlayer;
}

namespace korvane::render
{
class IRenderSystem;
class RenderTargetSet;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace game
{

class SwfMeshDisplayRenderer;

/*! A mesh that shows a playing movie: the movie advances with the entity's updates, and the
 * inner mesh is drawn with a render target holding the movie's picture bound to "MovieTexture".
 *
 * The movie belongs to the thread that updates and builds frames: when it has shown a new frame,
 * the next build records that frame through the display renderer into one of FrameCount
 * snapshot slots, in turn, skipping a slot the drawing thread is playing back. The thread that
 * draws frames only plays a snapshot back into the target, so it never reads the movie while the
 * movie moves on; it skips a slot that is being recorded. The draw is queued in every default
 * pass and decides on the drawing thread: a fresh snapshot is drawn, and an old one only when the
 * target has lost its content (or was never drawn into).
 */
class SwfMeshEntity : public korvane::mesh::MeshEntity, public korvane::mesh::IMeshParameterCallback
{
	KORVANE_RTTI_CLASS;

public:
	/*! Snapshot slots. The drawing thread plays back at most one at a time, but it may be any
	 * number of built frames behind: a frame it did not take in time is dropped, not drawn.
	 */
	static constexpr int32_t FrameCount = 3;

	SwfMeshEntity();

	~SwfMeshEntity() override;

	/*! The inner mesh, the movie, a target of the given size, the display renderer set up on it
	 * and a movie player; false with one error line when any of them cannot be had.
	 */
	bool create(korvane::mesh::MeshEntity* meshEntity, korvane::resource::IResourceManager* resourceManager, korvane::render::IRenderSystem* renderSystem,
		const korvane::resource::ResourceRef<korvane::flash::FlashMovie>& movie, SwfMeshDisplayRenderer* displayRenderer, uint32_t textureWidth,
		uint32_t textureHeight);

	//! Destroys the inner mesh, the movie player, the display renderer and the target, in that order.
	void destroy() override;

	//! The inner mesh's update, then the movie's progress.
	void update(const korvane::world::EntityUpdate* update) override;

	void setTransform(const korvane::Transform& transform) override;

	//! False without an inner mesh.
	bool getTransform(korvane::Transform& outTransform) const override;

	//! The inner mesh's box, empty without one.
	korvane::Aabb getBoundingBox() const override;

	//! In the default pass: a new movie frame is recorded and the movie's draw queued; then the inner mesh.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView, float distance) override;

	//! "MovieTexture": the target's colour texture.
	void setParameters(korvane::render::ProgramParameters* programParameters) override;

	//! Null before a successful create.
	korvane::flash::FlashMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }

	korvane::mesh::MeshEntity* getMeshEntity() const { return m_meshEntity; }

	korvane::render::RenderTargetSet* getRenderTarget() const { return m_renderTarget; }

	bool isDirty() const { return m_dirty; }

	//! How many snapshots the drawing thread has played back into the target.
	uint32_t getDrawCount() const { return m_drawCount.load(std::memory_order_acquire); }

private:
	class MovieRenderBlock;

	korvane::Ref<korvane::mesh::MeshEntity> m_meshEntity;
	korvane::resource::ResourceRef<korvane::flash::FlashMovie> m_movie;
	korvane::Ref<korvane::render::RenderTargetSet> m_renderTarget;
	korvane::Ref<SwfMeshDisplayRenderer> m_displayRenderer;
	korvane::Ref<korvane::flash::FlashMoviePlayer> m_moviePlayer;
	bool m_dirty = false;
	//! The slot of the last snapshot; -1 before the first.
	int32_t m_slot = -1;
	//! Counted on the drawing thread, read anywhere.
	std::atomic<uint32_t> m_drawCount{ 0 };
	//! Set while a slot is recorded or played back; neither thread touches a slot the other holds.
	std::atomic<bool> m_slotHeld[FrameCount] = {};
};

}
