#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{

class InputPin;
class Node;
class OutputPin;

/*! Connects one output pin to one input pin. Stored as each pin's node and name; a pin that
 * its node lacks reads as null.
 */
class Edge : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	Edge();

	~Edge() override;

	const OutputPin* getSource() const { return m_source; }

	const InputPin* getDestination() const { return m_destination; }

	bool serialize(ISerializer& serializer) override;

private:
	const OutputPin* m_source = nullptr;
	const InputPin* m_destination = nullptr;
	// The graph's node array keeps the pins alive; these cover stored data whose edges name
	// nodes that are not among the graph's nodes, so that no pin dangles.
	Ref<Node> m_sourceNode;
	Ref<Node> m_destinationNode;
};

}
