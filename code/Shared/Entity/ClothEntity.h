#pragma once

#include <cstdint>
#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Ref.h"
#include "Render/Resource/Shader.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntity.h"

namespace korvane::render
{
class IndexBuffer;
class IRenderSystem;
class VertexBuffer;
}

namespace korvane::world
{
class WorldContext;
class WorldRenderView;
}

namespace game
{

/*! A sheet of cloth: a grid of mass points in the entity's own space, moved by Verlet
 * integration at a fixed 1/30 s under gravity, a slowly turning wind and a wave, held together
 * by distance constraints and a light bending pass. Anchored nodes have weight zero and stay
 * where they are built.
 *
 * The simulation and the vertex fill run on the thread that updates and builds frames; the
 * filled vertices travel in the frame's render context and reach the vertex buffer on the thread
 * that draws the frame, so a buffer being drawn is never written.
 */
class ClothEntity : public korvane::world::SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	struct alignas(16) Node
	{
		korvane::Vector4 position;
		korvane::Vector4 previousPosition;
		float u = 0.0f;
		float v = 0.0f;
		korvane::Vector4 weight;
	};

	struct alignas(16) Edge
	{
		int32_t index0 = 0;
		int32_t index1 = 0;
		korvane::Vector4 restLength;
	};

	//! Front and back vertices: position, normal, texture coordinate.
	struct Vertex
	{
		float position[4];
		float normal[4];
		float texCoord[2];
	};

	static_assert(sizeof(Vertex) == 40);

	//! 16-bit indices address both faces: at most 32768 nodes.
	static constexpr uint32_t MaxNodeCount = 32768;
	//! Constraint passes per step at most.
	static constexpr uint32_t MaxSolverIterations = 64;

	explicit ClothEntity(const korvane::resource::ResourceRef<korvane::render::Shader>& shader);

	~ClothEntity() override;

	/*! Builds the grid, its edges and, with a render system, its buffers. False with one error
	 * line for an empty or oversized grid or buffers that cannot be made.
	 */
	bool create(korvane::render::IRenderSystem* renderSystem, uint32_t resolutionX, uint32_t resolutionY, float scale, float damping,
		uint32_t solverIterations);

	//! The node keeps its place from now on (weight zero).
	void anchorNode(uint32_t index);

	void destroy() override;

	//! Simulation steps of 1/30 s until the cloth time catches up with the clock.
	void update(const korvane::world::EntityUpdate* update) override;

	void setTransform(const korvane::Transform& transform) override;

	bool getTransform(korvane::Transform& outTransform) const override;

	//! The free nodes' box right after the integration of the last step.
	korvane::Aabb getBoundingBox() const override;

	//! Queues the sheet when the shader has the view's technique; refills the vertices when moved.
	void render(korvane::world::WorldContext* worldContext, korvane::world::WorldRenderView* worldRenderView);

	//! Both faces' vertices from the nodes as they are: 2 × node count entries.
	void fillVertices(Vertex* outVertices) const;

	const korvane::AlignedArray<Node>& getNodes() const { return m_nodes; }

	const korvane::AlignedArray<Edge>& getEdges() const { return m_edges; }

	uint32_t getTriangleCount() const { return m_triangleCount; }

	float getClock() const { return m_clock; }

	float getSimulatedTime() const { return m_simulatedTime; }

	bool isDirty() const { return m_dirty; }

	korvane::render::VertexBuffer* getVertexBuffer() const { return m_vertexBuffer; }

	korvane::render::IndexBuffer* getIndexBuffer() const { return m_indexBuffer; }

	const korvane::resource::ResourceRef<korvane::render::Shader>& getShader() const { return m_shader; }

private:
	class UploadBlock;

	korvane::AlignedArray<Node> m_nodes;
	korvane::AlignedArray<Edge> m_edges;
	korvane::Transform m_transform;
	float m_clock = 0.0f;
	float m_simulatedTime = 0.0f;
	float m_scale = 1.0f;
	korvane::Vector4 m_dampingFactor = korvane::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
	uint32_t m_solverIterations = 0;
	uint32_t m_resolutionX = 0;
	uint32_t m_resolutionY = 0;
	uint32_t m_triangleCount = 0;
	korvane::Aabb m_bounds;
	bool m_dirty = false;
	korvane::Ref<korvane::render::VertexBuffer> m_vertexBuffer;
	korvane::Ref<korvane::render::IndexBuffer> m_indexBuffer;
	korvane::resource::ResourceRef<korvane::render::Shader> m_shader;

	void addEdge(uint32_t index0, uint32_t index1);

	//! One simulation step at the current clock under the update's wind and gravity.
	void step(const korvane::Vector4& gravity, const korvane::Vector4& wind);

	//! Pulls a node towards the line of two neighbours when they are not opposite.
	static void bend(korvane::Vector4& p, const korvane::Vector4& a, const korvane::Vector4& b);
};

}
