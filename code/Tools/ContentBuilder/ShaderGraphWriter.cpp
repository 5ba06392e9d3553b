/*
 * Builds a shader graph as XML text and turns that text into an object through the deserializer.
 * node() and edge() append to two lists, and op() combines them by adding a node together with the
 * edges into it. The index returned for a node is its position in the list, and edges name their
 * ends by these indices. document() writes both lists out without changing them, so it can be
 * called at any stage, and read() parses what it returns.
 */
#include "Tools/ContentBuilder/ShaderGraphWriter.h"

#include "Core/Io/MemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/System/NativeString.h"
#include "Render/Shader/ShaderGraph.h"
#include "Xml/XmlDeserializer.h"

using namespace korvane;

namespace game::content
{
namespace
{

std::wstring nodeReference(int32_t index)
{
	// The deserializer's path of the n-th item, counted from 1 after the first.
	return index == 0 ? L"/object/nodes/item" : L"/object/nodes/item[" + std::to_wstring(index) + L"]";
}

}

// The members text goes into the document unescaped, so it must already be well-formed XML. Nodes
// are only ever appended, which keeps earlier indices valid: the third node gets index 2 for good.
int32_t ShaderGraphWriter::node(const std::wstring& type, const std::wstring& members)
{
	m_nodes.push_back({ type, members });
	return int32_t(m_nodes.size() - 1);
}

// Neither index is checked here, so both must come from earlier node() or op() calls.
void ShaderGraphWriter::edge(int32_t from, const std::wstring& fromPin, int32_t to, const std::wstring& toPin)
{
	m_edges.push_back({ from, fromPin, to, toPin });
}

int32_t ShaderGraphWriter::op(const std::wstring& type, const std::vector<std::pair<std::wstring, int32_t>>& inputs, const std::wstring& members)
{
	// The node comes first because its index is the destination of the edges below.
	const int32_t index = node(type, members);
	for (const auto& [pin, from] : inputs)
		edge(from, L"Output", index, pin);
	return index;
}

std::string ShaderGraphWriter::document() const
{
	std::wstring d = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render.ShaderGraph\">\n\t<nodes>\n";
	for (const Node& n : m_nodes)
	{
		const std::wstring type = L"korvane.render." + n.type;
		const TypeInfo* info = TypeInfo::find(type);
		d += L"\t\t<item type=\"" + type + L"\"";
		// The version attribute is written only for a registered type whose version is above 0.
		if (info && info->getVersion() > 0)
			d += L" version=\"" + std::to_wstring(info->getVersion()) + L"\"";
		d += L">" + n.members + L"</item>\n";
	}
	d += L"\t</nodes>\n\t<edges>\n";
	for (const Edge& e : m_edges)
	{
		d += L"\t\t<item type=\"korvane.render.Edge\">\n";
		d += L"\t\t\t<source><node ref=\"" + nodeReference(e.from) + L"\"/><name>" + e.fromPin + L"</name></source>\n";
		d += L"\t\t\t<destination><node ref=\"" + nodeReference(e.to) + L"\"/><name>" + e.toPin + L"</name></destination>\n";
		d += L"\t\t</item>\n";
	}
	d += L"\t</edges>\n</object>\n";
	// Every name and member here is ASCII, so the native form is the UTF-8 form.
	return core::wideToNative(d);
}

Ref<render::ShaderGraph> ShaderGraphWriter::read() const
{
	// The stream is built on this string's buffer, so the string has to outlive the deserializer.
	std::string text = document();
	Ref<IStream> stream = new MemoryStream(text.data(), int32_t(text.size()), true, false);
	xml::XmlDeserializer serializer(stream);
	Ref<render::ShaderGraph> graph = checkedCast<render::ShaderGraph>(serializer.readObject());
	if (!graph)
		log::error << L"Shader graph failed; the composed document does not read back" << Endl;
	return graph;
}

}
