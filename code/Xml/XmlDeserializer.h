#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>
#include "Core/Serialization/Serializer.h"
#include "Xml/XmlElementStack.h"
#include "Xml/XmlPullParser.h"

namespace korvane
{

class IStream;

}

namespace korvane::xml
{

/*! Reads an object graph in the XML object form that XmlSerializer writes. Members are looked
 * for in the order the classes' serialize visit them, each among the children of the element
 * being read: children that no member asks for (members of newer data) are skipped with their
 * contents, and a member that is missing fails on its own, leaving the reader where it was for
 * the members after it. Elements of objects carry their type and version; a ref attribute names
 * the path of an element read before.
 */
class XmlDeserializer : public Serializer
{
	KORVANE_RTTI_CLASS;

public:
	//! Parsing starts at once; the stream is read from its current position.
	explicit XmlDeserializer(IStream* stream);

	~XmlDeserializer() override;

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
	/*! An object read at an element. Objects this reader created are held until it is destroyed,
	 * so that a ref attribute never names one that a failed member has freed already; objects
	 * held by value belong to their owner and are only pointed at.
	 */
	struct ObjectRead
	{
		Object* object;
		Ref<Object> held;
	};

	XmlPullParser m_parser;
	XmlElementStack m_elements;
	std::unordered_map<std::wstring, ObjectRead> m_objects;
	std::vector<float> m_numbers;
	std::wstring m_text;

	// The current event: the parser's, or one taken from the replay queue.
	const PullEvent* m_event;
	PullEvent m_replayed;
	// Events that a search for a missing member went through, to be delivered again.
	std::deque<PullEvent> m_replay;
	std::vector<PullEvent> m_searched;
	int32_t m_pushBackCount = 0;
	// Position in the sequence of events: tells whether an array element consumed its start.
	uint64_t m_position = 0;
	// The parser's failure is reported once, not again by every member after it.
	bool m_parserFailed = false;

	PullEventKind next();

	//! The next call of next delivers the current event again.
	void pushBack();

	const PullEvent& event() const { return *m_event; }

	//! Finds the start of the child `name` of the element being read and enters it.
	bool enterElement(const wchar_t* name);

	//! Skips the rest of the element being read, up to and including its end.
	bool leaveElement(const wchar_t* name);

	//! The text of the child `name` into m_text; empty for an empty element.
	bool readText(const wchar_t* name);

	//! The text of the child `name` as exactly `count` numbers in m_numbers.
	bool readNumbers(const wchar_t* name, size_t count);

	bool readObjectReference(const ObjectRefMember<void>& m);
};

}
