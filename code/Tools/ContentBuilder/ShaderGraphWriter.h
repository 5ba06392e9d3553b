#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Ref.h"

namespace korvane::render
{
class ShaderGraph;
}

namespace game::content
{

/*! Composes a shader graph as its XML object form and reads it through the XML deserializer,
 * since graphs are made only by reading: nodes are added with their stored members and joined
 * by edges between named pins.
 */
class ShaderGraphWriter
{
public:
	//! Adds a node of the class "korvane.render." + type with the member elements given; answers its index.
	int32_t node(const std::wstring& type, const std::wstring& members = L"");

	void edge(int32_t from, const std::wstring& fromPin, int32_t to, const std::wstring& toPin);

	//! Adds the node and feeds each listed input pin from the output "Output" of a node.
	int32_t op(const std::wstring& type, const std::vector<std::pair<std::wstring, int32_t>>& inputs, const std::wstring& members = L"");

	//! The XML document of the graph as written so far.
	std::string document() const;

	//! The graph, or null (with an error line) when the document does not read back.
	korvane::Ref<korvane::render::ShaderGraph> read() const;

private:
	struct Node
	{
		std::wstring type;
		std::wstring members;
	};

	struct Edge
	{
		int32_t from;
		std::wstring fromPin;
		int32_t to;
		std::wstring toPin;
	};

	std::vector<Node> m_nodes;
	std::vector<Edge> m_edges;
};

}
