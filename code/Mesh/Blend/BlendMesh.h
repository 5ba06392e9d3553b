#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
#include "Core/RefArray.h"
#include "Core/Thread/Functor.h"
#include "Mesh/Blend/BlendSources.h"
#include "Mesh/IMesh.h"
#include "Mesh/MeshResourcePart.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/Shader.h"
#include "Render/Types.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{
class IRenderSystem;
class RenderContext;
class VertexBuffer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class WorldRenderView;
}

namespace korvane::mesh
{

class IMeshParameterCallback;

/*! A base mesh deformed on the CPU by a weighted sum of blend targets. The sources stay in system
 * memory; every entity that shows the mesh owns an instance with its own output.
 *
 * The main thread builds frames while the render thread draws earlier ones, so the blend never
 * touches a vertex buffer: it writes a CPU copy, and every block that draws the output copies it
 * into the buffer on the render thread before its draw unless an earlier draw already has. So the
 * first pass that is drawn uploads, whichever it is, and a blend whose frame is never drawn is
 * uploaded by the next draw; an upload that fails makes the next frame blend again.
 */
class BlendMesh : public IMesh
{
	KORVANE_RTTI_CLASS;

public:
	//! Blends of more vertices than this are split over four jobs.
	static constexpr uint32_t SingleJobVertexLimit = 1000;

	//! A vertex range [first, end) of one blend job.
	struct Range
	{
		uint32_t first;
		uint32_t end;
	};

	//! The output of one entity: two vertex buffers written in turn, and the weights last blended.
	class Instance : public Object
	{
	public:
		Instance();

		~Instance() override;

		//! Blends so far; the lowest bit picks the output buffer the next blend writes.
		uint32_t getBlendCount() const { return m_counter; }

		const std::vector<float>& getWeights() const { return m_weights; }

		render::Mesh* getRenderMesh() const { return m_renderMesh; }

		render::VertexBuffer* getVertexBuffer(uint32_t index) const { return m_vertexBuffers[index]; }

		//! The vertices of the last blend, as they are (or will be) in the current output buffer.
		const uint8_t* getBlendedVertices() const;

	private:
		friend class BlendMesh;
		class DrawBlock;

		//! What an output buffer holds.
		enum class Output
		{
			Empty,
			//! A blend waits in its CPU copy for the first draw to upload it.
			Pending,
			//! The blend is in the buffer, as long as the device keeps the buffer's content.
			Uploaded
		};

		Ref<render::VertexBuffer> m_vertexBuffers[2];
		Ref<render::Mesh> m_renderMesh;
		std::vector<float> m_weights;
		uint32_t m_counter = 0;
		int32_t m_current = -1;

		// Filled by the blend on the main thread only.
		std::vector<uint8_t> m_scratch;

		// Guards the published copies and the output states, which the draws read and change on the render thread.
		std::mutex m_lock;
		std::vector<uint8_t> m_published[2];
		Output m_output[2] = { Output::Empty, Output::Empty };

		bool isOutputValid();

		//! Uploads the pending blend of output index; whether the buffer then holds the blend.
		bool upload(uint32_t index);
	};

	//! Blends [first, end) of the output: the base plus each weighted target, float components only.
	class BlendJob final : public Functor
	{
	public:
		BlendJob(const render::VertexElements* vertexElements, const std::vector<float>* weights, const std::vector<const uint8_t*>* sources,
			uint8_t* output, uint32_t first, uint32_t end);

		void operator()() override;

	private:
		const render::VertexElements* m_vertexElements;
		const std::vector<float>* m_weights;
		const std::vector<const uint8_t*>* m_sources;
		uint8_t* m_output;
		uint32_t m_first;
		uint32_t m_end;
	};

	BlendMesh(render::IRenderSystem* renderSystem, const Guid& shader, BlendSources sources, MeshParts parts,
		std::map<std::wstring, int32_t> targetMap);

	~BlendMesh() override;

	//! Binds the shader through the manager; false when there is none.
	bool bindShader(resource::IResourceManager* resourceManager);

	//! A new output for one entity, or null.
	Ref<Instance> createInstance() const;

	/*! Blends again when the weights changed (or the output was lost), then queues one block per
	 * part of the view's technique.
	 */
	void render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
		Instance* instance, const std::vector<float>& weights, float distance, IMeshParameterCallback* parameterCallback);

	int32_t getBlendTargetCount() const { return int32_t(m_sources.size()) - 1; }

	//! The base mesh's box, whatever the weights.
	Aabb getBoundingBox() const;

	//! The target's index, or -1 for a name the mesh does not know.
	int32_t findBlendTarget(const std::wstring& name) const;

	//! How a blend of that many vertices is split: one range up to the limit, else four.
	static std::vector<Range> getBlendRanges(uint32_t vertexCount);

private:
	Ref<render::IRenderSystem> m_renderSystem;
	resource::ResourceRef<render::Shader> m_shader;
	BlendSources m_sources;
	MeshParts m_parts;
	std::map<std::wstring, int32_t> m_targetMap;

	bool blend(Instance* instance, const std::vector<float>& weights) const;
};

}
