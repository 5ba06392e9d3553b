/*
 * Builds shader graphs for the tests and moves objects between memory and their binary or XML
 * form. makeGraph chains the steps: graphDocument writes node and edge lists as XML text, and
 * readGraph passes it to readXml and casts the result. The write functions report failure as an
 * empty result. The remaining helpers prepare generated shader text for comparison and run it
 * through the D3DX compiler.
 */
#include "ShaderGraphTestSupport.h"

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Platform/D3d9/D3dx9.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::render::test
{
namespace
{

std::string nodePath(int index)
{
	// The first item takes no suffix and later ones count from zero, unlike XPath: index 2 gives
	// "/object/nodes/item[2]", the third node.
	return index == 0 ? "/object/nodes/item" : "/object/nodes/item[" + std::to_string(index) + "]";
}


}

std::string graphDocument(const std::vector<NodeSpec>& nodes, const std::vector<EdgeSpec>& edges)
{
	std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render.ShaderGraph\">\n\t<nodes>\n";
	for (const NodeSpec& node : nodes)
	{
		const std::string type = "korvane.render." + node.type;
		// Widens character by character, which is enough for ASCII class names.
		std::wstring wideType(type.begin(), type.end());
		const TypeInfo* info = TypeInfo::find(wideType);
		// A class that is not registered gets version 0 and is still written, so a document can
		// name an unknown type. The attribute is left out for version 0.
		const int version = info ? info->getVersion() : 0;
		d += "\t\t<item type=\"" + type + "\"";
		if (version > 0)
			d += " version=\"" + std::to_string(version) + "\"";
		// Members go in as raw XML, and so do the pin names below; the caller must supply
		// well-formed text.
		d += ">" + node.members + "</item>\n";
	}
	d += "\t</nodes>\n\t<edges>\n";
	for (const EdgeSpec& edge : edges)
	{
		d += "\t\t<item type=\"korvane.render.Edge\">\n";
		// Indices are not checked against the node list. An index past its end gives a path that
		// leads to no item.
		d += "\t\t\t<source><node ref=\"" + nodePath(edge.from) + "\"/><name>" + edge.fromPin + "</name></source>\n";
		d += "\t\t\t<destination><node ref=\"" + nodePath(edge.to) + "\"/><name>" + edge.toPin + "</name></destination>\n";
		d += "\t\t</item>\n";
	}
	d += "\t</edges>\n</object>\n";
	return d;
}

Ref<ShaderGraph> readGraph(const std::string& document)
{
	return checkedCast<ShaderGraph>(readXml(document));
}

Ref<ShaderGraph> makeGraph(const std::vector<NodeSpec>& nodes, const std::vector<EdgeSpec>& edges)
{
	return readGraph(graphDocument(nodes, edges));
}

std::wstring crlf(const std::wstring& text)
{
	std::wstring out;
	for (wchar_t c : text)
	{
		// "a\nb" becomes "a\r\nb". Input must have bare LF endings, since an existing CR LF would
		// gain a second CR.
		if (c == L'\n')
			out += L'\r';
		out += c;
	}
	return out;
}

std::string narrowText(const std::wstring& text)
{
	std::string out;
	for (wchar_t c : text)
		out += char(c);
	return out;
}

std::string compileError(const std::wstring& text, const char* profile)
{
	const std::string source = narrowText(text);
	ID3DXBuffer* code = nullptr;
	ID3DXBuffer* errors = nullptr;
	const HRESULT hr = D3DXCompileShader(source.c_str(), UINT(source.size()), nullptr, nullptr, "main", profile, 0, &code, &errors, nullptr);
	std::string message;
	// A failure without an error buffer still needs some text, because callers read an empty
	// string as success. The message is copied before the buffer is released.
	if (FAILED(hr))
		message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "failed without a message";
	if (code)
		code->Release();
	// D3DX can also fill this buffer with warnings when compilation succeeds, so it is released
	// whatever the result.
	if (errors)
		errors->Release();
	return message;
}

std::vector<uint8_t> writeBinary(ISerializable* object)
{
	std::vector<uint8_t> bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	BinarySerializer serializer(stream);
	// Drops partial output, so that an empty vector stands for failure.
	if (!serializer.writeObject(object))
		bytes.clear();
	return bytes;
}

Ref<ISerializable> readBinary(const std::vector<uint8_t>& bytes)
{
	Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	return serializer.readObject();
}

std::string writeXml(ISerializable* object)
{
	std::vector<uint8_t> bytes;
	{
		// The inner scope destroys the serializer and the stream before the bytes are copied into
		// the string.
		Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
		xml::XmlSerializer serializer(stream);
		if (!serializer.writeObject(object))
			return std::string();
	}
	return std::string(bytes.begin(), bytes.end());
}

Ref<ISerializable> readXml(const std::string& document)
{
	Ref<IStream> stream = new MemoryStream(const_cast<char*>(document.data()), int32_t(document.size()), true, false);
	xml::XmlDeserializer serializer(stream);
	return serializer.readObject();
}

}
