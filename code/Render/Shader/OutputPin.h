#pragma once

#include <string>

namespace korvane::render
{

class Node;

//! An output of a node; created by its node and destroyed with it.
class OutputPin
{
public:
	OutputPin(Node* node, const std::wstring& name) : m_node(node), m_name(name) {}

	Node* getNode() const { return m_node; }

	const std::wstring& getName() const { return m_name; }

private:
	Node* m_node;
	std::wstring m_name;
};

}
