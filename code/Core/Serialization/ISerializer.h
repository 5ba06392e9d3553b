#pragma once

#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/Member.h"

namespace korvane
{

class ArrayMember;
class CompositeMember;
class DataMember;
class EnumMemberBase;
class Guid;
class InlineObjectMember;
class ISerializable;
class Matrix33;
class Matrix44;
class Path;
class SimdScalar;
struct ColorRgba8;
struct Quaternion;
struct Vector2;
struct Vector4;
template <typename T> class ObjectRefMember;

//! Whether a serializer fills members from its data or stores them.
enum class Direction : int32_t
{
	Read = 0,
	Write = 1
};

/*! Visits the members an object's serialize passes, in one direction. Every operator answers
 * true on success; a class's serialize stops at the first failure and passes it on.
 */
class ISerializer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Version of the innermost object being serialized (stored one when reading, class's when writing); 0 outside.
	virtual int32_t getVersion() const = 0;

	virtual Direction getDirection() const = 0;

	//! Innermost object being serialized, or null.
	virtual ISerializable* getCurrentObject() const = 0;

	//! Outermost object being serialized, or null.
	virtual ISerializable* getOuterObject() const = 0;

	virtual bool operator>>(const EnumMemberBase& m) = 0;
	virtual bool operator>>(const CompositeMember& m) = 0;
	virtual bool operator>>(const ArrayMember& m) = 0;
	virtual bool operator>>(const DataMember& m) = 0;
	virtual bool operator>>(const ObjectRefMember<void>& m) = 0;
	virtual bool operator>>(const InlineObjectMember& m) = 0;
	virtual bool operator>>(const Member<Quaternion>& m) = 0;
	virtual bool operator>>(const Member<Matrix44>& m) = 0;
	virtual bool operator>>(const Member<Matrix33>& m) = 0;
	virtual bool operator>>(const Member<Vector4>& m) = 0;
	virtual bool operator>>(const Member<Vector2>& m) = 0;
	virtual bool operator>>(const Member<SimdScalar>& m) = 0;
	virtual bool operator>>(const Member<ColorRgba8>& m) = 0;
	virtual bool operator>>(const Member<Path>& m) = 0;
	virtual bool operator>>(const Member<Guid>& m) = 0;
	virtual bool operator>>(const Member<std::wstring>& m) = 0;
	virtual bool operator>>(const Member<std::string>& m) = 0;
	virtual bool operator>>(const Member<double>& m) = 0;
	virtual bool operator>>(const Member<float>& m) = 0;
	virtual bool operator>>(const Member<uint64_t>& m) = 0;
	virtual bool operator>>(const Member<int64_t>& m) = 0;
	virtual bool operator>>(const Member<uint32_t>& m) = 0;
	virtual bool operator>>(const Member<int32_t>& m) = 0;
	virtual bool operator>>(const Member<uint16_t>& m) = 0;
	virtual bool operator>>(const Member<int16_t>& m) = 0;
	virtual bool operator>>(const Member<uint8_t>& m) = 0;
	virtual bool operator>>(const Member<int8_t>& m) = 0;
	virtual bool operator>>(const Member<bool>& m) = 0;
};

}
