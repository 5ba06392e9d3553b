#pragma once

#include <cstdint>
#include <map>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Render/Shader/Edge.h"
#include "Render/Shader/Node.h"

namespace korvane::render
{

/*! A vertex and a pixel program as a data-flow graph of nodes and edges. Only read, never
 * edited: after reading, the edges are indexed by the input pin they end at.
 */
class ShaderGraph : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	const RefArray<Node>& getNodes() const { return m_nodes; }

	const RefArray<Edge>& getEdges() const { return m_edges; }

	//! The edge that ends at the pin (the last one stored, when several do), or null.
	Ref<Edge> findEdge(const InputPin* inputPin) const;

	//! The output pin whose value flows into the pin, or null.
	const OutputPin* findSourcePin(const InputPin* inputPin) const;

	//! Appends the nodes of the type or a type derived from it; answers the array's size.
	uint32_t findNodesOf(const TypeInfo& nodeType, RefArray<Node>& outNodes) const;

	void rebuildIndex();

	bool serialize(ISerializer& serializer) override;

private:
	RefArray<Node> m_nodes;
	RefArray<Edge> m_edges;
	std::map<const InputPin*, Ref<Edge>> m_destinations;
};

}
