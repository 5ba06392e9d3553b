#pragma once

#include <string>
#include <unordered_map>
#include "Core/Io/FileOutputStream.h"
#include "Core/Serialization/Serializer.h"
#include "Xml/XmlElementStack.h"

namespace korvane
{

class IStream;

}

namespace korvane::xml
{

/*! Writes an object graph in the XML object form: UTF-8, lines ending in CR LF, one element per
 * member named after it, one TAB of indentation per enclosing element. Objects carry their type
 * (and version when above 0) as attributes; an object met again is an empty element whose ref
 * attribute holds the path of the element where it was written.
 *
 * The declaration is written at construction; writeObject then writes the top-level object as
 * the element "object". A stream that fails to take the text makes writeObject fail.
 */
class XmlSerializer : public Serializer
{
	KORVANE_RTTI_CLASS;

public:
	explicit XmlSerializer(IStream* stream);

	~XmlSerializer() override;

	Direction getDirection() const override;

	bool operator>>(const EnumMemberBase& m) override;
	bool operator>>(const CompositeMember& m) override;
	bool operator>>(const ArrayMember& m) override;
	bool operator>>(const DataMember& m) override;
	bool operator>>(const ObjectRefMember<void>& m) override;
	bool operator>>(const InlineObjectMember& m) override;
	bool operator>>(const Member<Quaternion>& m) override;
	bool operator>>(const Member<Matrix44>& m) override;
	bool operator>>(const Member<Matrix33>& m) override;
	bool operator>>(const Member<Vector4>& m) override;
	bool operator>>(const Member<Vector2>& m) override;
	bool operator>>(const Member<SimdScalar>& m) override;
	bool operator>>(const Member<ColorRgba8>& m) override;
	bool operator>>(const Member<Path>& m) override;
	bool operator>>(const Member<Guid>& m) override;
	bool operator>>(const Member<std::wstring>& m) override;
	bool operator>>(const Member<std::string>& m) override;
	bool operator>>(const Member<double>& m) override;
	bool operator>>(const Member<float>& m) override;
	bool operator>>(const Member<uint64_t>& m) override;
	bool operator>>(const Member<int64_t>& m) override;
	bool operator>>(const Member<uint32_t>& m) override;
	bool operator>>(const Member<int32_t>& m) override;
	bool operator>>(const Member<uint16_t>& m) override;
	bool operator>>(const Member<int16_t>& m) override;
	bool operator>>(const Member<uint8_t>& m) override;
	bool operator>>(const Member<int8_t>& m) override;
	bool operator>>(const Member<bool>& m) override;

private:
	FileOutputStream m_output;
	std::wstring m_indent;
	XmlElementStack m_elements;
	std::unordered_map<const Object*, std::wstring> m_written;

	void enterElement(const wchar_t* name);

	void leaveElement();

	//! Start tag on a line of its own; `type` may be null, `version` is written when above 0.
	void writeStartTag(const wchar_t* name, const wchar_t* type = nullptr, int32_t version = 0);

	void writeEndTag(const wchar_t* name);

	//! An empty-element tag, entered and left so that it counts among its siblings.
	void writeEmptyElement(const wchar_t* name);

	//! One line holding the element with a text that needs no escaping.
	void writeValue(const wchar_t* name, const wchar_t* text);

	//! The text escaped; an empty text gives an empty-element tag.
	void writeText(const wchar_t* name, const std::wstring& text);

	void writeVerbatim(const wchar_t* name, const std::wstring& text);

	void writeFloats(const wchar_t* name, const float* values, int32_t count);

	//! Start tag, the values in lines of `perLine`, end tag.
	void writeFloatLines(const wchar_t* name, const float* values, int32_t count, int32_t perLine);

	bool writeObjectElement(const wchar_t* name, ISerializable* object, const TypeInfo& type, bool withType);
};

}
