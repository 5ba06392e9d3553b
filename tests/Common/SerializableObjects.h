#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/BitMaskMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/InlineObjectMember.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/PairMember.h"
#include "Core/Serialization/RangeMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Core/Serialization/TransformMember.h"
#include "Core/Serialization/TypeRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"

/*! Serializable classes shared by the tests of the object forms. Each test program registers
 * them itself, under type names of its own, with KORVANE_IMPLEMENT_RTTI_* lines.
 */
namespace korvane::test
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

inline const EnumMember<Mood>::Key MoodKeys[] = { { L"Calm", Mood::Calm }, { L"Wild", Mood::Wild }, { nullptr, Mood::Calm } };

inline const BitMaskMember::Bit Bits[] = { { L"one", 1 }, { L"two", 2 }, { L"four", 4 }, { nullptr, 0 } };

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

	//! Every member other than its default, with values that the XML form's 6 decimals keep exactly.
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

inline bool Leaf::serialize(ISerializer& s)
{
	return s >> Member<int32_t>(L"weight", weight);
}

inline Node::Node()
{
	alive().insert(this);
}

inline Node::Node(int32_t value_) : Node()
{
	value = value_;
}

inline Node::~Node()
{
	alive().erase(this);
}

inline bool Node::serialize(ISerializer& s)
{
	if (!(s >> Member<int32_t>(L"value", value)))
		return false;
	if (!(s >> ObjectRefMember<Node>(L"next", next)))
		return false;
	if (!(s >> RefArrayMember<Node>(L"children", children)))
		return false;
	if (s.getVersion() >= 2 && !(s >> Member<std::wstring>(L"label", label)))
		return false;
	return true;
}

inline std::set<Node*>& Node::alive()
{
	static std::set<Node*> s_nodes;
	return s_nodes;
}

inline void Node::breakCycles()
{
	std::vector<Ref<Node>> nodes(alive().begin(), alive().end());
	for (Node* node : nodes)
	{
		node->next = nullptr;
		node->children.clear();
	}
}

inline bool Span::serialize(ISerializer& s)
{
	return s >> Member<float>(L"from", from) && s >> Member<float>(L"to", to);
}

inline bool AllKinds::serialize(ISerializer& s)
{
	return
		s >> Member<bool>(L"flag", flag) &&
		s >> Member<int8_t>(L"i8", i8) &&
		s >> Member<uint8_t>(L"u8", u8) &&
		s >> Member<int16_t>(L"i16", i16) &&
		s >> Member<uint16_t>(L"u16", u16) &&
		s >> Member<int32_t>(L"i32", i32) &&
		s >> Member<uint32_t>(L"u32", u32) &&
		s >> Member<int64_t>(L"i64", i64) &&
		s >> Member<uint64_t>(L"u64", u64) &&
		s >> Member<float>(L"f", f) &&
		s >> Member<double>(L"d", d) &&
		s >> Member<std::wstring>(L"wide", wide) &&
		s >> Member<std::wstring>(L"verbatim", verbatim, true) &&
		s >> Member<std::string>(L"narrow", narrow) &&
		s >> Member<Path>(L"path", path) &&
		s >> Member<Guid>(L"guid", guid) &&
		s >> Member<ColorRgba8>(L"color", color) &&
		s >> Member<SimdScalar>(L"scalar", scalar) &&
		s >> Member<Vector2>(L"v2", v2) &&
		s >> Member<Vector4>(L"v4", v4) &&
		s >> Member<Quaternion>(L"q", q) &&
		s >> Member<Matrix33>(L"m33", m33) &&
		s >> Member<Matrix44>(L"m44", m44) &&
		s >> DataMember(L"data", data, (dataSize = s.getDirection() == Direction::Read ? sizeof(data) : dataSize)) &&
		s >> VectorMember<int32_t>(L"list", list) &&
		s >> VectorMember<std::wstring>(L"words", words) &&
		s >> MapMember<std::wstring, int32_t>(L"map", map) &&
		s >> PairMember<int32_t, int32_t>(L"pair", pair) &&
		s >> RangeMember(L"range", rangeLow, rangeHigh) &&
		s >> TransformMember(L"transform", transform) &&
		s >> EnumMember<Mood>(L"mood", mood, MoodKeys) &&
		s >> BitMaskMember(L"bits", bits, Bits) &&
		s >> TypeRefMember(L"type", type) &&
		s >> ValueObjectMember<Span>(L"span", span) &&
		s >> AlignedArrayMember<Span>(L"spans", spans) &&
		s >> InlineObjectMember(L"leaf", leaf) &&
		s >> ObjectRefMember<Leaf>(L"nothing", nothing) &&
		s >> ObjectRefMember<Leaf>(L"some", some) &&
		s >> RefArrayMember<Leaf>(L"leaves", leaves) &&
		s >> MapMember<std::wstring, Ref<Leaf>>(L"named", named);
}

inline void AllKinds::fill()
{
	flag = true;
	i8 = -3;
	u8 = 200;
	i16 = -1600;
	u16 = 60000;
	i32 = -320000;
	u32 = 3200000000u;
	i64 = -6400000000ll;
	u64 = 18000000000000000000ull;
	f = 0.125f;
	d = 2.5;
	wide = L"a <b> & \"c\" 'd'";
	verbatim = L"line one\n\tline <two> & three";
	narrow = "n\xE9";
	path = Path(L"C:/Levels/R&D/One.scene");
	guid = Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
	color = ColorRgba8(255, 128, 0, 255);
	scalar = SimdScalar(-3.0f);
	v2 = Vector2(1.0f, -1.0f);
	v4 = Vector4(1.0f, 2.0f, 3.0f, 4.0f);
	q = Quaternion(0.0f, 0.0f, 0.6f, 0.8f);
	m33 = Matrix33(1, 2, 3, 4, 5, 6, 7, 8, 9);
	m44 = Matrix44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
	for (uint32_t i = 0; i < sizeof(data); ++i)
		data[i] = uint8_t(0xA0 + i);
	dataSize = sizeof(data);
	list = { 5, -5, 55 };
	words = { L"one", L"two & three" };
	map = { { L"one", 1 }, { L"two", 2 } };
	pair = { 11, 12 };
	rangeLow = -0.5f;
	rangeHigh = 0.5f;
	transform = Transform(Vector4(7.0f, 8.0f, 9.0f, 0.0f), Quaternion(0.6f, 0.0f, 0.0f, 0.8f));
	mood = Mood::Wild;
	bits = 5;
	type = &Leaf::getClassTypeInfo();
	span = { 1.5f, 2.5f };
	spans.push_back({ 0.25f, 0.75f });
	spans.push_back({ -1.0f, 1.0f });
	leaf.weight = 99;
	some = new Leaf();
	some->weight = 7;
	leaves.push_back(some);
	leaves.push_back(nullptr);
	Ref<Leaf> other = new Leaf();
	other->weight = 8;
	leaves.push_back(other);
	named[L"first"] = other;
	named[L"second"] = nullptr;
}

inline std::vector<std::wstring> AllKinds::differences(const AllKinds& o) const
{
	std::vector<std::wstring> out;
	auto check = [&](bool equal, const wchar_t* name) {
		if (!equal)
			out.push_back(name);
	};
	check(flag == o.flag, L"flag");
	check(i8 == o.i8, L"i8");
	check(u8 == o.u8, L"u8");
	check(i16 == o.i16, L"i16");
	check(u16 == o.u16, L"u16");
	check(i32 == o.i32, L"i32");
	check(u32 == o.u32, L"u32");
	check(i64 == o.i64, L"i64");
	check(u64 == o.u64, L"u64");
	check(f == o.f, L"f");
	check(d == o.d, L"d");
	check(wide == o.wide, L"wide");
	check(verbatim == o.verbatim, L"verbatim");
	check(narrow == o.narrow, L"narrow");
	check(path.getText() == o.path.getText(), L"path");
	// The text form has no room for the valid flag: an invalid GUID comes back as a valid null one.
	check(guid == o.guid && (guid.isValid() == o.guid.isValid() || guid.isNull()), L"guid");
	check(color == o.color, L"color");
	check(scalar == o.scalar, L"scalar");
	check(v2 == o.v2, L"v2");
	check(v4 == o.v4, L"v4");
	check(q == o.q, L"q");
	check(m33 == o.m33, L"m33");
	check(m44 == o.m44, L"m44");
	check(dataSize == o.dataSize && std::memcmp(data, o.data, dataSize) == 0, L"data");
	check(list == o.list, L"list");
	check(words == o.words, L"words");
	check(map == o.map, L"map");
	check(pair == o.pair, L"pair");
	check(rangeLow == o.rangeLow && rangeHigh == o.rangeHigh, L"range");
	check(transform == o.transform, L"transform");
	check(mood == o.mood, L"mood");
	check(bits == o.bits, L"bits");
	check(type == o.type, L"type");
	check(span == o.span, L"span");
	check(spans.size() == o.spans.size() && std::equal(spans.begin(), spans.end(), o.spans.begin()), L"spans");
	check(leaf.weight == o.leaf.weight, L"leaf");
	check(!nothing && !o.nothing, L"nothing");
	check((!some && !o.some) || (some && o.some && some->weight == o.some->weight), L"some");
	bool leavesEqual = leaves.size() == o.leaves.size();
	for (uint32_t i = 0; leavesEqual && i < leaves.size(); ++i)
		leavesEqual = (!leaves[i] && !o.leaves[i]) || (leaves[i] && o.leaves[i] && leaves[i]->weight == o.leaves[i]->weight);
	check(leavesEqual, L"leaves");
	bool namedEqual = named.size() == o.named.size();
	for (auto a = named.begin(), b = o.named.begin(); namedEqual && a != named.end(); ++a, ++b)
		namedEqual = a->first == b->first && bool(a->second) == bool(b->second) && (!a->second || a->second->weight == b->second->weight);
	check(namedEqual, L"named");
	return out;
}

}
