#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Core/Guid.h"
#include "Core/Io/Path.h"
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"

// Serializable classes and helpers shared by the tests of the XML object form.
namespace korvane::xml::test
{

class Leaf : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override;

	int32_t weight = 0;
};

/*! A node of a graph that may share and cycle. Version 2 added "label". Every node alive is
 * listed, so that a test can break the cycles that reference counting cannot free.
 */
class Node : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	Node();

	explicit Node(int32_t value_);

	~Node() override;

	bool serialize(ISerializer& s) override;

	int32_t value = 0;
	Ref<Node> next;
	RefArray<Node> children;
	std::wstring label;

	static std::set<Node*>& alive();

	//! Clears the links of every node alive; they then free themselves.
	static void breakCycles();
};

enum class Mood
{
	Calm,
	Wild
};

struct Span
{
	float from = 0.0f;
	float to = 0.0f;

	bool serialize(ISerializer& s);

	bool operator==(const Span&) const = default;
};

// One member of every kind, including one of each composite and array member.
class AllKinds : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override;

	//! Every member other than its default, with values that the form's 6 decimals keep exactly.
	void fill();

	//! The names of the members that differ from `other`'s; empty when equal.
	std::vector<std::wstring> differences(const AllKinds& other) const;

	bool flag = false;
	int8_t i8 = 0;
	uint8_t u8 = 0;
	int16_t i16 = 0;
	uint16_t u16 = 0;
	int32_t i32 = 0;
	uint32_t u32 = 0;
	int64_t i64 = 0;
	uint64_t u64 = 0;
	float f = 0.0f;
	double d = 0.0;
	std::wstring wide;
	std::wstring verbatim;
	std::string narrow;
	Path path;
	Guid guid;
	ColorRgba8 color;
	SimdScalar scalar;
	Vector2 v2;
	Vector4 v4;
	Quaternion q;
	Matrix33 m33;
	Matrix44 m44;
	uint8_t data[6] = {};
	uint32_t dataSize = 0;
	std::vector<int32_t> list;
	std::vector<std::wstring> words;
	std::map<std::wstring, int32_t> map;
	std::pair<int32_t, int32_t> pair;
	float rangeLow = 0.0f;
	float rangeHigh = 0.0f;
	Transform transform;
	Mood mood = Mood::Calm;
	uint32_t bits = 0;
	const TypeInfo* type = nullptr;
	Span span;
	AlignedArray<Span> spans;
	Leaf leaf;
	Ref<Leaf> nothing;
	Ref<Leaf> some;
	RefArray<Leaf> leaves;
	std::map<std::wstring, Ref<Leaf>> named;
};

/*! An enumeration that may hold a value without a key, so that writing fails; with goOn set
 * the members after a failed one are passed all the same.
 */
class BadEnum : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override;

	int32_t before = 1;
	RefArray<BadEnum> nested;
	Mood mood = Mood(7);
	int32_t after = 2;
	bool goOn = false;
};

// Reads on after a member that fails, and tells which ones were read.
class Tolerant : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override;

	int32_t first = -1;
	int32_t value = -1;
	Ref<Tolerant> inner;
	int32_t last = -1;
	bool firstRead = false;
	bool valueRead = false;
	bool innerRead = false;
	bool lastRead = false;
};

// The version its serialize saw, to test what a reader hands on.
class VersionProbe : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override;

	int32_t seen = -1;
	Ref<VersionProbe> inner;
};

// A class made by its factory but without serialize, and one without a factory.
class Plain : public Object
{
	KORVANE_RTTI_CLASS;
};

class Unmakeable : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer&) override { return true; }
};

//! The first line of every document of the form.
inline const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

//! The document the XML writer gives for the object; expects writeObject to succeed.
std::string writeXml(ISerializable* object);

//! The object the XML reader gives for the document (empty on failure).
Ref<ISerializable> readXml(const std::string& document);

template <typename T>
Ref<T> readXmlAs(const std::string& document)
{
	return checkedCast<T>(readXml(document));
}

//! The binary form of the object, which compares whole graphs member by member.
std::vector<uint8_t> binaryOf(ISerializable* object);

//! xmllint's judgement: empty when the document is well formed, else its complaint.
std::string xmllintErrors(const std::string& document);

}
