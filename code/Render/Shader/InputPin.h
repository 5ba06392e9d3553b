#pragma once

#include <string>

namespace korvane::render
{

class Node;

//! An input of a node; created by its node and destroyed with it.
class InputPin
{
public:
	InputPin(Node* node, const std::wstring& name, bool optional) : m_node(node), m_name(name), m_optional(optional) {}

	Node* getNode() const { return m_node; }

	const std::wstring& getName() const { return m_name; }

	//! The graph may leave an optional input without an edge; its emitter then supplies a value.
	bool isOptional() const { return m_optional; }

private:
	Node* m_node;
	std::wstring m_name;
	bool m_optional;
};

}
