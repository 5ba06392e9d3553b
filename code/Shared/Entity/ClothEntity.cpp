/*
 * Simulates a sheet of cloth as a grid of nodes and draws it from both sides. create lays out
 * nodes and edges and fills the index buffer once; anchorNode can then give nodes zero weight.
 * update runs fixed steps that move the nodes and pull the edges back towards their rest lengths,
 * and marks the mesh dirty; render writes new vertices only for a dirty mesh and queues their
 * upload before the draw. Nodes are kept in the sheet's own space, so the transform affects only
 * the directions of gravity and wind and the drawing.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include "Core/Log/Log.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderSystem.h"
#include "Render/IndexBuffer.h"
#include "Render/VertexBuffer.h"
#include "Shared/Entity/ClothEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/WorldContext.h"
#include "World/WorldRenderView.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.ClothEntity", ClothEntity, world::SpatialEntity)

namespace
{

const float c_timeStep = 0.033333335f;
// The square of c_timeStep, 1/900 for 1/30; change both together.
const float c_timeStepSquared = 0.0011111113f;
const float c_twoPi = 6.2831855f;

//! A unit vector, or zero for a vector too short to have a direction.
Vector4 safeNormalize(const Vector4& v)
{
	const float length = length3(v);
	if (!(length > 1e-12f))
		return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
	return Vector4(v.x / length, v.y / length, v.z / length, 0.0f);
}

}

//! Copies the vertices filled while the frame was built into the buffer, ahead of the frame's draws.
class ClothEntity::UploadBlock : public render::RenderBlock
{
public:
	// The source is memory taken from the render context, not the nodes, so the simulation can go
	// on before the block runs.
	render::VertexBuffer* vertexBuffer = nullptr;
	const void* vertices = nullptr;
	uint32_t size = 0;

	void render(render::IRenderView*) const override
	{
		// A failed lock leaves the buffer as it was; the next simulated step leads to another
		// upload.
		void* data = vertexBuffer->lock();
		if (!data)
			return;
		std::memcpy(data, vertices, size);
		vertexBuffer->unlock();
	}
};

ClothEntity::ClothEntity(const resource::ResourceRef<render::Shader>& shader)
:	m_shader(shader)
{
}

ClothEntity::~ClothEntity()
{
	destroy();
}

bool ClothEntity::create(render::IRenderSystem* renderSystem, uint32_t resolutionX, uint32_t resolutionY, float scale, float damping,
	uint32_t solverIterations)
{
	// Widened before multiplying: in 32 bits a grid of 2147483649 x 2 would wrap to 2 nodes and
	// pass the check.
	const uint64_t nodeCount = uint64_t(resolutionX) * resolutionY;
	if (nodeCount == 0 || nodeCount > MaxNodeCount)
	{
		log::error << L"Cloth entity failed; grid of " << resolutionX << L" x " << resolutionY << L" nodes out of range" << Endl;
		return false;
	}
	// Every pass walks every edge in each step: a stored count in the billions would hold the update for hours.
	if (solverIterations > MaxSolverIterations)
	{
		log::error << L"Cloth entity failed; " << solverIterations << L" solver iterations, at most " << MaxSolverIterations << L" allowed" << Endl;
		return false;
	}

	const uint32_t X = resolutionX;
	const uint32_t Y = resolutionY;
	// Rows use the same spacing as columns, so cells are square: scale 2 with 4 columns gives 0.5,
	// columns at x = -1, -0.5, 0 and 0.5, and rows from y = 1 downwards.
	const float spacing = scale / float(X);

	m_nodes.resize(0);
	m_nodes.reserve(uint32_t(nodeCount));
	for (uint32_t r = 0; r < Y; ++r)
	{
		for (uint32_t c = 0; c < X; ++c)
		{
			Node node;
			node.position = Vector4(-scale / 2.0f + float(c) * spacing, scale / 2.0f - float(r) * spacing, 0.0f, 1.0f);
			// The difference between the two positions acts as the velocity, so equal ones start
			// the node at rest.
			node.previousPosition = node.position;
			// A single column or row has no extent to spread the texture over.
			node.u = X > 1 ? float(c) / float(X - 1) : 0.0f;
			node.v = Y > 1 ? float(r) / float(Y - 1) : 0.0f;
			node.weight = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
			m_nodes.push_back(node);
		}
	}

	// Edges along the rows, then along the columns, then both diagonals of each cell, which resist
	// shearing; a 3 x 3 grid gets 6 + 6 + 8 = 20. The solver corrects them in this order, each
	// edge seeing the corrections before it, so reordering changes the motion.
	m_edges.resize(0);
	for (uint32_t r = 0; r < Y; ++r)
		for (uint32_t c = 0; c + 1 < X; ++c)
			addEdge(c + r * X, c + 1 + r * X);
	for (uint32_t c = 0; c < X; ++c)
		for (uint32_t r = 0; r + 1 < Y; ++r)
			addEdge(c + r * X, c + (r + 1) * X);
	for (uint32_t r = 0; r + 1 < Y; ++r)
	{
		for (uint32_t c = 0; c + 1 < X; ++c)
		{
			addEdge(c + r * X, c + 1 + (r + 1) * X);
			addEdge(c + 1 + r * X, c + (r + 1) * X);
		}
	}

	m_resolutionX = X;
	m_resolutionY = Y;
	m_scale = scale;
	// The share of its last move that a node keeps in each step: damping 0.1 keeps 0.9.
	m_dampingFactor = Vector4(1.0f - damping, 1.0f - damping, 1.0f - damping, 1.0f - damping);
	m_solverIterations = solverIterations;
	// Two triangles per cell for each side. Both resolutions are at least 1 after the check above,
	// so the subtractions cannot wrap.
	m_triangleCount = (X - 1) * (Y - 1) * 4;

	// Without a render system the cloth still simulates, and render returns early for want of
	// buffers.
	if (!renderSystem)
		return true;

	// These offsets must match the layout of Vertex, which fillVertices writes. The buffer holds
	// every node twice, the front copies first and the back copies nodeCount further on, because
	// the two sides need opposite normals.
	const render::VertexElements elements = {
		render::VertexElement(render::DuPosition, render::DtFloat4, 0),
		render::VertexElement(render::DuNormal, render::DtFloat4, 16),
		render::VertexElement(render::DuCustom, render::DtFloat2, 32, 0),
	};
	m_vertexBuffer = renderSystem->createVertexBuffer(elements, uint32_t(2 * nodeCount * sizeof(Vertex)), true);
	if (!m_vertexBuffer)
	{
		log::error << L"Cloth entity failed; unable to create vertex buffer" << Endl;
		return false;
	}

	// A grid without cells has nothing to draw and no index buffer.
	if (m_triangleCount == 0)
		return true;

	const uint32_t indexCount = (X - 1) * (Y - 1) * 12;
	// With 16-bit indices the highest one, 2 * nodeCount - 1, has to stay within 65535, so
	// MaxNodeCount must not be raised above 32768.
	m_indexBuffer = renderSystem->createIndexBuffer(render::ItUInt16, indexCount * sizeof(uint16_t), false);
	uint16_t* indices = m_indexBuffer ? static_cast<uint16_t*>(m_indexBuffer->lock()) : nullptr;
	if (!indices)
	{
		log::error << L"Cloth entity failed; unable to create index buffer" << Endl;
		return false;
	}
	const uint32_t n = uint32_t(nodeCount);
	for (uint32_t r = 0; r + 1 < Y; ++r)
	{
		for (uint32_t c = 0; c + 1 < X; ++c)
		{
			const uint32_t a = c + r * X;
			const uint32_t b = a + X;
			// The back uses the vertices n further on in reverse winding. In a grid of 3 x 2
			// nodes, n is 6 and the first cell has a = 0 and b = 3: front 0 1 3 and 1 4 3, back 6
			// 9 7 and 7 9 10.
			const uint32_t cell[12] = { a, a + 1, b, a + 1, b + 1, b, a + n, b + n, a + 1 + n, a + 1 + n, b + n, b + 1 + n };
			for (uint32_t index : cell)
				*indices++ = uint16_t(index);
		}
	}
	m_indexBuffer->unlock();
	return true;
}

void ClothEntity::anchorNode(uint32_t index)
{
	// Zero weight makes step skip the node's own motion and scales its edge corrections to
	// nothing. Call this after create, which gives all nodes weight 1 again; an index outside the
	// grid is ignored.
	if (index < m_nodes.size())
		m_nodes[index].weight = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

void ClothEntity::destroy()
{
	if (m_vertexBuffer)
	{
		m_vertexBuffer->destroy();
		m_vertexBuffer = nullptr;
	}
	if (m_indexBuffer)
	{
		m_indexBuffer->destroy();
		m_indexBuffer = nullptr;
	}
	// The nodes stay, so update still simulates after this, but render no longer draws.
	m_shader = resource::ResourceRef<render::Shader>();
}

void ClothEntity::update(const world::EntityUpdate* update)
{
	// Gravity and wind are fixed world directions seen from the sheet; the wind's strength
	// follows the clock as it was before this update.
	const float windStrength = std::cos(0.25f * m_clock);
	const Quaternion inverseRotation = m_transform.getRotation().inverse();
	const Vector4 gravity = inverseRotation.rotate(Vector4(0.0f, -0.5f, 0.0f, 0.0f));
	const Vector4 wind = inverseRotation.rotate(Vector4(0.0f, 0.0f, -0.6f, 0.0f)) * SimdScalar(windStrength);

	// The clock runs at twice the passed time, and steps are taken until the simulation has caught
	// up: 1/60 s adds 1/30 and asks for about one step, 0.5 s for about thirty. There is no cap,
	// so a long pause is paid for in a single call.
	m_clock += 2.0f * update->getDeltaTime();
	while (m_simulatedTime < m_clock)
	{
		step(gravity, wind);
		m_dirty = true;
		m_simulatedTime += c_timeStep;
	}
}

void ClothEntity::step(const Vector4& gravity, const Vector4& wind)
{
	m_bounds = Aabb();
	for (Node& node : m_nodes)
	{
		if (node.weight.x < 1e-6f)
			continue;
		const Vector4& p = node.position;
		// A ripple that varies over the sheet and drifts with the clock: at clock 0 a node at x =
		// 0.25 gets 0.4 * sin(pi / 2) = 0.4 along Z, one at x = 0 gets none.
		const Vector4 wave(0.0f, 0.4f * std::cos(c_twoPi * p.y + 0.2f * m_clock), 0.4f * std::sin(c_twoPi * p.x + 0.2f * m_clock), 0.0f);
		const Vector4 acceleration = wave + wind + gravity;
		// A Verlet step: the last move, damped, is repeated and the acceleration added. With
		// damping 0.1, a fall of 0.01 under gravity alone becomes 0.009 + 0.5 / 900, about
		// 0.00956. As no velocity is stored, the edge corrections below also change the next move.
		const Vector4 position = p + (p - node.previousPosition) * m_dampingFactor + acceleration * node.weight * SimdScalar(c_timeStepSquared);
		// p refers to node.position, so the old place has to be saved before the new one is
		// written.
		node.previousPosition = p;
		node.position = position;
		m_bounds.grow(position);
	}

	const uint32_t X = m_resolutionX;
	const uint32_t Y = m_resolutionY;
	// Correcting one edge disturbs those that share its nodes, so more passes bring a stiffer
	// sheet. With 0 passes neither edges nor bending act.
	for (uint32_t iteration = 0; iteration < m_solverIterations; ++iteration)
	{
		for (const Edge& edge : m_edges)
		{
			Node& node0 = m_nodes[edge.index0];
			Node& node1 = m_nodes[edge.index1];
			const Vector4 d = node1.position - node0.position;
			const float length = length3(d);
			if (length <= 1e-6f)
				continue;
			// Each end takes half of the error: at rest length 1 and length 1.2, both move 0.1
			// towards each other. The skip above avoids dividing by a length near zero. An end of
			// weight 0 does not move here, so its edge closes only half of the error per pass.
			const Vector4 correction = d * SimdScalar((length - edge.restLength.x) / length);
			node0.position += node0.weight * correction * SimdScalar(0.5f);
			node1.position -= node1.weight * correction * SimdScalar(0.5f);
		}

		if (X <= 2 || Y <= 2)
			continue;
		for (uint32_t r = 1; r + 1 < Y; ++r)
		{
			for (uint32_t c = 1; c + 1 < X; ++c)
			{
				Vector4& p = m_nodes[c + r * X].position;
				// Bending needs a neighbour on both sides, so only inner nodes take part. p refers
				// to the node itself, and the second call starts from where the first left it.
				bend(p, m_nodes[c - 1 + r * X].position, m_nodes[c + 1 + r * X].position);
				bend(p, m_nodes[c + (r - 1) * X].position, m_nodes[c + (r + 1) * X].position);
			}
		}
	}
}

void ClothEntity::bend(Vector4& p, const Vector4& a, const Vector4& b)
{
	// Coincident neighbours have no direction; their zero vectors leave the node alone.
	const Vector4 da = safeNormalize(a - p);
	const Vector4 db = safeNormalize(b - p);
	// Opposite directions mean the node already lies between its neighbours on a straight line; da
	// + db would then be close to zero and give no usable direction.
	if (!(dot3(da, db) > -0.999999f))
		return;
	const Vector4 n = safeNormalize(da + db);
	const Vector4 mid = (a + b) * SimdScalar(0.5f);
	// Takes away 0.25 percent of the node's distance from the midpoint, measured along the
	// bisector: with neighbours at (-1, 0) and (1, 0), a node at (0, 1) moves to (0, 0.9975).
	p -= n * SimdScalar(0.0025f * dot3(p - mid, n));
}

void ClothEntity::setTransform(const Transform& transform)
{
	m_transform = transform;
}

bool ClothEntity::getTransform(Transform& outTransform) const
{
	outTransform = m_transform;
	return true;
}

Aabb ClothEntity::getBoundingBox() const
{
	return m_bounds;
}

void ClothEntity::fillVertices(Vertex* outVertices) const
{
	const int32_t X = int32_t(m_resolutionX);
	const int32_t Y = int32_t(m_resolutionY);
	const uint32_t n = m_nodes.size();
	for (int32_t r = 0; r < Y; ++r)
	{
		for (int32_t c = 0; c < X; ++c)
		{
			const Node& node = m_nodes[uint32_t(c + r * X)];
			const Vector4& p = node.position;
			// At a border a missing neighbour stands one unit away in its own direction.
			const Vector4 left = c > 0 ? m_nodes[uint32_t(c - 1 + r * X)].position : p + Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
			const Vector4 right = c + 1 < X ? m_nodes[uint32_t(c + 1 + r * X)].position : p + Vector4(1.0f, 0.0f, 0.0f, 0.0f);
			const Vector4 above = r > 0 ? m_nodes[uint32_t(c + (r - 1) * X)].position : p + Vector4(0.0f, 1.0f, 0.0f, 0.0f);
			const Vector4 below = r + 1 < Y ? m_nodes[uint32_t(c + (r + 1) * X)].position : p + Vector4(0.0f, -1.0f, 0.0f, 0.0f);
			// Adds the normals of two opposite corners at the node. On a flat sheet both are (1,
			// 0, 0) x (0, -1, 0) = (0, 0, -1) in direction.
			Vector4 normal = safeNormalize(cross(right - p, below - p) + cross(p - left, p - above));
			// Neighbours folded onto the node leave no plane: the sheet's rest normal stands in.
			if (normal == Vector4(0.0f, 0.0f, 0.0f, 0.0f))
				normal = Vector4(0.0f, 0.0f, -1.0f, 0.0f);

			const uint32_t index = uint32_t(c + r * X);
			Vertex& front = outVertices[index];
			Vertex& back = outVertices[index + n];
			for (int32_t k = 0; k < 4; ++k)
			{
				front.position[k] = back.position[k] = p[k];
				front.normal[k] = normal[k];
				back.normal[k] = -normal[k];
			}
			front.texCoord[0] = back.texCoord[0] = node.u;
			front.texCoord[1] = back.texCoord[1] = node.v;
		}
	}
}

void ClothEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView)
{
	// The early returns leave m_dirty set, so the first call that gets through still uploads the
	// latest nodes.
	if (!m_vertexBuffer || !m_indexBuffer || !m_shader.validate())
		return;
	render::Shader* shader = m_shader.get();
	if (!shader->hasTechnique(worldRenderView->getTechnique()))
		return;

	render::RenderContext* renderContext = worldContext->getRenderContext();
	if (m_dirty)
	{
		const uint32_t size = m_nodes.size() * 2 * uint32_t(sizeof(Vertex));
		auto* vertices = static_cast<Vertex*>(renderContext->alloc(16, size));
		auto* upload = renderContext->allocBlock<UploadBlock>();
		if (!vertices || !upload)
			return;
		fillVertices(vertices);
		upload->vertexBuffer = m_vertexBuffer;
		upload->vertices = vertices;
		upload->size = size;
		// The lowest distance puts the copy before the draw at distance 0 in the same queue; the
		// other way round, the draw would show the previous vertices.
		upload->distance = -std::numeric_limits<float>::max();
		renderContext->draw(render::RqOpaque, upload);
		// Cleared only once the upload is queued: a failed allocation above is tried again on the
		// next call, and further calls before the next step reuse this upload.
		m_dirty = false;
	}

	auto* block = renderContext->allocBlock<render::IndexedRenderBlock>();
	auto* programParams = renderContext->allocBlock<render::ProgramParameters>();
	if (!block || !programParams)
		return;
	block->distance = 0.0f;
	block->shader = shader;
	block->programParams = programParams;
	block->indexBuffer = m_indexBuffer;
	block->vertexBuffer = m_vertexBuffer;
	block->primitive = render::PtTriangles;
	block->offset = 0;
	block->count = int32_t(m_triangleCount);
	block->minIndex = 0;
	// Both sides count, so the last vertex is 2n - 1.
	block->maxIndex = int32_t(m_nodes.size() * 2 - 1);

	const Matrix44 world = m_transform.toMatrix44();
	programParams->beginParameters(renderContext);
	programParams->setTechnique(worldRenderView->getTechnique());
	worldRenderView->setObjectProgramParameters(programParams, world, world, m_bounds);
	programParams->endParameters(renderContext);
	renderContext->draw(render::RqOpaque, block);
}

void ClothEntity::addEdge(uint32_t index0, uint32_t index1)
{
	Edge edge;
	edge.index0 = int32_t(index0);
	edge.index1 = int32_t(index1);
	// Measured from the nodes as create has just placed them, so edges must be added before a step
	// moves anything. At spacing 0.5 a straight edge gets 0.5 and a diagonal about 0.707.
	const float restLength = length3(m_nodes[index1].position - m_nodes[index0].position);
	edge.restLength = Vector4(restLength, restLength, restLength, restLength);
	m_edges.push_back(edge);
}

}
