/*
 * Saves and restores a graph edge as two composites, source and destination, each holding a node
 * reference and a pin name. One template handles both ends, and a specialised lookup turns the
 * name back into a pin of the right kind. Because pins are found by name, renaming one in a node's
 * table disconnects edges stored under the old name.
 */
#include "Render/Shader/Edge.h"

#include <string>
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Render/Shader/Node.h"

namespace korvane::render
{
namespace
{

// "node" then "name"; reading looks the pin up by name on the node read.
template <typename Pin>
class PinMember : public CompositeMember
{
public:
	// Keeps the addresses of the edge's members, since serialize() is const yet must assign them.
	PinMember(const wchar_t* name, const Pin*& pin, Ref<Node>& node) : CompositeMember(name, true), m_pin(&pin), m_node(&node) {}

	bool serialize(ISerializer& serializer) const override
	{
		if (serializer.getDirection() == Direction::Write)
		{
			// An unconnected end is written as a null node with an empty name.
			Ref<Node> node(*m_pin ? (*m_pin)->getNode() : nullptr);
			std::wstring name = *m_pin ? (*m_pin)->getName() : std::wstring();
			if (!(serializer >> ObjectRefMember<Node>(L"node", node)))
				return false;
			return serializer >> Member<std::wstring>(L"name", name);
		}

		Ref<Node> node;
		std::wstring name;
		*m_pin = nullptr;
		*m_node = nullptr;
		if (!(serializer >> ObjectRefMember<Node>(L"node", node)))
			return false;
		if (!(serializer >> Member<std::wstring>(L"name", name)))
			return false;
		if (node)
		{
			*m_pin = find(*node, name);
			// The node is held only when the pin was found, so a non-null pin always has its owner
			// kept alive.
			if (*m_pin)
				*m_node = node;
		}
		return true;
	}

private:
	const Pin** m_pin;
	Ref<Node>* m_node;

	static const Pin* find(const Node& node, const std::wstring& name);
};

// Specialised because output and input pins are looked up by different Node methods.
template <>
const OutputPin* PinMember<OutputPin>::find(const Node& node, const std::wstring& name)
{
	return node.findOutputPin(name);
}

template <>
const InputPin* PinMember<InputPin>::find(const Node& node, const std::wstring& name)
{
	return node.findInputPin(name);
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Edge", 0, Edge, ISerializable)

Edge::Edge() = default;

Edge::~Edge() = default;

bool Edge::serialize(ISerializer& serializer)
{
	// The source goes first; if it fails, the destination is not attempted.
	if (!(serializer >> PinMember<OutputPin>(L"source", m_source, m_sourceNode)))
		return false;
	return serializer >> PinMember<InputPin>(L"destination", m_destination, m_destinationNode);
}

}
