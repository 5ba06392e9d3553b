/*
 * Reads a shader graph and answers questions about its connections. serialize loads nodes and
 * edges, then rebuildIndex maps each destination pin to its edge, and the edge lookups use only
 * that map.
 */
#include "Render/Shader/ShaderGraph.h"

#include "Core/Serialization/RefArrayMember.h"
#include "Render/Shader/ShaderGraphNodes.h"

namespace korvane::render
{
namespace
{

// Walks up the base chain comparing addresses, so it relies on one TypeInfo object per type; a
// null type gives false.
bool isOf(const TypeInfo* type, const TypeInfo& base)
{
	for (; type; type = type->getBase())
	{
		if (type == &base)
			return true;
	}
	return false;
}

// Whatever reads graphs links this file, and with it every node type.
const bool s_nodesLinked = (linkShaderGraphNodes(), true);

}

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.render.ShaderGraph", 0, ShaderGraph, ISerializable)

Ref<Edge> ShaderGraph::findEdge(const InputPin* inputPin) const
{
	if (!inputPin)
		return Ref<Edge>();
	auto it = m_destinations.find(inputPin);
	return it != m_destinations.end() ? it->second : Ref<Edge>();
}

// The pin belongs to its node, so the pointer is good only while that node lives.
const OutputPin* ShaderGraph::findSourcePin(const InputPin* inputPin) const
{
	Ref<Edge> edge = findEdge(inputPin);
	return edge ? edge->getSource() : nullptr;
}

uint32_t ShaderGraph::findNodesOf(const TypeInfo& nodeType, RefArray<Node>& outNodes) const
{
	for (uint32_t i = 0; i < m_nodes.size(); ++i)
	{
		Node* node = m_nodes[i];
		if (node && isOf(&node->getTypeInfo(), nodeType))
			outNodes.push_back(node);
	}
	// Counts earlier entries too: 3 matches appended to an array of 2 give 5.
	return outNodes.size();
}

void ShaderGraph::rebuildIndex()
{
	// Reading again must not leave entries for pins of the former graph.
	m_destinations.clear();
	for (uint32_t i = 0; i < m_edges.size(); ++i)
	{
		Edge* edge = m_edges[i];
		if (edge)
			m_destinations[edge->getDestination()] = edge;
	}
}

bool ShaderGraph::serialize(ISerializer& serializer)
{
	// An item that cannot be read ends its array; what was read stays, and the graph reads.
	serializer >> RefArrayMember<Node>(L"nodes", m_nodes);
	serializer >> RefArrayMember<Edge>(L"edges", m_edges);
	if (serializer.getDirection() == Direction::Read)
		rebuildIndex();
	return true;
}

}
