/*
 * Blends a base mesh with weighted targets on the CPU and queues the result for drawing. render()
 * compares the weights with those last blended; on a change blend() fills a scratch copy, in four
 * jobs for big meshes, and swaps it into one of two published slots marked Pending. The queued
 * draw blocks later call upload(), which copies that slot into its vertex buffer once. Both
 * threads meet only in the published slots and their states, under the instance's lock.
 * bindShader() and createInstance() must have succeeded before render() draws anything.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "Mesh/Blend/BlendMesh.h"
#include "Mesh/IMeshParameterCallback.h"
#include "Mesh/MeshPartBlocks.h"
#include "Render/IRenderSystem.h"
#include "Render/IndexBuffer.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceManager.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh
{
namespace
{

// Serves twice: weights up to this size are not added at all, and a weight must move by at least
// this much to cause a new blend.
constexpr float WeightEpsilon = 1e-6f;

// Vertex data has no alignment of its own: floats are copied in and out.
inline void addScaled(uint8_t* output, const uint8_t* source, float weight)
{
	float value;
	float addend;
	std::memcpy(&value, output, sizeof(float));
	std::memcpy(&addend, source, sizeof(float));
	value += addend * weight;
	std::memcpy(output, &value, sizeof(float));
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.BlendMesh", BlendMesh, IMesh)

//! Draws one part of an output, uploading its pending blend first.
class BlendMesh::Instance::DrawBlock : public render::SimpleRenderBlock
{
public:
	Instance* instance = nullptr;
	uint32_t index = 0;

	void render(render::IRenderView* renderView) const override
	{
		// Without a successful upload the buffer does not hold this blend, so the part is not
		// drawn.
		if (instance->upload(index))
			SimpleRenderBlock::render(renderView);
	}
};

BlendMesh::Instance::Instance() = default;

BlendMesh::Instance::~Instance() = default;

const uint8_t* BlendMesh::Instance::getBlendedVertices() const
{
	// Read without the lock: upload() only reads the published copies and blend() alone swaps
	// them, so call this on the thread that blends.
	return m_current >= 0 ? m_published[m_current].data() : nullptr;
}

// A blend not uploaded yet counts as valid: whichever draw of it comes first uploads it.
bool BlendMesh::Instance::isOutputValid()
{
	// m_current is -1 until the first blend, so this test also keeps the indices below in range.
	if (m_current < 0 || !m_renderMesh->getVertexBuffer())
		return false;
	std::lock_guard<std::mutex> lock(m_lock);
	const Output output = m_output[m_current];
	return output == Output::Pending || (output == Output::Uploaded && m_vertexBuffers[m_current]->isContentValid());
}

bool BlendMesh::Instance::upload(uint32_t index)
{
	std::lock_guard<std::mutex> lock(m_lock);
	render::VertexBuffer* vertexBuffer = m_vertexBuffers[index];
	// One block is queued per part and pass, all sharing this output; the first one copies and the
	// later ones end here.
	if (m_output[index] == Output::Uploaded)
		return vertexBuffer->isContentValid();
	if (m_output[index] != Output::Pending)
		return false;

	// A buffer that cannot be written loses this blend; the next frame blends again.
	void* data = vertexBuffer->lock();
	if (!data)
	{
		m_output[index] = Output::Empty;
		return false;
	}
	const std::vector<uint8_t>& vertices = m_published[index];
	// blend() publishes whole vertices only, so the copy can be shorter than the buffer: 100 bytes
	// with 32-byte vertices give 96.
	std::memcpy(data, vertices.data(), std::min<size_t>(vertices.size(), vertexBuffer->getBufferSize()));
	vertexBuffer->unlock();
	m_output[index] = Output::Uploaded;
	return true;
}

// Keeps pointers, not copies: the layout, weights, sources and output must all outlive the job.
BlendMesh::BlendJob::BlendJob(const render::VertexElements* vertexElements, const std::vector<float>* weights,
	const std::vector<const uint8_t*>* sources, uint8_t* output, uint32_t first, uint32_t end)
:	m_vertexElements(vertexElements)
,	m_weights(weights)
,	m_sources(sources)
,	m_output(output)
,	m_first(first)
,	m_end(end)
{
}

void BlendMesh::BlendJob::operator()()
{
	const uint32_t vertexSize = render::getVertexSize(*m_vertexElements);
	if (vertexSize == 0 || m_end <= m_first)
		return;

	// Jobs of one blend write separate byte ranges of the same output and so need no lock. With
	// 32-byte vertices, range [250, 500) starts at byte 8000 and covers 8000 bytes.
	const size_t begin = size_t(m_first) * vertexSize;
	const size_t size = size_t(m_end - m_first) * vertexSize;
	// Source 0 is the base and must exist. Copying it first also overwrites whatever an earlier
	// blend left in the reused scratch memory.
	std::memcpy(m_output + begin, (*m_sources)[0] + begin, size);

	// Byte offsets of the float components of one vertex; other data types keep the base's value.
	constexpr uint32_t MaxComponents = 64;
	uint32_t components[MaxComponents];
	uint32_t componentCount = 0;
	for (const render::VertexElement& element : *m_vertexElements)
	{
		uint32_t count = 0;
		switch (element.type)
		{
		case render::DtFloat1: count = 1; break;
		case render::DtFloat2: count = 2; break;
		case render::DtFloat3: count = 3; break;
		case render::DtFloat4: count = 4; break;
		default: break;
		}
		// A DtFloat3 at offset 12 adds 12, 16 and 20. Components past the 64th are not listed and
		// keep the base's value.
		for (uint32_t c = 0; c < count && componentCount < MaxComponents; ++c)
			components[componentCount++] = element.offset + c * 4;
	}

	// A vertex made of floats alone, in order, is one run of floats over the whole range.
	bool flat = componentCount * 4 == vertexSize;
	// Float3 at 0, Float3 at 12 and Float2 at 24 give offsets 0 to 28 in a 32-byte vertex, which
	// is flat. Elements listed out of offset order can match in size but fail here, and take the
	// slower loop to the same result.
	for (uint32_t i = 0; flat && i < componentCount; ++i)
		flat = components[i] == i * 4;

	// Weights beyond the targets have no source to read.
	const size_t weightCount = std::min(m_weights->size(), m_sources->size() - 1);
	for (size_t i = 0; i < weightCount; ++i)
	{
		const float weight = (*m_weights)[i];
		if (std::abs(weight) <= WeightEpsilon)
			continue;
		// Target i is source i + 1, after the base. Its value is added with no base subtracted:
		// base 2.0, target 0.5 and weight 0.5 give 2.25.
		const uint8_t* source = (*m_sources)[i + 1] + begin;
		uint8_t* output = m_output + begin;
		if (flat)
		{
			for (size_t at = 0; at < size; at += 4)
				addScaled(output + at, source + at, weight);
		}
		else
		{
			for (size_t vertex = 0; vertex < size; vertex += vertexSize)
			{
				for (uint32_t c = 0; c < componentCount; ++c)
					addScaled(output + vertex + components[c], source + vertex + components[c], weight);
			}
		}
	}
}

BlendMesh::BlendMesh(render::IRenderSystem* renderSystem, const Guid& shader, BlendSources sources, MeshParts parts,
	std::map<std::wstring, int32_t> targetMap)
:	m_renderSystem(renderSystem)
,	m_shader(shader)
,	m_sources(std::move(sources))
,	m_parts(std::move(parts))
,	m_targetMap(std::move(targetMap))
{
}

BlendMesh::~BlendMesh() = default;

bool BlendMesh::bindShader(resource::IResourceManager* resourceManager)
{
	return resourceManager && resourceManager->bind(m_shader) && m_shader.validate();
}

Ref<BlendMesh::Instance> BlendMesh::createInstance() const
{
	const render::Mesh* base = m_sources.getMesh(0);
	if (!m_renderSystem || !base->getVertexBuffer())
		return nullptr;

	Ref<Instance> instance = new Instance();
	// With two outputs, a new blend can be published in one slot while draws already queued still
	// use the other.
	for (Ref<render::VertexBuffer>& vertexBuffer : instance->m_vertexBuffers)
	{
		vertexBuffer = m_renderSystem->createVertexBuffer(base->getVertexElements(), base->getVertexBuffer()->getBufferSize(), true);
		if (!vertexBuffer)
			return nullptr;
	}

	Ref<render::IndexBuffer> indexBuffer;
	if (render::IndexBuffer* baseIndexBuffer = base->getIndexBuffer())
	{
		indexBuffer = m_renderSystem->createIndexBuffer(baseIndexBuffer->getIndexType(), baseIndexBuffer->getBufferSize(), false);
		if (!indexBuffer)
			return nullptr;
		void* source = baseIndexBuffer->lock();
		void* destination = source ? indexBuffer->lock() : nullptr;
		if (destination)
		{
			std::memcpy(destination, source, baseIndexBuffer->getBufferSize());
			indexBuffer->unlock();
		}
		// Unlocks the base's indices on the failure path too, before the return below.
		if (source)
			baseIndexBuffer->unlock();
		if (!destination)
			return nullptr;
	}

	// The vertex buffer is left unset here; blend() sets it, and isOutputValid() reports false
	// until then.
	instance->m_renderMesh = new render::Mesh();
	instance->m_renderMesh->setVertexElements(base->getVertexElements());
	instance->m_renderMesh->setIndexBuffer(indexBuffer);
	instance->m_renderMesh->setParts(base->getParts());
	instance->m_renderMesh->setBoundingBox(base->getBoundingBox());
	return instance;
}

std::vector<BlendMesh::Range> BlendMesh::getBlendRanges(uint32_t vertexCount)
{
	if (vertexCount <= SingleJobVertexLimit)
		return { { 0, vertexCount } };
	// Neighbouring ranges share a bound, so no vertex is skipped or blended twice. For 1001
	// vertices the bounds are 0, 250, 500, 750 and 1001; the last range takes the remainder.
	const uint32_t n = vertexCount;
	return { { 0, n / 4 }, { n / 4, n * 2 / 4 }, { n * 2 / 4, n * 3 / 4 }, { n * 3 / 4, n } };
}

bool BlendMesh::blend(Instance* instance, const std::vector<float>& weights) const
{
	const render::VertexElements& vertexElements = instance->m_renderMesh->getVertexElements();
	const uint32_t vertexSize = render::getVertexSize(vertexElements);
	// Even counts write slot 0 and odd counts slot 1, so this is never the slot of the blend just
	// before.
	const uint32_t index = instance->m_counter & 1;
	render::VertexBuffer* target = instance->m_vertexBuffers[index];
	if (vertexSize == 0)
		return false;
	const uint32_t vertexCount = target->getBufferSize() / vertexSize;

	instance->m_scratch.resize(size_t(vertexCount) * vertexSize);
	uint8_t* output = instance->m_scratch.data();
	const std::vector<Range> ranges = getBlendRanges(vertexCount);
	if (ranges.size() == 1)
		BlendJob(&vertexElements, &weights, &m_sources.getVertices(), output, ranges[0].first, ranges[0].end)();
	else
	{
		Job jobs[4];
		bool pooled = true;
		for (size_t i = 0; i < 4; ++i)
		{
			jobs[i] = new BlendJob(&vertexElements, &weights, &m_sources.getVertices(), output, ranges[i].first, ranges[i].end);
			pooled = pooled && jobs[i].getFunctor();
		}
		// The swap below relies on fork() returning only once all four jobs are done, as they
		// write into the scratch copy.
		if (pooled)
			JobManager::getInstance().fork(jobs);
		else
		{
			// The functor pool ran dry: blend here rather than not at all.
			BlendJob(&vertexElements, &weights, &m_sources.getVertices(), output, 0, vertexCount)();
		}
	}

	{
		// Only the swap is done under the lock, so a draw never waits for the blending itself. The
		// scratch vector gets the slot's old storage back for the next blend.
		std::lock_guard<std::mutex> lock(instance->m_lock);
		instance->m_published[index].swap(instance->m_scratch);
		instance->m_output[index] = Instance::Output::Pending;
	}

	instance->m_renderMesh->setVertexBuffer(target);
	instance->m_weights = weights;
	instance->m_current = int32_t(index);
	++instance->m_counter;
	return true;
}

void BlendMesh::render(render::RenderContext* renderContext, world::WorldRenderView* worldRenderView, const Transform& worldTransform,
	Instance* instance, const std::vector<float>& weights, float distance, IMeshParameterCallback* parameterCallback)
{
	if (!instance || !m_shader.validate())
		return;

	// The size is compared first, so the loop below never reads past the stored weights.
	bool blendNeeded = !instance->isOutputValid() || instance->m_weights.size() != weights.size();
	// Compares with the weights last blended, not those of the last frame, so slow changes add up:
	// steps of 4e-7 cause a blend at the third, at 1.2e-6.
	for (size_t i = 0; !blendNeeded && i < weights.size(); ++i)
		blendNeeded = std::abs(weights[i] - instance->m_weights[i]) >= WeightEpsilon;
	if (blendNeeded)
		blend(instance, weights);

	if (!instance->isOutputValid())
		return;
	auto it = m_parts.find(worldRenderView->getTechnique());
	if (it == m_parts.end())
		return;

	const Matrix44 world = worldTransform.toMatrix44();
	const Aabb box = getBoundingBox();
	const uint32_t index = uint32_t(instance->m_current);
	queuePartBlocksOf<Instance::DrawBlock>(renderContext, m_shader.get(), instance->m_renderMesh, instance->m_renderMesh->getVertexBuffer(),
		it->second, distance,
		[&](Instance::DrawBlock* block) {
			block->instance = instance;
			// The block keeps its own index because m_current may already name the other slot when
			// the render thread draws.
			block->index = index;
		},
		[&](render::ProgramParameters* programParams) {
			worldRenderView->setObjectProgramParameters(programParams, world, world, box);
			if (parameterCallback)
				parameterCallback->setParameters(programParams);
		});
}

Aabb BlendMesh::getBoundingBox() const
{
	return m_sources.getMesh(0)->getBoundingBox();
}

int32_t BlendMesh::findBlendTarget(const std::wstring& name) const
{
	auto it = m_targetMap.find(name);
	return it != m_targetMap.end() ? it->second : -1;
}

}
