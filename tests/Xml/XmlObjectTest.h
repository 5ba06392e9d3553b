#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Common/RoundTrip.h"
#include "Common/SerializableObjects.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"

// Serializable classes and helpers shared by the tests of the XML object form.
namespace korvane::xml::test
{

using korvane::test::AllKinds;
using korvane::test::Leaf;
using korvane::test::Mood;
using korvane::test::Node;
using korvane::test::Plain;
using korvane::test::Span;
using korvane::test::Unmakeable;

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

//! The first line of every document of the form.
inline const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

using korvane::test::readXml;
using korvane::test::writeBinary;
using korvane::test::writeXml;

//! xmllint's judgement: empty when the document is well formed, else its complaint.
std::string xmllintErrors(const std::string& document);

}
